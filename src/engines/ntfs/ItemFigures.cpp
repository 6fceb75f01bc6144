#include "engines/ntfs/ItemFigures.h"

#include "engines/duplicates/DuplicateService.h"
#include "engines/duplicates/FileHash.h"
#include "fs/FolderServices.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString fileDigest(const QString &path, ItemFigures::Digest kind)
{
    return kind == ItemFigures::Digest::MD5 ? FileHash::md5HashOfFileAtPath(path)
                                            : FileHash::SHA512HashOfFileAtPath(path);
}

// Pre-order below `folder`, names sorted, links never followed into.
void collect(const QString &folder, ItemFigures::Digest kind, QString &joined, bool &any)
{
    const QDir dir(folder);
    QFileInfoList sorted =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    // One fixed order whatever the locale: byte order of the names.
    std::sort(sorted.begin(), sorted.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName().toUtf8() < b.fileName().toUtf8(); });
    for (const QFileInfo &entry : sorted) {
        any = true;
        const bool folderEntry = entry.isDir() && !entry.isSymLink();
        if (!folderEntry)
            joined += fileDigest(entry.absoluteFilePath(), kind);
        else
            collect(entry.absoluteFilePath(), kind, joined, any);
    }
}

} // namespace

bool ItemFigures::isFolder(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isDir();
}

QString ItemFigures::digest(const QString &path, Digest kind)
{
    if (!isFolder(path))
        return fileDigest(path, kind);
    QString joined;
    bool any = false;
    collect(path, kind, joined, any);
    if (!any)
        return {};
    return DuplicateService::dataConversionToMD5String(joined.toUtf8());
}

qint64 ItemFigures::folderSize(const QString &path)
{
    return FolderServices::calculateSize(QUrl::fromLocalFile(path), DetailKind::Folder);
}

QString ItemFigures::shortPath(const QString &path)
{
    return path.size() > 25 ? path.left(25) + QStringLiteral("...") : path;
}
