/*
 * Turns the names of the files, folders and programs the helper uses into absolute paths under one
 * root. The constructor trims the root once, and the other methods join it to their entries by
 * plain concatenation, so each entry must begin with a slash. program() gives what to run and
 * fixedArguments() what precedes the caller's own arguments, so a new command needs a case in
 * both.
 */
#include "helper/HelperLocations.h"

#include "privileged/HelperProtocol.h"

HelperLocations::HelperLocations(QString root) : m_root(std::move(root))
{
    // Removes every trailing slash: "/tmp/root//" becomes "/tmp/root", and "/" becomes empty,
    // which is the real machine.
    while (m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
}

QString HelperLocations::path(Location location) const
{
    QString value;
    switch (location) {
    case Location::AirportPreferences:
        value = QStringLiteral("/Library/Preferences/SystemConfiguration/com.apple.airport.preferences.plist");
        break;
    case Location::NetworkConnections: value = QStringLiteral("/etc/NetworkManager/system-connections"); break;
    case Location::Devices: value = QStringLiteral("/dev"); break;
    case Location::NTFSMountPoint: value = HelperProtocol::ntfsMountPoint(); break;
    case Location::InstalledHelper:
        // Stands in for /Library/PrivilegedHelperTools/<label>.
        value = QStringLiteral("/usr/local/libexec/") + HelperProtocol::label();
        break;
    case Location::AuthorizedClients: value = QStringLiteral("/etc/zentidy-helper/clients"); break;
    }
    return m_root + value;
}

QStringList HelperLocations::installedDaemonFiles() const
{
    // Stand in for /Library/LaunchDaemons/<label>.plist.
    const QString base = m_root + QStringLiteral("/etc/systemd/system/") + HelperProtocol::label();
    return {base + QStringLiteral(".socket"), base + QStringLiteral(".service")};
}

QString HelperLocations::program(Command command) const
{
    switch (command) {
    case Command::ResolvectlFlush: return m_root + QStringLiteral("/usr/bin/resolvectl");
    case Command::NscdInvalidate: return m_root + QStringLiteral("/usr/sbin/nscd");
    case Command::Rsync: return m_root + QStringLiteral("/usr/bin/rsync");
    case Command::Ntfs3g: return m_root + QStringLiteral("/usr/bin/ntfs-3g");
    case Command::Mount: return m_root + QStringLiteral("/usr/bin/mount");
    case Command::Umount: return m_root + QStringLiteral("/usr/bin/umount");
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new command is left out.
    return {};
}

QStringList HelperLocations::fixedArguments(Command command) const
{
    switch (command) {
    case Command::ResolvectlFlush: return {QStringLiteral("flush-caches")};
    case Command::NscdInvalidate: return {QStringLiteral("-i"), QStringLiteral("hosts")};
    case Command::Rsync: return {QStringLiteral("-v"), QStringLiteral("--progress")};
    case Command::Ntfs3g:
    case Command::Mount:
    case Command::Umount: return {};
    }
    return {};
}
