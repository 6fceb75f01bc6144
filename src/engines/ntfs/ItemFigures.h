#pragma once

#include <QString>
#include <QUrl>

// The figures the View Files screen shows of a file or folder. A file's
// digest is that of its bytes. A folder's is a digest of its members'
// digests: every member below it (hidden ones too), pre-order, the names
// of each folder sorted, each file giving its digest and each folder the
// empty text, joined and digested with SHA-1 (40 digits), as stored
// results of the View Files screen have it. An empty or unreadable folder
// gives the empty text. Anything here may take long: run it off the main
// thread.
class ItemFigures
{
public:
    enum class Digest { MD5, SHA512 };

    ItemFigures() = delete;

    // Whether the item counts as a folder: a folder, or an item whose kind
    // cannot be read.
    static bool isFolder(const QString &path);
    static QString digest(const QString &path, Digest kind);
    // The sum of the sizes of everything below a folder.
    static qint64 folderSize(const QString &path);
    // The item's path, cut to 25 UTF-16 units and "..." when longer.
    static QString shortPath(const QString &path);
};
