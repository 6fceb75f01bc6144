/*
 * Drives the scan page of a single feature from the idle look through a running scan to the
 * finished one. A press on the main button goes to scanAction, which opens the results, starts a
 * scan or asks a running one to suspend, depending on the feature's entry in Service::ScanStatus.
 * A scan goes from scan to runScanner on scanDispatch; the scanner's callbacks post path,
 * percentage and sizes to the main queue, and the final one stores the results in the feature
 * window and calls scanDone. The feature is read from that window each time, and setView rebuilds
 * the look from it.
 */
#include "ui/junk/ConcisionScanViewController.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "core/SwitchLanguageService.h"
#include "engines/duplicates/DuplicateService.h"
#include "engines/scanners/EmailJunkService.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "engines/scanners/TrashBinService.h"
#include "engines/scanners/iPhotoJunkService.h"
#include "engines/similar/SimilarService.h"
#include "platform/FullDiskAccess.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/AnimationSettings.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/ListSemantics.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OpenPanel.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QVariantAnimation>

#include <cmath>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

// The sweep's inner edge: its ring has radius 122 and is 26 wide.
constexpr int kInnerRadius = 122 - 26 / 2;

// "Complete" is set in the percentage's large font; it must stay inside the
// ring, whose opening narrows below the centre: the label's text takes at
// most the ring's width at the label's lower edge.
void fitWidth(QLabel *label, const QWidget *ring)
{
    QFont font = label->font();
    // The room is the chord of the ring's opening at the label's lower edge, less 12 pixels. With
    // the positions of layoutViews that edge lies 76 below the centre, so the chord is 2 *
    // sqrt(109 * 109 - 76 * 76), about 156, and room is 144. Capping the distance at the inner
    // radius keeps the root's argument from going negative.
    const int below = std::min(label->geometry().bottom() + 1 - ring->geometry().center().y(), kInnerRadius);
    const int room =
        std::min(label->width(), int(2 * std::sqrt(double(kInnerRadius * kInnerRadius - below * below)))) - 12;
    const auto tooLarge = [&] {
        const QFontMetrics metrics(font);
        return metrics.horizontalAdvance(label->text()) > room || metrics.height() > label->height() + 8;
    };
    // Each round takes a tenth off the size, down to 8 pixels or 6 points. The limit of 24 rounds
    // ends the loop when the text is still too large at that floor.
    for (int i = 0; i < 24 && tooLarge(); ++i) {
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(font.pixelSize() * 9 / 10, 8));
        else
            font.setPointSizeF(std::max(font.pointSizeF() * 0.9, 6.0));
    }
    label->setFont(font);
}

// Room for a button's title in its own font, and no less than `minimum`:
// translations run longer than the English titles.
int titledWidth(const QAbstractButton *button, int minimum)
{
    return std::max(minimum, QFontMetrics(button->font()).horizontalAdvance(button->text()) + 24);
}

} // namespace

// The queue is concurrent and is also handed to the scanners, so what they put on it can run while
// the task that started them is still busy.
ConcisionScanViewController::ConcisionScanViewController(QWidget *parent)
    : RelayoutOnResize(parent),
      scanDispatch(DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent,
                                         DispatchQoS::Default)),
      scanPathAttribute(UIUtil::getAttribute(UIInfo::nsMyUI(QStringLiteral("scanning_path_font")), Qt::AlignHCenter)),
      scanPercentAttribute(
          UIUtil::getAttribute(UIInfo::nsMyUI(QStringLiteral("scanning_percent_font")), Qt::AlignHCenter))
{
    setObjectName(QStringLiteral("ConcisionScanViewController"));
    // Made without a parent, because middleEdgeBgView exists only after buildViews, which then
    // reparents both and so gives them an owner.
    middleEdgeBg = new DrawCyclesView;
    animaCycle = new ScanAnimationView;
}

ConcisionScanViewController::~ConcisionScanViewController() = default;

CleanWindowControllerProtocol *ConcisionScanViewController::delegate() const
{
    return featureWindow();
}

void ConcisionScanViewController::buildViews()
{
    const auto label = [this](const char *name) { return namedviews::makeLabel(this, name); };
    scanCircleBgView = namedviews::make<View>(this, "scanCircleBgView");
    middleEdgeBgView = namedviews::make<View>(this, "middleEdgeBgView");
    middleEdgeBg->setParent(middleEdgeBgView);
    animaCycle->setParent(middleEdgeBgView);
    scanCircleImageView = namedviews::make<ImageView>(this, "scanCircleImageView");
    scanPercent = label("scanPercent");
    scanPercent->setAlignment(Qt::AlignCenter);
    scanPath = label("scanPath");
    scanPath->setAlignment(Qt::AlignCenter);
    titleLabel = label("titleLabel");
    descLabel = label("descLabel");
    descLabel->setWordWrap(true);
    descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    categoryCustomView = namedviews::make<View>(this, "categoryCustomView");
    scanBgView = namedviews::make<ScanBtnBGView>(this, "scanBgView");
    scanBtn = namedviews::make<BtnView>(this, "scanBtn");
    // setMainButtonTitle sets a title only on a cell of this type.
    scanBtn->setCell(std::make_unique<CenterBtnCellView>());
    scanBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    rescanBtn = namedviews::makeTextButton<BtnView>(this, "rescanBtn");
    rescanBtn->hide();
    selectScanPath = namedviews::makeTextButton<BtnView>(this, "selectScanPath");
    selectScanPath->hide();
    backBtn = namedviews::make<HomeBackView>(this, "backBtn");
    backBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    backBtn->setIconSize(QSize(24, 24));

    connect(scanBtn, &QAbstractButton::clicked, this, [this] { scanAction(); });
    connect(rescanBtn, &QAbstractButton::clicked, this, [this] { rescanAction(); });
    connect(selectScanPath, &QAbstractButton::clicked, this, [this] { selectPathAction(); });
    connect(backBtn, &QAbstractButton::clicked, this, [this] { backAction(); });
    // The pulse of the ring's picture while a scan runs.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 1.08);
    m_pulse->setEndValue(1.0);
    m_pulse->setLoopCount(-1);
    // Every step asks for a new layout, which reads the pulse's current value for the picture's
    // size.
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
}

void ConcisionScanViewController::layoutViews(int w, int h)
{
    const int ring = 300;
    const QRect ringBox(int(w * 0.27) - ring / 2, (h - ring) / 2 - 16, ring, ring);
    scanCircleBgView->setGeometry(ringBox);
    middleEdgeBgView->setGeometry(ringBox);
    middleEdgeBg->setGeometry(0, 0, ring, ring);
    animaCycle->setGeometry(14, 14, ring - 28, ring - 28);
    const double scale = m_pulse ? m_pulse->currentValue().toDouble() : 1.0;
    // The picture is 96 pixels wide at rest and 103 at the pulse's peak of 1.08. An animation
    // without a value converts to 0, which would make the picture vanish, so 1 is used then.
    const int image = int(96 * (scale > 0 ? scale : 1.0));
    // The picture above the centre and the percentage under it, both within
    // the sweep's opening; the pulse grows the picture about its centre.
    scanCircleImageView->setGeometry(ringBox.center().x() - image / 2, ringBox.center().y() - 24 - image / 2, image,
                                     image);
    scanPercent->setGeometry(ringBox.center().x() - 100, ringBox.center().y() + 30, 200, 46);
    scanPath->setGeometry(ringBox.center().x() - 230, ringBox.bottom() + 14, 460, 24);

    // The text column starts close to the ring on narrow pages, so the
    // buttons' row keeps room for longer titles.
    const int x0 = std::min(int(w * 0.56), ringBox.right() + 1 + 40);
    // At a width of 1000 the ring ends at 420, so x0 is min(560, 460) = 460 and the text gets 1000
    // - 460 - 32 = 508 pixels. The 200 is a floor for small windows.
    const int textWidth = std::max(w - x0 - 32, 200);
    titleLabel->setGeometry(x0, h / 2 - 150, textWidth, 44);
    descLabel->setGeometry(x0, h / 2 - 102, textWidth, 48);
    categoryCustomView->setGeometry(x0, h / 2 - 44, 280, 44);
    scanBgView->setGeometry(x0, h / 2 + 28, 160, 44);
    scanBtn->setGeometry(scanBgView->geometry());
    rescanBtn->setGeometry(x0 + 176, h / 2 + 36, titledWidth(rescanBtn, 96), 28);
    selectScanPath->resize(titledWidth(selectScanPath, 120), 28);
    // While scanDone's slide runs, the animation owns the button's position; a layout pass, which
    // a resize can cause, would make it jump to the end. isHidden() is the button's own flag, so
    // it stays false for a shown button in a window that is not yet visible.
    if (!m_selectPathMove || m_selectPathMove->state() != QAbstractAnimation::Running)
        selectScanPath->move(selectPathPosition(!rescanBtn->isHidden()));
    backBtn->setGeometry(20, 16, 36, 36);
    if (darkTopShadowView)
        darkTopShadowView->setGeometry(0, 0, width(), 3);
}

// The caller passes afterRescan rather than having it read from the button, because scanDone needs
// the target before Re-scan is shown.
QPoint ConcisionScanViewController::selectPathPosition(bool afterRescan) const
{
    const QRect rescan = rescanBtn->geometry();
    // With both buttons at their least widths, a page 760 wide has x0 = 395 and Re-scan from 571
    // to 667, so x is 683; 683 + 120 exceeds 744 and the button goes below. At 1000 it ends at
    // 868, within 984, and stays in the row.
    const int x = afterRescan ? rescan.right() + 1 + 16 : rescan.left();
    // A row too narrow for both buttons puts the folder button under the main one.
    if (x + selectScanPath->width() > std::max(width(), 760) - 16)
        return {scanBgView->x(), scanBgView->geometry().bottom() + 1 + 12};
    return {x, rescan.top()};
}

void ConcisionScanViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    // Before the layout pass, which leaves a running scan's look alone: the
    // page must still follow a change of appearance.
    cleanscreens::setBackground(this, UIInfo::nsColor(QStringLiteral("clean_main_bg_color")));
    setView();
}

void ConcisionScanViewController::setCricleView()
{
    // The flag is cleared before drawing, so repeated calls of setView draw nothing here;
    // updateView calls drawRings directly for a new theme.
    if (!updateCircleView)
        return;
    updateCircleView = false;
    drawRings();
}

void ConcisionScanViewController::drawRings()
{
    const QRectF box(0, 0, 300, 300);
    middleEdgeBg->drawGradientCycle(
        box, UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_middleEdgeCycle_gradual")), 28, 0);
    // 272 is the size layoutViews gives the sweep, 300 less 14 on each side. Radius 122 and width
    // 26 put its edges at 109 and 135, inside the half size of 136; kInnerRadius repeats these
    // numbers and has to change with them.
    animaCycle->origianDraw(QRectF(0, 0, 272, 272), Qt::gray,
                            UIInfo::nsGradualColor(QStringLiteral("clean_junkfile_scanCycle_gradual")), 26, 122);
}

// Builds the idle or finished look anew from the window's feature and its ScanStatus entry. A
// running scan is left alone, since the rest would clear its percentage and summary row.
void ConcisionScanViewController::setView()
{
    if (canSuspend())
        return;
    loadViewIfNeeded();
    // Layout goes first: the button's gradient is made for scanBgView's size, and fitWidth
    // measures the label and the ring.
    relayout();
    setCricleView();
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    const std::optional<int> state = feature ? Service::ScanStatus::value(feature->finder) : std::nullopt;
    const bool ended = state == ::rawValue(ScanState::end);

    titleLabel->setText(feature ? L(feature->title) : QString());
    UIUtil::setTextAttribute(titleLabel, UIInfo::nsMyUI(QStringLiteral("scan_view_title_font")), Qt::AlignLeft);
    descLabel->setText(feature ? L(feature->description) : QString());
    UIUtil::setTextAttribute(descLabel, UIInfo::nsMyUI(QStringLiteral("scan_view_description_font")),
                             Qt::AlignLeft | Qt::AlignTop);
    scanCircleImageView->setImage(feature ? Images::named(feature->image) : QIcon());

    backBtn->setImage(Images::named(QStringLiteral("Home")));
    backBtn->setToolTip(L(QStringLiteral("Back to Home")));

    if (ended) {
        setMainButtonTitle(L(QStringLiteral("View")));
        setMainButtonGradient(QStringLiteral("clean_junkfile_btnbg_scandone_gradual"));
        scanPercent->setText(L(QStringLiteral("Complete")));
        UIUtil::setTextAttribute(scanPercent, UIInfo::nsMyUI(QStringLiteral("scanning_percent_font")),
                                 Qt::AlignHCenter);
        // Starts from the label's present font, so it has to follow setTextAttribute.
        fitWidth(scanPercent, scanCircleBgView);
        rescanBtn->show();
        animaCycle->restart();
    } else {
        // The start state was turned away above, so an entry that is not end, such as suspend,
        // keeps the Stop look; no entry at all gives Scan.
        setMainButtonTitle(L(state ? QStringLiteral("Stop") : QStringLiteral("Scan")));
        setMainButtonGradient(state ? QStringLiteral("clean_junkfile_btnbg_stop_gradual")
                                    : QStringLiteral("clean_junkfile_btnbg_gradual"));
        scanPercent->clear();
        rescanBtn->hide();
    }
    UIUtil::setBtnAttribute(rescanBtn, L(QStringLiteral("Re-scan")),
                            UIInfo::nsMyUI(QStringLiteral("clean_rescan_font")));
    UIUtil::setBtnAttribute(selectScanPath, L(QStringLiteral("Select Scan Path")),
                            UIInfo::nsMyUI(QStringLiteral("clean_rescan_font")));
    selectScanPath->setToolTip(L(QStringLiteral("Select Scan Path")));
    const bool choosesFolder =
        feature && (feature->kind == FeatureKind::Duplicate || feature->kind == FeatureKind::Similar);
    selectScanPath->setVisible(choosesFolder);

    // The summary row: the stored results' total once a scan has ended.
    totalSize = 0;
    const qint64 stored = feature ? concisionscan::foundSize(*feature) : 0;
    // A negative size leaves the field empty instead of showing zero; the index plays no part.
    singleDone(-1, ended ? stored : -1);
    updateView();
    relayout();
}

void ConcisionScanViewController::setAnimation()
{
    startAnimation();
}

void ConcisionScanViewController::startAnimation()
{
    animaCycle->start(0, true);
    if (m_pulse) {
        // start() does nothing on an animation already running, so it is stopped first to take the
        // new duration from the beginning. The floor of 1 ms gives the endless loop something to
        // loop over.
        m_pulse->stop();
        m_pulse->setDuration(std::max(AnimationSettings::duration(1600), 1));
        m_pulse->start();
    }
}

void ConcisionScanViewController::updateView()
{
    // The rings, the path line and the percentage take the theme in force:
    // after a change of appearance they are drawn again, and the sweep keeps
    // showing how far the scan has come.
    drawRings();
    if (canSuspend()) {
        animaCycle->start(0, true);
        // percent holds the progress so far: at 0.6 the sweep is set back to 0 and then sent to
        // 0.55, the same 0.05 lag that showPercent uses.
        if (percent > 0)
            animaCycle->start(std::min(percent, 1.0f) - 0.05f, false);
    } else if (scanDoneStatus == 1 || scannedBefore()) {
        animaCycle->restart();
    }
    // The running scan's callbacks read these two members, so replacing them gives later updates
    // the new theme as well; a path already shown is set again below.
    scanPathAttribute = UIUtil::getAttribute(UIInfo::nsMyUI(QStringLiteral("scanning_path_font")), Qt::AlignHCenter);
    scanPercentAttribute =
        UIUtil::getAttribute(UIInfo::nsMyUI(QStringLiteral("scanning_percent_font")), Qt::AlignHCenter);
    if (scanPath && !scanPath->text().isEmpty())
        UIUtil::setAttributedValue(scanPath, {scanPath->text(), scanPathAttribute});

    // value(0) gives an empty list until singleDone has built the row; the order is dot, label,
    // size.
    const auto row = cateArray.value(0);
    if (row.size() == 3) {
        if (auto *dot = row[0].data(); auto *v = qobject_cast<View *>(dot)) {
            v->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_scan_feature_table_color"));
            v->update();
        }
        if (auto *l = qobject_cast<QLabel *>(row[1].data()))
            UIUtil::setTextAttribute(l, UIInfo::nsMyUI(QStringLiteral("scanning_category_font")), Qt::AlignLeft);
        if (auto *l = qobject_cast<QLabel *>(row[2].data()))
            UIUtil::setTextAttribute(l, UIInfo::nsMyUI(QStringLiteral("scanning_category_size_font")), Qt::AlignRight);
    }
    if (scanPercent) {
        UIUtil::setTextAttribute(scanPercent, UIInfo::nsMyUI(QStringLiteral("scanning_percent_font")),
                                 Qt::AlignHCenter);
        fitWidth(scanPercent, scanCircleBgView);
    }
}

void ConcisionScanViewController::setDrakTopShadowView()
{
    // Created on the first call; layoutViews skips it until then, so the relayout below is what
    // gives it its size.
    if (!darkTopShadowView) {
        darkTopShadowView = new View(this);
        darkTopShadowView->setWantsLayer(true);
    }
    const bool dark = UIInfo::colorModel() == QLatin1String("Dark");
    darkTopShadowView->layer()->backgroundColor = QColor(0, 0, 0, 90);
    darkTopShadowView->setVisible(dark);
    darkTopShadowView->raise();
    relayout();
}

// The photo scans use the same test, since macOS grants Full Disk Access to the application as a
// whole and not folder by folder.
bool ConcisionScanViewController::checkPermission()
{
    // Mail's folder is readable only with Full Disk Access.
    return FullDiskAccess::isGranted({Paths::current().path(Paths::Location::Mail)});
}

void ConcisionScanViewController::askForFullDiskAccess(bool withAlert)
{
    // When the settings do not open, the alert is left out as well, because its steps take place
    // there.
    if (!Workspace::openURL(FullDiskAccess::settingsURL()) || !withAlert)
        return;
    UIUtil::dialogAlert(L(QStringLiteral("Please Add Zentidy to Full Disk Access")),
                        L(QStringLiteral("Step 1. Go to your Privacy settings in System Preferences\n"
                                         "Step 2. Click the lock icon in the lower left corner to unlock System "
                                         "Preferences\n"
                                         "Step 3. Add Zentidy to the list of applications with full disk access.")));
}

// No entry or end permits a scan, and start permits suspending. Any other state, such as suspend,
// permits neither, so the main button then does nothing.
bool ConcisionScanViewController::canScan()
{
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        return false;
    const std::optional<int> state = Service::ScanStatus::value(feature->finder);
    return !state || *state == ::rawValue(ScanState::end);
}

// Any entry counts, even that of a running scan; updateView asks only after canSuspend has ruled
// that case out.
bool ConcisionScanViewController::scannedBefore() const
{
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    return feature && Service::ScanStatus::contains(feature->finder);
}

bool ConcisionScanViewController::canSuspend()
{
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        return false;
    return Service::ScanStatus::value(feature->finder) == ::rawValue(ScanState::start);
}

void ConcisionScanViewController::scanAction()
{
    // Must come first: canScan also accepts an ended scan, so a press on View would otherwise
    // start a new one.
    if (watchAction())
        return;
    if (canScan()) {
        CleanWindowControllerProtocol *window = delegate();
        const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
        if (!feature)
            return;
        if (concisionscan::needsFullDiskAccess(concisionscan::routeOf(*feature)) && !checkPermission()) {
            askForFullDiskAccess(true);
            return;
        }
        scan();
        return;
    }
    if (canSuspend()) {
        CleanWindowControllerProtocol *window = delegate();
        const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
        if (!feature)
            return;
        // Only leaves the request in ScanStatus. Nothing on screen changes here; the look follows
        // when a scanner's final callback reaches finishWith or setView runs again.
        Service::ScanStatus::setValue(feature->finder, ScanState::suspend);
    }
}

void ConcisionScanViewController::setMainButtonTitle(const QString &title)
{
    if (dynamic_cast<CenterBtnCellView *>(scanBtn->cell()))
        scanBtn->setAttributedTitle(UIUtil::getStringAttribute(
            title, UIInfo::nsMyUI(QStringLiteral("clean_scan_button_font")), Qt::AlignHCenter));
}

void ConcisionScanViewController::setMainButtonGradient(const QString &key)
{
    // The gradient runs left to right and is computed for the present size of scanBgView, so
    // callers need a finished layout.
    GradientLayer gradient = UIUtil::getLayer(QRectF(QPointF(0, 0), scanBgView->size()), UIInfo::nsGradualColor(key),
                                              {0.0, 1.0}, QPointF(0, 0), QPointF(1, 0));
    gradient.frame = QRectF();
    gradient.masksToBounds = true;
    gradient.cornerRadius = 20;
    btnBGLayer = gradient;
    scanBgView->setWantsLayer(true);
    scanBgView->setLayer(*btnBGLayer);
}

void ConcisionScanViewController::scan()
{
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    const ModuleInfoRef module = window ? window->modelInfo() : nullptr;
    // Only a scanner ends a scan: without one the button would say "Stop"
    // for ever, so the screen keeps its idle look.
    if (!feature || !module || concisionscan::routeOf(*feature) == ConcisionScanRoute::None)
        return;
    setMainButtonTitle(L(QStringLiteral("Stop")));
    startAnimation();
    btnBGLayer.reset();
    setMainButtonGradient(QStringLiteral("clean_junkfile_btnbg_stop_gradual"));
    // progress and showPercent drop their updates while this is 1, the value a finished scan
    // leaves behind.
    scanDoneStatus = 0;
    totalSize = 0;
    singleDone(-1, totalSize);
    // showPercent adds steps to this sum, so each scan has to begin at 0.
    percent = 0;

    if (concisionscan::needsFullDiskAccess(concisionscan::routeOf(*feature)) && !checkPermission()) {
        askForFullDiskAccess(true);
        return;
    }
    QPointer<ConcisionScanViewController> self(this);
    // The worker reads its own copy of the feature; mergeResults later carries the results back by
    // category position.
    const FeatureInfo copy = *feature;
    scanDispatch->async([self, copy, module] {
        // The screen may have gone with its window; a task without it does nothing.
        if (!self)
            return;
        self->runScanner(copy, module);
    });
}

// Starts the scanner for the feature's route and wires its callbacks to this screen, each dropped
// once the screen is gone. progress, showPercent and the size callbacks post to the main queue
// themselves. The final ones touch widgets and the window directly, so a scanner has to call them
// on the main thread.
void ConcisionScanViewController::runScanner(const FeatureInfo &feature, const ModuleInfoRef &module)
{
    QPointer<ConcisionScanViewController> self(this);
    auto progress = [self](const QString &path, qint64 size) {
        if (self)
            self->progress(path, size);
    };
    auto showPercent = [self](float step) {
        if (self)
            self->showPercent(step);
    };
    auto singleDone = [self](qint64 index, qint64 size) {
        if (self)
            self->singleDone(index, size);
    };
    auto done = [self](const ScanResults &results) {
        if (self)
            self->done(results);
    };
    auto featureDone = [self](const FeatureInfo &result, qint64 size) {
        if (self)
            self->updateFeatureDone(result, size);
    };
    const QString version = module->version;
    switch (concisionscan::routeOf(feature)) {
    case ConcisionScanRoute::iPhotoJunk:
        // Scanners that report per category end in done, which merges; those that return a whole
        // feature end in updateFeatureDone, which replaces the window's record.
        iPhotoJunkService::scaniPhotoJunk(feature, version, progress, showPercent, singleDone, done, scanDispatch);
        break;
    case ConcisionScanRoute::EmailJunk:
        EmailJunkService::scanEmailJunk(feature, version, progress, showPercent, singleDone, done, scanDispatch);
        break;
    case ConcisionScanRoute::TrashBins:
        TrashBinService::scanTrashBin(feature, version, progress, showPercent, singleDone, featureDone, scanDispatch);
        break;
    case ConcisionScanRoute::LargeAndOldFiles:
        // This scan's sizes are added up while it runs, whereas singleDone replaces the number
        // shown.
        LargeAndOldFileService::scanLargeAndOldFile(
            feature, version, progress, showPercent,
            [self](qint64 index, qint64 size) {
                if (self)
                    self->largeAndOldFileSingleDone(index, size);
            },
            [self](const ScanResults &results) {
                if (self)
                    self->largeAndOldDone(results);
            },
            scanDispatch);
        break;
    case ConcisionScanRoute::Duplicate:
        DuplicateService::scanDuplicate(feature, version, progress, showPercent, singleDone, featureDone, scanDispatch);
        break;
    case ConcisionScanRoute::Similar:
        SimilarService::scanSimilar(feature, version, progress, showPercent, singleDone, featureDone, scanDispatch);
        break;
    case ConcisionScanRoute::None: break;
    }
}

void ConcisionScanViewController::mergeResults(const ScanResults &results)
{
    CleanWindowControllerProtocol *window = delegate();
    if (!window)
        return;
    // This is a copy: the merged categories take effect only through setFeatureInfo below. It is
    // read afresh, so other changes made to the record during the scan are not overwritten by the
    // worker's older copy.
    std::optional<FeatureInfo> feature = window->featureInfo();
    if (!feature)
        return;
    for (auto it = results.constBegin(); it != results.constEnd(); ++it) {
        // Positions come from a copy of this very record; one outside it names nothing.
        if (it.key() < 0 || it.key() >= feature->categoryInfo.size())
            continue;
        CategoryInfo &category = feature->categoryInfo[it.key()];
        category.takeScan(it.value().first, it.value().second);
    }
    window->setFeatureInfo(feature);
}

void ConcisionScanViewController::done(const ScanResults &results)
{
    // Merging comes first, because the total is counted from the window's record and not from the
    // results passed in.
    mergeResults(results);
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    finishWith(feature ? concisionscan::foundSize(*feature) : 0);
}

void ConcisionScanViewController::largeAndOldDone(const ScanResults &results)
{
    // A file both large and old stands in two categories: done() counts it once.
    done(results);
}

// Takes a record the scanner has already filled, together with its total, so foundSize is not
// asked here.
void ConcisionScanViewController::updateFeatureDone(const FeatureInfo &feature, qint64 size)
{
    if (CleanWindowControllerProtocol *window = delegate())
        window->setFeatureInfo(feature);
    finishWith(size);
}

void ConcisionScanViewController::finishWith(qint64 total)
{
    totalSize = 0;
    // The row is updated through the main queue, after any partial sizes already waiting there, so
    // this total replaces whatever they showed.
    singleDone(-1, total);
    scanDone();
}

// Keeps a running sum: sizes of 30 and 20 show 30 and then 50, and a negative one blanks the field
// but leaves the sum. A file reported under both categories counts twice here until done puts the
// final total in place.
void ConcisionScanViewController::largeAndOldFileSingleDone(qint64, qint64 size)
{
    QPointer<ConcisionScanViewController> self(this);
    DispatchQueue::main()->async([self, size] {
        if (!self)
            return;
        const auto row = self->cateArray.value(0);
        auto *text = row.isEmpty() ? nullptr : qobject_cast<QLabel *>(row.last().data());
        if (!text)
            return;
        if (size < 0) {
            text->clear();
            return;
        }
        self->totalSize += size;
        text->setText(ByteCount::string(self->totalSize));
        UIUtil::setTextAttribute(text, UIInfo::nsMyUI(QStringLiteral("scanning_category_size_font")), Qt::AlignRight);
    });
}

void ConcisionScanViewController::progress(const QString &path, qint64)
{
    QPointer<ConcisionScanViewController> self(this);
    DispatchQueue::main()->async([self, path] {
        if (!self || self->scanDoneStatus == 1 || !self->scanPath)
            return;
        UIUtil::setAttributedValue(self->scanPath, {listsemantics::shortened(path, 40), self->scanPathAttribute});
    });
}

void ConcisionScanViewController::showPercent(float step)
{
    QPointer<ConcisionScanViewController> self(this);
    DispatchQueue::main()->async([self, step] {
        if (!self || self->scanDoneStatus == 1 || !self->scanPercent)
            return;
        // The step is an increment, not a position. From 0.5, a step of 0.05 gives 0.55, shown as
        // 50%, with the sweep sent to 0.5.
        self->percent = self->percent + step;
        UIUtil::setAttributedValue(self->scanPercent,
                                   {concisionscan::percentText(self->percent), self->scanPercentAttribute});
        // Capped only after the text is set: the text divides by 1.1, so a sum of 1.1 reads 100%,
        // while a capped 1.0 would read 90%.
        if (self->percent > 1.0f)
            self->percent = 1.0f;
        self->animaCycle->start(self->percent - 0.05f, false);
    });
}

// Shows one total in the Found Files row and builds that row on the first call. The size replaces
// the old one, and the index is ignored, as there is a single row. Scanners call it too, through
// their callbacks, so the widgets are touched only in the posted part.
void ConcisionScanViewController::singleDone(qint64, qint64 size)
{
    QPointer<ConcisionScanViewController> self(this);
    DispatchQueue::main()->async([self, size] {
        if (!self || !self->categoryCustomView)
            return;
        QList<QPointer<QWidget>> row = self->cateArray.value(0);
        const auto sizeText = [size](QLabel *text) {
            if (size < 0) {
                text->clear();
                return;
            }
            text->setText(ByteCount::string(size));
            UIUtil::setTextAttribute(text, UIInfo::nsMyUI(QStringLiteral("scanning_category_size_font")),
                                     Qt::AlignRight);
        };
        if (row.isEmpty()) {
            QWidget *container = self->categoryCustomView;
            const int y = container->height() / 2 - 10;
            auto *dot = new View(container);
            dot->setGeometry(0, y + 8 - 4, 7, 7);
            dot->setWantsLayer(true);
            dot->layer()->backgroundColor = UIInfo::nsColor(QStringLiteral("clean_scan_feature_table_color"));
            dot->layer()->masksToBounds = true;
            dot->layer()->cornerRadius = 4;
            auto *label = new QLabel(L(QStringLiteral("Found Files")), container);
            label->setObjectName(QStringLiteral("foundFilesLabel"));
            label->setGeometry(16, y, 160, 20);
            UIUtil::setTextAttribute(label, UIInfo::nsMyUI(QStringLiteral("scanning_category_font")), Qt::AlignLeft);
            auto *text = namedviews::make<QLabel>(container, "foundFilesSize");
            text->setGeometry(181, y, 90, 20);
            sizeText(text);
            // Children added to a parent that is already on screen stay invisible until they are
            // shown.
            for (QWidget *w :
                 {static_cast<QWidget *>(dot), static_cast<QWidget *>(label), static_cast<QWidget *>(text)})
                w->show();
            // The order matters: updateView and the later calls pick the parts by position, with
            // the size last.
            self->cateArray.insert(0, {dot, label, text});
            return;
        }
        // Set again on each later call, so the label follows a change of language.
        if (auto *label = qobject_cast<QLabel *>(row.value(1).data())) {
            label->setText(L(QStringLiteral("Found Files")));
            UIUtil::setTextAttribute(label, UIInfo::nsMyUI(QStringLiteral("scanning_category_font")), Qt::AlignLeft);
        }
        if (auto *text = qobject_cast<QLabel *>(row.last().data()))
            sizeText(text);
    });
}

void ConcisionScanViewController::scanDone()
{
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (feature && (feature->kind == FeatureKind::Similar || feature->kind == FeatureKind::Duplicate)) {
        // Slides from where the set-up left it to its place beside "Re-scan".
        const QPoint target = selectPathPosition(true);
        // Two animations must not move the same button, so an earlier slide is stopped. The new
        // one starts from where the button stands and aims at the place beside Re-scan, which is
        // shown only further down.
        if (m_selectPathMove)
            m_selectPathMove->stop();
        m_selectPathMove = new QVariantAnimation(this);
        m_selectPathMove->setStartValue(selectScanPath->pos());
        m_selectPathMove->setEndValue(target);
        m_selectPathMove->setDuration(AnimationSettings::duration(1000));
        m_selectPathMove->setEasingCurve(QEasingCurve::InOutQuad);
        QPointer<Button> button = selectScanPath;
        connect(m_selectPathMove, &QVariantAnimation::valueChanged, this, [button](const QVariant &v) {
            if (button)
                button->move(v.toPoint());
        });
        m_selectPathMove->start(QAbstractAnimation::DeleteWhenStopped);
        selectScanPath->move(target);
        selectScanPath->show();
        selectScanPath->setToolTip(L(QStringLiteral("Select Scan Path")));
    } else {
        selectScanPath->hide();
    }
    animaCycle->start(1.0f, false);
    if (m_pulse)
        m_pulse->stop();
    // From here on, queued path and percentage updates are dropped, so none can replace the word
    // Complete or refill the cleared path.
    scanDoneStatus = 1;
    scanPercent->setText(L(QStringLiteral("Complete")));
    UIUtil::setTextAttribute(scanPercent, UIInfo::nsMyUI(QStringLiteral("scanning_percent_font")), Qt::AlignHCenter);
    fitWidth(scanPercent, scanCircleBgView);
    scanPath->clear();
    setMainButtonGradient(QStringLiteral("clean_junkfile_btnbg_scandone_gradual"));
    setMainButtonTitle(L(QStringLiteral("View")));
    rescanBtn->show();
    UIUtil::setBtnAttribute(rescanBtn, L(QStringLiteral("Re-scan")),
                            UIInfo::nsMyUI(QStringLiteral("clean_rescan_font")));
}

// Opens the results tab of a finished scan. The return value says that the press was handled, not
// that a tab opened: a title missing from the table still gives true, which keeps scanAction from
// starting a new scan.
bool ConcisionScanViewController::watchAction()
{
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!feature || Service::ScanStatus::value(feature->finder) != ::rawValue(ScanState::end))
        return false;
    if (CleanBottomTabViewController *tabs = cleanscreens::tabControllerOf(this)) {
        if (const std::optional<int> index = cleanscreens::tabIndex(feature->title, rawValue(statusEnum::detail)))
            cleanscreens::switchTab(tabs, feature->title, statusEnum::detail, *index,
                                    TabViewController::Transition::SlideLeft);
    }
    return true;
}

void ConcisionScanViewController::rescanAction()
{
    if (!canScan())
        return;
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        return;
    if (concisionscan::rescanNeedsFullDiskAccess(concisionscan::routeOf(*feature)) && !checkPermission()) {
        askForFullDiskAccess(false);
        return;
    }
    rescanBtn->hide();
    // Called directly, since scanAction would open the finished results instead.
    scan();
}

void ConcisionScanViewController::selectPathAction()
{
    OpenPanel::Request request;
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = false;
    // Where the next scan would look: the folder chosen last, else the
    // feature's own start (the home, or Pictures for similar pictures).
    if (CleanWindowControllerProtocol *w = delegate()) {
        if (const std::optional<FeatureInfo> feature = w->featureInfo()) {
            if (feature->kind == FeatureKind::Duplicate)
                request.directory = DuplicateService::scanPath();
            else if (feature->kind == FeatureKind::Similar)
                request.directory = SimilarService::path();
        }
    }
    // Covers a feature without a folder of its own and a stored folder that has since been
    // removed.
    if (request.directory.isEmpty() || !QFileInfo(request.directory).isDir())
        request.directory = Paths::current().path(Paths::Location::Home);
    QPointer<ConcisionScanViewController> self(this);
    OpenPanel::beginSheet(window(), request, [self](bool ok, const QList<QUrl> &urls) {
        if (!self || !ok || urls.isEmpty())
            return;
        // The window and feature are looked up again, because either can change while the sheet is
        // open.
        CleanWindowControllerProtocol *w = self->delegate();
        const std::optional<FeatureInfo> feature = w ? w->featureInfo() : std::nullopt;
        if (!feature)
            return;
        const QString folder = Service::handleURLToString(urls.first());
        // The choice is only stored; no scan starts from here.
        if (feature->kind == FeatureKind::Duplicate)
            DuplicateService::setScanPath(folder);
        else if (feature->kind == FeatureKind::Similar)
            SimilarService::setPath(folder);
    });
}

void ConcisionScanViewController::backAction()
{
    backToMainWindow(window());
}

void ConcisionScanViewController::SwitchLanguage()
{
    // setView fetches its texts through L again, and its call of singleDone renews the Found Files
    // label as well.
    setView();
}
