#include "engines/archive/ArchiveExtractor.h"

#include "core/Service.h"
#include "engines/archive/Rar5Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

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

// Whether a link stored at `name` and pointing at `target` stays inside the folder.
bool linkStaysInside(const QByteArray &name, const QByteArray &target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    QList<QByteArray> parts = name.split('/');
    parts.removeLast();
    for (const QByteArray &part : target.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
        } else {
            parts.append(part);
        }
    }
    return true;
}

WriteArchive diskWriter()
{
    WriteArchive disk(archive_write_disk_new());
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                   | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                   | ARCHIVE_EXTRACT_NO_OVERWRITE);
    return disk;
}

// Points the entry at its place under `root` once its names have been
// checked; false (the entry refused) otherwise.
bool placeEntry(archive_entry *entry, const QByteArray &root, QString *why)
{
    const char *rawName = archive_entry_pathname(entry);
    const QByteArray name = rawName ? QByteArray(rawName) : QByteArray();
    const std::optional<QByteArray> rel = relativeName(name);
    if (!rel) {
        *why = QStringLiteral("refused %1: it names a place outside the folder").arg(Service::decodeFileName(name));
        return false;
    }
    if (archive_entry_filetype(entry) == AE_IFLNK) {
        const char *target = archive_entry_symlink(entry);
        if (!linkStaysInside(*rel, target ? QByteArray(target) : QByteArray())) {
            *why = QStringLiteral("refused %1: its link points outside the folder").arg(Service::decodeFileName(name));
            return false;
        }
    }
    if (const char *hard = archive_entry_hardlink(entry)) {
        const std::optional<QByteArray> hardRel = relativeName(QByteArray(hard));
        if (!hardRel) {
            *why = QStringLiteral("refused %1: its link points outside the folder").arg(Service::decodeFileName(name));
            return false;
        }
        archive_entry_copy_hardlink(entry, (root + '/' + *hardRel).constData());
    }
    const QByteArray target = root + '/' + *rel;
    // libarchive's no-overwrite flag skips an existing file silently; here
    // it is a failure the user hears of. An existing folder is merged into.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0
        && !(S_ISDIR(st.st_mode) && archive_entry_filetype(entry) == AE_IFDIR)) {
        *why = QStringLiteral("%1 exists already").arg(Service::decodeFileName(target));
        return false;
    }
    archive_entry_copy_pathname(entry, target.constData());
    return true;
}

QString diskError(archive *disk)
{
    const char *s = archive_error_string(disk);
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("cannot write");
}

// The folder as a canonical path: the secure-link check looks at every
// component, so the destination's own path must hold no link.
std::optional<QByteArray> preparedRoot(const QString &destination, QString *why)
{
    if (!QDir().mkpath(destination)) {
        *why = QStringLiteral("cannot make the folder %1").arg(destination);
        return std::nullopt;
    }
    const QString canonical = QFileInfo(destination).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir()) {
        *why = QStringLiteral("cannot use the folder %1").arg(destination);
        return std::nullopt;
    }
    return Service::encodeFileName(canonical);
}

Result extractWithLibarchive(const QString &path, const QString &destination, const Progress &progress)
{
    ReadArchive in(archive_read_new());
    archive_read_support_format_rar(in.get());
    archive_read_support_format_rar5(in.get());
    archive_read_support_format_7zip(in.get());
    archive_read_support_filter_all(in.get());
    const QByteArray file = Service::encodeFileName(path);
    if (archive_read_open_filename(in.get(), file.constData(), 1 << 16) != ARCHIVE_OK)
        return failure(QStringLiteral("cannot open the archive: %1").arg(QString::fromLocal8Bit(archive_error_string(in.get()))));
    QString why;
    const std::optional<QByteArray> root = preparedRoot(destination, &why);
    if (!root)
        return failure(why);
    WriteArchive disk = diskWriter();
    const double total = double(qMax<qint64>(1, QFileInfo(path).size()));

    Result result;
    result.ok = true;
    auto entryFailed = [&result](const QString &reason) {
        if (result.ok)
            result.error = reason;
        result.ok = false;
    };
    archive_entry *entry = nullptr;
    while (true) {
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            entryFailed(QString::fromLocal8Bit(archive_error_string(in.get())));
            if (r == ARCHIVE_FATAL)
                break;
            continue;
        }
        if (archive_entry_is_encrypted(entry)) {
            result.foreignEncryption = true;
            entryFailed(QStringLiteral("the archive is encrypted"));
            break;
        }
        if (!placeEntry(entry, *root, &why)) {
            entryFailed(why);
            continue;
        }
        if (archive_write_header(disk.get(), entry) < ARCHIVE_WARN) {
            entryFailed(diskError(disk.get()));
            continue;
        }
        const void *buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        bool entryOk = true;
        while (archive_entry_filetype(entry) == AE_IFREG) {
            const int rd = archive_read_data_block(in.get(), &buffer, &size, &offset);
            if (rd == ARCHIVE_EOF)
                break;
            if (rd < ARCHIVE_WARN) {
                entryFailed(QString::fromLocal8Bit(archive_error_string(in.get())));
                entryOk = false;
                break;
            }
            if (archive_write_data_block(disk.get(), buffer, size, offset) < ARCHIVE_WARN) {
                entryFailed(diskError(disk.get()));
                entryOk = false;
                break;
            }
        }
        if (archive_write_finish_entry(disk.get()) < ARCHIVE_WARN && entryOk)
            entryFailed(diskError(disk.get()));
        if (progress)
            progress(qMin(0.99, double(archive_filter_bytes(in.get(), -1)) / total));
    }
    if (archive_write_close(disk.get()) < ARCHIVE_WARN)
        entryFailed(diskError(disk.get()));
    if (result.ok && progress)
        progress(1.0);
    return result;
}

Result extractWithOwnReader(Rar5::Reader &reader, const QString &path, const QString &destination,
                            const QByteArray &password, const Progress &progress)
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
    QString why;
    const std::optional<QByteArray> root = preparedRoot(destination, &why);
    if (!root)
        return failure(why);
    WriteArchive disk = diskWriter();
    const double total = double(qMax<qint64>(1, QFileInfo(path).size()));
    Result result;
    result.ok = true;
    auto entryFailed = [&result](const QString &reason) {
        if (result.ok)
            result.error = reason;
        result.ok = false;
    };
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
        if (!placeEntry(entry.get(), *root, &why)) {
            entryFailed(why);
            continue;
        }
        if (archive_write_header(disk.get(), entry.get()) < ARCHIVE_WARN) {
            entryFailed(diskError(disk.get()));
            continue;
        }
        if (!e.directory && !e.isSymlink()) {
            QString readError;
            const bool ok = reader.readData(e, password, [&disk](const char *data, qsizetype size) {
                return archive_write_data(disk.get(), data, size_t(size)) == la_ssize_t(size);
            }, &readError);
            if (!ok) {
                if (readError.contains(QLatin1String("password")))
                    result.wrongPassword = true;
                if (reader.keyBudgetSpent()) {
                    result.tooManyKeys = true;
                    readError = QStringLiteral("the archive asks for too many different keys");
                }
                entryFailed(readError);
                archive_write_finish_entry(disk.get());
                // The partly written file is no use to anyone.
                QFile::remove(Service::decodeFileName(QByteArray(archive_entry_pathname(entry.get()))));
                if (result.wrongPassword || result.tooManyKeys)
                    break;
                continue;
            }
        }
        if (archive_write_finish_entry(disk.get()) < ARCHIVE_WARN)
            entryFailed(diskError(disk.get()));
        if (progress)
            progress(qMin(0.99, double(e.blockOffset + e.blockSize) / total));
    }
    if (archive_write_close(disk.get()) < ARCHIVE_WARN)
        entryFailed(diskError(disk.get()));
    if (result.ok && progress)
        progress(1.0);
    return result;
}

} // namespace

Result extract(const QString &archive, const QString &destination, const QByteArray &password,
               const Progress &progress)
{
    Rar5::Reader reader;
    if (reader.open(archive) && reader.hasEncryptedEntries()) {
        if (reader.headersEncrypted()) {
            Result r = failure(QStringLiteral("the archive is encrypted"));
            r.foreignEncryption = true;
            return r;
        }
        return extractWithOwnReader(reader, archive, destination, password, progress);
    }
    return extractWithLibarchive(archive, destination, progress);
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
