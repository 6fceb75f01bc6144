/*
 * Tracks the mounted volumes and splits the capacity of each into slices. Creating a volume reads
 * its figures and sets up a provisional "Calculating" slice; the first getDistribution() then
 * sends folders to the folder sizer, and the results return through doneApps() and doneIOS() to
 * updateDistribution(), which fits them into the used space. When both kinds are in, "Calculating"
 * becomes "Other". The default sizer walks folders on a background queue but reports on the main
 * queue, and the volume's fields have no lock, so they belong to that queue. refresh() starts a
 * new generation, and late results of an older one are dropped.
 */
#include "engines/metrics/VolumeInfo.h"

#include "core/DebugLog.h"
#include "core/DispatchQueue.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

#include <ftw.h>
#include <sys/stat.h>

namespace {

// One sizer for the whole process, built on first use; the reference lets setFolderSizer() replace
// it in place.
VolumeInfo::FolderSizer &folderSizer()
{
    static VolumeInfo::FolderSizer sizer = VolumeInfo::defaultFolderSizer();
    return sizer;
}

// A volume that reports no capacity has no shares, not NaN ones.
double fraction(qint64 bytes, qint64 capacity)
{
    return capacity > 0 ? double(bytes) / double(capacity) : 0.0;
}

// Slices of a measured kind (Apps, the backups), not the volume's own figures.
bool isMeasured(FileTypeName kind)
{
    return kind != FileTypeName::Calculating && kind != FileTypeName::Available && kind != FileTypeName::Other
        && kind != FileTypeName::System;
}

// A measured kind holds at most the used space the kinds before it left:
// a measurement that counted more (files on another volume, a file under
// two names) must not push the slices past the capacity.
void boundMeasured(QList<FileType> &slices, qint64 used)
{
    // Earlier slices take their share first. With 100 used, Apps at 80 and a backup of 50, the
    // backup is cut to 20. Only bytes change here, so the caller has to work out the fractions
    // again.
    qint64 attributed = 0;
    for (FileType &slice : slices) {
        if (!isMeasured(slice.name))
            continue;
        slice.bytes = qBound<qint64>(0, slice.bytes, qMax<qint64>(0, used - attributed));
        attributed += slice.bytes;
    }
}

// Bytes of the regular files below `path` on its own volume, as du -x
// counts them: links are not followed, other mounts are not entered, and a
// file under several names (Flatpak's hard-linked trees) counts once.
thread_local qint64 t_total = 0;
// nftw() passes no context to its callback, so the walk's state travels in these two variables.
// Being per thread, they keep walks on different worker threads apart. The pointer is set only
// while folderBytes() runs.
thread_local QSet<QPair<dev_t, ino_t>> *t_seen = nullptr;

// Returns 0 in each case, because any other value would end the walk early.
int addFile(const char *, const struct stat *st, int type, struct FTW *)
{
    if (type != FTW_F || !S_ISREG(st->st_mode))
        return 0;
    // Only files with several names can turn up twice, so the set stays small. Device and inode
    // together identify a file, as inode numbers repeat across devices.
    if (st->st_nlink > 1) {
        const QPair<dev_t, ino_t> id{st->st_dev, st->st_ino};
        if (t_seen->contains(id))
            return 0;
        t_seen->insert(id);
    }
    // Adds the file's length, not the blocks it occupies on disk.
    t_total += st->st_size;
    return 0;
}

qint64 folderBytes(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 0;
    QSet<QPair<dev_t, ino_t>> seen;
    // Both variables are set before the walk, since a worker thread may have run an earlier one
    // and left its total behind.
    t_seen = &seen;
    t_total = 0;
    // The folder itself may be a link (a distribution's /usr/local); below it none is followed.
    ::nftw(QFile::encodeName(QFileInfo(path).canonicalFilePath()).constData(), addFile, 32, FTW_PHYS | FTW_MOUNT);
    // Cleared before `seen` goes out of scope, so no pointer to a dead set remains.
    t_seen = nullptr;
    return t_total;
}

void printSize(const char *what, qint64 size)
{
    DebugLog::line(QStringLiteral("THE %1 SIZE IS %2").arg(QLatin1String(what)).arg(size));
}

} // namespace

QString name(FileTypeName kind)
{
    switch (kind) {
    case FileTypeName::Apps: return QStringLiteral("Apps");
    case FileTypeName::Music: return QStringLiteral("Music");
    case FileTypeName::Movie: return QStringLiteral("Movie");
    case FileTypeName::Picture: return QStringLiteral("Picture");
    case FileTypeName::Mail: return QStringLiteral("Mail");
    case FileTypeName::IOS: return QStringLiteral("iOS Backup");
    case FileTypeName::iCloud: return QStringLiteral("iCloud");
    case FileTypeName::iTunes: return QStringLiteral("iTunes");
    case FileTypeName::Document: return QStringLiteral("Document");
    case FileTypeName::System: return QStringLiteral("System");
    case FileTypeName::Other: return QStringLiteral("Other");
    case FileTypeName::Available: return QStringLiteral("Available");
    case FileTypeName::Calculating: return QStringLiteral("Calculating");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new kind lacks a name.
    return {};
}

// Capacity less the free blocks; where those are unknown, the available space stands in. With
// capacity 100, free 30 and available 25, used is 70.
qint64 FileDistribution::used() const
{
    return qMax<qint64>(0, capacity - free.value_or(available));
}

// Free space that is not available for use: 30 free and 25 available leave 5. Without a free
// figure the difference is 0. Used, reserved and available then add up to the capacity (70 + 5 +
// 25).
qint64 FileDistribution::reserved() const
{
    return qBound<qint64>(0, free.value_or(available) - available, capacity);
}

// True once no "Calculating" slice is left, which is also the case for an empty list.
bool FileDistribution::measured() const
{
    for (const FileType &slice : distribution)
        if (slice.name == FileTypeName::Calculating)
            return false;
    return true;
}

// What the measured kinds leave of the used space: 70 used with Apps at 20 and backups at 10 gives
// 40. A value is returned in every case, which is why the callers here dereference it without a
// test.
std::optional<FileType> FileDistribution::other() const
{
    qint64 attributed = 0;
    for (const FileType &slice : distribution) {
        if (isMeasured(slice.name))
            attributed += slice.bytes;
    }
    const qint64 rest = qMax<qint64>(0, used() - attributed);
    return FileType{FileTypeName::Other, rest, fraction(rest, capacity)};
}

VolumeInfo::VolumeInfo(const QUrl &volumeURL) : m_url(volumeURL) {}

VolumeInfoRef VolumeInfo::create(const QUrl &volumeURL)
{
    // Must be owned by a shared pointer from the start, because the measurement later calls
    // shared_from_this().
    VolumeInfoRef volume(new VolumeInfo(volumeURL));
    volume->readResourceValues();
    return volume;
}

void VolumeInfo::readResourceValues()
{
    // Clears everything before reading, so a failed read leaves an empty volume and not a mix of
    // old and new figures. Resetting startCalculating makes the next getDistribution() measure
    // again.
    name.reset();
    volumeType.reset();
    image.reset();
    capacity = 0;
    available = 0;
    free.reset();
    removable = false;
    fileDistribution.reset();
    isLocal = true;
    startCalculating = false;

    const Volumes &volumes = Volumes::current();
    const QString path = m_url.toLocalFile();
    using R = Volumes::Resource;
    std::optional<QVariant> values[5];
    const R keys[5] = {R::Name, R::TotalCapacity, R::IsRemovable, R::AvailableCapacity, R::IsLocal};
    // values and keys share their index, and the code below relies on that order. One missing
    // answer ends the read, and fileDistribution then stays empty.
    for (int i = 0; i < 5; ++i) {
        values[i] = volumes.resourceValue(path, keys[i]);
        if (!values[i]) {
            qWarning("Error in mount volumes");
            return;
        }
    }
    // Text or another value that does not convert to a number counts as 0.
    const auto number = [](const QVariant &value) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        return ok ? n : 0;
    };
    // Checks the type first, since toBool() would also accept numbers and many strings.
    const auto flag = [](const QVariant &value) { return value.typeId() == QMetaType::Bool && value.toBool(); };
    if (values[0]->typeId() == QMetaType::QString)
        name = values[0]->toString();
    capacity = number(*values[1]);
    removable = flag(*values[2]);
    available = number(*values[3]);
    isLocal = flag(*values[4]);
    // Free capacity is optional, unlike the five above; without it used() falls back on the
    // available space.
    if (const auto freeBlocks = volumes.resourceValue(path, R::FreeCapacity); freeBlocks && freeBlocks->isValid())
        free = number(*freeBlocks);
    fileDistribution = initDistributionWithCapacity(capacity, available, free);
    image = volumes.iconName(path);
}

// Sets up the slices before anything is measured: the whole used space as "Calculating", then
// Available, then System if there is a reserve. readCapacity() relies on this order when it adds a
// System slice later.
FileDistribution VolumeInfo::initDistributionWithCapacity(qint64 capacity, qint64 available, std::optional<qint64> free)
{
    FileDistribution distribution{capacity, available, {}, free};
    const qint64 used = distribution.used();
    distribution.distribution.append({FileTypeName::Calculating, used, fraction(used, capacity)});
    distribution.distribution.append({FileTypeName::Available, available, fraction(available, capacity)});
    if (const qint64 reserved = distribution.reserved(); reserved > 0)
        distribution.distribution.append({FileTypeName::System, reserved, fraction(reserved, capacity)});
    return distribution;
}

QStringList VolumeInfo::softwareFolders(const Paths &paths)
{
    // The macOS table has a single applications folder. Elsewhere only folders that exist are
    // returned, so the list can be empty, which the caller treats as 0 bytes of Apps.
    if (paths.table() == Paths::Table::MacOS)
        return {paths.path(Paths::Location::Applications)};
    const QString r = paths.root();
    QStringList folders;
    for (const QString &folder :
         {r + QStringLiteral("/usr"), r + QStringLiteral("/opt"), r + QStringLiteral("/var/lib/flatpak"),
          r + QStringLiteral("/var/lib/snapd/snaps"), paths.home() + QStringLiteral("/.local/share/flatpak")}) {
        if (QFileInfo(folder).isDir())
            folders.append(folder);
    }
    return folders;
}

QList<VolumeInfoRef> VolumeInfo::mountedVolumes()
{
    const auto paths = Volumes::current().mountedVolumePaths(true);
    QList<VolumeInfoRef> result;
    if (!paths)
        return result;
    for (const QString &path : *paths)
        result.append(create(QUrl::fromLocalFile(path)));
    return result;
}

VolumeInfoRef VolumeInfo::getMainVolume()
{
    // The list is filled on first use and then kept; while it is empty, each call tries again. The
    // first path reported counts as the main volume.
    if (volumes.isEmpty())
        volumes = mountedVolumes();
    return volumes.isEmpty() ? nullptr : volumes.first();
}

// Updates the figures without measuring folders again. If they cannot be read, the old ones stay.
void VolumeInfo::readCapacity()
{
    const auto figures = Volumes::current().capacityOf(m_url.toLocalFile());
    if (!figures)
        return;
    capacity = qint64(figures->total);
    available = qint64(figures->available);
    // Without a free figure the available space is taken, which makes the reserve 0.
    free = qint64(figures->free.value_or(figures->available));
    if (!fileDistribution)
        return;
    FileDistribution &d = *fileDistribution;
    d.capacity = capacity;
    d.available = available;
    d.free = free;
    // Has to follow the three assignments, because used() reads them, and to precede other(),
    // which subtracts the bounded sizes.
    boundMeasured(d.distribution, d.used());
    const qint64 reserved = d.reserved();
    bool hasReserve = false;
    for (const FileType &slice : std::as_const(d.distribution))
        hasReserve = hasReserve || slice.name == FileTypeName::System;
    // Goes after the first two slices, where the initial set-up puts it; qMin keeps the index
    // valid in a shorter list. The 0.0 is replaced by the loop below. A System slice already
    // present stays, even when the reserve falls to 0.
    if (!hasReserve && reserved > 0)
        d.distribution.insert(qMin<qsizetype>(2, d.distribution.size()), {FileTypeName::System, reserved, 0.0});
    const qint64 rest = d.other()->bytes;
    for (FileType &slice : d.distribution) {
        if (slice.name == FileTypeName::Available)
            slice.bytes = available;
        else if (slice.name == FileTypeName::System)
            slice.bytes = reserved;
        else if (slice.name == FileTypeName::Calculating || slice.name == FileTypeName::Other)
            slice.bytes = rest;
        slice.percent = fraction(slice.bytes, capacity);
    }
}

void VolumeInfo::refresh()
{
    // Raised so that sizes still on their way from the previous round no longer match and are
    // ignored.
    ++m_generation;
    readResourceValues();
}

void VolumeInfo::refreshVolumes()
{
    // Takes order and membership from the present mounts but keeps the known object for the same
    // URL, so references held elsewhere go on showing the live volume. Unmounted volumes only
    // leave the list; whoever still holds one keeps it alive.
    const QList<VolumeInfoRef> fresh = mountedVolumes();
    QList<VolumeInfoRef> kept;
    for (const VolumeInfoRef &volume : fresh) {
        VolumeInfoRef existing;
        for (const VolumeInfoRef &old : std::as_const(volumes)) {
            if (old->url() == volume->url()) {
                existing = old;
                break;
            }
        }
        if (existing) {
            existing->refresh();
            kept.append(existing);
        } else {
            kept.append(volume);
        }
    }
    volumes = kept;
}

std::optional<QList<FileType>> VolumeInfo::getDistribution()
{
    // Measuring starts once per round. The copy returned below already includes any result that
    // arrived during this call; later ones show up on the next call.
    if (!startCalculating) {
        calculatingDistributionForLocalVolume();
        startCalculating = true;
    }
    if (!fileDistribution)
        return std::nullopt;
    return fileDistribution->distribution;
}

void VolumeInfo::calculatingDistributionForLocalVolume()
{
    const Paths paths = Paths::current();
    const quint64 generation = m_generation;
    // The callbacks hold this reference, so the volume outlives the measurement even if it leaves
    // the list meanwhile.
    const VolumeInfoRef self = shared_from_this();
    // Sizes of an earlier round (before refresh()) no longer describe the volume.
    auto deliver = [self, generation](void (VolumeInfo::*done)(qint64)) {
        return [self, generation, done](qint64 size) {
            if (self->m_generation == generation)
                (self.get()->*done)(size);
        };
    };

    // Every software folder is sized; Apps arrives once, with their sum.
    const QStringList software = softwareFolders(paths);
    if (software.isEmpty()) {
        // Reported even as 0, since the "Calculating" slice ends only when both kinds have
        // arrived.
        doneApps(0);
    } else {
        struct Sum {
            qsizetype waiting;
            qint64 total = 0;
        };
        // Shared by all callbacks. The count is complete before the first folder is handed out, so
        // a sizer that answers at once cannot finish early. Three folders of 5, 7 and 8 bytes lead
        // to one call with 20. The count is a plain integer, so callbacks must not run at the same
        // time.
        auto sum = std::make_shared<Sum>(Sum{software.size()});
        auto apps = deliver(&VolumeInfo::doneApps);
        for (const QString &folder : software) {
            folderSizer()(QUrl::fromLocalFile(folder + QLatin1Char('/')), [sum, apps](qint64 size) {
                sum->total += size;
                if (--sum->waiting == 0)
                    apps(sum->total);
            });
        }
    }

    const QString support = paths.path(Paths::Location::ApplicationSupport);
    const QString backups = support.isEmpty() ? QString() : support + QStringLiteral("/MobileSync/Backup/");
    // No backup folder counts as a finished measurement of 0 bytes.
    if (backups.isEmpty() || !QFileInfo(backups).exists())
        doneIOS(0);
    else
        folderSizer()(QUrl::fromLocalFile(backups), deliver(&VolumeInfo::doneIOS));
}

void VolumeInfo::doneApps(qint64 size)
{
    printSize("Apps", size);
    updateDistribution(FileTypeName::Apps, size);
}

void VolumeInfo::doneIOS(qint64 size)
{
    printSize("IOS", size);
    updateDistribution(FileTypeName::IOS, size);
}

void VolumeInfo::updateDistribution(FileTypeName kind, qint64 size)
{
    if (!fileDistribution)
        return;
    const double p = fraction(size, fileDistribution->capacity);
    // A kind already present is overwritten in place, so there is never a second slice of it.
    for (FileType &slice : fileDistribution->distribution) {
        if (slice.name == kind) {
            slice.bytes = size;
            slice.percent = p;
            return;
        }
    }
    // Appended first, then bounded, so the newest kind is the one cut if the sum exceeds the used
    // space. The fraction p is provisional; recalculateFileDistribution() derives it again from
    // the bounded bytes.
    fileDistribution->distribution.append({kind, size, p});
    boundMeasured(fileDistribution->distribution, fileDistribution->used());
    recalculateFileDistribution();
}

void VolumeInfo::recalculateFileDistribution()
{
    if (!fileDistribution)
        return;
    // Both measured kinds (Apps and the backups) in: the rest is "Other".
    qsizetype kinds = 0;
    for (const FileType &slice : std::as_const(fileDistribution->distribution))
        kinds += slice.name == FileTypeName::Apps || slice.name == FileTypeName::IOS;
    const qsizetype n = fileDistribution->distribution.size();
    for (qsizetype i = 0; i < n; ++i) {
        FileType &slice = fileDistribution->distribution[i];
        // The remainder shrinks with each result and is renamed after the second. With 70 used,
        // Apps of 20 leaves "Calculating" at 50, and backups of 10 then turn it into "Other" at
        // 40.
        if (slice.name == FileTypeName::Calculating) {
            const FileType rest = *fileDistribution->other();
            slice.bytes = rest.bytes;
            slice.percent = rest.percent;
            if (kinds == 2)
                slice.name = FileTypeName::Other;
        }
        slice.percent = fraction(slice.bytes, fileDistribution->capacity);
    }
}

void VolumeInfo::setFolderSizer(FolderSizer sizer)
{
    // An empty function restores the default. A sizer has to call back once per folder, or the
    // Apps sum never completes.
    folderSizer() = sizer ? std::move(sizer) : defaultFolderSizer();
}

VolumeInfo::FolderSizer VolumeInfo::defaultFolderSizer()
{
    return [](const QUrl &folder, std::function<void(qint64)> doneCalculating) {
        // The lambda is mutable so that the callback can be moved on to the second one; a const
        // capture would be copied instead.
        DispatchQueue::global()->async([folder, done = std::move(doneCalculating)]() mutable {
            const qint64 total = folderBytes(folder.toLocalFile());
            // Results return to the main queue, one after another, which the folder sum and the
            // volume's fields rely on.
            DispatchQueue::main()->async([done = std::move(done), total] { done(total); });
        });
    };
}
