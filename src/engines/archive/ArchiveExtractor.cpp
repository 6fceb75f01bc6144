#include "engines/archive/ArchiveExtractor.h"

#include "core/Service.h"
#include "fs/CheckedRemoval.h"
#include "engines/archive/Rar5Format.h"

#include <archive.h>
#include <archive_entry.h>

#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace ArchiveExtractor {

namespace {

struct ReadDeleter {
    void operator()(archive *a) const { archive_read_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadDeleter>;

Result failure(const QString &why)
{
    Result r;
    r.error = why;
    return r;
}

// The entry's name as a clean relative path: "./" and empty components
// dropped; none when it is absolute or climbs with "..".
std::optional<QByteArray> relativeName(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/'))
        return std::nullopt;
    // Most names are clean already and are kept as they are: splitting and
    // joining each one cost more than making its file.
    bool clean = true;
    for (qsizetype start = 0; start <= name.size();) {
        qsizetype end = name.indexOf('/', start);
        if (end < 0)
            end = name.size();
        const QByteArrayView part(name.constData() + start, end - start);
        if (part == "..")
            return std::nullopt;
        if (part.isEmpty() || part == ".")
            clean = false;
        start = end + 1;
    }
    if (clean)
        return name;
    QList<QByteArray> kept;
    for (const QByteArray &part : name.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        kept.append(part);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join('/');
}

// Where `target`, read as a link in the folder `base` (components under the
// root) leads: its components under the root, or none when it leaves the
// root. Each component is looked at on disk, so links already made are
// followed as the system would follow them.
std::optional<QList<QByteArray>> resolveUnder(const QByteArray &root, QList<QByteArray> parts, const QByteArray &target,
                                              int depth = 0)
{
    if (target.isEmpty() || target.startsWith('/') || depth > 40)
        return std::nullopt;
    for (const QByteArray &part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
        const QByteArray here = root + '/' + parts.join('/');
        struct stat st;
        if (::lstat(here.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        QByteArray next(4096, '\0');
        const ssize_t n = ::readlink(here.constData(), next.data(), size_t(next.size()));
        if (n <= 0)
            return std::nullopt;
        next.resize(n);
        parts.removeLast();
        const auto resolved = resolveUnder(root, parts, next, depth + 1);
        if (!resolved)
            return std::nullopt;
        parts = *resolved;
    }
    return parts;
}

QList<QByteArray> folderOf(const QByteArray &rel)
{
    QList<QByteArray> parts = rel.split('/');
    parts.removeLast();
    return parts;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What one entry asks to be made.
struct Item {
    enum Kind { File, Folder, Link, HardLink, Other } kind = File;
    QByteArray name;
    QByteArray target; // a link's target, or the name a hard link joins
    quint32 perm = 0644;
    std::optional<struct timespec> mtime;
    qint64 size = -1; // declared, when known
};

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    void reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

// One extraction: the root, what it made, the size budget and the result.
// Everything is made relative to descriptors of the root and its folders,
// opened one component at a time without following links, so no entry is
// ever written through a link, whatever its path says.
class Session
{
public:
    Session(qint64 archiveSize, bool allowHighRatio)
        : m_archiveSize(qMax<qint64>(1, archiveSize)), m_allow(allowHighRatio)
    {
        result.ok = true;
    }
    ~Session()
    {
        m_file.reset();
        m_folderFd.reset();
    }

    Result result;
    QByteArray root;

    // An archive known to hold no hard link spares a look at each made
    // item's inode.
    void setHardLinksPossible(bool possible) { m_hardLinksPossible = possible; }

    void fail(const QString &reason)
    {
        if (result.ok)
            result.error = reason;
        result.ok = false;
    }

    // The folder as a canonical path, each folder made for it recorded, and
    // held open: everything below is reached from this descriptor.
    bool prepareRoot(const QString &destination)
    {
        const QByteArray path = Service::encodeFileName(destination);
        if (path.isEmpty()) {
            fail(QStringLiteral("cannot use the folder %1").arg(destination));
            return false;
        }
        for (qsizetype at = path.indexOf('/', 1);; at = path.indexOf('/', at + 1)) {
            const QByteArray prefix = at < 0 ? path : path.left(at);
            struct stat st;
            if (!prefix.isEmpty() && ::lstat(prefix.constData(), &st) != 0) {
                if (::mkdir(prefix.constData(), 0777) != 0) {
                    fail(QStringLiteral("cannot make the folder %1").arg(destination));
                    return false;
                }
                result.made.append(prefix);
            }
            if (at < 0)
                break;
        }
        char *canonical = ::realpath(path.constData(), nullptr);
        if (canonical)
            m_root.reset(::open(canonical, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!canonical || m_root.fd < 0) {
            ::free(canonical);
            fail(QStringLiteral("cannot use the folder %1").arg(destination));
            return false;
        }
        root = QByteArray(canonical);
        ::free(canonical);
        struct statvfs vfs;
        m_free = ::fstatvfs(m_root.fd, &vfs) == 0 ? qint64(vfs.f_bavail) * qint64(vfs.f_frsize)
                                                  : std::numeric_limits<qint64>::max();
        return true;
    }

    enum class Placed { Yes, Skip, Refused };

    // Makes the entry in its place once its names have been checked, making
    // its missing folders (recorded). A file is left open for its data.
    Placed place(const Item &item)
    {
        // The name as the user reads it, only when a message needs it.
        const auto shown = [&item] { return Service::decodeFileName(item.name); };
        const std::optional<QByteArray> rel = relativeName(item.name);
        if (!rel) {
            fail(QStringLiteral("refused %1: it names a place outside the folder").arg(shown()));
            return Placed::Refused;
        }
        if (item.kind == Item::Link && !resolveUnder(root, folderOf(*rel), item.target)) {
            result.skipped.append(QStringLiteral("%1: its link points outside the folder").arg(shown()));
            return Placed::Skip;
        }
        if (item.kind == Item::Other) {
            result.skipped.append(QStringLiteral("%1: not a file, folder or link").arg(shown()));
            return Placed::Skip;
        }
        std::optional<QByteArray> hardRel;
        if (item.kind == Item::HardLink && !(hardRel = relativeName(item.target))) {
            fail(QStringLiteral("refused %1: its link points outside the folder").arg(shown()));
            return Placed::Refused;
        }
        const qsizetype slash = rel->lastIndexOf('/');
        const int parent = folder(QByteArrayView(rel->constData(), qMax<qsizetype>(0, slash)));
        if (parent < 0) {
            fail(QStringLiteral("refused %1: %2").arg(shown(), m_folderError));
            return Placed::Refused;
        }
        // The name's tail, ended by the name's own terminating zero.
        const char *const leaf = rel->constData() + slash + 1;
        const QByteArray path = root + '/' + *rel;
        // Nothing that exists is replaced; that is a failure the user hears
        // of. An existing folder is merged into.
        auto exists = [&] {
            fail(QStringLiteral("%1 exists already").arg(Service::decodeFileName(path)));
            return Placed::Refused;
        };
        auto cannot = [&](int error) {
            fail(QStringLiteral("cannot make %1: %2").arg(shown(), systemError(error)));
            return Placed::Refused;
        };
        switch (item.kind) {
        case Item::Folder: {
            if (::mkdirat(parent, leaf, (item.perm | 0700) & 0775) == 0) {
                result.made.append(path);
                m_madeFolders.insert(*rel);
            } else {
                struct stat st;
                if (errno != EEXIST)
                    return cannot(errno);
                if (::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                    return exists();
                if (!m_madeFolders.contains(*rel))
                    return Placed::Yes; // the user's own folder keeps its dates
            }
            m_folderFixups.append({*rel, item.perm, item.mtime});
            return Placed::Yes;
        }
        case Item::File: {
            const int fd =
                ::openat(parent, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(item.perm & 0777));
            if (fd < 0)
                return errno == EEXIST ? exists() : cannot(errno);
            result.made.append(path);
            struct stat st;
            if (m_hardLinksPossible && ::fstat(fd, &st) == 0)
                m_madeInodes.insert({st.st_dev, st.st_ino});
            m_file.reset(fd);
            m_filePath = path;
            m_fileName = item.name;
            m_fileEnd = 0;
            m_fileSize = item.size;
            m_fileMtime = item.mtime;
            return Placed::Yes;
        }
        case Item::Link: {
            if (::symlinkat(item.target.constData(), parent, leaf) != 0)
                return errno == EEXIST ? exists() : cannot(errno);
            result.made.append(path);
            m_links.append(path);
            struct stat st;
            if (m_hardLinksPossible && ::fstatat(parent, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0)
                m_madeInodes.insert({st.st_dev, st.st_ino});
            if (item.mtime) {
                const struct timespec times[2] = {{0, UTIME_OMIT}, *item.mtime};
                ::utimensat(parent, leaf, times, AT_SYMLINK_NOFOLLOW);
            }
            return Placed::Yes;
        }
        case Item::HardLink: {
            const QList<QByteArray> targetParts = hardRel->split('/');
            Fd targetFolder(openFolder(folderOf(*hardRel)));
            if (targetFolder.fd < 0) {
                fail(QStringLiteral("refused %1: %2").arg(shown(), m_folderError));
                return Placed::Refused;
            }
            // Only what this extraction made may get another name: a hard
            // link to the user's own file would hand it to the archive.
            const QByteArray &targetLeaf = targetParts.last();
            struct stat st;
            if (::fstatat(targetFolder.fd, targetLeaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return cannot(errno);
            if (S_ISDIR(st.st_mode) || !m_madeInodes.contains({st.st_dev, st.st_ino})) {
                fail(QStringLiteral("refused %1: it joins an item this archive did not make").arg(shown()));
                return Placed::Refused;
            }
            // A link under a new name leads elsewhere: it is judged from
            // where that name lies, as a link entry would be.
            const bool isLink = S_ISLNK(st.st_mode);
            if (isLink) {
                QByteArray linkTarget(4096, '\0');
                const ssize_t n =
                    ::readlinkat(targetFolder.fd, targetLeaf.constData(), linkTarget.data(), size_t(linkTarget.size()));
                linkTarget.resize(qMax<ssize_t>(0, n));
                if (!resolveUnder(root, folderOf(*rel), linkTarget)) {
                    result.skipped.append(QStringLiteral("%1: its link points outside the folder").arg(shown()));
                    return Placed::Skip;
                }
            }
            // Never follows a link at the target's end either (no AT_SYMLINK_FOLLOW).
            if (::linkat(targetFolder.fd, targetLeaf.constData(), parent, leaf, 0) != 0)
                return errno == EEXIST ? exists() : cannot(errno);
            result.made.append(path);
            if (isLink)
                m_links.append(path);
            return Placed::Yes;
        }
        case Item::Other: break;
        }
        return Placed::Skip;
    }

    bool fileOpen() const { return m_file.fd >= 0; }

    // Writes a piece of the open file, at `offset` when given.
    bool write(const char *data, qint64 size, qint64 offset = -1)
    {
        if (offset < 0)
            offset = m_fileEnd;
        while (size > 0) {
            const ssize_t n = ::pwrite(m_file.fd, data, size_t(size), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail(QStringLiteral("cannot write %1: %2")
                         .arg(Service::decodeFileName(m_filePath), systemError(n < 0 ? errno : ENOSPC)));
                return false;
            }
            data += n;
            size -= n;
            offset += n;
        }
        m_fileEnd = qMax(m_fileEnd, offset);
        return true;
    }

    // Closes the open file. `complete`: all its data came, so a declared
    // size past the last piece (a sparse end) is given to it, and its date.
    void finishFile(bool complete)
    {
        if (m_file.fd < 0)
            return;
        if (complete) {
            if (m_fileSize > m_fileEnd && ::ftruncate(m_file.fd, off_t(m_fileSize)) != 0)
                fail(
                    QStringLiteral("cannot write %1: %2").arg(Service::decodeFileName(m_filePath), systemError(errno)));
            if (m_fileMtime) {
                const struct timespec times[2] = {{0, UTIME_OMIT}, *m_fileMtime};
                ::futimens(m_file.fd, times);
            }
        }
        if (::close(m_file.fd) != 0 && complete)
            fail(QStringLiteral("cannot write %1: %2").arg(Service::decodeFileName(m_filePath), systemError(errno)));
        m_file.fd = -1;
    }

    // The open file's contents (or the named entry's) cannot be read whole:
    // the extraction fails with its name and the reason.
    void entryDamaged(const QString &reason)
    {
        const QString name = Service::decodeFileName(m_fileName);
        result.damaged = true;
        if (result.damagedEntry.isEmpty() && result.ok) {
            result.damagedEntry = name;
            result.badChecksum = reason.contains(QLatin1String("crc"), Qt::CaseInsensitive)
                || reason.contains(QLatin1String("checksum"), Qt::CaseInsensitive);
        }
        fail(QStringLiteral("%1: %2").arg(name, reason));
    }

    // The open file is of no use to anyone: it goes, and is no longer ours.
    void dropFile()
    {
        finishFile(false);
        if (CheckedRemoval::remove(m_filePath, CheckedRemoval::Expect::NotFolder).removed())
            result.made.removeAll(m_filePath);
    }

    // Before a file's data: its declared size against the ratio and the free
    // space. False stops the extraction.
    bool admit(qint64 declared)
    {
        m_entryDeclared = declared;
        m_entryWritten = 0;
        if (declared < 0)
            return true;
        m_declared += declared;
        result.unpackedSize = m_declared;
        if (!m_allow && m_declared > kMaxRatio * m_archiveSize) {
            result.tooLarge = true;
            fail(QStringLiteral("the archive would unpack to more than %1 times its size").arg(kMaxRatio));
            return false;
        }
        // The free space is asked again only when the entry might not fit in
        // what was free less what has been admitted since.
        m_free -= declared;
        if (m_free < 0) {
            struct statvfs vfs;
            if (::fstatvfs(m_root.fd, &vfs) == 0) {
                const qint64 now = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
                if (declared > now) {
                    result.noRoom = true;
                    fail(QStringLiteral("not enough free space"));
                    return false;
                }
                m_free = now - declared;
            } else {
                m_free = std::numeric_limits<qint64>::max() / 2;
            }
        }
        return true;
    }

    // Before writing `size` more bytes of the current file. False stops.
    bool admitBytes(qint64 size)
    {
        m_entryWritten += size;
        m_written += size;
        if (m_entryDeclared >= 0 && m_entryWritten > m_entryDeclared) {
            result.damaged = true;
            fail(QStringLiteral("an entry holds more than it declared"));
            return false;
        }
        if (!m_allow && m_written > kMaxRatio * m_archiveSize) {
            result.tooLarge = true;
            result.unpackedSize = qMax(m_declared, m_written);
            fail(QStringLiteral("the archive would unpack to more than %1 times its size").arg(kMaxRatio));
            return false;
        }
        return true;
    }

    // Links are looked at again once everything stands: one made before the
    // link it goes through may lead out now.
    void recheckLinks()
    {
        for (const QByteArray &path : std::as_const(m_links)) {
            struct stat st;
            if (!path.startsWith(root + '/') || ::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
                continue;
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
            target.resize(qMax<ssize_t>(0, n));
            const QByteArray rel = path.mid(root.size() + 1);
            if (resolveUnder(root, folderOf(rel), target))
                continue;
            if (CheckedRemoval::remove(path, CheckedRemoval::Expect::NotFolder).removed())
                result.made.removeAll(path);
            result.skipped.append(
                QStringLiteral("%1: its link points outside the folder").arg(Service::decodeFileName(rel)));
        }
    }

    void close()
    {
        finishFile(false);
        // Folders get their dates (and narrower permissions) last: what was
        // written into them changed both.
        for (auto it = m_folderFixups.crbegin(); it != m_folderFixups.crend(); ++it) {
            if (!it->mtime && (it->perm & 0700) == 0700)
                continue;
            Fd fd(openFolder(it->rel.split('/')));
            if (fd.fd < 0)
                continue;
            if ((it->perm & 0700) != 0700) {
                struct stat st;
                if (::fstat(fd.fd, &st) == 0)
                    ::fchmod(fd.fd, st.st_mode & it->perm & 0777);
            }
            if (it->mtime) {
                const struct timespec times[2] = {{0, UTIME_OMIT}, *it->mtime};
                ::futimens(fd.fd, times);
            }
        }
        m_folderFd.reset();
        recheckLinks();
    }

private:
    // The folder below the root, each component opened without following a
    // link; missing ones are made (and recorded). -1 with the reason in
    // m_folderError when a link or a file stands in the way.
    int openFolder(const QList<QByteArray> &parts, int from = -1, qsizetype start = 0)
    {
        int current = from >= 0 ? from : m_root.fd;
        bool owned = false;
        for (qsizetype i = start; i < parts.size(); ++i) {
            const QByteArray &part = parts[i];
            int next = ::openat(current, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOENT) {
                if (::mkdirat(current, part.constData(), 0755) == 0) {
                    const QByteArray rel = parts.mid(0, i + 1).join('/');
                    result.made.append(root + '/' + rel);
                    m_madeFolders.insert(rel);
                }
                next = ::openat(current, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            const int error = errno;
            if (owned)
                ::close(current);
            if (next < 0) {
                m_folderError = error == ENOTDIR || error == ELOOP
                    ? QStringLiteral("it would be written through a link")
                    : systemError(error);
                return -1;
            }
            current = next;
            owned = true;
        }
        return owned ? current : ::fcntl(current, F_DUPFD_CLOEXEC, 0);
    }

    // The entry's folder (its clean relative name, empty for the root),
    // kept open while entries go on into it.
    int folder(QByteArrayView rel)
    {
        if (rel.isEmpty())
            return m_root.fd;
        if (m_folderFd.fd >= 0 && rel == m_folderRel)
            return m_folderFd.fd;
        const QByteArray name = rel.toByteArray();
        const QList<QByteArray> parts = name.split('/');
        const bool below = m_folderFd.fd >= 0 && rel.size() > m_folderRel.size() && rel.startsWith(m_folderRel)
            && rel[m_folderRel.size()] == '/';
        const int fd = below ? openFolder(parts, m_folderFd.fd, m_folderRel.count('/') + 1) : openFolder(parts);
        m_folderFd.reset(fd);
        m_folderRel = fd >= 0 ? name : QByteArray();
        return fd;
    }

    struct FolderFixup {
        QByteArray rel;
        quint32 perm;
        std::optional<struct timespec> mtime;
    };

    const qint64 m_archiveSize;
    const bool m_allow;
    Fd m_root;
    Fd m_folderFd;
    QByteArray m_folderRel;
    QString m_folderError;
    Fd m_file;
    QByteArray m_filePath;
    QByteArray m_fileName;
    qint64 m_fileEnd = 0;
    qint64 m_fileSize = -1;
    std::optional<struct timespec> m_fileMtime;
    QSet<QByteArray> m_madeFolders;
    // Files and links this extraction made, by device and inode: what a
    // hard link may join. Not kept when the archive holds no hard link.
    QSet<std::pair<dev_t, ino_t>> m_madeInodes;
    bool m_hardLinksPossible = true;
    QList<FolderFixup> m_folderFixups;
    QList<QByteArray> m_links;
    qint64 m_free = 0;
    qint64 m_declared = 0;
    qint64 m_written = 0;
    qint64 m_entryDeclared = -1;
    qint64 m_entryWritten = 0;
};

qint64 fileSize(const QString &path)
{
    struct stat st;
    return ::stat(Service::encodeFileName(path).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// The CRC32 each plain file entry of a RAR 5 archive stores, in the order
// libarchive hands the entries out: libarchive checks it for compressed
// entries only, so stored ones are checked here.
QList<std::optional<quint32>> rar5Checksums(const Rar5::Reader *reader)
{
    QList<std::optional<quint32>> out;
    if (!reader)
        return out;
    for (const Rar5::Entry &e : reader->entries()) {
        if (e.headerType != Rar5::FileHeader)
            continue;
        const bool plain = !e.directory && e.redirectionType == 0 && !e.encryption && !e.splitAcrossVolumes;
        out.append(plain ? e.crc : std::nullopt);
    }
    return out;
}

// `rar5` when our reader read the archive's headers; `rar5Damaged` when it
// found a RAR 5 signature and could not read what follows.
Result extractWithLibarchive(const QString &path, const QString &destination, const Progress &progress,
                             bool allowHighRatio, const Rar5::Reader *rar5 = nullptr, bool rar5Damaged = false)
{
    const QList<std::optional<quint32>> checksums = rar5Checksums(rar5);
    qsizetype entryIndex = -1;
    ReadArchive in(archive_read_new());
    archive_read_support_format_rar(in.get());
    archive_read_support_format_rar5(in.get());
    archive_read_support_format_7zip(in.get());
    archive_read_support_filter_all(in.get());
    const QByteArray file = Service::encodeFileName(path);
    if (archive_read_open_filename(in.get(), file.constData(), 1 << 20) != ARCHIVE_OK) {
        Result r = failure(
            QStringLiteral("cannot open the archive: %1").arg(QString::fromLocal8Bit(archive_error_string(in.get()))));
        // Nothing is known of the format yet (asking libarchive now is unsafe).
        r.damaged = true;
        return r;
    }
    const qint64 archiveSize = fileSize(path);
    Session session(archiveSize, allowHighRatio);
    if (!session.prepareRoot(destination))
        return session.result;
    const double total = double(qMax<qint64>(1, archiveSize));
    Result &result = session.result;
    archive_entry *entry = nullptr;
    bool stop = false;
    while (!stop) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            // A header-encrypted archive shows itself here, as an unreadable header.
            if (archive_read_has_encrypted_entries(in.get()) > 0) {
                result.foreignEncryption = true;
                session.fail(QStringLiteral("the archive is encrypted"));
                break;
            }
            result.damaged = true;
            session.fail(QString::fromLocal8Bit(archive_error_string(in.get())));
            if (r == ARCHIVE_FATAL)
                break;
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            result.foreignEncryption = true;
            session.fail(QStringLiteral("the archive is encrypted"));
            break;
        }
        ++entryIndex;
        Item item;
        const char *name = archive_entry_pathname(entry);
        item.name = name ? QByteArray(name) : QByteArray();
        if (const char *hard = archive_entry_hardlink(entry)) {
            item.kind = Item::HardLink;
            item.target = QByteArray(hard);
        } else {
            switch (archive_entry_filetype(entry)) {
            case AE_IFREG: item.kind = Item::File; break;
            case AE_IFDIR: item.kind = Item::Folder; break;
            case AE_IFLNK: {
                item.kind = Item::Link;
                const char *target = archive_entry_symlink(entry);
                item.target = target ? QByteArray(target) : QByteArray();
                break;
            }
            default: item.kind = Item::Other;
            }
        }
        item.perm = quint32(archive_entry_perm(entry));
        if (archive_entry_mtime_is_set(entry))
            item.mtime = timespec{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
        if (archive_entry_size_is_set(entry))
            item.size = qint64(archive_entry_size(entry));
        if (session.place(item) != Session::Placed::Yes)
            continue;
        if (item.kind == Item::File) {
            if (!session.admit(item.size)) {
                session.dropFile();
                break;
            }
            const void *buffer = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            bool entryOk = true;
            const std::optional<quint32> stored =
                entryIndex < checksums.size() ? checksums[entryIndex] : std::optional<quint32>();
            bool checkCrc = stored.has_value();
            const quint32 expectedCrc = stored.value_or(0);
            quint32 crc = 0;
            qint64 crcEnd = 0;
            while (true) {
                const int rd = archive_read_data_block(in.get(), &buffer, &size, &offset);
                if (rd == ARCHIVE_EOF) {
                    if (checkCrc && expectedCrc != crc) {
                        session.entryDamaged(QStringLiteral("checksum error"));
                        entryOk = false;
                    }
                    break;
                }
                // A warning while reading contents is about the contents (a
                // checksum that does not match): the entry is damaged.
                if (rd != ARCHIVE_OK) {
                    session.entryDamaged(QString::fromLocal8Bit(archive_error_string(in.get())));
                    entryOk = false;
                    break;
                }
                // A sparse block counts at its end: what the file will hold.
                if (!session.admitBytes(qint64(size))) {
                    entryOk = false;
                    stop = true;
                    break;
                }
                if (!session.write(static_cast<const char *>(buffer), qint64(size), qint64(offset))) {
                    entryOk = false;
                    break;
                }
                if (checkCrc) {
                    if (qint64(offset) == crcEnd) {
                        crc = Rar5::crc32(crc, static_cast<const char *>(buffer), qsizetype(size));
                        crcEnd += qint64(size);
                    } else {
                        checkCrc = false; // pieces out of order: libarchive's word stands
                    }
                }
            }
            // The partly written file is no use to anyone.
            if (entryOk)
                session.finishFile(true);
            else
                session.dropFile();
        }
        if (progress)
            progress(qMin(0.99, double(archive_filter_bytes(in.get(), -1)) / total));
    }
    // libarchive ends some damaged RAR 5 archives at their first header as
    // if they held nothing: an archive is empty only when its headers say so.
    if (entryIndex < 0 && rar5Damaged && result.ok) {
        result.damaged = true;
        session.fail(QStringLiteral("no header of the archive can be read"));
    }
    session.close();
    if (result.ok && progress)
        progress(1.0);
    return result;
}

Result extractWithOwnReader(Rar5::Reader &reader, const QString &path, const QString &destination,
                            const QByteArray &password, const Progress &progress, bool allowHighRatio)
{
    if (!reader.canReadAllData()) {
        Result r = failure(QStringLiteral("the archive is encrypted"));
        r.foreignEncryption = true;
        return r;
    }
    // A wrong password is told before anything is written.
    for (const Rar5::Entry &e : reader.entries())
        if (e.headerType == Rar5::FileHeader && !reader.passwordMatches(e, password)) {
            if (reader.keyBudgetSpent()) {
                Result r = failure(QStringLiteral("the archive asks for too many different keys"));
                r.tooManyKeys = true;
                return r;
            }
            Result r = failure(QStringLiteral("wrong password"));
            r.wrongPassword = true;
            return r;
        }
    const qint64 archiveSize = fileSize(path);
    Session session(archiveSize, allowHighRatio);
    session.setHardLinksPossible(
        std::any_of(reader.entries().cbegin(), reader.entries().cend(),
                    [](const Rar5::Entry &e) { return e.redirectionType == Rar5::kHardLink; }));
    if (!session.prepareRoot(destination))
        return session.result;
    const double total = double(qMax<qint64>(1, archiveSize));
    Result &result = session.result;
    for (const Rar5::Entry &e : reader.entries()) {
        if (e.headerType != Rar5::FileHeader)
            continue;
        Item item;
        item.name = e.name;
        if (e.directory) {
            item.kind = Item::Folder;
        } else if (e.isSymlink()) {
            item.kind = Item::Link;
            item.target = e.redirectionTarget;
        } else if (e.redirectionType == Rar5::kHardLink) {
            item.kind = Item::HardLink;
            item.target = e.redirectionTarget;
        } else if (e.redirectionType != 0) {
            item.kind = Item::Other;
        } else {
            item.kind = Item::File;
            item.size = qint64(e.unpackedSize);
        }
        item.perm = e.mode() & 07777;
        if (e.mtime)
            item.mtime = timespec{time_t(*e.mtime), 0};
        if (session.place(item) != Session::Placed::Yes)
            continue;
        if (item.kind == Item::File) {
            if (!session.admit(item.size)) {
                session.dropFile();
                break;
            }
            QString readError;
            bool bounded = true;
            const bool ok = reader.readData(
                e, password,
                [&](const char *data, qsizetype size) {
                    if (!session.admitBytes(size)) {
                        bounded = false;
                        return false;
                    }
                    return session.write(data, size);
                },
                &readError);
            if (!ok) {
                // The partly written file is no use to anyone.
                session.dropFile();
                if (!bounded)
                    break;
                if (!result.ok)
                    continue; // the disk refused; that is the reason told
                if (reader.keyBudgetSpent()) {
                    result.tooManyKeys = true;
                    session.fail(QStringLiteral("the archive asks for too many different keys"));
                } else if (readError.contains(QLatin1String("password"))) {
                    result.wrongPassword = true;
                    session.fail(readError);
                } else {
                    session.entryDamaged(readError);
                }
                if (result.wrongPassword || result.tooManyKeys)
                    break;
                continue;
            }
            session.finishFile(true);
        }
        if (progress)
            progress(qMin(0.99, double(e.blockOffset + e.blockSize) / total));
    }
    session.close();
    if (result.ok && progress)
        progress(1.0);
    return result;
}

// Entries our own reader makes as libarchive would: stored, in one volume,
// and files, folders or symbolic links.
bool ownReaderTakesAll(const Rar5::Reader &reader)
{
    if (!reader.canReadAllData())
        return false;
    for (const Rar5::Entry &e : reader.entries())
        if (e.headerType == Rar5::FileHeader && e.redirectionType != 0 && !e.isSymlink())
            return false;
    return true;
}

} // namespace

Result extract(const QString &archive, const QString &destination, const QByteArray &password, const Progress &progress,
               bool allowHighRatio)
{
    // A RAR 5 archive of stored entries (as CreateRAR writes them) is read by
    // our own reader alone, in one pass; the rest by libarchive.
    Rar5::Reader reader;
    const bool rar5 = reader.open(archive);
    if (rar5 && (reader.hasEncryptedEntries() || ownReaderTakesAll(reader))) {
        if (reader.headersEncrypted()) {
            Result r = failure(QStringLiteral("the archive is encrypted"));
            r.foreignEncryption = true;
            return r;
        }
        return extractWithOwnReader(reader, archive, destination, password, progress, allowHighRatio);
    }
    return extractWithLibarchive(archive, destination, progress, allowHighRatio, rar5 ? &reader : nullptr,
                                 !rar5 && reader.signatureFound());
}

void removeMade(const QList<QByteArray> &made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it) {
        struct stat st;
        if (::lstat(it->constData(), &st) != 0)
            continue;
        // A folder goes only when empty: whatever else came into it stays.
        if (S_ISDIR(st.st_mode))
            CheckedRemoval::removeEmptyFolder(*it);
        else
            CheckedRemoval::remove(*it, CheckedRemoval::Expect::NotFolder);
    }
}

bool isPasswordProtected(const QString &archive)
{
    Rar5::Reader reader;
    if (reader.open(archive))
        return reader.hasEncryptedEntries();
    ReadArchive in(archive_read_new());
    archive_read_support_format_rar(in.get());
    archive_read_support_format_rar5(in.get());
    archive_read_support_format_7zip(in.get());
    const QByteArray file = Service::encodeFileName(archive);
    if (archive_read_open_filename(in.get(), file.constData(), 1 << 16) != ARCHIVE_OK)
        return false;
    archive_entry *entry = nullptr;
    while (archive_read_next_header(in.get(), &entry) == ARCHIVE_OK) {
        if (archive_entry_is_encrypted(entry))
            return true;
        archive_read_data_skip(in.get());
    }
    return archive_read_has_encrypted_entries(in.get()) > 0;
}

} // namespace ArchiveExtractor
