#pragma once

#include "platform/ChangeWatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
// The lists are read again whenever they change, an append in place as well
// as a list added or removed: each question first asks the kernel whether
// anything on the way to the info folder, a list in it, the status file or
// a state folder changed or was mounted over (ChangeWatch, one poll). Where
// that cannot be watched (a link on the way, no inotify left), it compares
// the status (size, times, inode) of the info folder, of every list in it
// and of the status file with the ones last read instead.
//
// A path given below ROOT is asked about as the machine path it stands for,
// so a fake database under a test root answers for its fake tree.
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
    // What an installed package takes on the disk, in bytes, as dpkg's
    // status file tells it (Installed-Size, in KiB); none when it does not.
    std::optional<qint64> installedSize(const QString &package) const;

    const QString &root() const { return m_root; }

private:
    struct Snapshot;
    struct Stamp {
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec modified {};
        struct timespec changed {};
        std::vector<quint64> states; // the state folders' inodes, 0 when missing
        QByteArray files;            // each list's and the status file's name and status
        qint64 newest = 0;           // the latest time of all, in nanoseconds
        bool operator==(const Stamp &other) const;
    };
    // The lists as they are now, read again when the info folder changed.
    std::shared_ptr<const Snapshot> current() const;
    std::shared_ptr<const Snapshot> read() const;
    Stamp stampNow() const;
    std::vector<ChangeWatch::Target> watchTargets() const;
    QByteArray machinePath(const QString &path) const;

    QString m_root;
    Changes m_changes;
    mutable std::mutex m_mutex;
    mutable ChangeWatch m_watch;
    mutable bool m_watchRefused = false;
    mutable std::shared_ptr<const Snapshot> m_snapshot;
    mutable Stamp m_stamp;
    // Read too soon after a change to trust the stamp: read again next time.
    mutable bool m_racy = true;
};
