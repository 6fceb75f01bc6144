#include "ui/toolkit/ToolKitScanLandingViewController.h"

#include <algorithm>

#include "core/ByteCount.h"
#include "core/Service.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/kit/ScanRings.h"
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
constexpr int kBlockWidth = 820;
constexpr int kBlockHeight = 470;
constexpr int kRing = 320;

} // namespace

ToolKitScanLandingViewController::ToolKitScanLandingViewController(const QString &queueLabel, QWidget *parent)
    : ToolKitSuperViewController(parent),
      scanDispatch(DispatchQueue::create(queueLabel, DispatchQueue::Attribute::Concurrent, DispatchQoS::Default)),
      middleEdgeBg(new DrawCyclesView(this)), animaCycle(new ScanAnimationView(middleEdgeBg)),
      m_pathAttribute(UIUtil::getAttribute(theme("scanning_path_font"), Qt::AlignHCenter)),
      m_percentAttribute(UIUtil::getAttribute(theme("scanning_percent_font"), Qt::AlignHCenter))
{
    middleEdgeBg->setGeometry(0, 0, 0, 0);
    animaCycle->setGeometry(0, 0, 0, 0);
}

ToolKitScanLandingViewController::~ToolKitScanLandingViewController() = default;

void ToolKitScanLandingViewController::loadView()
{
    setAutoFillBackground(true);
    backBtn = new HomeBackView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    connect(backBtn, &QAbstractButton::clicked, this, &ToolKitScanLandingViewController::backAction);

    scanCircleBgView = new QWidget(this);
    scanCircleBgView->setObjectName(QStringLiteral("scanCircleBgView"));
    scanCircleBgView->resize(kRing, kRing);
    scanCircleImageView = new ImageView(this);
    scanCircleImageView->setObjectName(QStringLiteral("scanCircleImageView"));
    scanPercent = ScanRings::label(this, "scanPercent");
    scanPath = ScanRings::label(this, "scanPath");

    titleLabel = ScanRings::label(this, "titleLabel");
    descLabel = ScanRings::label(this, "descLabel");
    descLabel->setWordWrap(true);
    descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    categoryCustomView = new QWidget(this);
    categoryCustomView->setObjectName(QStringLiteral("categoryCustomView"));

    scanBgView = new ScanBtnBGView(this);
    scanBgView->setObjectName(QStringLiteral("scanBgView"));
    scanBtn = new BtnView(this);
    scanBtn->setObjectName(QStringLiteral("scanBtn"));
    scanBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(scanBtn, &QAbstractButton::clicked, this, &ToolKitScanLandingViewController::scanAction);
    rescanBtn = new Button(this);
    rescanBtn->setObjectName(QStringLiteral("rescanBtn"));
    rescanBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(rescanBtn, &QAbstractButton::clicked, this, &ToolKitScanLandingViewController::rescanAction);
    rescanBtn->hide();
    layoutViews();
}

void ToolKitScanLandingViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    scanBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void ToolKitScanLandingViewController::resizeEvent(QResizeEvent *event)
{
    ToolKitSuperViewController::resizeEvent(event);
    if (isViewLoaded())
        layoutViews();
}

void ToolKitScanLandingViewController::layoutViews()
{
    const int ox = std::max(0, (width() - kBlockWidth) / 2);
    const int oy = std::max(48, (height() - kBlockHeight) / 2 + 10);
    backBtn->setGeometry(20, 16, 36, 36);
    scanCircleBgView->move(ox, oy);
    if (!m_pictureMoved)
        scanCircleImageView->setGeometry(pictureRestFrame());
    scanPercent->setGeometry(ox, oy + kRing + 14, kRing, 40);
    scanPath->setGeometry(ox - 30, oy + kRing + 56, kRing + 60, 22);
    titleLabel->setGeometry(ox + 380, oy + 8, 440, 40);
    descLabel->setGeometry(ox + 380, oy + 50, 440, 48);
    categoryCustomView->setGeometry(ox + 380, oy + 110, 300, 190);
    scanBgView->setGeometry(ox + 380, oy + 330, 180, 44);
    scanBtn->setGeometry(scanBgView->geometry());
    scanBtn->raise();
    rescanBtn->setGeometry(ox + 580, oy + 337, 110, 30);
    if (const QList<QWidget *> row = cateArray.value(0); row.size() == 3) {
        const int y = categoryCustomView->height() / 2 - 10;
        row[0]->setGeometry(0, y + 7, 7, 7);
        row[1]->setGeometry(16, y, 160, 20);
        row[2]->setGeometry(181, y, 90, 20);
    }
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, width(), 8);
}

QRect ToolKitScanLandingViewController::pictureRestFrame() const
{
    return QRect(scanCircleBgView->geometry().center() - QPoint(59, 59), QSize(120, 120));
}

qint64 ToolKitScanLandingViewController::finder() const
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    return feature ? feature->finder : -1;
}

// --- life cycle and look ---

void ToolKitScanLandingViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setPalette(palette);
    setView();
    if (updateCircleView) {
        updateCircleView = false;
        updateView();
    }
}

void ToolKitScanLandingViewController::viewDidAppear()
{
    ToolKitSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void ToolKitScanLandingViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(darkTopShadowView);
}

void ToolKitScanLandingViewController::SwitchLanguage()
{
    setView();
}

QString ToolKitScanLandingViewController::mainButtonTitle(Look look) const
{
    switch (look) {
    case Look::fresh: return QStringLiteral("Scan");
    case Look::scanning: return QStringLiteral("Stop");
    case Look::done: return QStringLiteral("View");
    }
    return {};
}

std::optional<QString> ToolKitScanLandingViewController::rescanTitle(Look look) const
{
    if (look == Look::done)
        return QStringLiteral("Re-scan");
    return std::nullopt;
}

QString ToolKitScanLandingViewController::plateGradient(Look look) const
{
    switch (look) {
    case Look::fresh: return QStringLiteral("clean_junkfile_btnbg_gradual");
    case Look::scanning: return QStringLiteral("clean_junkfile_btnbg_stop_gradual");
    case Look::done: return QStringLiteral("clean_junkfile_btnbg_scandone_gradual");
    }
    return {};
}

void ToolKitScanLandingViewController::installButtonBackground(const QString &gradualKey)
{
    GradientLayer layer = UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), {0.0, 1.0}, QPointF(0, 0),
                                           QPointF(1, 0));
    layer.cornerRadius = 20;
    layer.masksToBounds = true;
    btnBGLayer = layer;
    scanBgView->setLayer(layer);
}

void ToolKitScanLandingViewController::applyLook(Look look)
{
    m_look = look;
    if (dynamic_cast<CenterBtnCellView *>(scanBtn->cell()))
        scanBtn->setAttributedTitle(
            UIUtil::getStringAttribute(loc(mainButtonTitle(look)), theme("clean_scan_button_font"), Qt::AlignHCenter));
    if (const std::optional<QString> second = rescanTitle(look)) {
        rescanBtn->show();
        UIUtil::setBtnAttribute(rescanBtn, loc(*second), theme("clean_rescan_font"));
    } else {
        rescanBtn->hide();
    }
    installButtonBackground(plateGradient(look));
}

void ToolKitScanLandingViewController::setView()
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    titleLabel->setText(loc(feature ? feature->title : QString()));
    descLabel->setText(loc(feature ? feature->description : QString()));
    UIUtil::setTextAttribute(titleLabel, theme("scan_view_title_font"), Qt::AlignLeft | Qt::AlignVCenter);
    UIUtil::setTextAttribute(descLabel, theme("scan_view_description_font"), Qt::AlignLeft | Qt::AlignTop);
    descLabel->setWordWrap(true);
    scanBgView->show();

    if (showsRunningScan()) {
        // A run of this screen still going keeps its "Stop": a done look now
        // would offer a second run beside it.
        const qint64 found = totalSize;
        totalSize = 0;
        singleDone(-1, found);
        applyLook(Look::scanning);
    } else if (!Service::ScanStatus::contains(finder())) {
        singleDone(-1, -1);
        applyLook(Look::fresh);
    } else {
        qint64 sum = 0;
        if (feature)
            for (const CategoryInfo &c : feature->categoryInfo)
                sum += c.size;
        totalSize = 0;
        singleDone(-1, sum);
        applyLook(Look::done);
    }
    scanBtn->setEnabled(true);

    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(loc(QStringLiteral("Back to Home")));
}

// --- rings ---

void ToolKitScanLandingViewController::updateView()
{
    setCricleView();
    ScanRings::restyleRows(cateArray.values(), Qt::AlignRight);
    if (scanDoneStatus == 1)
        ScanRings::styleCompleteWord(scanPercent);
    else if (Service::ScanStatus::contains(finder()))
        UIUtil::setTextAttribute(scanPercent, theme("scanning_percent_font"), Qt::AlignHCenter | Qt::AlignVCenter);
}

void ToolKitScanLandingViewController::setCricleView()
{
    const ScanRings::Views views = ScanRings::draw(scanCircleBgView);
    middleEdgeBg = views.plate;
    animaCycle = views.sweep;
    setAnimation();
    scanCircleImageView->raise();
}

void ToolKitScanLandingViewController::setAnimation()
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    scanCircleImageView->setImage(Images::named(feature ? feature->image : QString()));
    if (Service::ScanStatus::contains(finder()))
        animaCycle->restart();
}

void ToolKitScanLandingViewController::startAnimation()
{
    animaCycle->start(0, true);
    const QRect rest = pictureRestFrame();
    if (scalAnimation)
        scalAnimation->stop();
    m_pictureMoved = true;
    scalAnimation = ScanRings::shrinkPicture(scanCircleImageView, rest, this);
    percentHandler()(0.1f);
}

// --- scan control ---

std::optional<int> ToolKitScanLandingViewController::scanEntry() const
{
    const qint64 id = finder();
    return id < 0 ? std::nullopt : Service::ScanStatus::value(id);
}

bool ToolKitScanLandingViewController::canScan() const
{
    if (finder() < 0 || m_running)
        return false;
    const std::optional<int> entry = scanEntry();
    return !entry || *entry != ::rawValue(ScanState::start);
}

bool ToolKitScanLandingViewController::canSuspend() const
{
    return scanEntry() == ::rawValue(ScanState::start);
}

bool ToolKitScanLandingViewController::canWatch() const
{
    return !m_running && scanEntry() == ::rawValue(ScanState::end);
}

void ToolKitScanLandingViewController::scan()
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    const ModuleInfoRef module = window ? window->modelInfo() : nullptr;
    if (!feature || !module)
        return;
    applyLook(Look::scanning);
    startAnimation();
    totalSize = 0;
    scanDoneStatus = 0;
    percent = 0;
    singleDoneHandler()(-1, 0);
    m_running = true;
    startScan(*feature, module);
}

void ToolKitScanLandingViewController::stopScan()
{
    if (const qint64 id = finder(); id >= 0)
        Service::ScanStatus::setValue(id, ScanState::suspend);
}

void ToolKitScanLandingViewController::viewResults()
{
    showScreen(statusEnum::detail, TabViewController::Transition::SlideLeft);
}

void ToolKitScanLandingViewController::scanAction()
{
    if (watchAction())
        return;
    if (canScan())
        scan();
    else if (canSuspend())
        stopScan();
}

void ToolKitScanLandingViewController::rescanAction()
{
    if (!canScan())
        return;
    rescanBtn->hide();
    scan();
}

bool ToolKitScanLandingViewController::watchAction()
{
    if (!canWatch())
        return false;
    viewResults();
    return true;
}

void ToolKitScanLandingViewController::backAction()
{
    backToMainWindow(window() != this ? window() : nullptr);
}

// --- reports ---

void ToolKitScanLandingViewController::progress(const QString &path, qint64 size)
{
    Q_UNUSED(size);
    // Reports still queued when the scan ended would show a path under "Complete".
    if (scanDoneStatus == 1)
        return;
    QString text = path;
    if (text.size() > kPathLength)
        text = text.left(kPathLength) + QStringLiteral("...");
    UIUtil::setAttributedValue(scanPath, AttributedString{text, m_pathAttribute});
}

void ToolKitScanLandingViewController::showPercent(float step)
{
    if (scanDoneStatus == 1)
        return;
    percent += step;
    UIUtil::setAttributedValue(scanPercent, AttributedString{percentText(percent), m_percentAttribute});
    if (percent > 1.0f)
        percent = 1.0f;
    animaCycle->start(percent - 0.05f, false);
}

QString ToolKitScanLandingViewController::percentText(float percent) const
{
    // Reports can overshoot the last step; the text never passes 100 %.
    return QString::number(std::clamp(int(percent / 1.1f * 100.0f), 0, 100)) + QLatin1Char('%');
}

void ToolKitScanLandingViewController::singleDone(qint64 index, qint64 size)
{
    Q_UNUSED(index);
    if (size >= 0)
        totalSize += size;
    const QString sizeText = size < 0 ? QString() : ByteCount::string(size);
    QList<QWidget *> row = cateArray.value(0);
    if (row.isEmpty()) {
        row = ScanRings::categoryRow(categoryCustomView);
        cateArray.insert(0, row);
        layoutViews();
    }
    if (auto *titleField = qobject_cast<QLabel *>(row.value(1))) {
        titleField->setText(loc(rowTitle()));
        UIUtil::setTextAttribute(titleField, theme("scanning_category_font"), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (auto *sizeField = qobject_cast<QLabel *>(row.last())) {
        sizeField->setText(sizeText);
        if (size >= 0)
            UIUtil::setTextAttribute(sizeField, theme("scanning_category_size_font"),
                                     Qt::AlignRight | Qt::AlignVCenter);
    }
}

void ToolKitScanLandingViewController::scanDone()
{
    animaCycle->start(1.0f, false);
    scanDoneStatus = 1;
    scanPercent->setText(loc(QStringLiteral("Complete")));
    ScanRings::styleCompleteWord(scanPercent);
    scanPath->setText(QString());
    applyLook(Look::done);
}

void ToolKitScanLandingViewController::finishScan(qint64 total)
{
    m_running = false;
    totalSize = 0;
    singleDone(-1, total);
    scanDone();
}

std::function<void(const QString &, qint64)> ToolKitScanLandingViewController::progressHandler()
{
    QPointer<ToolKitScanLandingViewController> self(this);
    return [self](const QString &path, qint64 size) {
        DispatchQueue::main()->async([self, path, size] {
            if (self)
                self->progress(path, size);
        });
    };
}

std::function<void(float)> ToolKitScanLandingViewController::percentHandler()
{
    QPointer<ToolKitScanLandingViewController> self(this);
    return [self](float step) {
        DispatchQueue::main()->async([self, step] {
            if (self)
                self->showPercent(step);
        });
    };
}

std::function<void(qint64, qint64)> ToolKitScanLandingViewController::singleDoneHandler()
{
    QPointer<ToolKitScanLandingViewController> self(this);
    return [self](qint64 index, qint64 size) {
        DispatchQueue::main()->async([self, index, size] {
            if (self)
                self->singleDone(index, size);
        });
    };
}
