#include "fs/MachineLeftovers.h"

#include "fs/LinkFreePath.h"
#include "platform/PackageDatabase.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString withoutRoot(const QString &path, const QString &root)
{
    QString clean = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(root);
    if (!root.isEmpty() && base != QLatin1String("/") && clean.startsWith(base + QLatin1Char('/')))
        clean = clean.mid(base.size());
    return clean;
}

// The item at `path` and its folder, both reached from "/" without a link.
bool statWithoutLinks(const QString &path, struct stat &item, struct stat &folder)
{
    QByteArray name;
    const LinkFreePath::Fd parent(LinkFreePath::openParent(QFile::encodeName(path), name));
    return parent.valid() && ::fstat(parent.get(), &folder) == 0
        && ::fstatat(parent.get(), name.constData(), &item, AT_SYMLINK_NOFOLLOW) == 0;
}

bool sameItem(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

namespace MachineLeftovers {

bool isMachinePlace(const QString &path, const QString &root)
{
    const QString machine = withoutRoot(path, root);
    for (const char *place : {"/etc/", "/opt/", "/usr/", "/var/"})
        if (machine.startsWith(QLatin1String(place)))
            return true;
    return false;
}

QStringList programFolders(const QString &root)
{
    QStringList folders;
    for (const char *f : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin",
                          "/usr/local/games", "/usr/games", "/snap/bin"})
        folders.append(root + QLatin1String(f));
    return folders;
}

bool isSystemAccounts(const struct stat &st)
{
    return st.st_uid >= 1 && st.st_uid <= 999;
}

bool liesInFolderOfItsOwn(const QString &program, const QString &root, const QStringList &pathFolders,
                          const PackageDatabase &packages)
{
    // "/opt/Foo/foo": a folder of its own lies below one of the machine's.
    const QString machine = withoutRoot(program, root);
    if (!machine.startsWith(QLatin1Char('/')) || machine.count(QLatin1Char('/')) < 3)
        return false;
    struct stat file {};
    struct stat folder {};
    if (!statWithoutLinks(program, file, folder) || !S_ISREG(file.st_mode) || !S_ISDIR(folder.st_mode)
        || isSystemAccounts(folder))
        return false;
    // Anyone who types a name reaches what lies on PATH.
    for (const QString &candidate : programFolders(root) + pathFolders) {
        struct stat st {};
        if (candidate.startsWith(QLatin1Char('/')) && ::stat(QFile::encodeName(candidate).constData(), &st) == 0
            && sameItem(st, folder))
            return false;
    }
    return !packages.holdsPackagedFiles(QDir::cleanPath(program + QStringLiteral("/..")));
}

bool mayTake(const QString &item, const QString &program, const QString &root, const QStringList &pathFolders,
             const PackageDatabase &packages)
{
    if (!liesInFolderOfItsOwn(program, root, pathFolders, packages))
        return false;
    const QString folder = QDir::cleanPath(program + QStringLiteral("/.."));
    const QString clean = QDir::cleanPath(item);
    if (clean == folder || clean.startsWith(folder + QLatin1Char('/')))
        return false;
    struct stat st {};
    struct stat itemFolder {};
    struct stat own {};
    struct stat ownParent {};
    if (!statWithoutLinks(clean, st, itemFolder) || isSystemAccounts(st)
        || (statWithoutLinks(folder, own, ownParent) && (sameItem(st, own) || sameItem(itemFolder, own))))
        return false;
    return !packages.holdsPackagedFiles(clean);
}

} // namespace MachineLeftovers
