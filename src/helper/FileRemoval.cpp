/*
 * Removes and moves items for the helper while keeping protected places out of reach. Protection
 * collects device and inode pairs once, at construction, and later checks compare against those
 * sets, with the package database asked as well where one is given. removeItem reads all its
 * conditions before it touches anything, adds them as callbacks to those of conditionsOf, and
 * hands the work to CheckedRemoval, whose result it turns into an Outcome. moveBeside works from
 * open folder descriptors, so its checks and its deed concern the same folders even if a path is
 * renamed meanwhile.
 */
#include "helper/FileRemoval.h"

#include "fs/ComparedTwins.h"
#include "fs/MachineLeftovers.h"
#include "platform/PackageDatabase.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace FileRemoval {

namespace {

// Folders whose entries a system cannot do without.
const char *const kSystemFolders[] = {"/etc",   "/usr",    "/bin",     "/sbin",  "/boot", "/lib",  "/lib32",
                                      "/lib64", "/libx32", "/libexec", "/var",   "/proc", "/sys",  "/dev",
                                      "/run",   "/opt",    "/srv",     "/media", "/mnt",  "/snap", "/home"};

// A single path component. A name such as "../x" would otherwise lead the *at calls in moveBeside
// out of the common parent.
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// getpwent keeps one position for the whole process, so two walks at once would each miss
// accounts. The lock is held from setpwent to endpwent.
std::mutex g_passwordDatabaseMutex;

QList<QByteArray> accountHomes()
{
    // The password database's iteration is not reentrant.
    std::lock_guard lock(g_passwordDatabaseMutex);
    QList<QByteArray> homes;
    ::setpwent();
    while (const passwd *entry = ::getpwent()) {
        // Relative or missing home paths are skipped. The text is copied, since the next getpwent
        // call may overwrite it.
        if (entry->pw_dir && entry->pw_dir[0] == '/')
            homes.append(QByteArray(entry->pw_dir));
    }
    ::endpwent();
    return homes;
}

} // namespace

Protection::Protection(const QString &root, const PackageDatabase *packages) : m_root(root), m_packages(packages)
{
    // The empty base stands for the running system. A root of "/srv/image/" adds "/srv/image", so
    // "/srv/image/etc" is protected as well as "/etc"; a root of "/" is trimmed to nothing and
    // adds no second base.
    QList<QByteArray> bases{QByteArray()};
    QByteArray rootPath = root.toUtf8();
    while (rootPath.endsWith('/'))
        rootPath.chop(1);
    if (!rootPath.isEmpty())
        bases.append(rootPath);
    const QList<QByteArray> homes = accountHomes();
    for (const QByteArray &base : bases) {
        struct stat st {};
        // "/" itself and everything directly in it.
        if (::stat(base.isEmpty() ? "/" : base.constData(), &st) == 0) {
            m_items.insert(identity(st));
            m_folders.insert(identity(st));
        }
        // stat follows links, so where /bin is a link to /usr/bin it is the real folder that is
        // recorded. A folder that does not exist is passed over.
        for (const char *folder : kSystemFolders) {
            if (::stat((base + folder).constData(), &st) == 0)
                m_folders.insert(identity(st));
        }
        // Homes go into m_items alone: the home folder itself must stay, but what is in it may be
        // removed.
        for (const QByteArray &home : homes + QList<QByteArray>{"/root"}) {
            if (::stat((base + home).constData(), &st) == 0)
                m_items.insert(identity(st));
        }
    }
}

// Protection by folder reaches one level down. /usr/share is refused because its folder is /usr,
// while an item inside /usr/share passes unless it is listed itself. The last test catches a
// system folder met under another parent, such as /usr bind-mounted elsewhere.
bool Protection::forbids(const struct stat &item, const struct stat &folder) const
{
    return m_items.contains(identity(item)) || m_folders.contains(identity(folder))
        || (S_ISDIR(item.st_mode) && m_folders.contains(identity(item)));
}

bool Protection::forbidsAt(int folderFd, const QByteArray &name, const struct stat &item,
                           const struct stat &folder) const
{
    // The package database is asked only about items the identity sets let through.
    return forbids(item, folder) || (m_packages && m_packages->holdsPackagedFiles(folderFd, name, item));
}

bool Protection::forbidsFolder(const struct stat &folder) const
{
    return m_items.contains(identity(folder)) || m_folders.contains(identity(folder));
}

std::optional<Located> locate(const QByteArray &path)
{
    Located located;
    located.folder = Fd(LinkFreePath::openParent(path, located.name));
    if (!located.folder.valid() || ::fstat(located.folder.get(), &located.folderStatus) != 0)
        return std::nullopt;
    return located;
}

// The callbacks hold `protection` by reference, so it must outlive the conditions returned. A
// callback that returns true refuses the entry.
CheckedRemoval::Conditions conditionsOf(const Protection &protection)
{
    CheckedRemoval::Conditions conditions;
    conditions.refusesItem = [&protection](int folder, const QByteArray &name, const struct stat &item,
                                           const struct stat &folderStatus) {
        // A read-only file system, or a folder the helper may not change.
        return protection.forbidsAt(folder, name, item, folderStatus)
            || ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0;
    };
    conditions.refusesFolder = [&protection](const struct stat &folder) { return protection.forbidsFolder(folder); };
    return conditions;
}

Outcome removeItem(const QByteArray &path, const Protection &protection, qint64 *freedBytes,
                   const QJsonObject &conditions)
{
    if (freedBytes)
        *freedBytes = 0;
    CheckedRemoval::Conditions checks = conditionsOf(protection);
    // The trimmed form is for comparing with the places named in the conditions: "/a/b//" becomes
    // "/a/b".
    QByteArray item = path;
    while (item.size() > 1 && item.endsWith('/'))
        item.chop(1);
    std::optional<ComparedTwins> twins;
    std::optional<MachineLeftovers::OwnProgram> program;
    for (auto it = conditions.constBegin(); it != conditions.constEnd(); ++it) {
        if (it.key() == QLatin1String("ownProgram")) {
            program = MachineLeftovers::OwnProgram::fromJson(it.value());
            // Without a package database the program's claim cannot be checked, so the condition
            // is refused.
            if (!program || !protection.packages())
                return Outcome::NotDeletable;
            // The program the application saw, still in a folder of its own,
            // and the item a place its rule lets the application take.
            if (!program->holds(protection.root(), *protection.packages()))
                return Outcome::ConditionChanged;
            if (!MachineLeftovers::mayTake(QFile::decodeName(item), QFile::decodeName(program->path), protection.root(),
                                           {}, *protection.packages()))
                return Outcome::NotDeletable;
            continue;
        }
        if (it.key() != QLatin1String("comparedWith"))
            return Outcome::NotDeletable;
        const auto record = ComparedTwins::Record::fromJson(it.value().toObject());
        // The comparison is of this very key's item.
        if (!it.value().isObject() || !record || record->tickedPlace != item)
            return Outcome::NotDeletable;
        ComparedTwins::Verdict why = ComparedTwins::Verdict::Holds;
        twins = ComparedTwins::reopen(*record, &why);
        // A changed kept copy is a fault of the condition, reported as ConditionChanged; any other
        // verdict is reported as Changed.
        if (!twins)
            return why == ComparedTwins::Verdict::KeptChanged ? Outcome::ConditionChanged : Outcome::Changed;
    }
    // Keeps the first verdict that refused an entry, since the remover's result alone does not say
    // why an entry stayed.
    std::optional<ComparedTwins::Verdict> refused;
    if (twins) {
        checks.vouch = [&twins, &refused](const QByteArray &below, const SeenStat &now) {
            const ComparedTwins::Verdict verdict = twins->entry(below, now);
            if (verdict != ComparedTwins::Verdict::Holds && !refused)
                refused = verdict;
            return verdict == ComparedTwins::Verdict::Holds;
        };
    }
    bool programChanged = false;
    if (program) {
        // At every unlink: no system account's entry goes, and the program is
        // asked again, with its folder.
        checks.refusesItem = [given = checks.refusesItem, &program, &protection, &programChanged](
                                 int at, const QByteArray &name, const struct stat &entry, const struct stat &in) {
            if (given(at, name, entry, in) || MachineLeftovers::isSystemAccounts(entry))
                return true;
            if (program->holds(protection.root(), *protection.packages()))
                return false;
            programChanged = true;
            return true;
        };
    }
    const CheckedRemoval::Result result =
        CheckedRemoval::remove(path, std::nullopt, CheckedRemoval::Expect::Any, checks);
    if (freedBytes)
        *freedBytes = result.freed;
    // The recorded reasons are looked at before the result: a refused entry would otherwise be
    // reported merely as Failed or NotDeletable.
    if (refused)
        return *refused == ComparedTwins::Verdict::KeptChanged ? Outcome::ConditionChanged : Outcome::Changed;
    if (programChanged)
        return Outcome::ConditionChanged;
    if (result.removed())
        return Outcome::Done;
    return result.begun ? Outcome::Failed : Outcome::NotDeletable;
}

// For "/data/a/x" and the target "b", the common parent is /data, and x moves from /data/a to
// /data/b. The steps after the parent is opened go through descriptors, not through the full path.
bool moveBeside(const QByteArray &path, const QString &targetName, bool create, const Protection &protection,
                bool dropEmptied)
{
    auto parts = LinkFreePath::componentsOf(path);
    const QByteArray target = targetName.toUtf8();
    // The item, its folder and that folder's parent: at least two levels.
    if (!parts || parts->size() < 2 || !isPlainName(target))
        return false;
    const QByteArray name = parts->takeLast();
    const QByteArray folderName = parts->takeLast();
    Fd common(LinkFreePath::openFolder("/" + parts->join('/')));
    struct stat commonStatus {};
    if (!common.valid() || ::fstat(common.get(), &commonStatus) != 0)
        return false;
    Fd from(::openat(common.get(), folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat fromStatus {};
    struct stat item {};
    // Two levels are checked: the item in its folder, and that folder in the common parent, where
    // the target is found or made.
    if (!from.valid() || ::fstat(from.get(), &fromStatus) != 0
        || ::fstatat(from.get(), name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0
        || protection.forbidsAt(from.get(), name, item, fromStatus) || protection.forbids(fromStatus, commonStatus))
        return false;
    bool made = false;
    if (create) {
        // Made as the owner of the item's folder (this thread's file-system
        // identity only), so no folder of root's ever appears in a user's tree,
        // not even for a moment.
        const uid_t uid = uid_t(::setfsuid(uid_t(-1)));
        // An id of -1 is not valid, so these calls change nothing and return the current identity,
        // kept for putting it back.
        const gid_t gid = gid_t(::setfsgid(gid_t(-1)));
        ::setfsgid(fromStatus.st_gid);
        ::setfsuid(fromStatus.st_uid);
        // setfsuid and setfsgid report no failure, so the identity is read back before anything is
        // created with it.
        const bool owned =
            uid_t(::setfsuid(uid_t(-1))) == fromStatus.st_uid && gid_t(::setfsgid(gid_t(-1))) == fromStatus.st_gid;
        // Starts closed to others; the rights of the item's folder are put on further down, once
        // the folder is open.
        made = owned && ::mkdirat(common.get(), target.constData(), 0700) == 0;
        // Saved before the calls that restore the identity can overwrite errno.
        const int error = errno;
        ::setfsuid(uid);
        ::setfsgid(gid);
        if (!owned)
            return false;
        if (!made && (error == EACCES || error == EPERM)) {
            // That owner may not write here (so may not rename either): made
            // as root under a private name, given away, then put in place.
            const QByteArray hidden = "." + target + ".new-" + QByteArray::number(quint64(::getpid())) + "-"
                + QByteArray::number(quint64(::gettid()));
            if (::mkdirat(common.get(), hidden.constData(), 0700) != 0)
                return false;
            Fd fresh(::openat(common.get(), hidden.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            made = fresh.valid() && ::fchown(fresh.get(), fromStatus.st_uid, fromStatus.st_gid) == 0
                && ::fchmod(fresh.get(), fromStatus.st_mode & 07777) == 0
                && ::renameat2(common.get(), hidden.constData(), common.get(), target.constData(), RENAME_NOREPLACE)
                    == 0;
            if (!made) {
                // Read before unlinkat can change errno. EEXIST means a target appeared meanwhile:
                // the private folder is dropped and the existing one used, with `made` still false
                // so that its rights are left alone.
                const bool exists = errno == EEXIST;
                ::unlinkat(common.get(), hidden.constData(), AT_REMOVEDIR);
                if (!exists)
                    return false;
            }
        } else if (!made && error != EEXIST) {
            // An existing target is no failure; it goes through the same opening and checks below.
            return false;
        }
    }
    // A link planted in place of the target folder is not followed.
    Fd to(::openat(common.get(), target.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat toStatus {};
    if (!to.valid() || ::fstat(to.get(), &toStatus) != 0 || protection.forbids(toStatus, commonStatus))
        return false;
    // With the item folder's rights too.
    if (made && toStatus.st_uid == fromStatus.st_uid && ::fchmod(to.get(), fromStatus.st_mode & 07777) != 0)
        return false;
    if (!CheckedRemoval::moveAt(from.get(), name, item, to.get()).removed())
        return false;
    // Still the folder the item left (by identity); removing a folder fails
    // while anything is in it.
    if (dropEmptied)
        CheckedRemoval::removeEmptyFolderAt(common.get(), folderName, fromStatus);
    // The move itself has succeeded, so a source folder that could not be dropped does not change
    // the answer.
    return true;
}

} // namespace FileRemoval
