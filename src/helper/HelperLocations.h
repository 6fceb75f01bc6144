#pragma once

#include <QString>
#include <QStringList>

// The one table of the files, folders and commands the helper reads, writes or
// runs as root. Every entry is an absolute location on this machine; a root
// folder (empty for the real machine) prefixes all of them, so tests and
// development runs keep the helper inside a folder of their own. The mount
// table is read under the same root (`Volumes`).
class HelperLocations
{
public:
    enum class Location {
        AirportPreferences, // macOS known Wi-Fi networks (property list)
        NetworkConnections, // NetworkManager's saved connections folder
        Devices,            // device nodes
        NTFSMountPoint,     // where ntfs-3g mounts a partition
        InstalledHelper,    // the installed helper executable
        AuthorizedClients,  // the client executables the install step recorded
    };
    enum class Command {
        ResolvectlFlush, // systemd-resolved
        NscdInvalidate,  // nscd, when systemd-resolved is absent
        Rsync,
        Ntfs3g,
        Mount,
        Umount,
    };

    explicit HelperLocations(QString root = {});

    const QString &root() const { return m_root; }
    QString path(Location location) const;
    // The service definitions that launch the installed helper, removed
    // after the executable by `uninstall`.
    QStringList installedDaemonFiles() const;
    // Executable path; the fixed arguments that come before the caller's.
    QString program(Command command) const;
    QStringList fixedArguments(Command command) const;

private:
    QString m_root;
};
