#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <sys/stat.h>

// What the package manager looks after, as dpkg records it: the file lists
// ROOT/var/lib/dpkg/info/PACKAGE.list (ROOT empty on the real machine), and
// the package managers' own state and caches (/var/lib/dpkg, /var/lib/apt,
// ...), which no list names.
//
// Files are known by identity (device and inode), by their folder's identity
// and their name, and by the spelling the lists use: on a merged-/usr system
// dpkg lists /lib/... for what lives in /usr/lib/..., a bind mount gives a
// file yet another path, and a file replaced outside dpkg (a copy moved over
// it, "sed -i") is a new inode under the listed name. Each listed path's
// folder is resolved through the links once (inside ROOT), so every name of
// a listed file or of a folder on the way to one is recognised. Every folder
// inside the package managers' state trees is known by identity too, so a
// bind mount of part of one is still state.
//
// The lists are a snapshot, read in the background: once whole at start,
// then again for what changed (a changed list alone, the status file alone,
// a listed folder that moved, was replaced, went or came, with what lies
// below it; everything when a folder on the way to the lists changed or was
// mounted over), as the kernel tells it (ChangeWatch); the new snapshot is
// swapped in whole. A listed folder this user may not reach is left as it
// is. Where the lists cannot be watched, their status (size, times, inode)
// is compared with the one last read instead, a list changed too close to
// its reading read again at the next comparison, and only it.
//
// The deed's question (an item already found) never waits on a reading but
// the first. While the lists are not known to be the lists now (a change not
// yet read, dpkg at work, the lists compared rather than watched) or could
// not be read soundly (a link on the way to them, a list that cannot be
// opened), every item outside people's places (their homes, /home, /root,
// /tmp, /var/tmp) is held to be packaged. Questions by path wait until what
// changed before them is read.
//
class PackageDatabase
{
public:
    // How a question learns that the lists changed: told by the kernel, or
    // by comparing every list's status (what a watch falls back to).
    enum class Changes { Watched, Stamped };
    explicit PackageDatabase(QString root = {}, Changes changes = Changes::Watched);
    ~PackageDatabase();
    PackageDatabase(const PackageDatabase &) = delete;
    PackageDatabase &operator=(const PackageDatabase &) = delete;

    // The machine's own database, shared by the whole process.
    static PackageDatabase &system();

    // The package managers' state and caches, as machine paths: trees none
    // of which is ever removed, in part or whole.
    static const QStringList &stateFolders();

    // Whether a dpkg database is there at all.
    bool available() const;
    // The package that lists `path` itself ("vim-common", "libc6:amd64"),
    // whatever name the path gives it; empty when none does.
    QString owner(const QString &path) const;
    // Whether removing `path` would take a packaged file or package manager
    // state with it: the path is a listed item, holds one, or lies in (or
    // holds) a package manager's state.
    bool holdsPackagedFiles(const QString &path) const;
    // The same for an item already found: `name`, of status `item`, in the
    // open folder `folder` (the folders above it are walked by descriptor).
    bool holdsPackagedFiles(int folder, const QByteArray &name, const struct stat &item) const;
    // Whether a package of that name ("python3", or "libc6:amd64") is installed.
    bool isInstalled(const QString &package) const;
    // Whether an installed package has a claim on `path`: it holds packaged
    // files, its last name is an installed package's, or a maintainer script
    // names it.
    bool isNamedByPackages(const QString &path) const;
    // The programs the installed packages list (listed files in a folder
    // named bin, sbin, games or libexec), by file name in lower case, each
    // with the packages that list one of that name.
    QHash<QString, QStringList> programsByName() const;
    // What an installed package takes on the disk, in bytes, as dpkg's
    // status file tells it (Installed-Size, in KiB); none when it does not.
    std::optional<qint64> installedSize(const QString &package) const;

    const QString &root() const { return m_root; }

    // How many whole snapshots have been taken in so far, the first included.
    quint64 generation() const;
    // Whether the deed's question is answered now by the lists alone: they
    // were read soundly, nothing changed since, and dpkg is not at work.
    bool settled() const;

private:
    struct Base;
    struct Snapshot;
    class Reader;
    // The first whole snapshot, waited for only until there is one.
    std::shared_ptr<const Snapshot> first() const;
    // A snapshot holding every change made before the call.
    std::shared_ptr<const Snapshot> latest() const;
    QByteArray machinePath(const QString &path) const;

    QString m_root;
    std::unique_ptr<Reader> m_reader;
};
