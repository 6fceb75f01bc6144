#pragma once

// A real NTFS partition for tests: a 64 MiB image made with mkntfs on a loop
// device, the helper's root made to reach it (its device node for the loop
// device, FUSE's node, the real ntfs-3g, umount, rsync and mount, the real
// /proc), and the partition mounted by ntfs-3g at a folder as the desktop
// would have it. Needs root, FUSE, a free loop device and Debian's ntfs-3g,
// ntfsprogs and rsync; prepare() says when the machine has not. Only the
// mounts made here (and the helper's mount point, once named) and the loop
// device attached here are ever unmounted or detached, by release() or at the
// latest by the destructor.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace helpertest {

struct ToolOutcome {
    int code = -1;
    QByteArray out;
};

inline ToolOutcome runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return {};
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

// The machine's own command of that name; "" when it is not installed.
inline QString findTool(const char *name)
{
    return QStandardPaths::findExecutable(
        QLatin1String(name),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// Whether anything is mounted at `path` now, as this process sees the mount table.
inline bool mountedAt(const QString &path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = " " + QFile::encodeName(QDir::cleanPath(path)) + " ";
    return table.readAll().contains(wanted);
}

class NtfsLoopImage
{
public:
    enum class State { Ready, Unavailable, Failed };
    struct Preparation {
        State state = State::Failed;
        std::string reason;
    };

    NtfsLoopImage() = default;
    NtfsLoopImage(const NtfsLoopImage &) = delete;
    NtfsLoopImage &operator=(const NtfsLoopImage &) = delete;
    ~NtfsLoopImage() { release(); }

    // Makes the image in `folder`, prepares `helperRoot` and mounts the
    // partition at `volume` (made if missing). Unavailable: this machine
    // cannot have it (the test skips); Failed: something that should work
    // did not.
    Preparation prepare(const QString &folder, const QString &helperRoot, const QString &volume)
    {
        if (::geteuid() != 0)
            return {State::Unavailable, "needs root"};
        struct stat fuse {};
        if (::stat("/dev/fuse", &fuse) != 0 || !S_ISCHR(fuse.st_mode))
            return {State::Unavailable, "no FUSE device"};
        for (const char *name : {"mkntfs", "ntfs-3g", "ntfsls", "ntfscat", "losetup", "umount", "rsync", "mount"})
            if (findTool(name).isEmpty())
                return {State::Unavailable, std::string(name) + " is not installed"};
        const QString image = folder + QStringLiteral("/disk.img");
        {
            QFile file(image);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20))
                return {State::Failed, "the image file cannot be made"};
        }
        const ToolOutcome attach =
            runTool(findTool("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image});
        if (attach.code != 0)
            return {State::Unavailable, "no loop device can be attached here"};
        m_loop = QString::fromUtf8(attach.out).trimmed();
        if (runTool(findTool("mkntfs"),
                    {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-L"), QStringLiteral("Tour"), m_loop})
                .code
            != 0)
            return {State::Failed, "mkntfs failed on " + m_loop.toStdString()};
        // The helper's root: its device nodes, the real commands, the real mount table.
        struct stat loop {};
        if (::stat(m_loop.toUtf8().constData(), &loop) != 0 || !S_ISBLK(loop.st_mode))
            return {State::Failed, m_loop.toStdString() + " is not a block device"};
        testsupport::makeDir(helperRoot + QStringLiteral("/dev"));
        m_device = helperRoot + QStringLiteral("/dev/") + loopName();
        if (::mknod(m_device.toUtf8().constData(), S_IFBLK | 0600, loop.st_rdev) != 0
            || ::mknod((helperRoot + QStringLiteral("/dev/fuse")).toUtf8().constData(), S_IFCHR | 0600, fuse.st_rdev)
                != 0)
            return {State::Unavailable, "device nodes cannot be made here"};
        testsupport::makeDir(helperRoot + QStringLiteral("/usr/bin"));
        for (const char *name : {"ntfs-3g", "umount", "rsync", "mount"})
            if (!QFile::link(findTool(name), helperRoot + QStringLiteral("/usr/bin/") + QLatin1String(name)))
                return {State::Failed, std::string("the root's ") + name + " cannot be linked"};
        if (!QFileInfo::exists(helperRoot + QStringLiteral("/proc"))
            && !QFile::link(QStringLiteral("/proc"), helperRoot + QStringLiteral("/proc")))
            return {State::Failed, "the root's /proc cannot be linked"};
        // The partition as the desktop mounted it.
        m_volume = QDir::cleanPath(volume);
        QDir().mkpath(m_volume);
        if (runTool(findTool("ntfs-3g"), {m_device, m_volume}).code != 0)
            return {State::Failed, "ntfs-3g cannot mount " + m_device.toStdString()};
        m_made << m_volume;
        return {State::Ready, {}};
    }

    // A mount point where the helper mounts the partition: unmounted on release too.
    void adopt(const QString &mountPoint) { m_made.prepend(QDir::cleanPath(mountPoint)); }

    // Unmounts `point` when mounted; false when it stays mounted.
    static bool unmount(const QString &point)
    {
        for (int i = 0; i < 10 && mountedAt(point); ++i) {
            runTool(findTool("umount"), {QStringLiteral("--"), point});
            if (mountedAt(point))
                QThread::msleep(200);
        }
        return !mountedAt(point);
    }

    // Unmounts what was made or adopted and detaches the loop device. A
    // mount that stays busy is detached lazily, so that the removal of the
    // temporary folders never reaches into the partition.
    void release()
    {
        for (const QString &point : std::as_const(m_made))
            if (!unmount(point))
                runTool(findTool("umount"), {QStringLiteral("--lazy"), QStringLiteral("--"), point});
        m_made.clear();
        if (!m_loop.isEmpty())
            runTool(findTool("losetup"), {QStringLiteral("-d"), m_loop});
        m_loop.clear();
    }

    // "/dev/loop7"; "loop7", the name the helper is given; the loop
    // device's node in the helper's root; where the desktop's mount is.
    QString loop() const { return m_loop; }
    QString loopName() const { return QFileInfo(m_loop).fileName(); }
    QString device() const { return m_device; }
    QString volume() const { return m_volume; }

    // Read offline from the loop device (nothing of it may be mounted then):
    // the names in the file system's top folder, and a file's content there.
    QStringList rootNames() const
    {
        QStringList names;
        for (const QByteArray &line : runTool(findTool("ntfsls"), {m_loop}).out.split('\n'))
            if (!line.isEmpty())
                names << QString::fromUtf8(line);
        return names;
    }
    QByteArray content(const QString &name) const { return runTool(findTool("ntfscat"), {m_loop, name}).out; }

private:
    QString m_loop, m_device, m_volume;
    QStringList m_made;
};

} // namespace helpertest
