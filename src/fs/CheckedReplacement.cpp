/*
 * Replaces the content of a regular file while watching for changes made to it since it was first
 * looked at. A caller first takes a hold, which keeps the folder and the file open and records the
 * file's state, may read the bytes through it, and then passes the same hold to the replacement.
 * The new content goes into a temporary file that is swapped with the old one in one rename. What
 * comes out is compared with the record, then deleted if it matches or swapped back if not.
 * Creating a file needs no hold.
 */
#include "fs/CheckedReplacement.h"

#include "core/Service.h"
#include "fs/CheckedRemoval.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Held = CheckedReplacement::Held;
using Outcome = CheckedReplacement::Outcome;
using Result = CheckedReplacement::Result;
using Fd = LinkFreePath::Fd;

std::function<void(CheckedReplacement::Step, const QByteArray &)> g_hook;

void reach(CheckedReplacement::Step step, const QByteArray &path)
{
    if (g_hook)
        g_hook(step, path);
}

Result result(Outcome outcome, int error = 0)
{
    return {outcome, error};
}

// An error of 0 becomes EIO, so a failure always carries an errno.
Result failed(int error)
{
    return result(Outcome::Failed, error ? error : EIO);
}

// The root already ends in a slash: "/" and "a" give "/a", "/home" and "a" give "/home/a".
QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

bool sameFile(const std::optional<SeenStat> &a, const SeenStat &b)
{
    return a && a->dev == b.dev && a->ino == b.ino;
}

// The held folder is still the one its path reaches without a link.
bool folderStillAt(const Held &held)
{
    const Fd again(LinkFreePath::openFolder(held.folderPath));
    const std::optional<SeenStat> now = again.valid() ? SeenStat::at(again.get(), "") : std::nullopt;
    const std::optional<SeenStat> was = SeenStat::at(held.folder.get(), "");
    return now && was && sameFile(now, *was);
}

// The status-change time is left out because a rename moves it. An empty `now` fails in sameFile,
// before it is dereferenced.
bool sameContent(const std::optional<SeenStat> &now, const SeenStat &held)
{
    return sameFile(now, held) && now->type == held.type && now->size == held.size && now->mtimeSec == held.mtimeSec
        && now->mtimeNsec == held.mtimeNsec;
}

// The entry is the very file held, unchanged: the last look before a rename.
bool stillHeld(const Held &held, CheckedReplacement::Same same)
{
    // Looked up by name, not through held.file: that descriptor would go on showing the old file
    // after another was renamed over it.
    const std::optional<SeenStat> now = SeenStat::at(held.folder.get(), held.name.constData());
    return same == CheckedReplacement::Same::Whole ? now && held.seen.sameItemAs(*now) : sameContent(now, held.seen);
}

} // namespace

void CheckedReplacement::setHookForTesting(std::function<void(Step, const QByteArray &)> hook)
{
    g_hook = std::move(hook);
}

std::optional<Held> CheckedReplacement::hold(const QString &path, bool *gone)
{
    const auto failed = [gone] {
        if (gone)
            *gone = errno == ENOENT;
        return std::nullopt;
    };
    // Set first, so the returns below that bypass the lambda leave it false.
    if (gone)
        *gone = false;
    const QFileInfo info(path);
    char buffer[PATH_MAX];
    // Links above the file count as they are now, once: one that appears
    // on the way later is noticed.
    if (info.fileName().isEmpty() || !::realpath(Service::encodeFileName(info.absolutePath()).constData(), buffer))
        return failed();
    Held held;
    // With /a/link leading to /b, the path "/a/link/f" is held as folder "/b". Later checks walk
    // this resolved path.
    held.folderPath = buffer;
    held.name = Service::encodeFileName(info.fileName());
    held.folder = Fd(LinkFreePath::openFolder(held.folderPath));
    if (!held.folder.valid())
        return std::nullopt;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type is checked
    // afterwards, on the descriptor.
    held.file = Fd(
        ::openat(held.folder.get(), held.name.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!held.file.valid())
        return failed();
    struct stat st {};
    if (::fstat(held.file.get(), &st) != 0)
        return std::nullopt;
    const std::optional<SeenStat> seen = SeenStat::at(held.file.get(), "");
    if (!seen || seen->type != S_IFREG)
        return std::nullopt;
    held.seen = *seen;
    held.seen.path = joined(held.folderPath, held.name);
    held.mode = st.st_mode & 07777;
    return held;
}

std::optional<QByteArray> CheckedReplacement::readAll(const Held &held, qint64 limit)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    // pread takes its own offset and leaves the descriptor's alone, so one hold can be read again
    // from the start.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(held.file.get(), chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is inclusive and tested before appending: with a limit of 100, a file of 100
        // bytes passes and one of 101 gives none.
        if (n < 0 || bytes.size() + n > limit)
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(chunk, n);
        at += n;
    }
    // Looked at after the last read, so bytes mixed from before and after a write are not handed
    // out.
    const std::optional<SeenStat> now = SeenStat::at(held.file.get(), "");
    if (!now || !held.seen.sameItemAs(*now))
        return std::nullopt;
    return bytes;
}

Result CheckedReplacement::replace(const Held &held, const QByteArray &bytes)
{
    AtomicFile out;
    // The new file is made in the held folder, since a rename cannot cross file systems.
    if (!out.openAt(held.folder.get(), Service::decodeFileName(held.folderPath), held.mode))
        return failed(out.error());
    if (out.device().write(bytes) != bytes.size())
        return failed(EIO);
    return replace(out, held);
}

// Expects `out` to be fully written. Changed means that someone else's change was met, Failed that
// a call went wrong.
Result CheckedReplacement::replace(AtomicFile &out, const Held &held, Same same)
{
    reach(Step::Written, held.seen.path);
    if (!folderStillAt(held))
        return result(Outcome::Changed);
    // What comes out of the swap stands under the new file's temporary name.
    const QByteArray temporary = out.temporaryName();
    const QByteArray temporaryFolderPath = out.folderPath();
    // A descriptor of its own, so the steps after the swap do not depend on what `out` keeps open.
    const Fd temporaryFolder(::fcntl(out.folderDescriptor(), F_DUPFD_CLOEXEC, 0));
    // Device and inode stay with a file through a rename, so this recognises the new file under
    // either name.
    const std::optional<SeenStat> ours = SeenStat::at(out.descriptor(), "");
    if (!temporaryFolder.valid() || !ours)
        return failed(errno);
    if (!stillHeld(held, same))
        return result(Outcome::Changed);
    reach(Step::Checked, held.seen.path);
    if (!out.exchange(held.folder.get(), held.name)) {
        // A swap needs both names to exist; ENOENT is taken to mean that the held name has gone.
        if (out.error() == ENOENT)
            return result(Outcome::Changed);
        if (out.error() != EINVAL && out.error() != ENOSYS)
            return failed(out.error());
        // A file system that cannot swap: one more look, and nothing after it.
        if (!stillHeld(held, same))
            return result(Outcome::Changed);
        return out.replaceAt(held.folder.get(), held.name) ? result(Outcome::Written) : failed(out.error());
    }
    const std::optional<SeenStat> cameOut = SeenStat::at(temporaryFolder.get(), temporary.constData());
    // The swap itself moves the status-change time of what it took out.
    const bool unchanged = sameContent(cameOut, held.seen);
    // Stays at its default, Failed with error 0, when no removal is tried; the last return tests
    // `unchanged` first, so that default is not reported.
    CheckedRemoval::Result removed;
    if (unchanged) {
        // The removal gets the state after the swap: held.seen has the earlier status-change time
        // and would be refused as changed.
        SeenStat taken = *cameOut;
        taken.path = joined(temporaryFolderPath, temporary);
        removed = CheckedRemoval::remove(taken);
        if (removed.removed()) {
            // Unless another writer put its own file there meanwhile.
            const bool standing = sameFile(SeenStat::at(held.folder.get(), held.name.constData()), *ours);
            return result(standing ? Outcome::Written : Outcome::Changed);
        }
    }
    // Withdrawn: what stood there goes back, and the new file (ours) goes;
    // a file put at the name since the swap is not swapped away.
    if (sameFile(SeenStat::at(held.folder.get(), held.name.constData()), *ours)
        && ::renameat2(temporaryFolder.get(), temporary.constData(), held.folder.get(), held.name.constData(),
                       RENAME_EXCHANGE)
            == 0
        && sameFile(SeenStat::at(temporaryFolder.get(), temporary.constData()), *ours))
        ::unlinkat(temporaryFolder.get(), temporary.constData(), 0);
    // A removal that fails with EPERM on an unchanged file gives Failed with EPERM; a skipped one
    // gives Changed.
    return !unchanged || removed.skipped() ? result(Outcome::Changed) : failed(removed.error);
}

Result CheckedReplacement::create(const QString &path, const QByteArray &bytes, mode_t mode)
{
    AtomicFile out;
    if (!out.open(QFileInfo(path).absolutePath(), mode))
        return failed(out.error());
    if (out.device().write(bytes) != bytes.size())
        return failed(EIO);
    if (out.publish(path, false))
        return result(Outcome::Written);
    // EEXIST means a file appeared at the path, which counts as someone else's change and not as a
    // failure.
    return out.error() == EEXIST ? result(Outcome::Changed) : failed(out.error());
}
