#pragma once

#include "core/Service.h"
#include "engines/scanners/ScanRun.h"

#include <functional>

// The trash bins: the trash folders of the registry's trash feature and, as
// one added category per volume, the current user's trash folder on every
// other mounted volume that is removable and not HFS. "pro" variant only.
// Unlike the other scanners it makes no singleDone call: done gets the
// feature record with every category's details and size filled in, and the
// total.
class TrashBinService : public Service
{
public:
    using TrashDone = std::function<void(const FeatureInfo &feature, qint64 total)>;

    // The user's trash folders on one volume, and the volume's name.
    struct VolumeTrash {
        QList<QUrl> trashes;
        QString name;
    };

    static void scanTrashBin(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                             ScanShowPercent showPercent, ScanSingleDone singleDone, TrashDone done,
                             const DispatchQueueRef &dispatch);
    static void scanProTrashBin(const FeatureInfo &featureInfo, ScanProgress progress, ScanShowPercent showPercent,
                                ScanSingleDone singleDone, TrashDone done, const DispatchQueueRef &dispatch);

    // The qualifying volumes (Volumes::current(), their folders from
    // Paths::current()), in the order the volume list gives them.
    static QList<VolumeTrash> getUSBInfo();

    // Items directly inside a volume's trash folder.
    static bool otherDiskTrashBinFilter(const URLResourceValues &values, DirectoryEnumerator *enumerator);

    // The image name of every category and root the scan adds.
    static QString defaultTrashBinImage();
    static void setDefaultTrashBinImage(const QString &name);

    static inline const QString volumeDescription =
        QStringLiteral("Trash Bin stores the items you have previously deleted, which still use your disk space.");
};
