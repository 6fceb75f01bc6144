/*
 * Answers questions about mounted NTFS and removable volumes from the mount table, lists their
 * top-level entries, and deletes or unmounts on request. No result is kept here between calls, so
 * an answer holds only for the moment it was read. The table may name a path as the machine's or
 * as one below the root, so file-system lookups go through infoAt(), which tries both spellings.
 * Listing and deletion are linked: getDiskFile() records in each entry what it saw, and
 * removeChecked() hands that record over for comparison before anything is removed.
 */
#include "engines/ntfs/USBServices.h"

#include "core/SeenStat.h"
#include "fs/CheckedRemoval.h"
#include "platform/DiskService.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sys/statvfs.h>

namespace {

// Returns a reference, so setUnmounterForTesting() assigns straight into the one static slot.
// While the slot is empty, unmount() goes to the disk service.
USBServices::Unmounter &unmounterForTesting()
{
    static USBServices::Unmounter unmounter;
    return unmounter;
}

QString machineRoot()
{
    return Paths::current().root();
}

// A URL's folder path without the trailing slash a folder URL carries.
QString folderPath(const QUrl &url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // The size check keeps "/" from being cut to nothing, while "/media/DATA//" becomes
    // "/media/DATA".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The machine path of a rooted path (what the mount table names).
QString unrooted(const QString &path)
{
    const QString root = machineRoot();
    // The slash in the prefix test keeps a sibling out: with root "/tmp/t", "/tmp/t/dev/sdb1"
    // becomes "/dev/sdb1", but "/tmp/t2/x" stays whole. The root itself leaves an empty rest and
    // becomes "/".
    if (!root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/'))))
        return path.mid(root.size()).isEmpty() ? QStringLiteral("/") : path.mid(root.size());
    return path;
}

// "sdb1" of "/dev/sdb1" (a source under the test root counts as the machine's); "" for anything else.
QString deviceName(const QString &source)
{
    const QString device = unrooted(source);
    // "/dev/" is 5 characters long, so the size check rejects a source with nothing after it. A
    // source such as "tmpfs" fails the prefix test.
    if (!device.startsWith(QLatin1String("/dev/")) || device.size() <= 5)
        return {};
    return device.mid(5);
}

// The closing slash marks the URL as a folder; folderPath() takes it off again before a lookup.
QUrl folderURL(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(path);
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

// The mount points in force, each once, in mount-table order.
QStringList mountPoints(const Volumes &volumes)
{
    const auto all = volumes.mounts();
    if (!all)
        return {};
    QStringList points;
    QSet<QString> seen;
    for (const Volumes::Mount &mount : *all) {
        // A mount point can occur more than once when mounts are stacked on it. Only its first
        // place counts, so callers don't build two records for one path.
        if (!seen.contains(mount.mountPoint)) {
            seen.insert(mount.mountPoint);
            points.append(mount.mountPoint);
        }
    }
    return points;
}

} // namespace

// Counterpart of unrooted(). Applying it twice changes nothing, so callers may pass either
// spelling of a path.
QString USBServices::rooted(const QString &path)
{
    const QString root = machineRoot();
    // A path the mount table already names below the root stays as it is.
    if (root.isEmpty() || path == root || path.startsWith(root + QLatin1Char('/')))
        return path;
    return root + path;
}

namespace {

// The file system mounted at `path`, whether the table names it as the
// machine's path or as the path below the root (the same thing outside tests).
std::optional<Volumes::FileSystemInfo> infoAt(const Volumes &volumes, const QString &path)
{
    const QString own = USBServices::mountPoint();
    // The tool's own mount point goes along in the same spelling as the path, here as the
    // machine's and below with the root in front.
    if (auto info = volumes.fileSystemInfo(unrooted(path), own))
        return info;
    return volumes.fileSystemInfo(USBServices::rooted(path), USBServices::rooted(own));
}

} // namespace

// Given as the machine path, so whoever opens files there has to pass it through rooted() first.
QString USBServices::mountPoint()
{
    return unrooted(Paths::current().path(Paths::Location::NTFSMountPoint));
}

QString USBServices::fileSystemType(const QString &path)
{
    const auto info = infoAt(Volumes(machineRoot()), path);
    return info ? info->type : QString();
}

bool USBServices::isRemounted()
{
    return fileSystemType(mountPoint()).contains(Volumes::fuseType());
}

QString USBServices::remountedDevice()
{
    const auto info = infoAt(Volumes(machineRoot()), mountPoint());
    // The FUSE type is checked first because an ordinary mount at this point would also have a
    // device, which must not be reported as remounted.
    if (!info || !info->type.contains(Volumes::fuseType()))
        return {};
    return deviceName(info->device);
}

qint64 USBServices::freeSize(const QString &path)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(rooted(path)).constData(), &fs) != 0)
        return 0;
    // Counts the blocks open to ordinary users, in units of the fragment size: 1000 blocks of 4096
    // bytes give 4096000. Widening both factors to 64 bits first keeps the product from
    // overflowing a narrower type.
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

QList<USBModelsRef> USBServices::getNTFSInfo()
{
    QList<USBModelsRef> result;
    const Volumes volumes(machineRoot());
    for (const QString &point : mountPoints(volumes)) {
        const auto info = infoAt(volumes, point);
        // Volumes gives the tool's own FUSE mount a different type, so the exact comparison leaves
        // it out.
        if (!info || info->type != QLatin1String("ntfs"))
            continue;
        const QUrl url = folderURL(rooted(point));
        const QString device = getDevInfo(url);
        // The device name is what refreshRemounted() later finds a record by, so a volume without
        // one is not listed.
        if (device.isEmpty())
            continue;
        QString name = volumes.resourceValue(point, Volumes::Resource::Name).value_or(QVariant()).toString();
        // An unnamed volume takes the last part of its mount point: "/media/DATA" shows as "DATA".
        if (name.isEmpty())
            name = QFileInfo(point).fileName();
        result.append(
            std::make_shared<USBModels>(url, device, name, QStringLiteral("SD"), freeSize(point), getDiskFile(url)));
    }
    return result;
}

QString USBServices::getDevInfo(const QUrl &url)
{
    const auto info = infoAt(Volumes(machineRoot()), folderPath(url));
    return info ? deviceName(info->device) : QString();
}

QList<DetailInfoRef> USBServices::getDiskFile(const QUrl &url)
{
    const QString path = folderPath(url);
    const QDir dir(path);
    if (!dir.exists())
        return {};
    // Every entry is dated with its volume's creation, as the volume tells it.
    QDateTime date = QFileInfo(path).birthTime();
    // Not every file system records a creation time; the current time then stands in, the same for
    // all entries of this listing.
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    QList<DetailInfoRef> files;
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        // The index is the number of entries kept so far, so skipped names leave no gaps: the
        // first file kept gets 0, the next 1. Size stays 0 because nothing is measured here.
        DetailInfo::Init init{.state = 0,
                              .findex = qint64(files.size()),
                              .title = entry.fileName(),
                              .size = 0,
                              .kind = DetailKind::ntfs,
                              .date = date,
                              .url = QUrl::fromLocalFile(entry.absoluteFilePath()),
                              .description = QString(),
                              .childrenInfos = ChildrenInfos()};
        auto file = std::make_shared<DetailInfo>(std::move(init));
        // Taken at listing time, as this is the state removeChecked() compares with before it
        // deletes.
        file->seen = SeenStat::of(entry.absoluteFilePath());
        files.append(std::move(file));
    }
    return files;
}

// Writes into the shared record itself, so every holder of it sees the new files and free space,
// and the returned list holds the same records. A null record is left alone like a row out of
// range.
QList<USBModelsRef> USBServices::getNTFSFolderInfo(int row, const QList<USBModelsRef> &usbModels)
{
    if (row < 0 || row >= usbModels.size() || !usbModels.at(row))
        return usbModels;
    const USBModelsRef &record = usbModels.at(row);
    record->files = getDiskFile(QUrl::fromLocalFile(rooted(mountPoint())));
    record->size = freeSize(mountPoint());
    return usbModels;
}

bool USBServices::refreshRemounted(const QString &diskId, const QList<USBModelsRef> &usbModels)
{
    for (int row = 0; row < usbModels.size(); ++row) {
        if (usbModels.at(row) && usbModels.at(row)->diskId == diskId) {
            getNTFSFolderInfo(row, usbModels);
            return true;
        }
    }
    return false;
}

USBServices::Removal USBServices::removeChecked(const QList<DetailInfoRef> &files)
{
    Removal result;
    // Only what lies on the remounted volume is ever removed.
    const QString mount = QDir::cleanPath(rooted(mountPoint())) + QLatin1Char('/');
    for (const DetailInfoRef &file : files) {
        if (!file || file->state != 1 || !QDir::cleanPath(file->url.toLocalFile()).startsWith(mount))
            continue;
        if (!file->seen) { // it could not be looked at when listed: nothing to compare it with
            ++result.changed;
            continue;
        }
        // An entry skipped for a reason other than a change adds to none of the three counts, so
        // their sum can be lower than the number of checked files.
        const CheckedRemoval::Result done = CheckedRemoval::remove(*file->seen);
        if (done.removed())
            ++result.removed;
        else if (done.skippedAsChanged())
            ++result.changed;
        else if (!done.skipped())
            ++result.failed;
    }
    return result;
}

QList<USBServices::RemovableVolume> USBServices::removableVolumes()
{
    QList<RemovableVolume> result;
    const Volumes volumes(machineRoot());
    for (const QString &point : mountPoints(volumes)) {
        const auto info = infoAt(volumes, point);
        if (!info || !info->removable || !info->unmountable)
            continue;
        RemovableVolume volume;
        volume.url = folderURL(rooted(point));
        volume.name = volumes.resourceValue(point, Volumes::Resource::Name).value_or(QVariant()).toString();
        volume.description = info->description;
        volume.type = info->type;
        volume.removable = info->removable;
        volume.writable = info->writable;
        volume.unmountable = info->unmountable;
        volume.device = info->device;
        result.append(volume);
    }
    return result;
}

void USBServices::unmount(const QString &device, const QString &path, Done done)
{
    if (unmounterForTesting()) {
        unmounterForTesting()(device, path, std::move(done));
        return;
    }
    // The disk service is told only the device; the path serves a replaced unmounter. The
    // service's message text is dropped and `done` gets just the outcome.
    DiskService::unmount(device, [done = std::move(done)](bool ok, const QString &) { done(ok); });
}

void USBServices::setUnmounterForTesting(Unmounter unmounter)
{
    unmounterForTesting() = std::move(unmounter);
}

bool USBServices::ntfsInstalled()
{
    return !ntfsProgram().isEmpty();
}

QString USBServices::ntfsProgram()
{
    // Debian installs it in /bin (merged with /usr/bin); a local build goes to /usr/local/bin.
    for (const char *path : {"/usr/bin/ntfs-3g", "/bin/ntfs-3g", "/usr/local/bin/ntfs-3g"}) {
        const QFileInfo program(rooted(QLatin1String(path)));
        if (program.exists() && program.isFile() && program.absoluteFilePath().contains(QLatin1String("/bin/ntfs-3g")))
            return program.absoluteFilePath();
    }
    return {};
}

bool USBServices::fuseInstalled()
{
    return QFileInfo::exists(rooted(QStringLiteral("/dev/fuse")));
}
