/*
 * Runs a tool's scan page from two pieces of state: the tool's entry in Service::ScanStatus, and
 * m_running, which is set in scan() and cleared in finishScan(). A click on the main button views
 * finished results, starts a run or stops one, in that order of preference. The subclass's
 * startScan() does the work and reports back through handlers, and finishScan() replaces the
 * partial figures with the final total. Each change of state is shown through applyLook().
 */
#include "ui/toolkit/ToolKitScanLandingViewController.h"

#include "core/Service.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/clean/ScanLandingScreenImpl.h"

#include <QLabel>

template class ScanLandingScreen<ToolKitSuperViewController>;

namespace {

MyUI theme(const char *key)
{
    return UIInfo::nsMyUI(QLatin1String(key));
}

} // namespace

ToolKitScanLandingViewController::ToolKitScanLandingViewController(const QString &queueLabel, QWidget *parent)
    : ScanLandingScreen(queueLabel, parent)
{}

ToolKitScanLandingViewController::~ToolKitScanLandingViewController() = default;

void ToolKitScanLandingViewController::loadView()
{
    ScanLandingScreen::loadView();
    // The slot is virtual, so this one connection also reaches a subclass's override.
    connect(scanBtn, &QAbstractButton::clicked, this, &ToolKitScanLandingViewController::scanAction);
}

std::optional<FeatureInfo> ToolKitScanLandingViewController::shownFeature() const
{
    ToolKitWindowProtocol *window = toolkitWindow();
    return window ? window->featureInfo() : std::nullopt;
}

void ToolKitScanLandingViewController::placeRows()
{
    // Until singleDone() has made the row, value(0) is an empty list and nothing is placed. In a
    // view 60 high, y is 20 and the dot sits at 27, level with the middle of the 20-high labels.
    if (const QList<QWidget *> row = cateArray.value(0); row.size() == 3) {
        const int y = categoryCustomView->height() / 2 - 10;
        row[0]->setGeometry(0, y + 7, 7, 7);
        row[1]->setGeometry(16, y, 160, 20);
        row[2]->setGeometry(181, y, 90, 20);
    }
}

void ToolKitScanLandingViewController::startAnimation()
{
    ScanLandingScreen::startAnimation();
    percentHandler()(0.1f);
}

qint64 ToolKitScanLandingViewController::finder() const
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const auto feature = window ? window->featureInfo() : std::nullopt;
    // -1 means no window or no feature. scanEntry(), canScan() and stopScan() test for a negative
    // id before they use it.
    return feature ? feature->finder : -1;
}

// --- life cycle and look ---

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

void ToolKitScanLandingViewController::applyLook(Look look)
{
    m_look = look;
    if (dynamic_cast<CenterBtnCellView *>(scanBtn->cell()))
        setMainButtonTitle(mainButtonTitle(look));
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
    showFeatureTexts(feature);

    if (showsRunningScan()) {
        // A run of this screen still going keeps its "Stop": a done look now
        // would offer a second run beside it.
        const qint64 found = totalSize;
        // singleDone() adds to totalSize, so the sum is held aside and cleared first. With 500
        // found, the row is filled with 500 and the total is 500 again, not 1000.
        totalSize = 0;
        singleDone(-1, found);
        applyLook(Look::scanning);
    } else if (!Service::ScanStatus::contains(finder())) {
        // A negative size adds nothing to the total; it only fills the row for a page without a
        // figure.
        singleDone(-1, -1);
        applyLook(Look::fresh);
    } else {
        totalSize = 0;
        singleDone(-1, feature ? foundSize(*feature) : 0);
        applyLook(Look::done);
    }
    scanBtn->setEnabled(true);
    showHomeButton();
}

qint64 ToolKitScanLandingViewController::foundSize(const FeatureInfo &feature) const
{
    qint64 sum = 0;
    for (const CategoryInfo &c : feature.categoryInfo)
        sum += c.size;
    return sum;
}

// --- rings ---

// --- scan control ---

std::optional<int> ToolKitScanLandingViewController::scanEntry() const
{
    const qint64 id = finder();
    return id < 0 ? std::nullopt : Service::ScanStatus::value(id);
}

bool ToolKitScanLandingViewController::canScan() const
{
    // m_running counts as well as the entry: after a stop the entry no longer says start, but the
    // run has not ended until finishScan().
    if (finder() < 0 || m_running)
        return false;
    const std::optional<int> entry = scanEntry();
    // No entry at all allows a scan; an entry at start blocks it, even when this screen did not
    // start that run.
    return !entry || *entry != ::rawValue(ScanState::start);
}

bool ToolKitScanLandingViewController::canSuspend() const
{
    // An empty optional never equals a value, so a tool without an entry gives false here and in
    // canWatch().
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
    // Leaves before the look changes; otherwise the page would show "Stop" with no run behind it.
    if (!feature || !module)
        return;
    applyLook(Look::scanning);
    startAnimation();
    totalSize = 0;
    scanDoneStatus = 0;
    percent = 0;
    // Sent through the same handler as the engine's reports and before startScan(), so this zero
    // is queued ahead of them.
    singleDoneHandler()(-1, 0);
    // Set before startScan(), which may finish at once and call finishScan(). Set afterwards, the
    // flag would stay true and block later scans.
    m_running = true;
    startScan(*feature, module);
}

void ToolKitScanLandingViewController::stopScan()
{
    // Only marks the entry. The page keeps its scanning look and refuses a new scan until the run
    // itself ends in finishScan().
    if (const qint64 id = finder(); id >= 0)
        Service::ScanStatus::setValue(id, ScanState::suspend);
}

void ToolKitScanLandingViewController::viewResults()
{
    showScreen(statusEnum::detail, TabViewController::Transition::SlideLeft);
}

void ToolKitScanLandingViewController::scanAction()
{
    // Viewing has to be tried first: an entry at end also passes canScan(), so the other order
    // would scan again on "View".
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

// --- reports ---

void ToolKitScanLandingViewController::singleDone(qint64 index, qint64 size)
{
    // All reports share one row, so the index has no effect.
    Q_UNUSED(index);
    if (size >= 0)
        totalSize += size;
    QList<QWidget *> row = cateArray.value(0);
    if (row.isEmpty()) {
        row = ScanRings::categoryRow(categoryCustomView);
        cateArray.insert(0, row);
        // A new row has no geometry yet, so a layout pass follows at once.
        layoutViews();
    }
    fillRow(row, loc(rowTitle()), size);
}

void ToolKitScanLandingViewController::scanDone()
{
    showComplete();
    applyLook(Look::done);
}

void ToolKitScanLandingViewController::finishScan(qint64 total)
{
    m_running = false;
    // The final total replaces the sum of the reports. After reports of 300 and 200, a total of
    // 450 leaves 450, not 950.
    totalSize = 0;
    singleDone(-1, total);
    scanDone();
}

std::function<void(qint64, qint64)> ToolKitScanLandingViewController::singleDoneHandler()
{
    QPointer<ToolKitScanLandingViewController> self(this);
    return [self](qint64 index, qint64 size) {
        // The check for a live screen is made inside the queued block, because the screen may be
        // destroyed between the report and its turn on the main queue.
        DispatchQueue::main()->async([self, index, size] {
            if (self)
                self->singleDone(index, size);
        });
    };
}
