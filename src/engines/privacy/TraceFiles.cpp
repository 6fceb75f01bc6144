/*
 * Examines trace files on disk and removes them, judging each path again at the removal. A path
 * with a root is split by placeInside into its canonical parent folder and plain entry name, and a
 * recorded file without a root by recordedPlace; the joined path then goes to CheckedRemoval,
 * whose result is handed back. Links in the parent are resolved while the entry itself is not, so
 * a link is treated as a link and not as its target. Downloaded files are looked up through folder
 * descriptors instead, and a browser's lock link is read to tell whether that browser still runs.
 */
#include "engines/privacy/TraceFiles.h"

#include "core/Bundle.h"
#include "core/Service.h"
#include "fs/CheckedRemoval.h"
#include "fs/DirectoryReader.h"
#include "fs/FolderServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimeZone>

#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Anything below a millisecond is cut off: 1 s and 500000000 ns give 1000 + 500 = 1500.
QDateTime modifiedOf(const struct stat &st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                                          QTimeZone::utc());
}

// realpath resolves links and ".." and needs the whole path to exist, so a missing folder gives
// nothing.
std::optional<QByteArray> canonical(const QByteArray &path)
{
    char buffer[PATH_MAX];
    if (!realpath(path.constData(), buffer))
        return std::nullopt;
    return QByteArray(buffer);
}

// Refuses all but a regular file at the deed.
CheckedRemoval::Conditions regularFilesOnly()
{
    CheckedRemoval::Conditions conditions;
    conditions.refusesItem = [](int, const QByteArray &, const struct stat &item, const struct stat &) {
        return !S_ISREG(item.st_mode);
    };
    return conditions;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    // The root folder already ends in a slash; adding another would give "//name".
    return folder == "/" ? "/" + name : folder + '/' + name;
}

// The canonical folder of an entry strictly inside `root`, and the entry's name.
std::optional<std::pair<QByteArray, QByteArray>> placeInside(const QString &root, const QString &path)
{
    if (root.isEmpty() || path.isEmpty() || !TraceFiles::isRealFolder(root))
        return std::nullopt;
    const QFileInfo info(path);
    // The name is taken from the path as written, not from its canonical form, which would be the
    // target's name if the entry is a link. A path ending in a slash has no name and is refused.
    QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;
    const auto rootCanon = canonical(QFile::encodeName(root));
    auto parentCanon = canonical(QFile::encodeName(info.absolutePath()));
    if (!rootCanon || !parentCanon)
        return std::nullopt;
    // The added slash keeps siblings out: with root /home/u/prof, the parent /home/u/profile2 does
    // not match. The root itself is refused as an entry, since its parent lies above it.
    if (*parentCanon != *rootCanon && !parentCanon->startsWith(*rootCanon + '/'))
        return std::nullopt;
    return std::pair{std::move(*parentCanon), std::move(name)};
}

// Whether an entry that is already gone counts as a failure or as removed.
enum class Missing { Fails, Succeeds };

// A path that no longer leads where the listing saw it: nothing was done.
CheckedRemoval::Result notAsListed()
{
    CheckedRemoval::Result result;
    result.outcome = CheckedRemoval::Outcome::Skipped;
    result.reason = CheckedRemoval::Reason::Changed;
    return result;
}

CheckedRemoval::Result removeInsideRoot(const QString &root, const QString &path, Missing missing, qint64 *freed)
{
    const auto place = placeInside(root, path);
    if (!place)
        return notAsListed();
    CheckedRemoval::Result result =
        CheckedRemoval::remove(joined(place->first, place->second), CheckedRemoval::Expect::Any);
    // Added whatever the outcome, unlike removeRecordedFile, which counts only a completed
    // removal.
    if (freed)
        *freed += result.freed;
    // Only the entry itself may be missing. When its parent folder is gone, placeInside has
    // already failed and the result is Changed in both modes.
    if (missing == Missing::Succeeds && result.reason == CheckedRemoval::Reason::Gone)
        result.outcome = CheckedRemoval::Outcome::Removed;
    return result;
}

} // namespace

std::optional<TraceFiles::Facts> TraceFiles::facts(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st;
    // lstat describes a link itself, so a dangling link still has facts.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    Facts f;
    // A folder counts as 0 here, folderSize() being the one that measures its contents; a link
    // counts the length of its target path.
    f.size = S_ISREG(st.st_mode) ? qint64(st.st_size) : (S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size));
    f.modified = modifiedOf(st);
    f.isDirectory = S_ISDIR(st.st_mode);
    f.isRegular = S_ISREG(st.st_mode);
    return f;
}

// Unlinking changes the folder, not the file, so the folder's write and search rights decide: a
// read-only file in a writable folder is deletable.
bool TraceFiles::isDeletable(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat self;
    if (lstat(encoded.constData(), &self) != 0)
        return false;
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    if (access(parent.constData(), W_OK | X_OK) != 0)
        return false;
    struct stat folder;
    if (stat(parent.constData(), &folder) != 0)
        return false;
    // In a sticky folder (/tmp) only the owner of the entry or of the folder may unlink it.
    const uid_t me = geteuid();
    // For example, user 1000 may not remove a file of user 1001 from a sticky folder owned by
    // root, though everyone may write there.
    if ((folder.st_mode & S_ISVTX) && me != 0 && self.st_uid != me && folder.st_uid != me)
        return false;
    return true;
}

bool TraceFiles::removeRegularFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The condition is tested by the removal itself, so a link or device under this name is
    // refused.
    return CheckedRemoval::remove(QFile::encodeName(path), std::nullopt, CheckedRemoval::Expect::NotFolder,
                                  regularFilesOnly())
        .removed();
}

bool TraceFiles::isRealFolder(const QString &path)
{
    // A profile folder linked elsewhere (or lying below such a link) holds
    // nothing of the browser's either: the scans' own rule for roots.
    const std::optional<fsinternal::RootItem> root = fsinternal::lookAtRoot(path, false);
    return !path.isEmpty() && root && root->st.isDirectory();
}

namespace {

// The canonical folder and the name of a recorded file's path; nothing when
// the path is not absolute and clean.
std::optional<std::pair<QByteArray, QByteArray>> recordedPlace(const QString &path)
{
    // A path that cleaning would alter is refused, not repaired: "/a/../b" becomes "/b" and
    // "/a/b/" becomes "/a/b", so neither passes.
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path || path == QLatin1String("/"))
        return std::nullopt;
    const QFileInfo info(path);
    // Only the folder is resolved; the file's own name stays as recorded.
    auto folder = canonical(QFile::encodeName(info.absolutePath()));
    if (!folder)
        return std::nullopt;
    return std::pair{std::move(*folder), QFile::encodeName(info.fileName())};
}

} // namespace

bool TraceFiles::isRecordedFile(const QString &path)
{
    const auto place = recordedPlace(path);
    if (!place)
        return false;
    const QByteArray full = joined(place->first, place->second);
    struct stat st;
    // A link to a regular file does not count, because lstat looks at the link.
    return lstat(full.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

CheckedRemoval::Result TraceFiles::removeRecordedFile(const QString &path, qint64 *freed)
{
    const auto place = recordedPlace(path);
    if (!place)
        return notAsListed();
    // The regular-file test is repeated at the removal, since the entry may have been replaced
    // after isRecordedFile() answered.
    const CheckedRemoval::Result result = CheckedRemoval::remove(joined(place->first, place->second), std::nullopt,
                                                                 CheckedRemoval::Expect::NotFolder, regularFilesOnly());
    if (result.removed() && freed)
        *freed += result.freed;
    return result;
}

bool TraceFiles::isInside(const QString &root, const QString &path)
{
    return placeInside(root, path).has_value();
}

CheckedRemoval::Result TraceFiles::removeInside(const QString &root, const QString &path, qint64 *freed)
{
    return removeInsideRoot(root, path, Missing::Fails, freed);
}

// For an entry that need not exist: already gone is reported as Removed, where removeInside keeps
// the outcome it was given.
CheckedRemoval::Result TraceFiles::removeCompanionInside(const QString &root, const QString &path, qint64 *freed)
{
    return removeInsideRoot(root, path, Missing::Succeeds, freed);
}

qint64 TraceFiles::allocatedBytes(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // st_blocks counts units of 512 bytes whatever the file system's block size: a 10-byte file
    // holding 8 of them takes 4096 bytes, and a sparse file can take less than its length.
    return qint64(st.st_blocks) * 512;
}

namespace {

// The open folder that holds `path` and the entry's name, reached from the
// download folder one step at a time without following any link. The
// caller closes the descriptor.
std::optional<std::pair<int, QByteArray>> downloadPlace(const QString &downloads, const QString &path)
{
    if (downloads.isEmpty() || !downloads.startsWith(QLatin1Char('/')) || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString root = QDir::cleanPath(downloads);
    // The path must already be clean, so no ".." can lead back out, and must lie below the folder:
    // the download folder itself is refused.
    if (QDir::cleanPath(path) != path || !path.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // For downloads /home/u/Downloads and path /home/u/Downloads/a/b.zip the steps are "a" and
    // "b.zip": the loop opens "a", and "b.zip" is returned unopened.
    const QStringList steps = path.mid(root.size() + 1).split(QLatin1Char('/'));
    // O_NOFOLLOW concerns only the last part of a path, so links above the download folder are
    // followed, but the folder itself may not be one.
    int fd = open(Service::encodeFileName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        const int next =
            openat(fd, Service::encodeFileName(steps[i]).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The parent is closed before the new descriptor is tested, so a failed step leaves none
        // open.
        close(fd);
        if (next < 0)
            return std::nullopt;
        fd = next;
    }
    return std::pair{fd, Service::encodeFileName(steps.last())};
}

} // namespace

std::optional<TraceFiles::Facts> TraceFiles::downloadedFile(const QString &downloads, const QString &path)
{
    const auto place = downloadPlace(downloads, path);
    if (!place)
        return std::nullopt;
    struct stat st;
    // Looked up relative to the open folder, so the entry examined is in the folder just walked to
    // even if the path is changed meanwhile.
    const bool found = fstatat(place->first, place->second.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    close(place->first);
    if (!found || !S_ISREG(st.st_mode))
        return std::nullopt;
    Facts f;
    f.size = qint64(st.st_size);
    f.modified = modifiedOf(st);
    f.isRegular = true;
    return f;
}

// The lock is a link whose target is a text, not a file, so it is read and never followed. No
// readable link means not running; a text that cannot be understood counts as running.
bool TraceFiles::browserRunning(const QString &lockLink)
{
    if (lockLink.isEmpty())
        return false;
    char target[PATH_MAX];
    // readlink adds no closing zero, so the returned length marks the end of the text.
    const ssize_t length = readlink(Service::encodeFileName(lockLink).constData(), target, sizeof target - 1);
    if (length < 0)
        return false;
    const QString text = QString::fromUtf8(target, length);
    // Firefox: "<address>:+<pid>"; Chrome: "<host name>-<pid>".
    const qsizetype cut = text.contains(QStringLiteral(":+")) ? text.lastIndexOf(QStringLiteral(":+"))
                                                              : text.lastIndexOf(QLatin1Char('-'));
    if (cut <= 0)
        return true;
    const QString host = text.left(cut);
    bool isNumber = false;
    const qint64 pid = text.mid(cut + (text.at(cut) == QLatin1Char(':') ? 2 : 1)).toLongLong(&isNumber);
    // Zero and negative numbers must not reach kill(), where they stand for process groups.
    if (!isNumber || pid <= 0)
        return true;
    // The array is zero-filled and one byte longer than the size passed, so a cut-off name still
    // ends in a zero.
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    const bool here = host == QString::fromUtf8(name) || host.startsWith(QLatin1String("127."));
    // A browser of another machine that shares this home cannot be asked.
    if (!here)
        return true;
    // Signal 0 delivers nothing and only tests that the process exists. EPERM means it does, under
    // another user; a lock left behind by a process that is gone gives ESRCH and so false.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

qint64 TraceFiles::folderSize(const QString &path)
{
    return FolderServices::calculateSize(QUrl::fromLocalFile(path), DetailKind::Folder);
}

ImageRef TraceFiles::effectiveIcon(const QString &path)
{
    static const QMimeDatabase database;
    const QString name = database.mimeTypeForFile(path).iconName();
    return name.isEmpty() ? ImageRef() : ImageRef::themeIcon(name);
}

ImageRef TraceFiles::bundleImage(const QString &name)
{
    // A slash would let the name lead out of the images folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const Bundle bundle = Bundle::main();
    // The svg is preferred; the png is looked for only when there is none.
    QString path = bundle.pathForResource(name, QStringLiteral("svg"), QStringLiteral("images"));
    if (path.isEmpty())
        path = bundle.pathForResource(name, QStringLiteral("png"), QStringLiteral("images"));
    return path.isEmpty() ? ImageRef() : ImageRef::file(path);
}
