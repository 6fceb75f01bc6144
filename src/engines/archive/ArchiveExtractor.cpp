#include "engines/archive/ArchiveExtractor.h"

#include "core/Service.h"
#include "engines/archive/Rar5Format.h"


#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

namespace ArchiveExtractor {

namespace {

struct ReadDeleter {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive *a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};
using ReadArchive = std::unique_ptr<archive, ReadDeleter>;
using WriteArchive = std::unique_ptr<archive, WriteDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

Result failure(const QString &why)
{
    Result r;
    r.error = why;
    return r;
}

// The entry's name as a clean relative path: "./" and empty components
// dropped; none when it is absolute or climbs with "..".
std::optional<QByteArray> relativeName(QByteArray name)
{
    if (name.isEmpty() || name.startsWith('/'))
        return std::nullopt;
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

WriteArchive diskWriter()
{
    WriteArchive disk(archive_write_disk_new());
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                   | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                   | ARCHIVE_EXTRACT_NO_OVERWRITE);
    return disk;
}

QString diskError(archive *disk)
{
    const char *s = archive_error_string(disk);
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("cannot write");
}

qint64 freeBytes(const QByteArray &folder)
{
    struct statvfs vfs;
    if (::statvfs(folder.constData(), &vfs) != 0)
        return std::numeric_limits<qint64>::max();
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

// One extraction: the root, what it made, the size budget and the result.
class Session
{
public:
    Session(qint64 archiveSize, bool allowHighRatio) : m_archiveSize(qMax<qint64>(1, archiveSize)), m_allow(allowHighRatio)
    {
        result.ok = true;
    }

    Result result;
    QByteArray root;
    WriteArchive disk = diskWriter();

    void fail(const QString &reason)
    {
        if (result.ok)
            result.error = reason;
        result.ok = false;
    }

    // The folder as a canonical path (the secure-link check looks at every
    // component, so the destination's own path must hold no link); each
    // folder made for it is recorded.
    bool prepareRoot(const QString &destination)
    {
        const QByteArray path = Service::encodeFileName(destination);
        if (path.isEmpty()) {
            fail(QStringLiteral("cannot use the folder %1").arg(destination));
            return false;
        }
        for (qsizetype at = path.indexOf('/', 1); ; at = path.indexOf('/', at + 1)) {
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
        struct stat st;
        if (!canonical || ::stat(canonical, &st) != 0 || !S_ISDIR(st.st_mode)) {
            ::free(canonical);
            fail(QStringLiteral("cannot use the folder %1").arg(destination));
            return false;
        }
        root = QByteArray(canonical);
        ::free(canonical);
        return true;
    }

    enum class Placed { Yes, Skip, Refused };

    // Points the entry at its place under the root once its names have been
    // checked, making its missing folders (recorded).
    Placed place(archive_entry *entry)
    {
        const char *rawName = archive_entry_pathname(entry);
        const QByteArray name = rawName ? QByteArray(rawName) : QByteArray();
        const QString shown = Service::decodeFileName(name);
        const std::optional<QByteArray> rel = relativeName(name);
        if (!rel) {
            fail(QStringLiteral("refused %1: it names a place outside the folder").arg(shown));
            return Placed::Refused;
        }
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            const char *target = archive_entry_symlink(entry);
            if (!resolveUnder(root, folderOf(*rel), target ? QByteArray(target) : QByteArray())) {
                result.skipped.append(QStringLiteral("%1: its link points outside the folder").arg(shown));
                return Placed::Skip;
            }
        }
        if (const char *hard = archive_entry_hardlink(entry)) {
            const std::optional<QByteArray> hardRel = relativeName(QByteArray(hard));
            if (!hardRel) {
                fail(QStringLiteral("refused %1: its link points outside the folder").arg(shown));
                return Placed::Refused;
            }
            archive_entry_copy_hardlink(entry, (root + '/' + *hardRel).constData());
        }
        const QByteArray target = root + '/' + *rel;
        // libarchive's no-overwrite flag skips an existing file silently; here
        // it is a failure the user hears of. An existing folder is merged into.
        struct stat st;
        if (::lstat(target.constData(), &st) == 0) {
            if (!(S_ISDIR(st.st_mode) && archive_entry_filetype(entry) == AE_IFDIR)) {
                fail(QStringLiteral("%1 exists already").arg(Service::decodeFileName(target)));
                return Placed::Refused;
            }
            m_placedIsNew = false;
        } else {
            m_placedIsNew = true;
        }
        // The folders on the way, made here so that each is known as ours.
        const QList<QByteArray> parts = folderOf(*rel);
        QByteArray folder = root;
        for (const QByteArray &part : parts) {
            folder += '/' + part;
            if (::lstat(folder.constData(), &st) == 0)
                continue;
            if (::mkdir(folder.constData(), 0755) != 0)
                break; // the writer says why
            result.made.append(folder);
        }
        archive_entry_copy_pathname(entry, target.constData());
        return Placed::Yes;
    }

    // After the header was written: the entry is ours when it was new.
    void placedWritten(archive_entry *entry)
    {
        if (m_placedIsNew)
            result.made.append(QByteArray(archive_entry_pathname(entry)));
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
        if (declared > freeBytes(root)) {
            result.noRoom = true;
            fail(QStringLiteral("not enough free space"));
            return false;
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
        for (const QByteArray &path : std::as_const(result.made)) {
            struct stat st;
            if (!path.startsWith(root + '/') || ::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
                continue;
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
            target.resize(qMax<ssize_t>(0, n));
            const QByteArray rel = path.mid(root.size() + 1);
            if (resolveUnder(root, folderOf(rel), target))
                continue;
            ::unlink(path.constData());
            result.skipped.append(
                QStringLiteral("%1: its link points outside the folder").arg(Service::decodeFileName(rel)));
        }
        QList<QByteArray> standing;
        for (const QByteArray &path : std::as_const(result.made)) {
            struct stat st;
            if (::lstat(path.constData(), &st) == 0)
                standing.append(path);
        }
        result.made = standing;
    }

    void close()
    {
        if (archive_write_close(disk.get()) < ARCHIVE_WARN)
            fail(diskError(disk.get()));
        recheckLinks();
    }

private:
    const qint64 m_archiveSize;
    const bool m_allow;
    qint64 m_declared = 0;
    qint64 m_written = 0;
    qint64 m_entryDeclared = -1;
    qint64 m_entryWritten = 0;
    bool m_placedIsNew = false;
};

qint64 fileSize(const QString &path)
{
    struct stat st;
    return ::stat(Service::encodeFileName(path).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

Result extractWithLibarchive(const QString &path, const QString &destination, const Progress &progress,
                             bool allowHighRatio)
{
    ReadArchive in(archive_read_new());
    archive_read_support_format_rar(in.get());
    archive_read_support_format_rar5(in.get());
    archive_read_support_format_7zip(in.get());
    archive_read_support_filter_all(in.get());
    const QByteArray file = Service::encodeFileName(path);
    if (archive_read_open_filename(in.get(), file.constData(), 1 << 16) != ARCHIVE_OK) {
        Result r = failure(QStringLiteral("cannot open the archive: %1").arg(QString::fromLocal8Bit(archive_error_string(in.get()))));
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
        const Session::Placed placed = session.place(entry);
        if (placed != Session::Placed::Yes)
            continue;
        const bool regular = archive_entry_filetype(entry) == AE_IFREG;
        if (regular && !session.admit(archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : -1))
            break;
        if (archive_write_header(session.disk.get(), entry) < ARCHIVE_WARN) {
            session.fail(diskError(session.disk.get()));
            continue;
        }
        session.placedWritten(entry);
        const void *buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        bool entryOk = true;
        while (regular) {
            const int rd = archive_read_data_block(in.get(), &buffer, &size, &offset);
            if (rd == ARCHIVE_EOF)
                break;
            if (rd < ARCHIVE_WARN) {
                result.damaged = true;
                session.fail(QString::fromLocal8Bit(archive_error_string(in.get())));
                entryOk = false;
                break;
            }
            // A sparse block counts at its end: what the file will hold.
            if (!session.admitBytes(qint64(size))) {
                entryOk = false;
                stop = true;
                break;
            }
            if (archive_write_data_block(session.disk.get(), buffer, size, offset) < ARCHIVE_WARN) {
                session.fail(diskError(session.disk.get()));
                entryOk = false;
                break;
            }
        }
        if (archive_write_finish_entry(session.disk.get()) < ARCHIVE_WARN && entryOk)
            session.fail(diskError(session.disk.get()));
        if (progress)
            progress(qMin(0.99, double(archive_filter_bytes(in.get(), -1)) / total));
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
    if (!session.prepareRoot(destination))
        return session.result;
    const double total = double(qMax<qint64>(1, archiveSize));
    Result &result = session.result;
    for (const Rar5::Entry &e : reader.entries()) {
        if (e.headerType != Rar5::FileHeader)
            continue;
        Entry entry(archive_entry_new());
        archive_entry_copy_pathname(entry.get(), e.name.constData());
        const quint32 mode = e.mode();
        if (e.directory) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
        } else if (e.isSymlink()) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_copy_symlink(entry.get(), e.redirectionTarget.constData());
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), la_int64_t(e.unpackedSize));
        }
        archive_entry_set_perm(entry.get(), mode & 07777);
        if (e.mtime)
            archive_entry_set_mtime(entry.get(), time_t(*e.mtime), 0);
        if (session.place(entry.get()) != Session::Placed::Yes)
            continue;
        const bool regular = !e.directory && !e.isSymlink();
        if (regular && !session.admit(qint64(e.unpackedSize)))
            break;
        if (archive_write_header(session.disk.get(), entry.get()) < ARCHIVE_WARN) {
            session.fail(diskError(session.disk.get()));
            continue;
        }
        session.placedWritten(entry.get());
        if (regular) {
            QString readError;
            bool bounded = true;
            const bool ok = reader.readData(e, password, [&](const char *data, qsizetype size) {
                if (!session.admitBytes(size)) {
                    bounded = false;
                    return false;
                }
                return archive_write_data(session.disk.get(), data, size_t(size)) == la_ssize_t(size);
            }, &readError);
            if (!ok) {
                archive_write_finish_entry(session.disk.get());
                if (!bounded)
                    break;
                if (readError.contains(QLatin1String("password")))
                    result.wrongPassword = true;
                else
                    result.damaged = true;
                if (reader.keyBudgetSpent()) {
                    result.tooManyKeys = true;
                    readError = QStringLiteral("the archive asks for too many different keys");
                }
                session.fail(readError);
                // The partly written file is no use to anyone.
                ::unlink(archive_entry_pathname(entry.get()));
                if (result.wrongPassword || result.tooManyKeys)
                    break;
                continue;
            }
        }
        if (archive_write_finish_entry(session.disk.get()) < ARCHIVE_WARN)
            session.fail(diskError(session.disk.get()));
        if (progress)
            progress(qMin(0.99, double(e.blockOffset + e.blockSize) / total));
    }
    session.close();
    if (result.ok && progress)
        progress(1.0);
    return result;
}

} // namespace

Result extract(const QString &archive, const QString &destination, const QByteArray &password,
               const Progress &progress, bool allowHighRatio)
{
    Rar5::Reader reader;
    if (reader.open(archive) && reader.hasEncryptedEntries()) {
        if (reader.headersEncrypted()) {
            Result r = failure(QStringLiteral("the archive is encrypted"));
            r.foreignEncryption = true;
            return r;
        }
        return extractWithOwnReader(reader, archive, destination, password, progress, allowHighRatio);
    }
    return extractWithLibarchive(archive, destination, progress, allowHighRatio);
}

void removeMade(const QList<QByteArray> &made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it) {
        struct stat st;
        if (::lstat(it->constData(), &st) != 0)
            continue;
        // A folder goes only when empty: whatever else came into it stays.
        if (S_ISDIR(st.st_mode))
            ::rmdir(it->constData());
        else
            ::unlink(it->constData());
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
