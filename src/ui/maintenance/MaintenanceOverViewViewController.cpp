#include "ui/maintenance/MaintenanceOverViewViewController.h"

#include "core/DispatchQueue.h"
#include "core/Service.h"
#include "engines/maintenance/MaintenanceServices.h"

MaintenanceOverViewViewController::MaintenanceOverViewViewController(QWidget *parent)
    : ToolKitScanLandingViewController(QString(), parent)
{
    setObjectName(QStringLiteral("MaintenanceOverViewViewController"));
}

// Before any scan the workspace would list every category empty: the first
// press scans, as on the other tools' landing screens.
void MaintenanceOverViewViewController::scanAction()
{
    if (canSuspend())
        stopScan();
    else if (finder() >= 0 && !Service::ScanStatus::contains(finder()))
        scan();
    else
        viewResults();
}

void MaintenanceOverViewViewController::viewResults()
{
    showScreen(statusEnum::rootView, TabViewController::Transition::SlideLeft);
}

void MaintenanceOverViewViewController::startScan(const FeatureInfo &feature, const ModuleInfoRef &module)
{
    QPointer<MaintenanceOverViewViewController> self(this);
    // Every category's records and size go into the window's record; the
    // ones the scan did not return keep what they had.
    ScanDone done = [self](const ScanResults &results) {
        if (!self)
            return;
        qint64 total = 0;
        ToolKitWindowProtocol *window = self->toolkitWindow();
        std::optional<FeatureInfo> record = window ? window->featureInfo() : std::nullopt;
        for (auto it = results.cbegin(); it != results.cend(); ++it) {
            const qint64 size = it->second ? it->second->fileSize + it->second->folderSize : 0;
            total += size;
            if (record && it.key() >= 0 && it.key() < record->categoryInfo.size()) {
                record->categoryInfo[it.key()].details = it->first;
                record->categoryInfo[it.key()].size = size;
            }
        }
        if (record)
            window->setFeatureInfo(record);
        // After the category reports already queued, so the total is shown last.
        DispatchQueue::main()->async([self, total] {
            if (self)
                self->finishScan(total);
        });
    };
    scanDispatch->async([feature, version = module->version, progress = progressHandler(), percent = percentHandler(),
                         single = singleDoneHandler(), done, queue = scanDispatch] {
        MaintenanceServices::scanMaintenance(feature, version, progress, percent, single, done, queue);
    });
}
