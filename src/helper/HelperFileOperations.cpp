// The delete, shred, move and listing operations.
#include "helper/FileRemoval.h"
#include "helper/Helper.h"
#include "helper/HelperLog.h"
#include "helper/Shredder.h"
#include "helper/WatchedRequest.h"

#include <QDirIterator>

namespace {

const QString kMarker = QStringLiteral(" Display");

qint64 regularFileSize(const QByteArray &path)
{
    struct stat st{};
    return FileRemoval::itemStatus(path, &st) && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void Helper::deleteItems(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    // A row keeps the category and item index, and the child index when there is one.
    auto request = std::make_shared<WatchedRequest>(folder, progress, moduleIndex,
                                                    [](const QList<qint64> &list) { return list.size() > 2 ? 3 : 2; });
    request->run(m_stop, outTime, [](const QString &key, qint64 *size) {
        const auto path = itemPath(key);
        if (!path || !FileRemoval::isDeletable(*path))
            return ErrorKind::Delete;
        struct stat st{};
        if (!FileRemoval::itemStatus(*path, &st) || !FileRemoval::removeItem(*path))
            return ErrorKind::Nocause;
        *size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
        return ErrorKind::Success;
    });
}

void Helper::shred(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    auto request = std::make_shared<WatchedRequest>(folder, progress, moduleIndex,
                                                    [](const QList<qint64> &) { return 1; });
    request->run(m_stop, outTime, [](const QString &key, qint64 *size) {
        const auto path = itemPath(key);
        if (!path || shred_file(path->constData()) != 1)
            return ErrorKind::ShredFail;
        return FileRemoval::removeFile(*path, size) ? ErrorKind::Success : ErrorKind::Delete;
    });
}

std::pair<bool, Folders> Helper::move(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    Folders rows;
    bool success = true;
    for (const QString &key : sortedKeys(folder)) {
        const QList<qint64> indices = folder.value(key).first(2);
        const auto path = itemPath(key);
        bool moved = false;
        QString newPath;
        qint64 size = 0;
        if (path) {
            const QString item = withoutTrailingSlashes(QString::fromUtf8(*path));
            size = regularFileSize(*path);
            const QString itemFolder = parentOf(item);
            const QString folderName = nameOf(itemFolder);
            HelperLog::log(folderName);
            QString target;
            if (folderName.contains(kMarker)) {
                const QString onName = QString(folderName).remove(kMarker);
                if (!onName.isEmpty())
                    target = parentOf(itemFolder) + QLatin1Char('/') + onName;
            } else if (!folderName.isEmpty()) {
                target = itemFolder + kMarker;
            }
            const bool switchOn = folderName.contains(kMarker);
            moved = !target.isEmpty() && FileRemoval::moveInto(*path, target.toUtf8(), !switchOn);
            newPath = target + QLatin1Char('/') + nameOf(item);
            if (moved && switchOn)
                HelperLog::log(QStringLiteral("helptool") + newPath);
        }
        if (moved) {
            rows.insert(newPath, indices + QList<qint64>{HelperProtocol::code(ErrorKind::Success)});
            if (progress)
                progress->processedWithUrl(key, size, moduleIndex);
        } else {
            success = false;
            rows.insert(key, indices + QList<qint64>{HelperProtocol::code(ErrorKind::MoreFail)});
        }
    }
    return {success, rows};
}

void Helper::getUSBTrashInfo(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    Folders result;
    for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
        if (!it.key().startsWith(QLatin1Char('/')))
            continue;
        const QList<qint64> row{it.value().first()};
        // Links are listed, never followed.
        QDirIterator walk(it.key(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            result.insert(walk.next(), row);
    }
    if (progress)
        progress->finishedWithResult(true, result, moduleIndex);
}
