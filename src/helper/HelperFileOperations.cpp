// The delete, shred, move and listing operations.
#include "helper/FileRemoval.h"
#include "helper/Helper.h"
#include "helper/HelperLog.h"
#include "helper/Shredder.h"
#include "helper/WatchedRequest.h"

#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kMarker = QStringLiteral(" Display");

qint64 regularFileSize(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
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

// The start-up folders whose items may be switched off and on, by the end of
// their path: the maintenance lists' roots on both systems. Anything else
// (a user's documents, another program's settings) is never moved.
bool isSwitchableFolder(const QString &folder)
{
    static const QStringList tails{
        QStringLiteral("/Library/LaunchAgents"),      QStringLiteral("/Library/LaunchDaemons"),
        QStringLiteral("/Library/Internet Plug-Ins"), QStringLiteral("/Library/PreferencePanes"),
        QStringLiteral("/Library/QuickLook"),         QStringLiteral("/Library/StartupItems"),
        QStringLiteral("/.config/autostart"),         QStringLiteral("/etc/xdg/autostart"),
        QStringLiteral("/.config/systemd/user"),      QStringLiteral("/.config/systemd/user/default.target.wants"),
        QStringLiteral("/.mozilla/plugins"),          QStringLiteral("/.local/share/thumbnailers"),
    };
    for (const QString &tail : tails)
        if (folder.endsWith(tail))
            return true;
    return false;
}

} // namespace

void Helper::deleteItems(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex,
                         const KeyConditions &conditions)
{
    // A row keeps the category and item index, and the child index when there is one.
    auto request = std::make_shared<WatchedRequest>(folder, progress, moduleIndex,
                                                    [](const QList<qint64> &list) { return list.size() > 2 ? 3 : 2; });
    const FileRemoval::Protection protection(m_locations.root(), m_packages.get());
    request->run(stopFlag(), outTime, [this, &protection, &conditions](const QString &key, qint64 *size) {
        // What the package manager looks after is refused at the deed, with
        // the item as found; so is a key whose conditions do not hold there.
        const auto path = itemPath(key);
        if (!path)
            return ErrorKind::Delete;
        switch (FileRemoval::removeItem(*path, protection, size, conditions.value(key))) {
        case FileRemoval::Outcome::Done: return ErrorKind::Success;
        case FileRemoval::Outcome::NotDeletable: return ErrorKind::Delete;
        case FileRemoval::Outcome::Changed: return ErrorKind::Changed;
        case FileRemoval::Outcome::ConditionChanged: return ErrorKind::ConditionChanged;
        case FileRemoval::Outcome::Failed: break;
        }
        return ErrorKind::Nocause;
    });
}

void Helper::shred(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    auto request =
        std::make_shared<WatchedRequest>(folder, progress, moduleIndex, [](const QList<qint64> &) { return 1; });
    const FileRemoval::Protection protection(m_locations.root(), m_packages.get());
    request->run(stopFlag(), outTime, [this, &protection](const QString &key, qint64 *size) {
        const auto path = itemPath(key);
        auto located = path ? FileRemoval::locate(*path) : std::nullopt;
        struct stat item {};
        if (!located || ::fstatat(located->folder.get(), located->name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0)
            return ErrorKind::ShredFail;
        const CheckedRemoval::Conditions conditions = FileRemoval::conditionsOf(protection);
        struct stat shredded {};
        if (Shredder::shredAt(located->folder.get(), *path, located->name.constData(), item, conditions, &shredded)
            != 1)
            return ErrorKind::ShredFail;
        // The unlink on the deletion road, as the file the passes left it.
        std::optional<SeenStat> written = SeenStat::at(located->folder.get(), located->name.constData());
        if (!written || written->ino != quint64(shredded.st_ino) || !S_ISREG(written->type))
            return ErrorKind::Delete;
        written->path = *path;
        if (!CheckedRemoval::remove(*path, written, CheckedRemoval::Expect::NotFolder, conditions).removed())
            return ErrorKind::Delete;
        *size = qint64(shredded.st_size);
        return ErrorKind::Success;
    });
}

std::pair<bool, Folders> Helper::move(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    const FileRemoval::Protection protection(m_locations.root(), m_packages.get());
    Folders rows;
    bool success = true;
    int movedCount = 0;
    for (const QString &key : sortedKeys(folder)) {
        const QList<qint64> indices = folder.value(key).first(2);
        auto path = itemPath(key);
        // The target folder is named from the item's folder name as text: a
        // path that is not UTF-8 would name another folder.
        if (path && QString::fromUtf8(*path).toUtf8() != *path)
            path.reset();
        bool moved = false;
        QString newPath;
        qint64 size = 0;
        if (path) {
            const QString item = withoutTrailingSlashes(QString::fromUtf8(*path));
            size = regularFileSize(*path);
            const QString itemFolder = parentOf(item);
            const QString folderName = nameOf(itemFolder);
            // Switched off means held in the twin whose name ends in the marker.
            const bool switchOn = folderName.endsWith(kMarker);
            const QString activeFolder = switchOn ? itemFolder.chopped(kMarker.size()) : itemFolder;
            QString targetName;
            if (isSwitchableFolder(activeFolder))
                targetName = switchOn ? folderName.chopped(kMarker.size()) : folderName + kMarker;
            // The target is a sibling of the item's folder, reached through
            // the same descriptor of their parent: never anywhere else. The
            // folder of switched-off items goes with the last one switched on.
            moved =
                !targetName.isEmpty() && FileRemoval::moveBeside(*path, targetName, !switchOn, protection, switchOn);
            newPath = parentOf(itemFolder) + QLatin1Char('/') + targetName + QLatin1Char('/') + nameOf(item);
            if (parentOf(itemFolder) == QLatin1String("/"))
                newPath.remove(0, 1);
        }
        if (moved) {
            ++movedCount;
            rows.insert(newPath, indices + QList<qint64>{HelperProtocol::code(ErrorKind::Success)});
            if (progress)
                progress->processedWithUrl(key, size, moduleIndex);
        } else {
            success = false;
            rows.insert(key, indices + QList<qint64>{HelperProtocol::code(ErrorKind::MoreFail)});
        }
    }
    // The user's paths stay out of the log.
    const std::optional<uint> uid = requester();
    HelperLog::log(QStringLiteral("move for uid %1: %2 of %3 moved")
                       .arg(uid ? QString::number(*uid) : QStringLiteral("unknown"))
                       .arg(movedCount)
                       .arg(folder.size()));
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
