/*
 * Reads the kernel's mount table and answers questions about single volumes: capacity, label,
 * removability, file-system type and icon. mounts() parses the table anew on each call, and
 * mountAt(), which the path-based queries start from, picks the entry in force at a mount point.
 * Other facts come from statvfs and from small files under /sys, /dev and /run/udev. The paths
 * opened here are prefixed with root(), while the paths taken and returned are not. No mount data
 * is kept between calls, so two queries can see different tables.
 */
#include "platform/Volumes.h"

#include "platform/MountView.h"
#include "platform/SysFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/statvfs.h>

namespace {

bool isUnder(const QString &path, const QString &folder)
{
    // The slash matters: /runner is not under /run.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// by-label names escape unsafe bytes as "\xHH".
QString unescapeLabel(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // "My\x20Disk" becomes "My Disk": at index 2 the digits 20 give byte 32, and i moves past
        // all four characters. Bytes are gathered first and decoded as UTF-8 at the end, because
        // one character may be spread over several escapes.
        if (bytes.at(i) == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes.at(i));
    }
    return QString::fromUtf8(out);
}

} // namespace

Volumes::Volumes(QString root) : MachineReader(std::move(root)) {}

std::optional<QList<Volumes::Mount>> Volumes::mounts() const
{
    const auto data = SysFiles::read(root() + QStringLiteral("/proc/self/mountinfo"), 16 << 20);
    if (!data)
        return std::nullopt;
    const QList<MountView::Line> table = MountView::parse(*data);
    QList<Mount> result;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const MountView::Line &line = table.at(i);
        // A mount is read-only if either its own options or those of the whole file system say so.
        // Splitting at commas keeps "errors=remount-ro" from matching "ro".
        result.append({QFile::decodeName(line.mountPoint), QFile::decodeName(line.root), QFile::decodeName(line.source),
                       QString::fromUtf8(line.type), QString::fromUtf8(line.majorMinor),
                       line.options.split(',').contains("ro") || line.superOptions.split(',').contains("ro"),
                       MountView::kindOf(table, i) == MountView::Kind::View});
    }
    return result;
}

bool Volumes::isNetworkFileSystem(const QString &fsType)
{
    static const QSet<QString> network{
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("afs"),
        QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("9p"),
    };
    // Names must match exactly; a FUSE type counts only in a full form such as "fuse.sshfs", so
    // plain "fuse" is local.
    return network.contains(fsType);
}

bool Volumes::isHidden(const Mount &mount)
{
    // Drives are block devices, network shares, or pools that name no device.
    const bool drive = (mount.device.startsWith(QLatin1String("/dev/")) && mount.fsType != QLatin1String("squashfs"))
        || isNetworkFileSystem(mount.fsType) || mount.fsType == QLatin1String("zfs");
    if (!drive)
        return true;
    // A bind mount of a folder or file (containers bind /etc/hosts), or a
    // file system shown at another place too, is not a volume of its own.
    if (mount.view)
        return true;
    const QString &at = mount.mountPoint;
    // Removable media are commonly mounted under /run/media, so /run/media/user/USB stays visible
    // while the rest of /run is hidden.
    if (isUnder(at, QStringLiteral("/run")))
        return !isUnder(at, QStringLiteral("/run/media"));
    for (const char *system : {"/proc", "/sys", "/dev", "/boot", "/snap", "/var/lib/docker", "/var/snap"}) {
        if (isUnder(at, QLatin1String(system)))
            return true;
    }
    return false;
}

std::optional<QStringList> Volumes::mountedVolumePaths(bool skipHidden) const
{
    const auto all = mounts();
    if (!all)
        return std::nullopt;
    QStringList paths;
    // One drive is listed once, at its first volume: a btrfs pool's
    // subvolumes share its device and its capacity.
    QSet<QString> seenPaths, seenDevices;
    // Duplicate mount points are dropped in both modes, but the device check applies only with
    // skipHidden. With "/" and "/home" both on device 0:30, skipHidden lists just "/"; without it
    // both appear.
    auto take = [&](const Mount &mount, bool startup) {
        if (seenPaths.contains(mount.mountPoint))
            return;
        if (skipHidden && !startup && (isHidden(mount) || seenDevices.contains(mount.majorMinor)))
            return;
        seenPaths.insert(mount.mountPoint);
        seenDevices.insert(mount.majorMinor);
        paths.append(mount.mountPoint);
    };
    // The start-up volume leads whatever its file system (a container's is an
    // overlay); a later mount over "/" is the one in force.
    for (auto it = all->crbegin(); it != all->crend(); ++it) {
        if (it->mountPoint == QLatin1String("/")) {
            take(*it, true);
            break;
        }
    }
    for (const Mount &mount : *all)
        take(mount, false);
    return paths;
}

std::optional<Volumes::Mount> Volumes::mountAt(const QString &path) const
{
    const auto all = mounts();
    if (!all)
        return std::nullopt;
    // Only the form is normalised, as in "/media/usb/" to "/media/usb". A folder inside a volume
    // matches nothing, so callers must pass the mount point itself.
    const QString wanted = QDir::cleanPath(path);
    // The last mount at a point hides the earlier ones.
    for (auto it = all->crbegin(); it != all->crend(); ++it) {
        if (it->mountPoint == wanted)
            return *it;
    }
    return std::nullopt;
}

std::optional<Volumes::Capacity> Volumes::capacity(const QString &mountPoint) const
{
    // Blocks are counted in units of f_frsize: 1000 blocks of 4096 bytes make 4096000. Casting
    // first keeps the product in 64 bits. f_bfree also counts blocks reserved for the superuser,
    // so free can exceed available.
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(root() + mountPoint).constData(), &fs) != 0)
        return std::nullopt;
    // "Available" is what an ordinary user may still write, as df shows it.
    return Capacity{quint64(fs.f_blocks) * fs.f_frsize, quint64(fs.f_bavail) * fs.f_frsize,
                    quint64(fs.f_bfree) * fs.f_frsize};
}

bool Volumes::isRemovable(const Mount &mount) const
{
    // /sys/dev/block/<major:minor> leads to the partition; "removable" sits on its disk.
    const QString link = root() + QStringLiteral("/sys/dev/block/") + mount.majorMinor;
    QString dir = QFileInfo(link).canonicalFilePath();
    // Network shares and pools have no block entry, and count as fixed.
    if (dir.isEmpty())
        return false;
    // 8:1 may resolve to a folder ending in sda/sda1; its "partition" file shows that the flag is
    // one level up, in sda. A whole disk has no such file and is read directly.
    if (QFileInfo::exists(dir + QStringLiteral("/partition")))
        dir = QFileInfo(dir).path();
    // A missing or unreadable flag also means not removable.
    return SysFiles::readInteger(dir + QStringLiteral("/removable")).value_or(0) == 1;
}

QString Volumes::label(const Mount &mount) const
{
    if (!mount.device.startsWith(QLatin1String("/dev/")))
        return {};
    const QString device = QFileInfo(mount.device).fileName();
    const QDir labels(root() + QStringLiteral("/dev/disk/by-label"));
    // QDir::System is needed because the links lead to device nodes, which are not regular files.
    // Sorting makes the choice repeatable when two labels point to one device.
    for (const QFileInfo &entry : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        // Only the last parts are compared: a link to ../../sda1 and /dev/sda1 both give sda1.
        if (entry.isSymLink() && QFileInfo(entry.symLinkTarget()).fileName() == device)
            return unescapeLabel(entry.fileName());
    }
    return {};
}

std::optional<QVariant> Volumes::resourceValue(const QString &path, Resource key) const
{
    const auto mount = mountAt(path);
    if (!mount)
        return std::nullopt;
    switch (key) {
    case Resource::Name: {
        // The file system's label, else the mount point's own name.
        QString name = label(*mount);
        if (name.isEmpty())
            name = QFileInfo(mount->mountPoint).fileName();
        // The root "/" has no last part, so it is its own name.
        if (name.isEmpty())
            name = mount->mountPoint;
        return QVariant(name);
    }
    case Resource::TotalCapacity:
    case Resource::AvailableCapacity: {
        const auto figures = capacity(mount->mountPoint);
        if (!figures)
            return std::nullopt;
        return QVariant(qint64(key == Resource::TotalCapacity ? figures->total : figures->available));
    }
    case Resource::FreeCapacity: {
        const auto figures = capacity(mount->mountPoint);
        if (!figures)
            return std::nullopt;
        return QVariant(qint64(figures->free.value_or(figures->available)));
    }
    case Resource::IsRemovable: return QVariant(isRemovable(*mount));
    case Resource::IsLocal: return QVariant(!isNetworkFileSystem(mount->fsType));
    }
    return std::nullopt;
}

std::optional<Volumes::Capacity> Volumes::capacityOf(const QString &path) const
{
    const auto mount = mountAt(path);
    return mount ? capacity(mount->mountPoint) : std::nullopt;
}

QString Volumes::iconName(const QString &path) const
{
    const auto mount = mountAt(path);
    if (!mount)
        return QStringLiteral("drive-harddisk");
    // Tested first, so a network share never reaches the removable-disk lookup.
    if (isNetworkFileSystem(mount->fsType))
        return QStringLiteral("folder-remote");
    return isRemovable(*mount) ? QStringLiteral("drive-removable-media") : QStringLiteral("drive-harddisk");
}

QString Volumes::udevFileSystemType(const Mount &mount) const
{
    // The record for device 8:1 is the file "b8:1".
    const auto data = SysFiles::read(root() + QStringLiteral("/run/udev/data/b") + mount.majorMinor, 1 << 20);
    if (!data)
        return {};
    for (const QByteArray &line : data->split('\n')) {
        // The prefix is 13 characters long, so "E:ID_FS_TYPE=exfat" yields "exfat".
        if (line.startsWith("E:ID_FS_TYPE="))
            return QString::fromUtf8(line.mid(13));
    }
    return {};
}

std::optional<Volumes::FileSystemInfo> Volumes::fileSystemInfo(const QString &path, const QString &fuseMountPoint) const
{
    const auto mount = mountAt(path);
    if (!mount)
        return std::nullopt;
    FileSystemInfo info;
    // Sources that are not paths, such as a pool called "tank", leave the device empty, and then
    // the removable test is skipped.
    info.device = mount->device.startsWith(QLatin1Char('/')) ? mount->device : QString();
    info.removable = !info.device.isEmpty() && isRemovable(*mount);
    info.writable = !mount->readOnly;
    // The start-up volume and the system's own mounts are never offered for unmounting.
    info.unmountable = mount->mountPoint != QLatin1String("/") && !isHidden(*mount);
    const QString &kernel = mount->fsType;
    const bool fuse = kernel == QLatin1String("fuseblk") || kernel.startsWith(QLatin1String("fuse."))
        || kernel == QLatin1String("fuse");
    // This test must come before the general ones: at the given mount point the type is
    // fuseType(), whichever FUSE name the kernel shows for it.
    if (fuse && !fuseMountPoint.isEmpty() && mount->mountPoint == QDir::cleanPath(fuseMountPoint)) {
        info.type = fuseType();
        info.description = QStringLiteral("NTFS (FUSE)");
        return info;
    }
    QString udev;
    // The udev record is read just for these mounts; for the rest the kernel's name is used as it
    // is.
    if (kernel == QLatin1String("fuseblk") || kernel == QLatin1String("fuse.ntfs-3g"))
        udev = udevFileSystemType(*mount);
    // ntfs-3g mounts as "fuseblk"; without udev's word on the device it is taken for NTFS.
    const bool ntfs = kernel == QLatin1String("ntfs") || kernel == QLatin1String("ntfs3")
        || kernel == QLatin1String("fuse.ntfs-3g")
        || (kernel == QLatin1String("fuseblk") && (udev.isEmpty() || udev == QLatin1String("ntfs")));
    // On "fuseblk", udev's "exfat" makes this false, and the code below then reports type exfat,
    // described as ExFAT.
    if (ntfs) {
        info.type = QStringLiteral("ntfs");
        info.description = QStringLiteral("NTFS");
        return info;
    }
    info.type = kernel == QLatin1String("fuseblk") && !udev.isEmpty() ? udev : kernel;
    static const QHash<QString, QString> names{
        {QStringLiteral("vfat"), QStringLiteral("MS-DOS (FAT)")},
        {QStringLiteral("exfat"), QStringLiteral("ExFAT")},
        {QStringLiteral("ext4"), QStringLiteral("ext4")},
        {QStringLiteral("ext3"), QStringLiteral("ext3")},
        {QStringLiteral("ext2"), QStringLiteral("ext2")},
        {QStringLiteral("btrfs"), QStringLiteral("Btrfs")},
        {QStringLiteral("xfs"), QStringLiteral("XFS")},
        {QStringLiteral("iso9660"), QStringLiteral("ISO 9660")},
        {QStringLiteral("udf"), QStringLiteral("UDF")},
        {QStringLiteral("hfsplus"), QStringLiteral("Mac OS Extended")},
        {QStringLiteral("apfs"), QStringLiteral("APFS")},
    };
    // A type not in the table, zfs for one, is described by its own name.
    info.description = names.value(info.type, info.type);
    return info;
}
