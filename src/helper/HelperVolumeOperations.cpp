// The NTFS mount and copy, and the NTFS write switch.
#include "helper/FileSystemTable.h"
#include "helper/Helper.h"
#include "helper/HelperCommand.h"
#include "helper/HelperLog.h"

#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <mutex>

#include <sys/stat.h>

namespace {

constexpr qint64 kDeviceMarker = -2;
constexpr qint64 kVolumeMarker = -3;

std::mutex g_fileSystemTableMutex;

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
    struct stat st{};
    return ::stat(path.toUtf8().constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError() || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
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

QString volumeName(const QString &volumePath)
{
    return QFileInfo(QDir::cleanPath(volumePath)).fileName();
}

} // namespace

void Helper::addFileToNTFS(const Folders &folder, const DeleteFilesProgressRef &, qint64)
{
    const QString mountPoint = m_locations.path(HelperLocations::Location::NTFSMountPoint);
    if (!QFileInfo::exists(mountPoint) && !QDir().mkdir(mountPoint))
        return;
    const NtfsEntries entries = readEntries(folder, m_locations);
    if (entries.devicePath.isEmpty() || entries.volumePath.isEmpty() || entries.sourcePath.isEmpty())
        return;
    if (!isBlockDevice(entries.devicePath)) {
        HelperLog::log(QStringLiteral("Error ") + entries.devicePath + QStringLiteral(": not a block device"));
        return;
    }
    // Only the partition's own mount is taken away, never whatever else the path names.
    const QString volume = QDir::cleanPath(entries.volumePath);
    const auto mount = mountAt(m_locations, volume);
    if (mount && mount->device == entries.devicePath)
        HelperCommand::run(m_locations.program(HelperLocations::Command::Umount), {QStringLiteral("--"), volume});
    QString error;
    if (!HelperCommand::startDetached(m_locations.program(HelperLocations::Command::Ntfs3g),
                                      {entries.devicePath, mountPoint, QStringLiteral("-oallow_other")}, &error))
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
        const CommandResult result = HelperCommand::run(m_locations.program(HelperLocations::Command::Rsync),
                                                        arguments, HelperCommand::kNoLimit);
        if (result.succeeded())
            key = QStringLiteral("Finish");
        else if (!result.outputText())
            key = QStringLiteral("Unkown");
    }
    if (progress)
        progress->finishedWithResult(key == QLatin1String("Finish"), {{key, {}}}, moduleIndex);
}

void Helper::handleUSB(const Folders &folder, const DeleteFilesProgressRef &, qint64)
{
    QStringList volumes;
    QStringList names;
    for (const QString &volume : sortedKeys(folder)) {
        const QString name = volumeName(volume);
        if (!volume.startsWith(QLatin1Char('/')) || !FileSystemTable::escapeField(name))
            continue;
        volumes.append(QDir::cleanPath(volume));
        names.append(name);
    }
    {
        std::lock_guard lock(g_fileSystemTableMutex);
        const QString tablePath = m_locations.path(HelperLocations::Location::FileSystemTable);
        if (!QFileInfo::exists(tablePath)) {
            QFile create(tablePath);
            create.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        }
        const auto text = readUtf8(tablePath);
        if (!text)
            return;
        QSaveFile save(tablePath);
        const QByteArray updated = FileSystemTable::withVolumes(*text, names).toUtf8();
        if (save.open(QIODevice::WriteOnly) && save.write(updated) == updated.size() && save.commit())
            HelperLog::log(QStringLiteral("helptoolWriteSuccess"));
        else
            HelperLog::log(QStringLiteral("helptoolFailSuccess"));
    }
    for (const QString &volume : volumes) {
        const auto mount = mountAt(m_locations, volume);
        if (!mount)
            continue;
        HelperCommand::run(m_locations.program(HelperLocations::Command::Umount), {QStringLiteral("--"), volume});
        HelperCommand::run(m_locations.program(HelperLocations::Command::Mount),
                           {QStringLiteral("--"), mount->device, volume});
    }
}
