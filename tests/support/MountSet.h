#pragma once

#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

// The mounts a test makes, of every kind a machine shows: bind mounts,
// tmpfs, FUSE folder views (bindfs), overlays, and btrfs images with
// subvolumes and ext4 partitions on a loop device. Root only, in the test
// process's own mount namespace (TestMain), under the test's temporary
// folder; each call says whether it worked, and unavailable() why this
// machine cannot have a kind (the test skips). Every mount is detached on
// the way out, the last first.
class MountSet
{
public:
    MountSet() = default;
    MountSet(const MountSet &) = delete;
    MountSet &operator=(const MountSet &) = delete;
    ~MountSet() { releaseAll(); }

    // Why mounts of this kind cannot be made here; "" when they can.
    enum class Kind { Bind, Tmpfs, Bindfs, Overlay, Btrfs, Partition };
    static std::string unavailable(Kind kind)
    {
        if (::geteuid() != 0)
            return "needs root";
        if (qgetenv("ZENTIDY_TEST_PRIVATE_MOUNTS") != "1")
            return "needs a mount namespace of the test's own";
        if (kind == Kind::Bindfs && (tool("bindfs").isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))))
            return "needs bindfs and FUSE";
        if (kind == Kind::Btrfs && (tool("mkfs.btrfs").isEmpty() || tool("btrfs").isEmpty() || tool("mount").isEmpty()))
            return "needs btrfs-progs and mount";
        if (kind == Kind::Partition && (tool("mkfs.ext4").isEmpty() || tool("mount").isEmpty()))
            return "needs e2fsprogs and mount";
        return {};
    }

    // How a folder comes to show something at a place: a view of a folder
    // shown elsewhere (a bind mount, a FUSE view, a second mount of a file
    // system already mounted, an overlay whose upper layer is a folder), or
    // a volume of its own (a tmpfs, a btrfs subvolume).
    enum class Shown { Bind, Bindfs, SecondMount, Overlay, Tmpfs, BtrfsSubvolume };
    static bool isVolume(Shown shown) { return shown == Shown::Tmpfs || shown == Shown::BtrfsSubvolume; }
    static std::string unavailable(Shown shown)
    {
        switch (shown) {
        case Shown::Bind:
        case Shown::SecondMount: return unavailable(Kind::Bind);
        case Shown::Bindfs: return unavailable(Kind::Bindfs);
        case Shown::Overlay: return unavailable(Kind::Overlay);
        case Shown::Tmpfs: return unavailable(Kind::Tmpfs);
        case Shown::BtrfsSubvolume: return unavailable(Kind::Btrfs);
        }
        return "unknown";
    }
    // Shows at `target` (made if missing) what `shown` says: `source` for a
    // view (for a second mount, the file system mounted at `source` before);
    // `scratch` holds what the mount needs besides (a btrfs image, an
    // overlay's lower folder). An overlay's work folder is made beside
    // `source`, on its file system.
    bool show(Shown shown, const QString &source, const QString &target, const QString &scratch)
    {
        testsupport::makeDir(target);
        testsupport::makeDir(scratch);
        switch (shown) {
        case Shown::Bind:
        case Shown::SecondMount: return bind(source, target);
        case Shown::Bindfs: return bindfs(source, target);
        case Shown::Overlay: {
            const QString work = source.left(source.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/.overlay-work");
            testsupport::makeDir(scratch + QStringLiteral("/lower"));
            testsupport::makeDir(work);
            return overlay(scratch + QStringLiteral("/lower"), source, work, target);
        }
        case Shown::Tmpfs: return tmpfs(target);
        case Shown::BtrfsSubvolume:
            return makeBtrfs(scratch + QStringLiteral("/disk.img"), 120, {QStringLiteral("@place")},
                             scratch + QStringLiteral("/top"))
                && btrfs(scratch + QStringLiteral("/disk.img"), target, QStringLiteral("@place"));
        }
        return false;
    }

    bool bind(const QString &source, const QString &target)
    {
        return remember(target,
                        ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr,
                                MS_BIND, nullptr)
                            == 0);
    }
    bool tmpfs(const QString &target)
    {
        return remember(
            target,
            ::mount("zentidy-test", QFile::encodeName(target).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m")
                == 0);
    }
    // A tmpfs in the place of the folder `target`, holding what it held (the
    // folder itself kept beside it, as `target`.kept).
    bool tmpfsInPlace(const QString &target)
    {
        const QString kept = target + QStringLiteral(".kept");
        if (!QDir().rename(target, kept))
            return false;
        testsupport::makeDir(target);
        return tmpfs(target)
            && run(tool("cp"), {QStringLiteral("-a"), QStringLiteral("--"), kept + QStringLiteral("/."), target});
    }
    // The mount at `target` (one of this set's) made read-only, where
    // nothing can be written whoever asks (root included), or writable again.
    static bool readOnly(const QString &target, bool on = true)
    {
        return ::mount(nullptr, QFile::encodeName(target).constData(), nullptr,
                       MS_REMOUNT | MS_BIND | (on ? MS_RDONLY : 0), nullptr)
            == 0;
    }
    // A FUSE view of `source`, as a user's bindfs shows it, over whatever
    // the target held. bindfs takes no "--"; both paths are absolute, so
    // neither reads as an option.
    bool bindfs(const QString &source, const QString &target)
    {
        return source.startsWith(QLatin1Char('/')) && target.startsWith(QLatin1Char('/'))
            && remember(target,
                        run(tool("bindfs"), {QStringLiteral("-o"), QStringLiteral("nonempty"), source, target}));
    }
    // `upper` (with its sibling work folder `work`, on the same file system)
    // over `lower`, at `target`: what is removed there goes from `upper`.
    bool overlay(const QString &lower, const QString &upper, const QString &work, const QString &target)
    {
        const QByteArray options = "lowerdir=" + QFile::encodeName(lower) + ",upperdir=" + QFile::encodeName(upper)
            + ",workdir=" + QFile::encodeName(work);
        return remember(
            target, ::mount("overlay", QFile::encodeName(target).constData(), "overlay", 0, options.constData()) == 0);
    }
    // A btrfs image of `megabytes` at `image`, holding `subvolumes` at its
    // top level (made through a mount at `scratch`, released again).
    bool makeBtrfs(const QString &image, int megabytes, const QStringList &subvolumes, const QString &scratch)
    {
        if (!blankImage(image, megabytes)
            || !run(tool("mkfs.btrfs"), {QStringLiteral("-q"), QStringLiteral("-f"), image}))
            return false;
        testsupport::makeDir(scratch);
        if (!btrfs(image, scratch))
            return false;
        bool made = true;
        for (const QString &subvolume : subvolumes)
            made = made
                && run(tool("btrfs"),
                       {QStringLiteral("-q"), QStringLiteral("subvolume"), QStringLiteral("create"),
                        scratch + QLatin1Char('/') + subvolume});
        release(scratch);
        return made;
    }
    // A btrfs subvolume made at `path`, inside a btrfs mounted above it: a
    // folder with a device of its own, and no mount.
    static bool subvolume(const QString &path)
    {
        return run(
            tool("btrfs"),
            {QStringLiteral("-q"), QStringLiteral("subvolume"), QStringLiteral("create"), QStringLiteral("--"), path});
    }
    // The image's top level (no subvolume) or the subvolume `subvolume` (a
    // path from the top level) at `target`.
    bool btrfs(const QString &image, const QString &target, const QString &subvolume = {})
    {
        return loop(image, target, subvolume.isEmpty() ? QString() : QStringLiteral(",subvol=") + subvolume);
    }
    // An ext4 partition of `megabytes` in the image `image`.
    bool makePartition(const QString &image, int megabytes)
    {
        return blankImage(image, megabytes)
            && run(tool("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image});
    }
    // The partition in `image` at `target`.
    bool partition(const QString &image, const QString &target) { return loop(image, target, {}); }

    // Detaches the mount at `target` now.
    void release(const QString &target)
    {
        const QByteArray encoded = QFile::encodeName(target);
        for (auto it = m_targets.end(); it != m_targets.begin();) {
            --it;
            if (*it == encoded) {
                ::umount2(encoded.constData(), MNT_DETACH);
                m_targets.erase(it);
                return;
            }
        }
    }
    void releaseAll()
    {
        while (!m_targets.empty()) {
            ::umount2(m_targets.back().constData(), MNT_DETACH);
            m_targets.pop_back();
        }
    }

private:
    static bool blankImage(const QString &image, int megabytes)
    {
        QFile file(image);
        return file.open(QIODevice::WriteOnly) && file.resize(qint64(megabytes) << 20);
    }
    // The file system in `image` at `target`, with `options` besides. An
    // image mounted again is the same file system: mount gives it the loop
    // device it already has, as a disk's partition is one device.
    bool loop(const QString &image, const QString &target, const QString &options)
    {
        return remember(
            target,
            run(tool("mount"),
                {QStringLiteral("-o"), QStringLiteral("loop") + options, QStringLiteral("--"), image, target}));
    }
    static QString tool(const char *name)
    {
        return QStandardPaths::findExecutable(
            QLatin1String(name),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")});
    }
    static bool run(const QString &program, const QStringList &arguments)
    {
        if (program.isEmpty())
            return false;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    bool remember(const QString &target, bool ok)
    {
        if (ok)
            m_targets.push_back(QFile::encodeName(target));
        return ok;
    }

    std::vector<QByteArray> m_targets;
};
