#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What libarchive, on its own, reads from an archive: each entry's name and
// contents ("->target" for a link, "/" for a folder), or the first error.
struct OracleListing {
    bool ok = false;
    bool encrypted = false;
    QString error;
    QMap<QByteArray, QByteArray> entries;
};
OracleListing oracleRead(const QString &archive);

// A 7z archive written by libarchive from (name, contents) pairs; a contents
// starting with "->" makes a symbolic link to the rest. `compression` is one
// of libarchive's 7zip options ("store", "lzma2", ...), its default when empty.
void write7z(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries,
             const QByteArray &compression = {});

// Every file and folder under `root`, relative, links not followed.
QStringList treeOf(const QString &root);

// A RAR 5 file header that names another entry as its hard link, as the
// format's own tools write one for a second name of a file (for
// Rar5::Writer::addRaw).
QByteArray rarHardLinkBlock(const QByteArray &name, const QByteArray &target);
