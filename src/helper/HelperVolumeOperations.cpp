// The NTFS mount and copy, and the NTFS write switch (not supported here).
#include "helper/Helper.h"
#include "helper/HelperCommand.h"
#include "helper/HelperLog.h"

#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <vector>

#include <pwd.h>
#include <sys/stat.h>

namespace {

constexpr qint64 kDeviceMarker = -2;
constexpr qint64 kVolumeMarker = -3;

bool isDeviceName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

struct NtfsEntries {
    QString devicePath; // below the devices folder; empty when missing or not a plain device name
    QString volumePath;
    QString sourcePath;
};

NtfsEntries readEntries(const Folders &folder, const HelperLocations &locations)
{
    NtfsEntries entries;
    for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
        const qint64 marker = it.value().first();
        if (marker == kDeviceMarker) {
            // A name like "../sda" must not lead out of the devices folder.
            entries.devicePath = isDeviceName(it.key())
                ? locations.path(HelperLocations::Location::Devices) + QLatin1Char('/') + it.key()
                : QString();
        } else if (marker == kVolumeMarker) {
            entries.volumePath = it.key();
        } else {
            entries.sourcePath = it.key();
        }
    }
    return entries;
}

bool isBlockDevice(const QString &path)
{
    struct stat st {};
    return ::stat(path.toUtf8().constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

// The mount now visible at `path` (the last one made there), if any.
std::optional<Volumes::Mount> mountAt(const HelperLocations &locations, const QString &path)
{
    const auto mounts = Volumes(locations.root()).mounts();
    if (!mounts)
        return std::nullopt;
    const QString wanted = QDir::cleanPath(path);
    for (auto it = mounts->crbegin(); it != mounts->crend(); ++it) {
        if (it->mountPoint == wanted)
            return *it;
    }
    return std::nullopt;
}

// The mount's options: the files belong to the requesting user and nobody
// else may reach them (ntfs-3g checks the modes; other users get past FUSE
// only to be refused there). None for a user the password database lacks.
std::optional<QString> ownerOptions(uint uid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return QStringLiteral("-oallow_other,uid=%1,gid=%2,umask=077").arg(uid).arg(found->pw_gid);
}

} // namespace

void Helper::addFileToNTFS(const Folders &folder, const DeleteFilesProgressRef &, qint64)
{
    const QString mountPoint = m_locations.path(HelperLocations::Location::NTFSMountPoint);
    if (!QFileInfo::exists(mountPoint) && !QDir().mkpath(mountPoint))
        return;
    const NtfsEntries entries = readEntries(folder, m_locations);
    if (entries.devicePath.isEmpty() || entries.volumePath.isEmpty() || entries.sourcePath.isEmpty())
        return;
    const std::optional<uint> user = requester();
    const auto options = user ? ownerOptions(*user) : std::nullopt;
    if (!options) {
        HelperLog::log(QStringLiteral("Error: the requesting user is unknown; nothing mounted"));
        return;
    }
    if (!isBlockDevice(entries.devicePath)) {
        HelperLog::log(QStringLiteral("Error: the named device is not a block device"));
        return;
    }
    // Nothing is unmounted for an ntfs-3g that would then be refused.
    QString untrusted;
    if (HelperCommand::trustedExecutable(m_locations.program(HelperLocations::Command::Ntfs3g), &untrusted).isEmpty()) {
        HelperLog::log(QStringLiteral("Error ") + untrusted);
        return;
    }
    // A mount left at the tool's mount point (an earlier remount, whatever
    // device) would pass for the new one: it goes first, and nothing is
    // mounted over one that stays.
    if (mountAt(m_locations, mountPoint)) {
        HelperCommand::run(m_locations.program(HelperLocations::Command::Umount), {QStringLiteral("--"), mountPoint});
        if (mountAt(m_locations, mountPoint)) {
            HelperLog::log(QStringLiteral("Error ") + mountPoint + QStringLiteral(": still mounted"));
            return;
        }
    }
    // Only the partition's own mount is taken away, never whatever else the path names.
    const QString volume = QDir::cleanPath(entries.volumePath);
    const auto mount = mountAt(m_locations, volume);
    if (mount && mount->device == entries.devicePath)
        HelperCommand::run(m_locations.program(HelperLocations::Command::Umount), {QStringLiteral("--"), volume});
    QString error;
    // Only a root-owned ntfs-3g runs (HelperCommand refuses any other).
    if (!HelperCommand::startDetached(m_locations.program(HelperLocations::Command::Ntfs3g),
                                      {entries.devicePath, mountPoint, *options}, &error))
        HelperLog::log(QStringLiteral("Error ") + error);
}

void Helper::moveFileToNTFS(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    const QString mountPoint = m_locations.path(HelperLocations::Location::NTFSMountPoint);
    const NtfsEntries entries = readEntries(folder, m_locations);
    // Copied only onto the FUSE mount of the chosen partition, never onto the
    // folder of the system disk beneath it.
    const auto mount = mountAt(m_locations, mountPoint);
    const bool mounted = mount && !entries.devicePath.isEmpty() && mount->device == entries.devicePath
        && mount->fsType.startsWith(QLatin1String("fuse"));
    QString key = QStringLiteral("False");
    if (mounted && !entries.sourcePath.isEmpty()) {
        QStringList arguments = m_locations.fixedArguments(HelperLocations::Command::Rsync);
        arguments << QStringLiteral("--") << entries.sourcePath << mountPoint;
        // With the requester's rights: the helper never reads for a user what
        // the user may not read.
        const std::optional<uint> user = requester();
        const CommandResult result = user
            ? HelperCommand::runAsUser(m_locations.program(HelperLocations::Command::Rsync), arguments, *user,
                                       HelperCommand::kNoLimit)
            : CommandResult{};
        if (result.succeeded())
            key = QStringLiteral("Finish");
        else if (!result.outputText())
            key = QStringLiteral("Unkown");
    }
    if (progress)
        progress->finishedWithResult(key == QLatin1String("Finish"), {{key, {}}}, moduleIndex);
}

void Helper::handleUSB(const Folders &, const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    // The macOS switch writes a line per volume into the file-system table
    // and remounts. Here udisks2 already mounts NTFS read-write, and such a
    // line (a label with no mount point) would stop the next boot: the
    // table is never written.
    HelperLog::log(QStringLiteral("handleUSB: not supported here"));
    if (progress)
        progress->finishedWithResult(false, {{QStringLiteral("not supported here"), {}}}, moduleIndex);
}
