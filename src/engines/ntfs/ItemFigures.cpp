#include "engines/ntfs/ItemFigures.h"

#include "engines/duplicates/DuplicateService.h"
#include "engines/duplicates/FileHash.h"
#include "fs/FolderServices.h"
#include "platform/FolderEntries.h"

#include "core/FileURL.h"
#include "core/OwnedFd.h"
#include "core/Service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

QString fileDigest(const QString &path, ItemFigures::Digest kind)
{
    return kind == ItemFigures::Digest::MD5 ? FileHash::md5HashOfFileAtPath(path)
                                            : FileHash::SHA512HashOfFileAtPath(path);
}

// Pre-order below `folder`, names in byte order, links never followed into.
// Read by the names' bytes: a name that is not UTF-8 is a member like any other.
void collect(const QByteArray &folder, ItemFigures::Digest kind, QString &joined, bool &any)
{
    const OwnedFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return;
    QList<QByteArray> names;
    // A listing cut short by an error gives what an unreadable folder gives.
    if (FolderEntries::forEach(fd.get(),
                               [&](const FolderEntries::Entry &entry) {
                                   names.append(QByteArray(entry.name.data(), qsizetype(entry.name.size())));
                               })
        != FolderEntries::Listing::Complete)
        return;
    // One fixed order whatever the locale: byte order of the names.
    std::sort(names.begin(), names.end());
    for (const QByteArray &name : names) {
        any = true;
        const QByteArray member = folder + '/' + name;
        struct stat st;
        const bool folderEntry = ::lstat(member.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!folderEntry)
            joined += fileDigest(Service::decodeFileName(member), kind);
        else
            collect(member, kind, joined, any);
    }
}

} // namespace

bool ItemFigures::isFolder(const QString &path)
{
    struct stat st;
    return ::stat(Service::encodeFileName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode);
}

QString ItemFigures::digest(const QString &path, Digest kind)
{
    if (!isFolder(path))
        return fileDigest(path, kind);
    QString joined;
    bool any = false;
    collect(Service::encodeFileName(path), kind, joined, any);
    if (!any)
        return {};
    return DuplicateService::dataConversionToMD5String(joined.toUtf8());
}

qint64 ItemFigures::folderSize(const QString &path)
{
    return FolderServices::calculateSize(fileURLOf(path), DetailKind::Folder);
}

QString ItemFigures::shortPath(const QString &path)
{
    return path.size() > 25 ? path.left(25) + QStringLiteral("...") : path;
}
