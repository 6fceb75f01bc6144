#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Whether the application may read the folders the system keeps private
// (the platform's Full Disk Access). Here the folders are listed, top
// level only: a refusal (EACCES or EPERM) means not granted; a folder that
// does not exist, or any other error, grants.
class FullDiskAccess
{
public:
    FullDiskAccess() = delete;

    static bool isGranted(const QStringList &folders);

    // The system settings page for the permission. This desktop has none:
    // Workspace says so and opens nothing.
    static QUrl settingsURL();

    // Tests decide instead of listing folders.
    using Probe = std::function<bool(const QStringList &folders)>;
    static void setProbeForTesting(Probe probe);
};
