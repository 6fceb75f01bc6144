#pragma once

#include "core/FolderInfo.h"
#include "core/Module.h"

#include <functional>

// The older large-and-old-files look-up on first-generation records. No
// screen calls it.
class LargeAndOldFileFolderInfo : public FolderInfo
{
public:
    using FolderInfo::FolderInfo;

    // Walks the home folder with the caller's callbacks and filter (on the
    // calling thread) and files every walked record in the given categories
    // whose `type` names its class, with the live scan's thresholds:
    // "LargeAndOldFilesLargeThan100" (over 100 MiB),
    // "LargeAndOldFilesBetween5To100" (over 5 MiB), "LargeAndOldFilesOldThan1Year"
    // (modified over 365 days ago) and "LargeAndOldFilesOldThan30Days" (over
    // 30 days ago). Other categories come back as they were.
    static QList<Category>
    getLargeAndOldFileInfoList(QList<Category> categories, const Progress &progress, const ShowPercent &showPercent,
                               const std::function<FilterType(const URLResourceValues &)> &filter);
};
