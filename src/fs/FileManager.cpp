/*
 * Answers questions about paths by asking the file system, and about names by comparing them with
 * a fixed list of extensions. Nothing is kept between calls, so an answer holds only for the
 * moment of asking. The deletion test gathers the item's status and its parent folder's access,
 * then leaves the verdict to DirAccess::allowsDeleting.
 */
#include "fs/FileManager.h"

#include "core/Service.h"
#include "fs/DirectoryReader.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <strings.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Directory extensions the file browser opens as one item.
constexpr const char *kPackageExtensions[] = {
    "app",
    "appex",
    "bundle",
    "component",
    "framework",
    "plugin",
    "kext",
    "xpc",
    "prefPane",
    "qlgenerator",
    "mdimporter",
    "saver",
    "wdgt",
    "photoslibrary",
    "photolibrary",
    "aplibrary",
    "migratedaplibrary",
    "imovielibrary",
    "rtfd",
    "pages",
    "numbers",
    "key",
    "pkg",
    "mpkg",
    "xcodeproj",
    "xcworkspace",
    "xcarchive",
    "dSYM",
    "sparsebundle",
    "playground",
    "fcpbundle",
    "logicx",
};

} // namespace

bool FileManager::fileExistsAtPath(const QString &path, bool *isDirectory)
{
    struct stat sb;
    const bool exists = !path.isEmpty() && stat(Service::encodeFileName(path).constData(), &sb) == 0;
    // sb is filled only when stat succeeds, so its mode is read behind exists.
    if (isDirectory)
        *isDirectory = exists && S_ISDIR(sb.st_mode);
    return exists;
}

bool FileManager::isDeletableFileAtPath(const QString &path)
{
    QByteArray item = Service::encodeFileName(path);
    // With a trailing slash a final link would be followed and the last name would be empty.
    while (item.size() > 1 && item.endsWith('/'))
        item.chop(1);
    if (item.isEmpty() || item == "/")
        return false;
    fsinternal::EntryStat st;
    if (!fsinternal::statAt(AT_FDCWD, item.constData(), false, false, st))
        return false;
    const qsizetype slash = item.lastIndexOf('/');
    // "x" gives ".", "/x" gives "/" and "/a/x" gives "/a".
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : item.left(slash);
    fsinternal::EntryStat parentSt;
    if (!fsinternal::statAt(AT_FDCWD, parent.constData(), true, false, parentSt))
        return false;
    fsinternal::DirAccess access;
    // AT_EACCESS tests the effective user, the one the kernel checks on removal.
    access.writable = faccessat(AT_FDCWD, parent.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    access.sticky = (parentSt.mode & S_ISVTX) != 0;
    access.uid = parentSt.uid;
    return access.allowsDeleting(st);
}

bool FileManager::isPackageName(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    // ".app" and "app." are no packages; "a.b.APP" is one.
    if (!dot || dot == name || dot[1] == 0)
        return false;
    for (const char *ext : kPackageExtensions)
        if (strcasecmp(dot + 1, ext) == 0)
            return true;
    return false;
}

bool FileManager::isPackageName(const QString &name)
{
    return isPackageName(Service::encodeFileName(name).constData());
}
