#pragma once

#include "core/Service.h"
#include "engines/scanners/ScanRun.h"

#include <QStringList>

// Mail attachments: every file below Mail's folder that lies inside the
// Data/Attachments folder of one of the data folders "PersistenceInfo.plist"
// names; the feature's other categories are walked one level deep. "pro"
// variant only.
class EmailJunkService : public Service
{
public:
    static void scanEmailJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                              ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                              const DispatchQueueRef &dispatch);
    static void scanProEmailJunk(const FeatureInfo &featureInfo, ScanProgress progress, ScanShowPercent showPercent,
                                 ScanSingleDone singleDone, ScanDone done, const DispatchQueueRef &dispatch);

    // The data-folder identifiers of "PersistenceInfo.plist" in `url`: the
    // text values of every dictionary under a key containing
    // "VersionDirectoryIdentifiers". Empty when the file is missing or is
    // not a dictionary.
    static QStringList getMailAttachmentsDirectoryId(const QUrl &url);

    // "/" + identifier + "/Data/Attachments" for each identifier.
    static QStringList attachmentFragments(const QStringList &identifiers);
    // A file (not a folder) whose path contains one of the fragments.
    static bool attachmentsFilter(const URLResourceValues &values, const QStringList &fragments);

    static inline const QString persistenceInfoName = QStringLiteral("PersistenceInfo.plist");
};
