#include "engines/maintenance/MaintenanceServices.h"

#include "core/DispatchQueue.h"
#include "engines/scanners/JunkWalk.h"

void MaintenanceServices::scanMaintenance(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                          ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                          const DispatchQueueRef &dispatch)
{
    Service::ScanStatus::setValue(featureInfo.finder, Service::ScanState::start);
    if (version == QLatin1String("pro")) {
        scanMaintenance(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                        std::move(done), dispatch);
        return;
    }
    // No walk for this variant: every category finished and empty.
    const auto run = ScanRun::create(featureInfo, std::move(singleDone), std::move(done));
    if (run->categoryCount() == 0) {
        run->finishEmpty();
        return;
    }
    for (qint64 i = 0; i < run->categoryCount(); ++i)
        run->dones(i, {}, JunkWalk::emptyTotals());
}

void MaintenanceServices::scanMaintenance(const FeatureInfo &featureInfo, ScanProgress progress,
                                          ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                          const DispatchQueueRef &dispatch)
{
    const auto [run, showPercents] =
        JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    if (!run)
        return; // no categories: already ended
    for (qint64 i = 0; i < run->categoryCount(); ++i) {
        if (featureInfo.categoryInfo.at(i).type == CategoryKind::Clean)
            JunkWalk::walkAsync(dispatch, run, i, JunkWalk::keys(), JunkWalk::kOneLevel, progress, showPercents,
                                &JunkWalk::acceptAll);
        else
            run->dones(i, {}, JunkWalk::emptyTotals());
    }
}
