/*
 * Runs the scan of one feature and switches the screen between idle, scanning and finished. The
 * scan-state entry of the feature decides what a press on the main button does: no entry starts a
 * scan, start asks for a stop, and end opens the results. scan() writes the start state, queues
 * the scanner and gives it callbacks that fill the category rows and finally reach handleDone,
 * which stores the results in the window's feature record before scanDone changes the buttons. The
 * record is read afresh from the window each time, as the screen keeps no copy.
 */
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
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/clean/ScanLandingScreenImpl.h"

#include <QLabel>

// Generates the template's code once, here; the header's extern declaration keeps other files from
// doing so. It needs the definitions from ScanLandingScreenImpl.h above.
template class ScanLandingScreen<CleanSuperViewController>;

const QString ScanViewController::fullDiskAccessTitle = QStringLiteral("Please Add Zentidy to Full Disk Access");
const QString ScanViewController::fullDiskAccessText =
    QStringLiteral("Step 1. Go to your Privacy settings in System Preferences\n"
                   "Step 2. Click the lock icon in the lower left corner to unlock System Preferences\n"
                   "Step 3. Add Zentidy to the list of applications with full disk access.");

namespace {

MyUI theme(const char *key)
{
    return UIInfo::nsMyUI(QLatin1String(key));
}

int rowCountOf(CleanWindowControllerProtocol *window)
{
    const auto feature = window ? window->featureInfo() : std::nullopt;
    return feature ? int(feature->categoryInfo.size()) : 0;
}

} // namespace

ScanViewController::ScanViewController(QWidget *parent) : ScanLandingScreen(QStringLiteral("scanDispatch"), parent)
{
    setObjectName(QStringLiteral("ScanViewController"));
}

ScanViewController::~ScanViewController() = default;

std::optional<FeatureInfo> ScanViewController::shownFeature() const
{
    CleanWindowControllerProtocol *window = delegate();
    return window ? window->featureInfo() : std::nullopt;
}

void ScanViewController::placeRows()
{
    const int n = int(cateArray.size());
    // Rows may be added one at a time, so positions are worked out from the feature's full
    // category count where that is larger. Otherwise rows would sit as if the list were already
    // complete.
    for (auto it = cateArray.cbegin(); it != cateArray.cend(); ++it)
        placeRow(it.key(), it.value(), std::max(n, rowCountOf(delegate())));
}

void ScanViewController::placeRow(qint64 index, const QList<QWidget *> &row, int rowCount)
{
    if (row.size() < 3)
        return;
    // With one row in an area 190 high, y is 81.5 and top becomes int(190 - 81.5 - 20) = 88. The
    // 7-pixel dot then starts 5 pixels below the top of the 20-pixel labels.
    const QPointF p = calculateFrame(int(index), rowCount);
    // The frame is counted from the bottom of the area; widgets from its top.
    const int top = int(categoryCustomView->height() - p.y() - 20);
    row[0]->setGeometry(int(p.x()), top + 20 - 8 - 7, 7, 7);
    row[1]->setGeometry(int(p.x()) + 16, top, 160, 20);
    row[2]->setGeometry(int(p.x()) + 181, top, 90, 20);
}

qint64 ScanViewController::finder() const
{
    // Finds the feature through the parent tab controller. The result is -1 while the screen is
    // not inside one, or when the window or its feature is missing.
    auto *tabs = qobject_cast<CleanBottomTabViewController *>(parentViewController());
    if (!tabs || !tabs->rootViewController || !tabs->rootViewController->windowDelegate)
        return -1;
    const auto feature = tabs->rootViewController->windowDelegate->featureInfo();
    return feature ? feature->finder : -1;
}

void ScanViewController::setView()
{
    // While a scan runs, the texts, rows and Stop button stay as they are, even if the screen
    // reappears or the language changes.
    if (canSuspend())
        return;
    CleanWindowControllerProtocol *window = delegate();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    showFeatureTexts(feature);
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
    // This method runs on every appearance, and without the disconnect connections would pile up,
    // so that one click would call scanAction several times.
    disconnect(scanBtn, &QAbstractButton::clicked, this, nullptr);
    connect(scanBtn, &QAbstractButton::clicked, this, &ScanViewController::scanAction);
    showHomeButton();
}

// --- rings ---

// --- scan control ---

ScanViewController::Scanner ScanViewController::scannerFor(qint64 finder)
{
    // An identifier without a scanner yields an empty function, which scan() tests before it
    // writes the start state.
    switch (finder) {
    case 0: return &SystemJunkService::scanSystemJunk;
    case 1: return &iPhotoJunkService::scaniPhotoJunk;
    case 2: return &EmailJunkService::scanEmailJunk;
    case 4: return &iTunesJunkService::scaniTunesJunk;
    default: return {};
    }
}

// The two levels differ: an empty outer value means there is no feature, an empty inner one means
// the feature has no scan state yet. canScan accepts the second case but not the first.
std::optional<std::optional<int>> ScanViewController::scanEntry() const
{
    CleanWindowControllerProtocol *window = delegate();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    if (!feature)
        return std::nullopt;
    return Service::ScanStatus::value(feature->finder);
}

// True with no entry or with end. In the suspend state both this and canSuspend are false, so
// presses do nothing until the stopping scan has written its end.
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
    // Lets progress and showPercent accept reports again after an earlier scan had closed them
    // off.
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
    // The queued block works only on local copies and never on this object, which may be gone by
    // the time it runs.
    const FeatureInfo copy = *feature;
    const DispatchQueueRef queue = scanDispatch;
    auto progressFn = progressHandler();
    auto percentFn = percentHandler();
    // Unlike the two progress handlers, this callback and doneFn do not switch to the main queue
    // themselves. Both change widgets, so they have to be called there, as the early stop below
    // does.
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
                // The end state is written before doneFn, so the screen already counts as ready
                // for a new scan when its buttons change.
                Service::ScanStatus::setValue(copy.finder, ScanState::end);
                doneFn({});
            });
            return;
        }
        scanner(copy, version, progressFn, percentFn, singleFn, doneFn, queue);
    });
}

// Changes a copy of the feature record and hands it back to the window as a whole. Keys outside
// the category list are skipped, and categories without a result keep what they had. After an
// early stop the results are empty, and scanDone still runs to bring the buttons back.
void ScanViewController::handleDone(const ScanResults &results)
{
    CleanWindowControllerProtocol *window = delegate();
    std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    if (feature) {
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            if (it.key() < 0 || it.key() >= feature->categoryInfo.size())
                continue;
            CategoryInfo &category = feature->categoryInfo[it.key()];
            category.takeScan(it.value().first, it.value().second);
        }
        window->setFeatureInfo(std::move(feature));
    }
    scanDone();
}

void ScanViewController::scanAction()
{
    // Takes every press in the end state, so the canScan branch below is reached only when the
    // feature has no entry yet.
    if (watchAction())
        return;
    if (canScan()) {
        const auto feature = delegate()->featureInfo();
        if (!feature)
            return;
        const qint64 id = feature->finder;
        // Feature 0 starts without this check. When access is missing no scan starts, and the user
        // has to press again after granting it.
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
        // Only records the wish to stop. The screen keeps its scanning look until the done
        // callback arrives.
        if (feature)
            Service::ScanStatus::setValue(feature->finder, ScanState::suspend);
    }
}

void ScanViewController::rescanAction()
{
    // After a finished scan the main button opens the results, so this is the way to scan again.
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
    // The status is stored under the untranslated title, and before the transition, so that it is
    // already in place when the tab changes.
    if (tabs && tabs->rootViewController)
        tabs->rootViewController->viewStatus.insert(title, statusEnum::detail);
    if (tabs)
        tabs->transition(tabs->selectedTabViewItemIndex(), tabFor(title, statusEnum::detail),
                         TabViewController::Transition::SlideLeft);
    // The press counts as handled even if there was no tab controller to switch, so scanAction
    // does not go on to start a scan.
    return true;
}

// --- progress ---

QPointF ScanViewController::calculateFrame(int b, int bcount) const
{
    // Spaces rows 27 apart around the middle, with y pointing up, so row 0 is the highest. At a
    // height of 190, four rows get 113.5, 86.5, 59.5 and 32.5; three rows get 108.5, 81.5 and
    // 54.5. A single row takes the same 81.5 as the middle one of three.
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
    // The first call for an index builds and places the row, and later calls only refill it. The
    // index also picks the title from the category list, so one outside that list gives a row
    // without a title.
    QList<QWidget *> row = cateArray.value(index);
    if (row.isEmpty()) {
        const int n = feature ? int(feature->categoryInfo.size()) : 0;
        row = ScanRings::categoryRow(categoryCustomView);
        cateArray.insert(index, row);
        placeRow(index, row, n);
    }
    fillRow(row, title, size);
}

void ScanViewController::scanDone()
{
    // Comes first because it closes off late reports before the buttons offer the next step.
    showComplete();
    installButtonBackground(QStringLiteral("clean_junkfile_btnbg_scandone_gradual"));
    if (dynamic_cast<CenterBtnCellView *>(scanBtn->cell()))
        setMainButtonTitle(QStringLiteral("View"));
    rescanBtn->show();
    rescanBtn->setEnabled(true);
    UIUtil::setBtnAttribute(rescanBtn, loc(QStringLiteral("Re-scan")), theme("clean_rescan_font"));
}
