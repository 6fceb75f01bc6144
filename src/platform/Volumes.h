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
    enum class Resource { Name, TotalCapacity, AvailableCapacity, IsRemovable, IsLocal };

    struct Mount {
        QString mountPoint;
        QString root;       // the folder of the file system mounted there
        QString device;     // the mount source, "/dev/sda1", "server:/share", ...
        QString fsType;
        QString majorMinor; // "8:1"
    };

    explicit Volumes(QString root = {});
    virtual ~Volumes() = default;

    // Every mount in mountinfo order; none when mountinfo cannot be read.
    std::optional<QList<Mount>> mounts() const;
    // The volumes a person would call drives, "/" first, the others in
    // mountinfo order. With skipHidden, kernel and system mounts (proc, tmpfs,
    // /boot, snap images...), bind mounts and second mounts of one file
    // system are left out; "/" never is.
    std::optional<QStringList> mountedVolumePaths(bool skipHidden = true) const;
    // One resource of the volume mounted at `path`: none when the read fails
    // (no such mount, statvfs error); an invalid QVariant when it has no value.
    virtual std::optional<QVariant> resourceValue(const QString &path, Resource key) const;
    // A freedesktop icon name for the volume.
    QString iconName(const QString &path) const;

    static bool isNetworkFileSystem(const QString &fsType);
    // Undoes mountinfo's octal escapes ("\040" for a blank).
    static QString unescapeMountField(const QByteArray &field);

protected:
    struct Capacity {
        quint64 total = 0;
        quint64 available = 0;
    };
    // statvfs of the mount point (under root); none on failure.
    virtual std::optional<Capacity> capacity(const QString &mountPoint) const;

private:
    std::optional<Mount> mountAt(const QString &path) const;
    bool isRemovable(const Mount &mount) const;
    QString label(const Mount &mount) const;
    static bool isHidden(const Mount &mount);
};
