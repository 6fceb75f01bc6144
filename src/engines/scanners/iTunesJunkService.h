#pragma once

#include "core/Service.h"
#include "engines/scanners/ScanRun.h"

#include <optional>

// iOS device backups: the items directly inside the feature's roots; a
// backup folder is named after its device ("Display Name" of the backup's
// "Info.plist"). "pro" variant only.
class iTunesJunkService : public Service
{
public:
    static void scaniTunesJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                               ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                               const DispatchQueueRef &dispatch);
    static void scanProiTunesJunk(const FeatureInfo &featureInfo, ScanProgress progress, ScanShowPercent showPercent,
                                  ScanSingleDone singleDone, ScanDone done, const DispatchQueueRef &dispatch);

    // A record whose URL runs through the device-backup folder.
    static bool isBackup(const DetailInfoRef &record);

    // The title for backup folder `backup`: "Display Name" when it is a text,
    // "" for a property-list dictionary without one, none (keep the folder's
    // name) when there is no readable "Info.plist" dictionary. The plist is
    // read from a copy in a private temporary folder, which is always removed.
    static std::optional<QString> backupDisplayName(const QUrl &backup);

    static inline const QString backupMarker = QStringLiteral("/Application%20Support/MobileSync/Backup");
};
