#include "ArchiveOracle.h"

#include <QDirIterator>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

OracleListing oracleRead(const QString &archivePath)
{
    OracleListing out;
    archive *a = archive_read_new();
    archive_read_support_format_all(a);
    if (archive_read_open_filename(a, QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK) {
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
        if (n < 0) {
            out.ok = false;
            out.error = QString::fromLocal8Bit(archive_error_string(a));
            break;
        }
        out.entries.insert(name, data);
    }
    if (r != ARCHIVE_EOF && out.ok) {
        out.ok = false;
        out.error = QString::fromLocal8Bit(archive_error_string(a));
    }
    archive_read_free(a);
    return out;
}

void write7z(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    archive *a = archive_write_new();
    archive_write_set_format_7zip(a);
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
        out.append(it.filePath().mid(root.size() + 1));
    }
    out.sort();
    return out;
}
