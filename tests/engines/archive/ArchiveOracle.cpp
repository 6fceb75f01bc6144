/*
 * Gives the archive tests a second opinion that does not rest on the code under test. oracleRead
 * walks an archive with libarchive and flattens it into a map, and write7z goes the other way from
 * name and contents pairs, with the same "->" mark for links. treeOf lists what an extraction left
 * on disk, and rarHardLinkBlock assembles a RAR 5 header byte by byte.
 */
#include "ArchiveOracle.h"

#include "engines/archive/Rar5Format.h"

#include <QDirIterator>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

OracleListing oracleRead(const QString &archivePath)
{
    OracleListing out;
    archive *a = archive_read_new();
    archive_read_support_format_all(a);
    if (archive_read_open_filename(a, QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK) {
        // The message belongs to the archive object, so it is copied into a QString before the
        // object is freed.
        out.error = QString::fromLocal8Bit(archive_error_string(a));
        archive_read_free(a);
        return out;
    }
    out.ok = true;
    archive_entry *e = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        const QByteArray name = archive_entry_pathname_utf8(e);
        if (archive_entry_is_encrypted(e))
            out.encrypted = true;
        if (archive_entry_filetype(e) == AE_IFDIR) {
            out.entries.insert(name, "/");
            continue;
        }
        if (archive_entry_filetype(e) == AE_IFLNK) {
            out.entries.insert(name, QByteArray("->") + archive_entry_symlink(e));
            continue;
        }
        QByteArray data;
        char buf[8192];
        la_ssize_t n;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
            data.append(buf, n);
        // A negative count is a read error, while 0 is the end of the entry. The entry that failed
        // is left out of the map, and those read before it stay.
        if (n < 0) {
            out.ok = false;
            out.error = QString::fromLocal8Bit(archive_error_string(a));
            break;
        }
        out.entries.insert(name, data);
    }
    // The loop also ends when a header cannot be read. After a data error r is still ARCHIVE_OK,
    // and the test of out.ok keeps the error already recorded.
    if (r != ARCHIVE_EOF && out.ok) {
        out.ok = false;
        out.error = QString::fromLocal8Bit(archive_error_string(a));
    }
    archive_read_free(a);
    return out;
}

void write7z(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries, const QByteArray &compression)
{
    archive *a = archive_write_new();
    archive_write_set_format_7zip(a);
    if (!compression.isEmpty()) {
        ASSERT_EQ(archive_write_set_format_option(a, "7zip", "compression", compression.constData()), ARCHIVE_OK);
    }
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto &[name, contents] : entries) {
        archive_entry *e = archive_entry_new();
        archive_entry_copy_pathname(e, name.constData());
        if (contents.startsWith("->")) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_copy_symlink(e, contents.mid(2).constData());
            archive_entry_set_perm(e, 0777);
            archive_write_header(a, e);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // libarchive needs the size in the entry before the header is written, since it
            // accepts no more data than was declared.
            archive_entry_set_size(e, contents.size());
            archive_write_header(a, e);
            archive_write_data(a, contents.constData(), size_t(contents.size()));
        }
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Cuts the root and the slash after it, so root must come without a trailing slash: with
        // "/tmp/x", "/tmp/x/a/b" becomes "a/b".
        out.append(it.filePath().mid(root.size() + 1));
    }
    out.sort();
    return out;
}

static void oracleAppendLe32(QByteArray &out, quint32 v)
{
    // Lowest byte first: 1700000000 is 0x6553F100 and is appended as 00 F1 53 65.
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}

QByteArray rarHardLinkBlock(const QByteArray &name, const QByteArray &target)
{
    // Built from the inside out, because each size stands before the bytes it counts. For the
    // target "a.txt" the record is four one-byte numbers and five name bytes, 9 in all, and the
    // extra area is 10 with its size in front.
    QByteArray rec;
    Rar5::appendVint(rec, 0x05); // redirection
    Rar5::appendVint(rec, Rar5::kHardLink);
    Rar5::appendVint(rec, 0);
    Rar5::appendVint(rec, quint64(target.size()));
    rec += target;
    QByteArray extra;
    Rar5::appendVint(extra, quint64(rec.size()));
    extra += rec;
    QByteArray fields;
    Rar5::appendVint(fields, 0x0002 | 0x0004); // Unix time, CRC
    Rar5::appendVint(fields, 0);               // unpacked size
    Rar5::appendVint(fields, S_IFREG | 0644);
    oracleAppendLe32(fields, 1700000000);
    oracleAppendLe32(fields, 0); // CRC of nothing
    Rar5::appendVint(fields, 0); // stored
    Rar5::appendVint(fields, 1); // Unix
    Rar5::appendVint(fields, quint64(name.size()));
    fields += name;
    QByteArray body;
    Rar5::appendVint(body, Rar5::FileHeader);
    Rar5::appendVint(body, 0x0001 | 0x0002); // extra area, data size
    Rar5::appendVint(body, quint64(extra.size()));
    Rar5::appendVint(body, 0);
    body += fields + extra;
    QByteArray sized;
    Rar5::appendVint(sized, quint64(body.size()));
    sized += body;
    QByteArray block;
    // The checksum covers the size field as well as the body, so it is taken last and put in
    // front.
    oracleAppendLe32(block, Rar5::crc32(0, sized.constData(), sized.size()));
    return block + sized;
}
