#include "engines/archive/RarCommand.h"

#include "core/OwnedFd.h"
#include "core/Service.h"
#include "engines/archive/ArchivePaths.h"
#include "engines/archive/Rar5Format.h"
#include "fs/AtomicFile.h"
#include "fs/CheckedReplacement.h"
#include "platform/FolderEntries.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace RarCommand {

namespace {

struct Item {
    QByteArray name; // as stored
    QString path;    // on disk
    struct stat st;
};

QByteArray toBytes(const QString &path)
{
    return Service::encodeFileName(path);
}

using ArchivePaths::lstatPath;
using ArchivePaths::withoutTrailingSlashes;

// The names in a folder by their bytes, in byte order, each with what
// lstat says of it (asked relative to the folder, not by the whole path);
// none when the folder cannot be read (the caller fails with its name) and
// the name in `vanished` when one went between listing and asking.
std::optional<QList<std::pair<QByteArray, struct stat>>> entriesIn(const QByteArray &dir, QByteArray *vanished)
{
    const OwnedFd fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    QList<std::pair<QByteArray, struct stat>> entries;
    const auto add = [&](const FolderEntries::Entry &entry) {
        entries.append({QByteArray(entry.name.data(), qsizetype(entry.name.size())), {}});
    };
    bool complete = FolderEntries::forEach(fd.get(), add) == FolderEntries::Listing::Complete;
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[name, st] : entries) {
        if (!complete)
            break;
        if (::fstatat(fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            *vanished = name;
            complete = false;
        }
    }
    if (!complete)
        return std::nullopt;
    return entries;
}

// Everything below `dir`, depth first in name order, links not followed, by
// the names' bytes, handed to `add` until it says stop. False with the
// folder in `unreadable` when one cannot be listed: an archive that silently lacks part of a folder is no archive of it.
bool walk(const QString &dir, const QByteArray &prefix, const std::function<bool(const Item &)> &add,
          QString *unreadable)
{
    QByteArray vanished;
    const auto entries = entriesIn(toBytes(dir), &vanished);
    if (!entries) {
        *unreadable = vanished.isEmpty() ? dir : dir + QLatin1Char('/') + Service::decodeFileName(vanished);
        return false;
    }
    for (const auto &[name, st] : *entries) {
        Item item;
        item.path = dir + QLatin1Char('/') + Service::decodeFileName(name);
        item.st = st;
        item.name = prefix + '/' + name;
        if (!add(item))
            return false; // no longer wanted
        if (S_ISDIR(item.st.st_mode) && !walk(item.path, item.name, add, unreadable))
            return false;
    }
    return true;
}

// The items and everything below them, listed on a thread of its own while
// the first ones are packed: the disk can start on the archive before the
// last folder has been listed.
class Listing
{
public:
    explicit Listing(QList<Item> tops) : m_tops(std::move(tops)) {}
    ~Listing()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    Listing(const Listing &) = delete;
    Listing &operator=(const Listing &) = delete;

    void start()
    {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            run(); // no thread: listed here, before anything is packed
        }
    }

    // The i-th item once it is listed; none after the last one, or once a
    // folder could not be listed (see failed()).
    const Item *at(qsizetype i)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return qsizetype(m_items.size()) > i || m_done; });
        if (!m_unreadable.isEmpty() || qsizetype(m_items.size()) <= i)
            return nullptr;
        return &m_items[size_t(i)]; // a deque keeps its elements in place as it grows
    }
    // Every item, once all are listed.
    const std::deque<Item> &all()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done; });
        return m_items;
    }
    // The folder that could not be listed and why, once all are listed.
    std::optional<std::pair<QString, int>> failed()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done; });
        if (m_unreadable.isEmpty())
            return std::nullopt;
        return std::pair{m_unreadable, m_error};
    }

private:
    void run()
    {
        const auto add = [this](const Item &item) {
            std::lock_guard lock(m_mutex);
            m_items.push_back(item);
            m_changed.notify_all();
            return !m_cancelled;
        };
        QString unreadable;
        int error = 0;
        for (const Item &top : m_tops) {
            add(top);
            if (S_ISDIR(top.st.st_mode) && !walk(top.path, top.name, add, &unreadable)) {
                error = errno;
                break;
            }
        }
        std::lock_guard lock(m_mutex);
        m_unreadable = unreadable;
        m_error = error;
        m_done = true;
        m_changed.notify_all();
    }

    const QList<Item> m_tops;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    QString m_unreadable;
    int m_error = 0;
    bool m_done = false;
    bool m_cancelled = false;
    std::thread m_thread;
};

// A file read straight from its descriptor (closed with it): QFile would
// ask the system for its size and place again for every file packed.
class DescriptorSource : public QIODevice
{
public:
    explicit DescriptorSource(int fd) : m_fd(fd) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    ~DescriptorSource() override { ::close(m_fd); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        while (true) {
            const ssize_t n = ::read(m_fd, data, size_t(maxSize));
            if (n >= 0 || errno != EINTR)
                return n < 0 ? -1 : qint64(n);
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const int m_fd;
};

QByteArray storedName(const QString &item, bool relativeToParent)
{
    const QByteArray bytes = toBytes(item);
    if (relativeToParent)
        return bytes.mid(bytes.lastIndexOf('/') + 1);
    QList<QByteArray> kept;
    for (const QByteArray &part : bytes.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." && !kept.isEmpty() && kept.last() != "..")
            kept.removeLast();
        else
            kept.append(part);
    }
    return kept.join('/');
}

// Makes the archive durable piece by piece while it is written: a sync of
// the whole file costs about as much again as writing it (the disk below
// keeps what it was sent until told to flush it), so most of that is done
// on a thread of its own while the next files are read, and the last sync
// before the rename finds only the tail left. A failure of any of these
// syncs fails the archive: the system reports a lost write to one sync only.
class DurableWriter
{
public:
    explicit DurableWriter(int fd) : m_fd(fd) {}
    ~DurableWriter()
    {
        stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    DurableWriter(const DurableWriter &) = delete;
    DurableWriter &operator=(const DurableWriter &) = delete;

    // On the writer's thread, each range as it has been handed to the file.
    void written(qint64 offset, qint64 size)
    {
        ::sync_file_range(m_fd, offset, size, SYNC_FILE_RANGE_WRITE);
        {
            std::lock_guard lock(m_mutex);
            m_written = qMax(m_written, offset + size);
            if (m_written - m_synced < kSyncStep || m_stopping)
                return;
            if (!m_thread.joinable()) {
                try {
                    m_thread = std::thread([this] { run(); });
                } catch (const std::system_error &) {
                    m_stopping = true; // no thread: the last sync does it all
                    return;
                }
            }
        }
        m_changed.notify_all();
    }

    // The one sync that counts: everything written is on disk when it is true.
    bool finish()
    {
        stop();
        const int error = ::fdatasync(m_fd) == 0 ? 0 : errno;
        if (m_thread.joinable())
            m_thread.join();
        if (!m_error)
            m_error = error;
        return m_error == 0;
    }
    int error() const { return m_error; }

private:
    // Enough that a sync is not spent on a few files' worth, small enough
    // that the last one has little to do.
    static constexpr qint64 kSyncStep = 8 << 20;

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [this] { return m_stopping || m_written - m_synced >= kSyncStep; });
            if (m_stopping)
                return;
            const qint64 target = m_written;
            lock.unlock();
            const int error = ::fdatasync(m_fd) == 0 ? 0 : errno;
            lock.lock();
            m_synced = target;
            if (error && !m_error)
                m_error = error;
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    qint64 m_written = 0;
    qint64 m_synced = 0;
    bool m_stopping = false;
    int m_error = 0;
};

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool isNewer(const struct stat &st, const Rar5::Entry &stored)
{
    return !stored.mtime || qint64(st.st_mtime) > qint64(*stored.mtime);
}

} // namespace

std::optional<Options> parse(const QStringList &arguments, QString *error)
{
    auto bad = [error](const QString &why) -> std::optional<Options> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (arguments.isEmpty() || arguments.first() != QLatin1String("a"))
        return bad(QStringLiteral("the only command is \"a\""));
    Options o;
    int i = 1;
    for (; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--")) {
            ++i;
            break;
        }
        if (!a.startsWith(QLatin1Char('-')) || a.size() == 1)
            break;
        if (a == QLatin1String("-u"))
            o.update = true;
        else if (a == QLatin1String("-ep1"))
            o.relativeToParent = true;
        else if (a == QLatin1String("-m0"))
            ; // everything is stored
        else if (a.startsWith(QLatin1String("-p")) && a.size() > 2)
            o.password = a.mid(2).toUtf8();
        else
            return bad(QStringLiteral("unknown switch %1").arg(a));
    }
    if (i >= arguments.size())
        return bad(QStringLiteral("no archive named"));
    o.archive = arguments[i++];
    for (; i < arguments.size(); ++i)
        o.items.append(arguments[i]);
    if (o.items.isEmpty())
        return bad(QStringLiteral("no items named"));
    return o;
}

int run(const Options &options, const Print &out, const Print &err)
{
    // Every item first: a missing one stops the run before anything is written.
    QList<Item> tops;
    for (const QString &raw : options.items) {
        Item top;
        top.path = withoutTrailingSlashes(raw);
        if (!lstatPath(top.path, top.st)) {
            err("Cannot find " + toBytes(raw) + "\n");
            return NoFiles;
        }
        top.name = storedName(top.path, options.relativeToParent);
        if (top.name.isEmpty() || top.name == "." || top.name == "..") {
            err("Cannot add " + toBytes(raw) + "\n");
            return NoFiles;
        }
        tops.append(top);
    }
    Listing listing(tops);
    listing.start();
    auto unlisted = [&] {
        if (const auto failed = listing.failed()) {
            err("Cannot read " + toBytes(failed->first) + ": " + QByteArray(std::strerror(failed->second)) + "\n");
            return true;
        }
        return false;
    };

    const QString archive = options.archive;
    const QByteArray archiveBytes = toBytes(archive);
    struct stat archiveSt;
    const bool exists = ::lstat(archiveBytes.constData(), &archiveSt) == 0;
    Rar5::Reader old;
    // The archive updated is replaced by its new version only while it is
    // still the file read.
    std::optional<CheckedReplacement::Held> held;
    QHash<QByteArray, qsizetype> newByName;
    QList<bool> handled;
    if (exists) {
        // An update places the items by the names stored: all of them first.
        if (unlisted())
            return FatalError;
        const std::deque<Item> &all = listing.all();
        for (size_t i = 0; i < all.size(); ++i)
            newByName.insert(all[i].name, qsizetype(i));
        handled.resize(qsizetype(all.size()), false);
        if (S_ISREG(archiveSt.st_mode))
            held = CheckedReplacement::hold(archive);
        if (held)
            ::fstat(held->file.get(), &archiveSt);
        // Only a RAR 5 archive is ever rewritten; anything else is left alone.
        if (!held || !old.open(archive, ::fcntl(held->file.get(), F_DUPFD_CLOEXEC, 0))) {
            err("Cannot update " + toBytes(archive) + ": " + old.errorString().toUtf8() + "\n");
            return FatalError;
        }
        if (old.headersEncrypted()) {
            err("Cannot update " + toBytes(archive) + ": its headers are encrypted\n");
            return FatalError;
        }
    }

    AtomicFile temporary;
    if (!temporary.open(QFileInfo(archive).absolutePath(),
                        exists ? mode_t(archiveSt.st_mode & 07777) : (0666 & ~currentUmask()))) {
        err("Cannot create " + archiveBytes + ": " + QByteArray(std::strerror(temporary.error())) + "\n");
        return FatalError;
    }
    struct stat temporarySt;
    if (::fstat(temporary.descriptor(), &temporarySt) != 0) {
        err("Cannot create " + archiveBytes + ": " + QByteArray(std::strerror(errno)) + "\n");
        return FatalError;
    }
    QFile file;
    if (!file.open(temporary.descriptor(), QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::DontCloseHandle)) {
        err("Cannot create " + archiveBytes + ": " + file.errorString().toUtf8() + "\n");
        return FatalError;
    }
    // Before the writer: its thread reports to this until the writer is gone.
    DurableWriter durable(temporary.descriptor());
    Rar5::Writer writer(&file);
    writer.setPassword(options.password);
    writer.setOnFlushed([&durable](qint64 offset, qint64 size) { durable.written(offset, size); });
    out((exists ? "Updating archive " : "Creating archive ") + toBytes(archive) + "\n\n");

    auto failed = [&](const QString &why) {
        err(toBytes(why) + "\n");
        return FatalError;
    };
    if (!writer.begin())
        return failed(writer.errorString());

    // A pipe, a device or a socket has no contents to store, and the archive
    // is never stored in itself: those are told as skipped, not added.
    enum class Added { Yes, Skipped, Failed };
    QByteArray skippedWhy;
    auto addItem = [&](const Item &item) -> Added {
        const auto done = [](bool ok) { return ok ? Added::Yes : Added::Failed; };
        const quint32 mtime = quint32(qMax<qint64>(0, item.st.st_mtime));
        const quint32 mode = quint32(item.st.st_mode);
        if (S_ISDIR(item.st.st_mode))
            return done(writer.addDirectory(item.name, mtime, mode));
        if (S_ISLNK(item.st.st_mode)) {
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(toBytes(item.path).constData(), target.data(), size_t(target.size()));
            if (n < 0)
                return Added::Failed;
            target.resize(n);
            return done(writer.addSymlink(item.name, target, mtime, mode));
        }
        if (!S_ISREG(item.st.st_mode)) {
            skippedWhy = S_ISFIFO(item.st.st_mode) ? "a pipe"
                : S_ISSOCK(item.st.st_mode)        ? "a socket"
                : S_ISCHR(item.st.st_mode)         ? "a character device"
                : S_ISBLK(item.st.st_mode)         ? "a block device"
                                                   : "not a file";
            skippedWhy += ": no contents to store";
            return Added::Skipped;
        }
        // By the name's bytes, and never through a link put there meanwhile.
        const int fd = ::open(toBytes(item.path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return Added::Failed;
        DescriptorSource source(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return Added::Failed;
        if (exists && st.st_dev == archiveSt.st_dev && st.st_ino == archiveSt.st_ino) {
            skippedWhy = "the archive itself: not stored in itself";
            return Added::Skipped;
        }
        return done(writer.addFile(item.name, mtime, mode, &source, qint64(st.st_size)));
    };
    auto report = [&](const Item &item, Added added) {
        if (added == Added::Skipped)
            out("Skipping  " + item.name + "    " + skippedWhy + "\n");
        else
            out("Adding    " + item.name + (added == Added::Yes ? "    OK \n" : "    FAILED\n"));
    };

    // Stored entries keep their places; a new item of the same name takes the
    // place of the stored one unless -u finds the stored one as new.
    for (const Rar5::Entry &e : old.entries()) {
        const auto it = newByName.constFind(e.name);
        if (e.headerType == Rar5::FileHeader && it != newByName.cend()) {
            const Item &item = *listing.at(*it);
            handled[*it] = true;
            if (!options.update || isNewer(item.st, e)) {
                const Added added = addItem(item);
                report(item, added);
                if (added == Added::Failed)
                    return failed(QStringLiteral("Cannot add %1 %2").arg(item.path, writer.errorString()));
                // One skipped takes no stored entry's place.
                if (added == Added::Yes)
                    continue;
            }
        } else if (e.headerType == Rar5::ServiceHeader && (e.name == "QO" || e.name == "RR")) {
            continue; // quick-open data and recovery records describe the old layout
        }
        if (!writer.addRaw(old.rawBlock(e)))
            return failed(writer.errorString());
    }
    for (qsizetype i = 0; const Item *item = listing.at(i); ++i) {
        if (i < handled.size() && handled[i])
            continue;
        // Nor is the new one, which the listing meets when it is written
        // into a folder that is being packed.
        if (item->st.st_dev == temporarySt.st_dev && item->st.st_ino == temporarySt.st_ino)
            continue;
        const Added added = addItem(*item);
        report(*item, added);
        if (added == Added::Failed)
            return failed(QStringLiteral("Cannot add %1 %2").arg(item->path, writer.errorString()));
    }
    if (unlisted())
        return FatalError;
    // The data must be on disk before the new name points at it.
    if (!writer.finish() || !file.flush())
        return failed(QStringLiteral("Cannot write %1 %2").arg(archive, writer.errorString()));
    if (!durable.finish())
        return failed(
            QStringLiteral("Cannot write %1 %2").arg(archive, QString::fromLocal8Bit(std::strerror(durable.error()))));
    file.close();
    // An archive being updated is replaced by its new version; a new one
    // never replaces a file that appeared meanwhile.
    if (exists) {
        const CheckedReplacement::Result replaced = CheckedReplacement::replace(temporary, *held);
        if (replaced.changed())
            return failed(
                QStringLiteral("Cannot update %1: it changed while it was being updated, and was left as it is")
                    .arg(archive));
        if (!replaced.written())
            return failed(QStringLiteral("Cannot write %1 %2")
                              .arg(archive, QString::fromLocal8Bit(std::strerror(replaced.error))));
    } else if (!temporary.publish(archive, false)) {
        return failed(QStringLiteral("Cannot write %1 %2")
                          .arg(archive, QString::fromLocal8Bit(std::strerror(temporary.error()))));
    }
    out("Done\n");
    return Success;
}

int main(const QStringList &arguments, const Print &out, const Print &err)
{
    QString why;
    const std::optional<Options> options = parse(arguments, &why);
    if (!options) {
        err("CreateRAR: " + why.toUtf8()
            + "\nUsage: CreateRAR a [-u] [-ep1] [-m0] [-p<password>] <archive> <items...>\n");
        return BadCommandLine;
    }
    return run(*options, out, err);
}

} // namespace RarCommand
