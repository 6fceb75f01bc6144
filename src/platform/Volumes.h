#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include "platform/MachineReader.h"

#include <optional>

// The mounted volumes as the file manager lists them, with their resource
// values read one at a time. The Linux backend reads root +
// "/proc/self/mountinfo", asks statvfs for the capacities, and reads
// removability from root + "/sys/dev/block" and labels from root +
// "/dev/disk/by-label". Paths it answers are the machine's (without root).
class Volumes : public MachineReader<Volumes>
{
public:
    // FreeCapacity counts the blocks reserved for root too (df's "used" is
    // total minus free); AvailableCapacity is what an ordinary user may write.
    enum class Resource { Name, TotalCapacity, AvailableCapacity, IsRemovable, IsLocal, FreeCapacity };

    struct Mount {
        QString mountPoint;
        QString root;   // the folder of the file system mounted there
        QString device; // the mount source, "/dev/sda1", "server:/share", ...
        QString fsType;
        QString majorMinor;    // "8:1"
        bool readOnly = false; // mounted "ro"
        // A view of a folder shown elsewhere, not a volume of its own (MountView).
        bool view = false;
    };

    // What the file manager's workspace tells of a mounted volume.
    struct FileSystemInfo {
        QString type;        // "ntfs", the kernel's type, or kFuseType at the tool's mount point
        QString description; // the type as a person reads it ("NTFS", "FAT", "ext4"...)
        bool removable = false;
        bool writable = false;
        bool unmountable = false;
        QString device; // the mount's source path, "/dev/sdb1"; empty for a source that is no path
    };
    // The type a FUSE mount at the NTFS tool's own mount point reads as.
    static QString fuseType() { return QStringLiteral("osxfuse"); }

    explicit Volumes(QString root = {});
    virtual ~Volumes() = default;

    // Every mount in mountinfo order; none when mountinfo cannot be read.
    std::optional<QList<Mount>> mounts() const;
    // The volumes a person would call drives, "/" first, the others in
    // mountinfo order. With skipHidden, kernel and system mounts (proc, tmpfs,
    // /boot, snap images...) and views (MountView: bind mounts, a file
    // system shown at more than one place, overlays, FUSE folder views) are
    // left out; "/" never is.
    std::optional<QStringList> mountedVolumePaths(bool skipHidden = true) const;
    // One resource of the volume mounted at `path`: none when the read fails
    // (no such mount, statvfs error); an invalid QVariant when it has no value.
    virtual std::optional<QVariant> resourceValue(const QString &path, Resource key) const;
    // The file system of the mount in force at `path` (the mount point
    // itself); none when nothing is mounted there. NTFS reads as "ntfs",
    // whether the kernel mounted it or ntfs-3g did (a FUSE block mount
    // udev knows as NTFS), except at `fuseMountPoint`, where any FUSE mount
    // reads as fuseType().
    std::optional<FileSystemInfo> fileSystemInfo(const QString &path, const QString &fuseMountPoint = {}) const;
    // A freedesktop icon name for the volume.
    QString iconName(const QString &path) const;

    static bool isNetworkFileSystem(const QString &fsType);

    struct Capacity {
        quint64 total = 0;
        quint64 available = 0;
        std::optional<quint64> free; // none: the same as available
    };
    // The capacities of the volume mounted at `path` in one read (for
    // figures sampled again and again); none when the read fails.
    std::optional<Capacity> capacityOf(const QString &path) const;

protected:
    // statvfs of the mount point (under root); none on failure.
    virtual std::optional<Capacity> capacity(const QString &mountPoint) const;

private:
    std::optional<Mount> mountAt(const QString &path) const;
    bool isRemovable(const Mount &mount) const;
    // ID_FS_TYPE of the device in udev's database; empty when unknown.
    QString udevFileSystemType(const Mount &mount) const;
    QString label(const Mount &mount) const;
    static bool isHidden(const Mount &mount);
};
