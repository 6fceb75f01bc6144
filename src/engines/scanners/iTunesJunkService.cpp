/*
 * Lists the items directly inside each category's roots and gives device backups a readable title.
 * The scan opens one run and queues one job per category; a job without roots completes its
 * category as empty, while the others walk one level and merge the results of their roots. Titles
 * are read from each backup's property list before the report, so the records reach the run
 * already renamed.
 */
#include "engines/scanners/iTunesJunkService.h"

#include "engines/scanners/JunkWalk.h"
#include "engines/scanners/PlistFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariantMap>

void iTunesJunkService::scaniTunesJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                       ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                       const DispatchQueueRef &dispatch)
{
    if (JunkWalk::begin(featureInfo, version, false, singleDone, done))
        scanProiTunesJunk(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                          std::move(done), dispatch);
}

void iTunesJunkService::scanProiTunesJunk(const FeatureInfo &featureInfo, ScanProgress progress,
                                          ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                          const DispatchQueueRef &dispatch)
{
    const auto [run, showPercents] =
        JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    for (qint64 i = 0; run && i < run->categoryCount(); ++i) {
        // Roots and state are worked out here, before the job is queued, so the job never touches
        // the featureInfo reference. Using value() gives a default entry when categoryURL is
        // shorter than categoryInfo, where at() would be out of range.
        dispatch->async([run, i, roots = JunkWalk::roots(featureInfo.categoryURL.value(i)),
                         state = featureInfo.categoryInfo.at(i).state, progress, showPercents] {
            if (roots.isEmpty()) {
                // Finished and empty; the other categories may still be walking.
                JunkWalk::completeEmpty(run, i, showPercents);
                return;
            }
            FolderServices::urlsInfoList(
                roots, state, JunkWalk::keysWithPath(), JunkWalk::kOneLevel, run->feature().finder, progress,
                showPercents, &JunkWalk::acceptAll,
                [&](const FolderServices::RecordsByRoot &details, const FolderServices::TotalsByRoot &info) {
                    auto [list, totals] = mergeRoots(roots, details, info);
                    // The records are changed in place through their references. No name leaves
                    // the title as it was, but an empty name does replace it.
                    for (const DetailInfoRef &d : list)
                        if (isBackup(d))
                            if (const auto name = backupDisplayName(d->url))
                                d->title = *name;
                    run->dones(i, std::move(list), std::move(totals));
                });
        });
    }
}

bool iTunesJunkService::isBackup(const DetailInfoRef &record)
{
    // The marker is written with "%20", so it has to be compared with the encoded form of the URL;
    // a decoded space would not match.
    return record->url.toString(QUrl::FullyEncoded).contains(backupMarker);
}

std::optional<QString> iTunesJunkService::backupDisplayName(const QUrl &backup)
{
    QString folder = handleURLToString(backup);
    // Final slashes must go, or fileName() below would give an empty name. A lone "/" is kept.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty())
        return std::nullopt;
    const QString source = folder + QStringLiteral("/Info.plist");
    // A regular file only: a device or a pipe named like it would never end the copy.
    if (!QFileInfo(source).isFile())
        return std::nullopt;
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/zentidy-backup-XXXXXX"));
    if (!scratch.isValid())
        return std::nullopt;
    // For the folder "/b/abc" the copy is named "abcInfo.plist". The scratch object must live
    // until the copy has been read, since its destructor deletes the folder.
    const QString copy = scratch.filePath(QFileInfo(folder).fileName() + QStringLiteral("Info.plist"));
    if (!QFile::copy(source, copy))
        return std::nullopt;
    // The copy goes with its scratch folder.
    const std::optional<QVariantMap> plist = PlistFile::readDictionary(copy);
    if (!plist)
        return std::nullopt;
    const QVariant name = plist->value(QStringLiteral("Display Name"));
    // The type is checked because toString() would also convert a number, turning 7 into the title
    // "7".
    return name.typeId() == QMetaType::QString ? name.toString() : QString();
}
