/*
 * Scans for mail attachments by reading the data-folder names from a property list in Mail's
 * folder and keeping the files whose path runs through their attachment folders. scanEmailJunk
 * checks whether the scan may start, and scanProEmailJunk opens a run and queues work for each
 * category. The attachment category reads its names inside the queued task, just before the walk
 * that uses them.
 */
#include "engines/scanners/EmailJunkService.h"

#include "engines/scanners/JunkWalk.h"
#include "engines/scanners/PlistFile.h"

#include <QVariantMap>

void EmailJunkService::scanEmailJunk(const FeatureInfo &featureInfo, const QString &version, ScanProgress progress,
                                     ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                     const DispatchQueueRef &dispatch)
{
    // The callbacks are still needed by begin, so they are moved on only after it has returned
    // true.
    if (JunkWalk::begin(featureInfo, version, false, singleDone, done))
        scanProEmailJunk(featureInfo, std::move(progress), std::move(showPercent), std::move(singleDone),
                         std::move(done), dispatch);
}

void EmailJunkService::scanProEmailJunk(const FeatureInfo &featureInfo, ScanProgress progress,
                                        ScanShowPercent showPercent, ScanSingleDone singleDone, ScanDone done,
                                        const DispatchQueueRef &dispatch)
{
    const auto [run, showPercents] =
        JunkWalk::open(featureInfo, std::move(singleDone), std::move(done), std::move(showPercent));
    // A null run ends the loop at once, so nothing is queued.
    for (qint64 i = 0; run && i < run->categoryCount(); ++i) {
        if (featureInfo.categoryInfo.at(i).type != CategoryKind::EmailAttachment) {
            JunkWalk::walkAsync(dispatch, run, i, JunkWalk::keysWithPath(), JunkWalk::kOneLevel, progress, showPercents,
                                &JunkWalk::acceptAll);
            continue;
        }
        // The task may run after this call has returned, so it holds copies of the roots and the
        // state instead of the featureInfo reference.
        dispatch->async([run, i, roots = JunkWalk::roots(featureInfo.categoryURL.value(i)),
                         state = featureInfo.categoryInfo.at(i).state, progress, showPercents] {
            // Mail's folder, which holds "PersistenceInfo.plist"; read anew by every scan.
            const QList<QUrl> mail = roots.mid(0, 1);
            // No root means no fragments, and with no fragments the filter accepts nothing; the
            // walk is still called with the empty list.
            const QStringList fragments =
                mail.isEmpty() ? QStringList() : attachmentFragments(getMailAttachmentsDirectoryId(mail.first()));
            JunkWalk::walk(run, i, mail, state, JunkWalk::keysWithPath(), FolderServices::SkipsHiddenFiles, progress,
                           showPercents, [fragments](const URLResourceValues &values, DirectoryEnumerator *) {
                               return attachmentsFilter(values, fragments);
                           });
        });
    }
}

QStringList EmailJunkService::getMailAttachmentsDirectoryId(const QUrl &url)
{
    QString folder = handleURLToString(url);
    if (folder.isEmpty())
        return {};
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QVariantMap top = PlistFile::readDictionary(folder + persistenceInfoName).value_or(QVariantMap());
    QStringList identifiers;
    for (auto it = top.cbegin(); it != top.cend(); ++it) {
        if (!it.key().contains(QLatin1String("VersionDirectoryIdentifiers")))
            continue;
        // A matching key may hold something other than a dictionary; it is passed over, as are
        // values inside that are not text.
        if (it.value().typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap inner = it.value().toMap();
        for (auto v = inner.cbegin(); v != inner.cend(); ++v)
            if (v.value().typeId() == QMetaType::QString)
                identifiers.append(v.value().toString());
    }
    return identifiers;
}

QStringList EmailJunkService::attachmentFragments(const QStringList &identifiers)
{
    QStringList fragments;
    for (const QString &id : identifiers)
        fragments.append(QLatin1Char('/') + id + QStringLiteral("/Data/Attachments"));
    // The slashes on both sides make the identifier match a whole folder name: "12" does not match
    // "/A12/Data/Attachments".
    return fragments;
}

bool EmailJunkService::attachmentsFilter(const URLResourceValues &values, const QStringList &fragments)
{
    const std::optional<QString> path = values.path();
    const std::optional<bool> directory = values.isDirectory();
    // An entry whose path or folder flag could not be read is refused, not guessed to be a file.
    if (!path || !directory || *directory)
        return false;
    for (const QString &fragment : fragments)
        if (path->contains(fragment))
            return true;
    return false;
}
