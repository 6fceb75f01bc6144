#pragma once

#include "core/FeatureInfo.h"
#include "core/Service.h"
#include "engines/scanners/ScanRun.h"

#include <QString>

// The maintenance tool's scan: each category of kind Clean lists the direct,
// visible entries of its roots (packages not entered), one work item per
// category on the caller's queue, its roots merged into one renumbered list.
// Categories of the other kinds (battery, keep-awake, DNS) have nothing to
// walk and are reported at once, empty.
//
// Every category is reported exactly once and `done` always comes: a
// category without roots completes empty, and a variant without a walk of
// its own ("regular" and any other) reports every category empty and ends,
// so no screen waits for a scan that never started.
class MaintenanceServices : public Service
{
public:
    MaintenanceServices() = delete;

    static void scanMaintenance(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                const DispatchQueueRef &dispatch);

private:
    static void scanMaintenance(const FeatureInfo &featureInfo, ScanProgress progress, ScanShowPercent showPercent,
                                ScanSingleDone singleDone, ScanDone done, const DispatchQueueRef &dispatch);
};
