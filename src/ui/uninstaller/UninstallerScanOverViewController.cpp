#include "ui/uninstaller/UninstallerScanOverViewController.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "engines/uninstaller/UninstallerService.h"
#include "ui/kit/AnimationSettings.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QLabel>
#include <QPropertyAnimation>

namespace {

QString loc(const QString &text) { return SwitchLanguageService::getLocalString(text); }

MyUI theme(const char *key) { return UIInfo::nsMyUI(QLatin1String(key)); }

// The rings on the left, texts, the row and the buttons on the right, the
// whole block centred in the screen.
constexpr int kBlockWidth = 800;
constexpr int kBlockHeight = 440;
constexpr int kRing = 320;

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

View *disc(QWidget *parent, const QRect &frame, const QString &gradualKey, const QList<double> &locations)
{
    auto *view = new View(parent);
    view->setGeometry(frame);
    GradientLayer layer = UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), locations);
    layer.cornerRadius = frame.width() / 2.0;
    layer.masksToBounds = true;
    view->setLayer(layer);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

DrawCyclesView *ring(QWidget *parent, const QRect &frame, const QString &gradualKey, double lineWidth, double radius)
{
    auto *view = new DrawCyclesView(parent);
    view->setGeometry(frame);
    view->drawGradientCycle(QRectF(QPointF(0, 0), QSizeF(frame.size())), UIInfo::nsGradualColor(gradualKey),
                            lineWidth, radius);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

} // namespace

UninstallerScanOverViewController::UninstallerScanOverViewController(QWidget *parent)
    : ToolKitSuperViewController(parent),
      scanDispatch(DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent,
                                         DispatchQoS::Default)),
      middleEdgeBg(new DrawCyclesView(this)), animaCycle(new ScanAnimationView(middleEdgeBg)),
      scanPathAttribute(UIUtil::getAttribute(theme("scanning_path_font"), Qt::AlignHCenter)),
      scanPercentAttribute(UIUtil::getAttribute(theme("scanning_percent_font"), Qt::AlignHCenter))
{
    setObjectName(QStringLiteral("UninstallerScanOverViewController"));
    middleEdgeBg->setGeometry(0, 0, 0, 0);
    animaCycle->setGeometry(0, 0, 0, 0);
}

UninstallerScanOverViewController::~UninstallerScanOverViewController() = default;

void UninstallerScanOverViewController::loadView()
{
    setAutoFillBackground(true);
    backBtn = new HomeBackView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    backBtn->setGeometry(20, 16, 36, 36);
    connect(backBtn, &QAbstractButton::clicked, this, &UninstallerScanOverViewController::backAction);

    scanCircleBgView = new QWidget(this);
    scanCircleBgView->setObjectName(QStringLiteral("scanCircleBgView"));
    scanCircleBgView->resize(kRing, kRing);
    scanCircleImageView = new ImageView(this);
    scanCircleImageView->setObjectName(QStringLiteral("scanCircleImageView"));
    scanPercent = makeLabel(this, "scanPercent");
    scanPath = makeLabel(this, "scanPath");
    titleLabel = makeLabel(this, "titleLabel");
    descLabel = makeLabel(this, "descLabel");
    descLabel->setWordWrap(true);
    categoryCustomView = new QWidget(this);
    categoryCustomView->setObjectName(QStringLiteral("categoryCustomView"));

    scanBgView = new ScanBtnBGView(this);
    scanBgView->setObjectName(QStringLiteral("scanBgView"));
    scanBtn = new BtnView(this);
    scanBtn->setObjectName(QStringLiteral("scanBtn"));
    scanBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(scanBtn, &QAbstractButton::clicked, this, &UninstallerScanOverViewController::scanAction);
    rescanBtn = new Button(this);
    rescanBtn->setObjectName(QStringLiteral("rescanBtn"));
    rescanBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(rescanBtn, &QAbstractButton::clicked, this, &UninstallerScanOverViewController::rescanAction);
    rescanBtn->hide();
    layoutViews();
}

void UninstallerScanOverViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    scanBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void UninstallerScanOverViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    if (isViewLoaded())
        layoutViews();
}

void UninstallerScanOverViewController::layoutViews()
{
    const int ox = std::max(0, (width() - kBlockWidth) / 2);
    const int oy = std::max(40, (height() - kBlockHeight) / 2);
    scanCircleBgView->move(ox, oy);
    if (!m_pictureMoved)
        scanCircleImageView->setGeometry(pictureRestFrame());
    scanPercent->setGeometry(ox, oy + kRing + 10, kRing, 40);
    scanPath->setGeometry(ox - 30, oy + kRing + 52, kRing + 60, 22);
    titleLabel->setGeometry(ox + 380, oy + 20, 420, 40);
    descLabel->setGeometry(ox + 380, oy + 62, 420, 48);
    categoryCustomView->setGeometry(ox + 380, oy + 120, 300, 120);
    scanBgView->setGeometry(ox + 380, oy + 270, 180, 44);
    scanBtn->setGeometry(scanBgView->geometry());
    scanBtn->raise();
    rescanBtn->setGeometry(ox + 580, oy + 277, 110, 30);
    if (const auto it = cateArray.constFind(0); it != cateArray.constEnd())
        placeRow(*it);
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, width(), 8);
}

QRect UninstallerScanOverViewController::pictureRestFrame() const
{
    return QRect(scanCircleBgView->geometry().center() - QPoint(59, 59), QSize(120, 120));
}

void UninstallerScanOverViewController::placeRow(const QList<QWidget *> &row)
{
    if (row.size() < 3)
        return;
    const int y0 = categoryCustomView->height() / 2 - 10;
    row[0]->setGeometry(0, y0 + 8, 7, 7);
    row[1]->setGeometry(16, y0, 160, 20);
    row[2]->setGeometry(181, y0, 90, 20);
}

qint64 UninstallerScanOverViewController::finder() const
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    return feature ? feature->finder : -1;
}

void UninstallerScanOverViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setPalette(palette);
    setView();
    if (updateCircleView) {
        updateCircleView = false;
        updateView();
    }
}

void UninstallerScanOverViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void UninstallerScanOverViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
    layoutViews();
}

void UninstallerScanOverViewController::installButtonBackground(const QString &gradualKey)
{
    GradientLayer layer = UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), {0.0, 1.0}, QPointF(0, 0),
                                           QPointF(1, 0));
    layer.cornerRadius = 20;
    layer.masksToBounds = true;
    btnBGLayer = layer;
    scanBgView->setLayer(layer);
}

void UninstallerScanOverViewController::setMainButtonTitle(const QString &key)
{
    scanBtn->setAttributedTitle(UIUtil::getStringAttribute(loc(key), theme("clean_scan_button_font"), Qt::AlignHCenter));
}

void UninstallerScanOverViewController::setView()
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    titleLabel->setText(feature ? loc(feature->title) : QString());
    descLabel->setText(feature ? loc(feature->description) : QString());
    UIUtil::setTextAttribute(titleLabel, theme("scan_view_title_font"), Qt::AlignLeft | Qt::AlignVCenter);
    UIUtil::setTextAttribute(descLabel, theme("scan_view_description_font"), Qt::AlignLeft | Qt::AlignTop);
    descLabel->setWordWrap(true);
    scanBgView->show();

    const std::optional<std::optional<int>> entry = scanEntry();
    if (canSuspend() || (entry && *entry && **entry == ::rawValue(ScanState::suspend))) {
        // A scan is running: the page keeps its scanning look.
        setMainButtonTitle(QStringLiteral("Stop"));
        rescanBtn->hide();
        installButtonBackground(QStringLiteral("clean_junkfile_btnbg_stop_gradual"));
    } else if (entry && *entry) {
        qint64 total = 0;
        for (const CategoryInfo &c : feature->categoryInfo)
            total += c.size;
        totalSize = 0;
        singleDone(-1, total);
        setMainButtonTitle(QStringLiteral("View"));
        rescanBtn->show();
        UIUtil::setBtnAttribute(rescanBtn, loc(QStringLiteral("Re-scan")), theme("clean_rescan_font"));
        installButtonBackground(QStringLiteral("clean_junkfile_btnbg_scandone_gradual"));
    } else {
        singleDone(-1, -1);
        setMainButtonTitle(QStringLiteral("Scan"));
        rescanBtn->hide();
        installButtonBackground(QStringLiteral("clean_junkfile_btnbg_gradual"));
    }
    scanBtn->setEnabled(true);
    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(loc(QStringLiteral("Back to Home")));
}

// --- rings ---

void UninstallerScanOverViewController::updateView()
{
    for (QObject *child : scanCircleBgView->children())
        if (child->isWidgetType())
            delete child;
    setCricleView();
    for (const QList<QWidget *> &row : std::as_const(cateArray)) {
        if (row.size() < 3)
            continue;
        if (auto *size = qobject_cast<QLabel *>(row[2]))
            UIUtil::setTextAttribute(size, theme("scanning_category_size_font"), Qt::AlignRight | Qt::AlignVCenter);
        if (auto *dot = qobject_cast<View *>(row[0]); dot && dot->layer())
            dot->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_scan_feature_table_color"));
        if (auto *title = qobject_cast<QLabel *>(row[1]))
            UIUtil::setTextAttribute(title, theme("scanning_category_font"), Qt::AlignLeft | Qt::AlignVCenter);
        row[0]->update();
    }
    if (Service::ScanStatus::contains(finder()))
        UIUtil::setTextAttribute(scanPercent, theme("scanning_percent_font"), Qt::AlignHCenter | Qt::AlignVCenter);
}

void UninstallerScanOverViewController::setCricleView()
{
    QWidget *bg = scanCircleBgView;
    const int w = bg->width();
    const QPoint c(w / 2, bg->height() / 2);
    ring(bg, QRect(c.x() - (w - 2) / 2, c.y() - (w - 2) / 2, w - 2, w - 2),
         QStringLiteral("clean_junkfile_externalCycleEdge1_gradual"), 2, (w - 2) / 2.0);
    ring(bg, QRect(c.x() - w / 2, c.y() - w / 2, w, w), QStringLiteral("clean_junkfile_externalcycleedge_gradual"), 0.5,
         w / 2.0);
    disc(bg, QRect(c.x() - (w - 4) / 2, c.y() - (w - 4) / 2, w - 4, w - 4),
         QStringLiteral("clean_junkfile_externalCycle_gradual"), {0.0, 1.0});
    disc(bg, QRect(c.x() - 140, c.y() - 140, 280, 280), QStringLiteral("clean_junkfile_middleCycle_gradual"),
         {0.0, 1.0});

    // The middle plate carries its edge ring and the sweep, clipped to a
    // circle of radius 140.
    auto *plate = new DrawCyclesView(bg);
    plate->setGeometry(c.x() - 140, c.y() - 140, 280, 280);
    plate->setAttribute(Qt::WA_TransparentForMouseEvents);
    plate->setMask(QRegion(plate->rect(), QRegion::Ellipse));
    middleEdgeBg = plate;
    ring(plate, QRect(0, 0, 280, 280), QStringLiteral("clean_junkfile_middleEdgeCycle_gradual"), 1, 140);
    setAnimation();

    auto *small = new QWidget(bg);
    small->setGeometry(c.x() - 120, c.y() - 120, 240, 240);
    small->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring(small, QRect(10, 10, 220, 220), QStringLiteral("clean_junkfile_smallEdgeCycle_gradual"), 1, 110);
    disc(small, QRect(10, 10, 220, 220), QStringLiteral("clean_junkfile_smallCycle_gradual"), {0.0, 0.7, 1.0});
    for (QObject *child : bg->children())
        if (auto *widget = qobject_cast<QWidget *>(child))
            widget->show();
    scanCircleImageView->raise();
}

void UninstallerScanOverViewController::setAnimation()
{
    auto *sweep = new ScanAnimationView(middleEdgeBg);
    sweep->setObjectName(QStringLiteral("animaCycle"));
    sweep->setGeometry(-10, -10, 300, 300);
    sweep->setAttribute(Qt::WA_TransparentForMouseEvents);
    sweep->origianDraw(QRectF(0, 0, 300, 300), Qt::yellow,
                       UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_scanCycle_gradual")), 32, 123);
    sweep->show();
    animaCycle = sweep;

    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    scanCircleImageView->setImage(Images::named(feature ? feature->image : QString()));
    if (Service::ScanStatus::contains(finder()))
        animaCycle->restart();
}

void UninstallerScanOverViewController::startAnimation()
{
    animaCycle->start(0, true);
    const QRect rest = pictureRestFrame();
    if (scalAnimation)
        scalAnimation->stop();
    m_pictureMoved = true;
    scanCircleImageView->setGeometry(rest);
    // Shrinks to 0.9 about its lower-left corner while it rises and moves
    // 7 points right; it stays so until the next scan.
    const int h = rest.height();
    const QRect end(rest.x() + 7, rest.bottom() + 1 - (h / 2 - 40) - int(h * 0.9), int(rest.width() * 0.9),
                    int(h * 0.9));
    auto *animation = new QPropertyAnimation(scanCircleImageView, "geometry", this);
    animation->setObjectName(QStringLiteral("scal-animation"));
    animation->setDuration(AnimationSettings::duration(2000));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(rest);
    animation->setEndValue(end);
    scalAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<UninstallerScanOverViewController> self(this);
    // Lands after the scan start has set the percentage back to zero.
    DispatchQueue::main()->async([self] {
        if (self)
            self->showPercent(0.1f);
    });
}

// --- scan control ---

std::optional<std::optional<int>> UninstallerScanOverViewController::scanEntry() const
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        return std::nullopt;
    return Service::ScanStatus::value(feature->finder);
}

bool UninstallerScanOverViewController::canScan() const
{
    const auto entry = scanEntry();
    return entry && (!*entry || **entry == ::rawValue(ScanState::end));
}

bool UninstallerScanOverViewController::canSuspend() const
{
    const auto entry = scanEntry();
    return entry && *entry && **entry == ::rawValue(ScanState::start);
}

void UninstallerScanOverViewController::scan()
{
    setMainButtonTitle(QStringLiteral("Stop"));
    rescanBtn->hide();
    startAnimation();
    btnBGLayer.reset();
    installButtonBackground(QStringLiteral("clean_junkfile_btnbg_stop_gradual"));
    scanDoneStatus = 0;
    totalSize = 0;
    percent = 0;
    singleDone(-1, totalSize);

    ToolKitWindowProtocol *window = toolkitWindow();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    const ModuleInfoRef module = window ? window->modelInfo() : nullptr;
    if (!feature || !module || feature->finder != kUninstallerFinder)
        return;
    // The start state is written now, before the work is queued, so that a
    // second press in the meantime cannot start a second scan.
    Service::ScanStatus::setValue(feature->finder, ScanState::start);
    QPointer<UninstallerScanOverViewController> self(this);
    const QString version = module->version;
    const FeatureInfo copy = *feature;
    const DispatchQueueRef queue = scanDispatch;
    auto progressFn = [self](const QString &path, qint64 size) {
        DispatchQueue::main()->async([self, path, size] {
            if (self)
                self->progress(path, size);
        });
    };
    auto percentFn = [self](float share) {
        DispatchQueue::main()->async([self, share] {
            if (self)
                self->showPercent(share);
        });
    };
    auto doneFn = [self](const FeatureInfo &result, qint64 total) {
        DispatchQueue::main()->async([self, result, total] {
            if (self)
                self->updateFeatureDone(result, total);
        });
    };
    scanDispatch->async([=] {
        // A stop pressed before the engine began ends the scan with nothing found.
        if (Service::ScanStatus::value(copy.finder) == ::rawValue(ScanState::suspend)) {
            FeatureInfo empty = copy;
            empty.categoryInfo.clear();
            empty.categoryURL.clear();
            DispatchQueue::main()->async([empty, doneFn] {
                Service::ScanStatus::setValue(empty.finder, ScanState::end);
                doneFn(empty, 0);
            });
            return;
        }
        UninstallerService::scanUninstallerSoftware(copy, version, progressFn, percentFn, {}, doneFn, queue);
    });
}

void UninstallerScanOverViewController::updateFeatureDone(const FeatureInfo &feature, qint64 total)
{
    if (ToolKitWindowProtocol *window = toolkitWindow())
        window->setFeatureInfo(feature);
    totalSize = 0;
    singleDone(-1, total);
    scanDone();
}

void UninstallerScanOverViewController::scanAction()
{
    if (watchAction())
        return;
    if (canScan()) {
        scan();
        return;
    }
    if (canSuspend())
        Service::ScanStatus::setValue(finder(), ScanState::suspend);
}

void UninstallerScanOverViewController::rescanAction()
{
    if (!canScan())
        return;
    rescanBtn->hide();
    scan();
}

bool UninstallerScanOverViewController::watchAction()
{
    const auto entry = scanEntry();
    if (!entry || !*entry || **entry != ::rawValue(ScanState::end))
        return false;
    return showScreen(statusEnum::detail, TabViewController::Transition::SlideLeft);
}

void UninstallerScanOverViewController::backAction()
{
    backToMainWindow(window() != this ? window() : nullptr);
}

// --- progress ---

void UninstallerScanOverViewController::progress(const QString &path, qint64 size)
{
    Q_UNUSED(size);
    if (scanDoneStatus == 1)
        return;
    QString text = path;
    if (text.size() > kPathLength)
        text = text.left(kPathLength) + QStringLiteral("...");
    UIUtil::setAttributedValue(scanPath, AttributedString{text, scanPathAttribute});
}

void UninstallerScanOverViewController::showPercent(float share)
{
    if (scanDoneStatus == 1)
        return;
    percent += share;
    // The label never reads more than 100 %, whatever the shares add up to.
    const int shown = std::min(100, int(percent / 1.1f * 100.0f));
    UIUtil::setAttributedValue(scanPercent,
                               AttributedString{QString::number(shown) + QLatin1Char('%'), scanPercentAttribute});
    if (percent > 1.0f)
        percent = 1.0f;
    animaCycle->start(percent - 0.05f, false);
}

void UninstallerScanOverViewController::singleDone(qint64 index, qint64 size)
{
    Q_UNUSED(index);
    QList<QWidget *> row = cateArray.value(0);
    QString sizeText;
    if (size >= 0) {
        totalSize += size;
        sizeText = ByteCount::string(size);
    }
    if (row.isEmpty()) {
        auto *dot = new View(categoryCustomView);
        dot->setObjectName(QStringLiteral("categoryDot"));
        dot->setWantsLayer(true);
        dot->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_scan_feature_table_color"));
        dot->layer()->masksToBounds = true;
        dot->layer()->cornerRadius = 4;
        auto *titleField = makeLabel(categoryCustomView, "categoryTitle");
        auto *sizeField = makeLabel(categoryCustomView, "categorySize");
        row = {dot, titleField, sizeField};
        cateArray.insert(0, row);
        placeRow(row);
        for (QWidget *w : row)
            w->show();
    }
    if (auto *titleField = qobject_cast<QLabel *>(row.value(1))) {
        titleField->setText(loc(QStringLiteral("Found Files")));
        UIUtil::setTextAttribute(titleField, theme("scanning_category_font"), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (auto *sizeField = qobject_cast<QLabel *>(row.value(2))) {
        sizeField->setText(sizeText);
        UIUtil::setTextAttribute(sizeField, theme("scanning_category_size_font"), Qt::AlignRight | Qt::AlignVCenter);
    }
}

void UninstallerScanOverViewController::scanDone()
{
    animaCycle->start(1.0f, false);
    scanDoneStatus = 1;
    scanPercent->setText(loc(QStringLiteral("Complete")));
    UIUtil::setTextAttribute(scanPercent, theme("scanning_percent_font"), Qt::AlignHCenter | Qt::AlignVCenter);
    scanPath->setText(QString());
    installButtonBackground(QStringLiteral("clean_junkfile_btnbg_scandone_gradual"));
    setMainButtonTitle(QStringLiteral("View"));
    rescanBtn->show();
    UIUtil::setBtnAttribute(rescanBtn, loc(QStringLiteral("Re-scan")), theme("clean_rescan_font"));
}

void UninstallerScanOverViewController::SwitchLanguage()
{
    setView();
}
