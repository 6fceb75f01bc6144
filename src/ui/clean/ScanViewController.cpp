#include "ui/clean/ScanViewController.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "engines/scanners/EmailJunkService.h"
#include "engines/scanners/SystemJunkService.h"
#include "engines/scanners/iPhotoJunkService.h"
#include "engines/scanners/iTunesJunkService.h"
#include "platform/FullDiskAccess.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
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

const QString ScanViewController::fullDiskAccessTitle = QStringLiteral("Please Add Zentidy to Full Disk Access");
const QString ScanViewController::fullDiskAccessText = QStringLiteral(
    "Step 1. Go to your Privacy settings in System Preferences\n"
    "Step 2. Click the lock icon in the lower left corner to unlock System Preferences\n"
    "Step 3. Add Zentidy to the list of applications with full disk access.");

namespace {

QString loc(const QString &text) { return SwitchLanguageService::getLocalString(text); }

MyUI theme(const char *key) { return UIInfo::nsMyUI(QLatin1String(key)); }

// The scene's geometry: the rings on the left, texts, rows and buttons on
// the right, the whole block centred in the screen.
constexpr int kBlockWidth = 820;
constexpr int kBlockHeight = 470;
constexpr int kRing = 320;

int rowCountOf(CleanWindowControllerProtocol *window)
{
    const auto feature = window ? window->featureInfo() : std::nullopt;
    return feature ? int(feature->categoryInfo.size()) : 0;
}

} // namespace

ScanViewController::ScanViewController(QWidget *parent)
    : CleanSuperViewController(parent),
      scanDispatch(DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent,
                                         DispatchQoS::Default)),
      middleEdgeBg(new DrawCyclesView(this)), animaCycle(new ScanAnimationView(middleEdgeBg)),
      scanPathAttribute(UIUtil::getAttribute(theme("scanning_path_font"), Qt::AlignHCenter)),
      scanPercentAttribute(UIUtil::getAttribute(theme("scanning_percent_font"), Qt::AlignHCenter))
{
    setObjectName(QStringLiteral("ScanViewController"));
    middleEdgeBg->setGeometry(0, 0, 0, 0);
    animaCycle->setGeometry(0, 0, 0, 0);
}

ScanViewController::~ScanViewController() = default;

void ScanViewController::loadView()
{
    setAutoFillBackground(true);
    backBtn = new HomeBackView(this);
    backBtn->setObjectName(QStringLiteral("backBtn"));
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));
    backBtn->setGeometry(20, 16, 36, 36);
    connect(backBtn, &QAbstractButton::clicked, this, &ScanViewController::backAction);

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
    rescanBtn = new Button(this);
    rescanBtn->setObjectName(QStringLiteral("rescanBtn"));
    rescanBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(rescanBtn, &QAbstractButton::clicked, this, &ScanViewController::rescanAction);
    rescanBtn->hide();
    layoutViews();
}

void ScanViewController::resizeEvent(QResizeEvent *event)
{
    CleanSuperViewController::resizeEvent(event);
    if (isViewLoaded())
        layoutViews();
}

void ScanViewController::layoutViews()
{
    const int ox = std::max(0, (width() - kBlockWidth) / 2);
    const int oy = std::max(48, (height() - kBlockHeight) / 2 + 10);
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
    const int n = int(cateArray.size());
    for (auto it = cateArray.cbegin(); it != cateArray.cend(); ++it)
        placeRow(it.key(), it.value(), std::max(n, rowCountOf(delegate())));
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, width(), 8);
}

QRect ScanViewController::pictureRestFrame() const
{
    return QRect(scanCircleBgView->geometry().center() - QPoint(59, 59), QSize(120, 120));
}

void ScanViewController::placeRow(qint64 index, const QList<QWidget *> &row, int rowCount)
{
    if (row.size() < 3)
        return;
    const QPointF p = calculateFrame(int(index), rowCount);
    // The frame is counted from the bottom of the area; widgets from its top.
    const int top = int(categoryCustomView->height() - p.y() - 20);
    row[0]->setGeometry(int(p.x()), top + 20 - 8 - 7, 7, 7);
    row[1]->setGeometry(int(p.x()) + 16, top, 160, 20);
    row[2]->setGeometry(int(p.x()) + 181, top, 90, 20);
}

void ScanViewController::viewDidLoad()
{
    CleanSuperViewController::viewDidLoad();
    scanBtn->setCell(std::make_unique<CenterBtnCellView>());
}

qint64 ScanViewController::finder() const
{
    auto *tabs = qobject_cast<CleanBottomTabViewController *>(parentViewController());
    if (!tabs || !tabs->rootViewController || !tabs->rootViewController->windowDelegate)
        return -1;
    const auto feature = tabs->rootViewController->windowDelegate->featureInfo();
    return feature ? feature->finder : -1;
}

void ScanViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("status_bg_color")));
    setPalette(palette);
    setView();
    if (updateCircleView) {
        updateCircleView = false;
        updateView();
    }
}

void ScanViewController::viewDidAppear()
{
    CleanSuperViewController::viewDidAppear();
    setDrakTopShadowView();
}

void ScanViewController::setDrakTopShadowView()
{
    CleanSuperViewController::setDrakTopShadowView(darkTopShadowView);
}

void ScanViewController::installButtonBackground(const QString &gradualKey)
{
    GradientLayer layer = UIUtil::getLayer(QRectF(), UIInfo::nsGradualColor(gradualKey), {0.0, 1.0}, QPointF(0, 0),
                                           QPointF(1, 0));
    layer.cornerRadius = 20;
    layer.masksToBounds = true;
    btnBGLayer = layer;
    scanBgView->setLayer(layer);
}

void ScanViewController::setMainButtonTitle(const QString &key)
{
    scanBtn->setAttributedTitle(UIUtil::getStringAttribute(loc(key), theme("clean_scan_button_font"), Qt::AlignHCenter));
}

void ScanViewController::setView()
{
    if (canSuspend())
        return;
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    titleLabel->setText(loc(feature ? feature->title : QString()));
    descLabel->setText(loc(feature ? feature->description : QString()));
    UIUtil::setTextAttribute(titleLabel, theme("scan_view_title_font"), Qt::AlignLeft | Qt::AlignVCenter);
    UIUtil::setTextAttribute(descLabel, theme("scan_view_description_font"), Qt::AlignLeft | Qt::AlignTop);
    descLabel->setWordWrap(true);

    scanBgView->show();
    const bool scannedBefore = Service::ScanStatus::contains(finder());
    if (!scannedBefore) {
        if (feature)
            for (const CategoryInfo &c : feature->categoryInfo)
                singleDone(c.finder, -1);
        setMainButtonTitle(QStringLiteral("Scan"));
        rescanBtn->hide();
        installButtonBackground(QStringLiteral("clean_junkfile_btnbg_gradual"));
    } else {
        if (feature)
            for (const CategoryInfo &c : feature->categoryInfo)
                singleDone(c.finder, c.size);
        setMainButtonTitle(QStringLiteral("View"));
        rescanBtn->show();
        rescanBtn->setEnabled(true);
        UIUtil::setBtnAttribute(rescanBtn, loc(QStringLiteral("Re-scan")), theme("clean_rescan_font"));
        installButtonBackground(QStringLiteral("clean_junkfile_btnbg_scandone_gradual"));
    }
    scanBtn->setEnabled(true);
    disconnect(scanBtn, &QAbstractButton::clicked, this, nullptr);
    connect(scanBtn, &QAbstractButton::clicked, this, &ScanViewController::scanAction);

    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(loc(QStringLiteral("Back to Home")));
}

// --- rings ---

void ScanViewController::updateView()
{
    setCricleView();
    ScanRings::restyleRows(cateArray.values(), Qt::AlignHCenter);
    if (scanDoneStatus == 1)
        ScanRings::styleCompleteWord(scanPercent);
    else if (Service::ScanStatus::contains(finder()))
        UIUtil::setTextAttribute(scanPercent, theme("scanning_percent_font"), Qt::AlignHCenter | Qt::AlignVCenter);
}

void ScanViewController::setCricleView()
{
    const ScanRings::Views views = ScanRings::draw(scanCircleBgView);
    middleEdgeBg = views.plate;
    animaCycle = views.sweep;
    setAnimation();
    scanCircleImageView->raise();
}

void ScanViewController::setAnimation()
{
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    scanCircleImageView->setImage(Images::named(feature ? feature->image : QString()));
    if (Service::ScanStatus::contains(finder()))
        animaCycle->restart();
}

void ScanViewController::startAnimation()
{
    animaCycle->start(0, true);
    const QRect rest = pictureRestFrame();
    if (scalAnimation)
        scalAnimation->stop();
    m_pictureMoved = true;
    scalAnimation = ScanRings::shrinkPicture(scanCircleImageView, rest, this);
}

// --- scan control ---

ScanViewController::Scanner ScanViewController::scannerFor(qint64 finder)
{
    switch (finder) {
    case 0: return &SystemJunkService::scanSystemJunk;
    case 1: return &iPhotoJunkService::scaniPhotoJunk;
    case 2: return &EmailJunkService::scanEmailJunk;
    case 4: return &iTunesJunkService::scaniTunesJunk;
    default: return {};
    }
}

std::optional<std::optional<int>> ScanViewController::scanEntry() const
{
    CleanWindowControllerProtocol *window = delegate();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        return std::nullopt;
    return Service::ScanStatus::value(feature->finder);
}

bool ScanViewController::canScan() const
{
    const auto entry = scanEntry();
    return entry && (!*entry || **entry == ::rawValue(ScanState::end));
}

bool ScanViewController::canSuspend() const
{
    const auto entry = scanEntry();
    return entry && *entry && **entry == ::rawValue(ScanState::start);
}

QStringList ScanViewController::protectedFolders() const
{
    QStringList folders{Paths::current().path(Paths::Location::Mail)};
    CleanWindowControllerProtocol *window = delegate();
    if (const auto feature = window ? window->featureInfo() : std::nullopt)
        for (const CategoryURL &roots : feature->categoryURL)
            for (const urlInfo &root : roots.url)
                folders << Service::handleURLToString(root.url);
    return folders;
}

bool ScanViewController::checkPermission() const
{
    return FullDiskAccess::isGranted(protectedFolders());
}

void ScanViewController::scan()
{
    scanDoneStatus = 0;
    if (dynamic_cast<CenterBtnCellView *>(scanBtn->cell()))
        setMainButtonTitle(QStringLiteral("Stop"));
    startAnimation();
    btnBGLayer.reset();
    installButtonBackground(QStringLiteral("clean_junkfile_btnbg_stop_gradual"));
    percent = 0;
    // Nothing may start a second scan or change the records while this one runs.
    rescanBtn->hide();
    rescanBtn->setEnabled(false);

    CleanWindowControllerProtocol *window = delegate();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    const ModuleInfoRef module = window ? window->modelInfo() : nullptr;
    if (!feature || !module)
        return;
    const Scanner scanner = scannerFor(feature->finder);
    if (!scanner)
        return;
    // The start state is written here, before the work is queued, so that a
    // second press before the scanner's own first write cannot start a
    // second scan.
    Service::ScanStatus::setValue(feature->finder, ScanState::start);
    QPointer<ScanViewController> self(this);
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
    auto singleFn = [self](qint64 index, qint64 size) {
        if (self)
            self->singleDone(index, size);
    };
    auto doneFn = [self](const ScanResults &results) {
        if (self)
            self->handleDone(results);
    };
    scanDispatch->async([=] {
        // A stop pressed before the scanner began ends the scan with nothing.
        if (Service::ScanStatus::value(copy.finder) == ::rawValue(ScanState::suspend)) {
            DispatchQueue::main()->async([copy, doneFn] {
                Service::ScanStatus::setValue(copy.finder, ScanState::end);
                doneFn({});
            });
            return;
        }
        scanner(copy, version, progressFn, percentFn, singleFn, doneFn, queue);
    });
}

void ScanViewController::handleDone(const ScanResults &results)
{
    CleanWindowControllerProtocol *window = delegate();
    std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (feature) {
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            if (it.key() < 0 || it.key() >= feature->categoryInfo.size())
                continue;
            CategoryInfo &category = feature->categoryInfo[it.key()];
            category.details = it.value().first;
            const FolderRef &totals = it.value().second;
            category.size = totals ? totals->fileSize + totals->folderSize : 0;
        }
        window->setFeatureInfo(std::move(feature));
    }
    scanDone();
}

void ScanViewController::scanAction()
{
    if (watchAction())
        return;
    if (canScan()) {
        const auto feature = delegate()->featureInfo();
        if (!feature)
            return;
        const qint64 id = feature->finder;
        if (id >= 1 && id <= 4 && !checkPermission()) {
            if (Workspace::openURL(FullDiskAccess::settingsURL()))
                UIUtil::dialogAlert(loc(fullDiskAccessTitle), loc(fullDiskAccessText));
            return;
        }
        scan();
        return;
    }
    if (canSuspend()) {
        const auto feature = delegate()->featureInfo();
        if (feature)
            Service::ScanStatus::setValue(feature->finder, ScanState::suspend);
    }
}

void ScanViewController::rescanAction()
{
    if (!canScan())
        return;
    const auto feature = delegate()->featureInfo();
    if (!feature)
        return;
    if ((feature->finder == 1 || feature->finder == 2) && !checkPermission()) {
        Workspace::openURL(FullDiskAccess::settingsURL());
        return;
    }
    rescanBtn->hide();
    scan();
}

bool ScanViewController::watchAction()
{
    CleanWindowControllerProtocol *window = delegate();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    if (!feature || Service::ScanStatus::value(feature->finder) != ::rawValue(ScanState::end))
        return false;
    const QString title = feature->title;
    auto *tabs = qobject_cast<CleanBottomTabViewController *>(parentViewController());
    if (tabs && tabs->rootViewController)
        tabs->rootViewController->viewStatus.insert(title, statusEnum::detail);
    if (tabs)
        tabs->transition(tabs->selectedTabViewItemIndex(), tabFor(title, statusEnum::detail),
                         TabViewController::Transition::SlideLeft);
    return true;
}

// --- progress ---

void ScanViewController::progress(const QString &path, qint64 size)
{
    Q_UNUSED(size);
    // Reports still queued when the scan ended would show a path under "Complete".
    if (scanDoneStatus == 1)
        return;
    QString text = path;
    if (text.size() > kPathLength)
        text = text.left(kPathLength) + QStringLiteral("...");
    UIUtil::setAttributedValue(scanPath, AttributedString{text, scanPathAttribute});
}

void ScanViewController::showPercent(float share)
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

QPointF ScanViewController::calculateFrame(int b, int bcount) const
{
    const QRectF bounds(QPointF(0, 0), QSizeF(categoryCustomView->size()));
    const double m = bounds.center().y();
    const double r = bounds.height() / 2.0;
    const int n = bcount, i = b, h = n / 2;
    double y;
    if (n <= 1)
        y = m - 13.5;
    else if (n % 2 == 0)
        y = i < h ? m - 8.5 + 27 * (h - 1 - i) : m - 35.5 - 27 * (i - h);
    else if (i < h)
        y = r + 13.5 + 27 * (h - 1 - i);
    else if (i == h)
        y = r - 13.5;
    else
        y = r - 13.5 - 27 * (i - h);
    return {0, y};
}

void ScanViewController::singleDone(qint64 index, qint64 size)
{
    CleanWindowControllerProtocol *window = delegate();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    const QString title = feature && index >= 0 && index < feature->categoryInfo.size()
        ? loc(feature->categoryInfo.at(index).title)
        : QString();
    const QString sizeText = size < 0 ? QString() : ByteCount::string(size);

    QList<QWidget *> row = cateArray.value(index);
    if (row.isEmpty()) {
        const int n = feature ? int(feature->categoryInfo.size()) : 0;
        row = ScanRings::categoryRow(categoryCustomView);
        cateArray.insert(index, row);
        placeRow(index, row, n);
    }
    if (auto *titleField = qobject_cast<QLabel *>(row.value(1))) {
        titleField->setText(title);
        UIUtil::setTextAttribute(titleField, theme("scanning_category_font"), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (auto *sizeField = qobject_cast<QLabel *>(row.last())) {
        sizeField->setText(sizeText);
        if (size >= 0)
            UIUtil::setTextAttribute(sizeField, theme("scanning_category_size_font"),
                                     Qt::AlignRight | Qt::AlignVCenter);
    }
}

void ScanViewController::scanDone()
{
    animaCycle->start(1.0f, false);
    scanDoneStatus = 1;
    scanPercent->setText(loc(QStringLiteral("Complete")));
    ScanRings::styleCompleteWord(scanPercent);
    scanPath->setText(QString());
    installButtonBackground(QStringLiteral("clean_junkfile_btnbg_scandone_gradual"));
    if (dynamic_cast<CenterBtnCellView *>(scanBtn->cell()))
        setMainButtonTitle(QStringLiteral("View"));
    rescanBtn->show();
    rescanBtn->setEnabled(true);
    UIUtil::setBtnAttribute(rescanBtn, loc(QStringLiteral("Re-scan")), theme("clean_rescan_font"));
}

void ScanViewController::backAction()
{
    backToMainWindow(window() != this ? window() : nullptr);
}

void ScanViewController::SwitchLanguage()
{
    setView();
}
