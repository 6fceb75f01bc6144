#include "ui/uninstaller/UninstallerScanOverViewController.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "engines/uninstaller/UninstallerService.h"

#include <algorithm>

UninstallerScanOverViewController::UninstallerScanOverViewController(QWidget *parent)
    : ToolKitScanLandingViewController(QStringLiteral("scanDispatch"), parent)
{
    setObjectName(QStringLiteral("UninstallerScanOverViewController"));
}

UninstallerScanOverViewController::~UninstallerScanOverViewController() = default;

std::optional<int> UninstallerScanOverViewController::entry() const
{
    const qint64 id = finder();
    return id < 0 ? std::nullopt : Service::ScanStatus::value(id);
}

std::optional<qint64> UninstallerScanOverViewController::uninstallerFinder(const QList<ModuleInfoRef> &modules)
{
    for (const ModuleInfoRef &module : modules) {
        if (!module)
            continue;
        for (const FeatureInfo &feature : module->featureInfo)
            if (feature.image == QLatin1String("Uninstaller"))
                return feature.finder;
    }
    return std::nullopt;
}

bool UninstallerScanOverViewController::canScan() const
{
    // The window's module first: it is the registry the window was opened from.
    ToolKitWindowProtocol *window = toolkitWindow();
    std::optional<qint64> own = uninstallerFinder({window ? window->modelInfo() : ModuleInfoRef()});
    if (!own)
        own = uninstallerFinder(Modules::modelInfo());
    if (!own || finder() != *own || !ToolKitScanLandingViewController::canScan())
        return false;
    // A stop asked for is still a scan going on until the engine marks the end.
    const std::optional<int> state = entry();
    return !state || *state == ::rawValue(ScanState::end);
}

bool UninstallerScanOverViewController::showsRunningScan() const
{
    // The scan state outlives this page: shown again mid-scan, it keeps "Stop".
    const std::optional<int> state = entry();
    return ToolKitScanLandingViewController::showsRunningScan()
        || (state && (*state == ::rawValue(ScanState::start) || *state == ::rawValue(ScanState::suspend)));
}

qint64 UninstallerScanOverViewController::foundSize(const FeatureInfo &feature) const
{
    return UninstallerService::removalSize(feature.categoryInfo, false);
}

void UninstallerScanOverViewController::startScan(const FeatureInfo &feature, const ModuleInfoRef &module)
{
    // Marked started now, before the work is queued, so that a second press
    // in the meantime stops this scan rather than starting another.
    Service::ScanStatus::setValue(feature.finder, ScanState::start);
    QPointer<UninstallerScanOverViewController> self(this);
    const QString version = module->version;
    const FeatureInfo copy = feature;
    const DispatchQueueRef queue = scanDispatch;
    auto progressFn = progressHandler();
    auto percentFn = percentHandler();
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
    finishScan(total);
}
