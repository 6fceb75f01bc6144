#include "engines/maintenance/MaintenanceServices.h"

#include "core/DispatchQueue.h"
#include "engines/scanners/JunkWalk.h"

namespace {

// A unit's dependency folder ("default.target.wants", switched off or not)
// holds links that the category of that folder lists one by one; offered
// as an item itself, it would list them and count their bytes twice.
bool notADependencyFolder(const URLResourceValues &values, DirectoryEnumerator *)
{
    if (!values.isDirectoryEntry())
        return true;
    QString name = values.itemPath();
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.endsWith(QLatin1String(" Display")))
        name.chop(8);
    return !name.endsWith(QLatin1String(".wants")) && !name.endsWith(QLatin1String(".requires"));
}

} // namespace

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
                                &notADependencyFolder);
        else
            run->dones(i, {}, JunkWalk::emptyTotals());
    }
}
