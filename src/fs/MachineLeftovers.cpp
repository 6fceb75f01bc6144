/*
 * Decides from the file system's present state whether an uninstalled application may take an item
 * outside its own folder with it. Paths are first compared as cleaned text. Then the item and its
 * parent folder are looked up without following links, and device and inode numbers settle what
 * text cannot. mayTake builds on liesInFolderOfItsOwn, and so does OwnProgram::holds, which checks
 * a program recorded earlier against the disk again. A lookup that fails counts as a refusal.
 */
#include "fs/MachineLeftovers.h"

#include "fs/LinkFreePath.h"
#include "fs/SeenRecord.h"
#include "platform/PackageDatabase.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// With root "/mnt", "/mnt/etc/x" becomes "/etc/x". The slash added to the base keeps "/mnt2/etc/x"
// whole, and a path outside the root comes back only cleaned.
QString withoutRoot(const QString &path, const QString &root)
{
    QString clean = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(root);
    if (!root.isEmpty() && base != QLatin1String("/") && clean.startsWith(base + QLatin1Char('/')))
        clean = clean.mid(base.size());
    return clean;
}

// The item at `path` and its folder, both reached from "/" without a link.
struct Found {
    LinkFreePath::Fd folderFd;
    QByteArray name;
    struct stat item {};
    struct stat folder {};
};

// Both statuses are taken through the one parent descriptor, so they describe the same folder even
// if the path is changed meanwhile. The last component may itself be a link: its own status is
// returned, not its target's. "/" has no parent and gives none.
std::optional<Found> findWithoutLinks(const QString &path)
{
    Found found;
    found.folderFd = LinkFreePath::Fd(LinkFreePath::openParent(QFile::encodeName(path), found.name));
    if (!found.folderFd.valid() || ::fstat(found.folderFd.get(), &found.folder) != 0
        || ::fstatat(found.folderFd.get(), found.name.constData(), &found.item, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return found;
}

// The package manager's claim as the deed asks it: never waiting on a
// reading, and holding everything while the lists are not settled.
bool packaged(const Found &found, const PackageDatabase &packages)
{
    return packages.holdsPackagedFiles(found.folderFd.get(), found.name, found.item);
}

bool sameItem(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

namespace MachineLeftovers {

// The final slash in each prefix leaves out "/etc" itself and names such as "/etcetera". Cleaning
// comes first, so "/etc/../home/x" is judged as "/home/x".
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
    // "/opt/Foo/foo" has three slashes and goes on, while "/opt/foo" has two and stops here.
    // "/usr/bin/foo" has three as well and is turned down by the folder comparison below.
    if (!machine.startsWith(QLatin1Char('/')) || machine.count(QLatin1Char('/')) < 3)
        return false;
    const std::optional<Found> file = findWithoutLinks(program);
    const QString folderPath = QDir::cleanPath(program + QStringLiteral("/.."));
    const std::optional<Found> folder = file ? findWithoutLinks(folderPath) : std::nullopt;
    // The folder is reached by a second walk, so it must be the same inode the program was found
    // in; otherwise the path changed between the two.
    if (!file || !folder || !S_ISREG(file->item.st_mode) || !S_ISDIR(folder->item.st_mode)
        || !sameItem(folder->item, file->folder) || isSystemAccounts(folder->item))
        return false;
    // Anyone who types a name reaches what lies on PATH.
    for (const QString &candidate : programFolders(root) + pathFolders) {
        struct stat st {};
        // stat follows links here on purpose: where "/bin" links to "/usr/bin", both entries give
        // the same identity. Relative entries are skipped, as they would depend on the working
        // directory.
        if (candidate.startsWith(QLatin1Char('/')) && ::stat(QFile::encodeName(candidate).constData(), &st) == 0
            && sameItem(st, folder->item))
            return false;
    }
    return !packaged(*folder, packages);
}

bool mayTake(const QString &item, const QString &program, const QString &root, const QStringList &pathFolders,
             const PackageDatabase &packages)
{
    if (!liesInFolderOfItsOwn(program, root, pathFolders, packages))
        return false;
    const QString folder = QDir::cleanPath(program + QStringLiteral("/.."));
    const QString clean = QDir::cleanPath(item);
    // Text rules out the folder and what lies below it at any depth. The identity checks further
    // down also catch the folder, or an item directly in it, reached by another path.
    if (clean == folder || clean.startsWith(folder + QLatin1Char('/')))
        return false;
    const std::optional<Found> found = findWithoutLinks(clean);
    const std::optional<Found> own = findWithoutLinks(folder);
    if (!found || !own || isSystemAccounts(found->item) || sameItem(found->item, own->item)
        || sameItem(found->folder, own->item))
        return false;
    return !packaged(*found, packages);
}

std::optional<OwnProgram> OwnProgram::look(const QString &path)
{
    const std::optional<Found> found = findWithoutLinks(QDir::cleanPath(path));
    const std::optional<SeenStat> seen =
        found ? SeenStat::at(found->folderFd.get(), found->name.constData()) : std::nullopt;
    if (!seen)
        return std::nullopt;
    return OwnProgram{QFile::encodeName(QDir::cleanPath(path)), *seen};
}

// No further PATH folders are passed, so only the machine's own program folders are compared here.
// The path must also equal its cleaned form: a record holding "/opt//Foo/foo" does not hold.
bool OwnProgram::holds(const QString &root, const PackageDatabase &packages) const
{
    const std::optional<OwnProgram> now = look(QFile::decodeName(path));
    return now && now->path == path && seen.sameItemAs(now->seen)
        && liesInFolderOfItsOwn(QFile::decodeName(path), root, {}, packages);
}

QJsonObject OwnProgram::toJson() const
{
    return {{QStringLiteral("path"), SeenRecord::pathText(path)}, {QStringLiteral("seen"), SeenRecord::toJson(seen)}};
}

std::optional<OwnProgram> OwnProgram::fromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const auto path = SeenRecord::pathBytes(object.value(QStringLiteral("path")));
    const auto seen = SeenRecord::fromJson(object.value(QStringLiteral("seen")));
    // toObject gives an empty object for a value of another kind, so the kind is checked as well
    // as both fields. A relative path is refused.
    if (!value.isObject() || !path || !path->startsWith('/') || !seen)
        return std::nullopt;
    return OwnProgram{*path, *seen};
}

} // namespace MachineLeftovers
