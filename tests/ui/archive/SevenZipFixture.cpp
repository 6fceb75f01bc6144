#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

// A 7z archive of one file, written by libarchive; stored keeps the
// contents as they are, so a test can find and damage them.
void write7zForTest(const QString &path, const QByteArray &name, const QByteArray &contents, bool stored)
{
    archive *a = archive_write_new();
    archive_write_set_format_7zip(a);
    if (stored)
        archive_write_set_format_option(a, "7zip", "compression", "store");
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    archive_entry *e = archive_entry_new();
    archive_entry_copy_pathname(e, name.constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, contents.size());
    archive_write_header(a, e);
    archive_write_data(a, contents.constData(), size_t(contents.size()));
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
}
