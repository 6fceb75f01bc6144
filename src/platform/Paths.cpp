/*
 * Turns a symbolic location into folder paths by joining fixed suffixes to two strings set at
 * construction, a system root and a home folder. A Paths comes from current(), which asks the
 * system for the account unless a process-wide override is set, or from forRoot(), which puts the
 * home under the given root. paths() holds the table, and path(), and through it
 * applicationData(), take the first entry of its list. The table does not check that a folder
 * exists; the one file it reads is user-dirs.dirs, on each Linux lookup of Pictures, Documents,
 * Desktop or Downloads.
 */
#include "platform/Paths.h"

#include "core/Service.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <mutex>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace {

// Guards g_override, which current() may read on one thread while setCurrentForTesting() replaces
// it on another.
std::mutex g_overrideMutex;
std::optional<Paths> g_override;

struct Account {
    QString home;
    QString name;
};

// With PasswordDatabase and no entry for the user, home and name both stay empty, so callers of
// current() must reckon with an empty home.
Account realAccount(Paths::HomeSource source)
{
    // The password database, not "/Users/" plus the login name: homes may live anywhere.
    Account account;
    // getpwuid gives null for an id without an entry, and a later call may overwrite what it
    // points to, so the fields are decoded at once.
    if (const passwd *pw = getpwuid(getuid()))
        account = {Service::decodeFileName(pw->pw_dir), Service::decodeFileName(pw->pw_name)};
    if (source == Paths::HomeSource::Environment) {
        const QByteArray home = qgetenv("HOME");
        // A relative or empty HOME is passed over and the database's home stays. The name is still
        // the database's, so it need not match the home's last part.
        if (home.startsWith('/'))
            account.home = QDir::cleanPath(Service::decodeFileName(home));
    }
    // The helper's rule never falls back on what the environment says.
    if (account.home.isEmpty() && source == Paths::HomeSource::Environment)
        account.home = QDir::homePath();
    return account;
}

} // namespace

Paths::Paths(Table table, QString root, QString home, QString userName)
    : m_table(table), m_root(std::move(root)), m_home(std::move(home)), m_userName(std::move(userName))
{
    // A root of "/" shrinks to the empty text, because the suffixes bring their own leading slash:
    // "/tmp/t/" becomes "/tmp/t", then "/tmp/t/Volumes".
    while (m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
    // Unlike the root, a home of "/" is kept. Trailing slashes must go because xdgUserDir()
    // compares the home with a cleaned path.
    while (m_home.size() > 1 && m_home.endsWith(QLatin1Char('/')))
        m_home.chop(1);
}

Paths::Table Paths::nativeTable()
{
#ifdef Q_OS_MACOS
    return Table::MacOS;
#else
    return Table::Linux;
#endif
}

Paths Paths::current(HomeSource source)
{
    {
        // The lock covers only copying the override and is released before the account lookup.
        // With an override set, `source` has no effect.
        std::lock_guard lock(g_overrideMutex);
        if (g_override)
            return *g_override;
    }
    const Account account = realAccount(source);
    return Paths(nativeTable(), QString(), account.home, account.name);
}

Paths Paths::forRoot(const QString &root, Table table, const QString &userName)
{
    const QString homeParent = table == Table::MacOS ? QStringLiteral("/Users/") : QStringLiteral("/home/");
    return Paths(table, root, root + homeParent + userName, userName);
}

void Paths::setCurrentForTesting(const Paths *paths)
{
    // The object is copied, so the caller's may go away afterwards; null brings the real account
    // back. Paths handed out earlier do not change.
    std::lock_guard lock(g_overrideMutex);
    if (paths)
        g_override = *paths;
    else
        g_override.reset();
}

// The first line with a usable value decides. No readable file or no such line gives the home plus
// `fallback`, whereas an empty result means the folder is switched off, so it must not be replaced
// by the fallback.
QString Paths::xdgUserDir(const char *key, const QString &fallback) const
{
    // ~/.config/user-dirs.dirs holds lines like XDG_PICTURES_DIR="$HOME/Bilder".
    QFile file(m_home + QStringLiteral("/.config/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        // With "=" in the prefix, a longer key that only begins with this one does not match; a
        // line starting with "#" does not either.
        const QString prefix = QLatin1String(key) + QLatin1Char('=');
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.startsWith(prefix))
                continue;
            QString value = line.mid(prefix.size());
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            // The 5 is the length of "$HOME": with the home "/home/anna", "$HOME/Bilder" becomes
            // "/home/anna/Bilder".
            if (value.startsWith(QLatin1String("$HOME")))
                value = m_home + value.mid(5);
            else if (!value.startsWith(QLatin1Char('/')))
                continue; // the format allows only $HOME-relative or absolute paths
            // Cleaning must come before the comparison: "$HOME/" expands to "/home/anna/" and
            // equals the home only once its slash is gone.
            value = QDir::cleanPath(value);
            // A folder set to the home itself means "not used".
            return value == m_home ? QString() : value;
        }
    }
    return m_home + fallback;
}

QString Paths::path(Location location) const
{
    const QStringList all = paths(location);
    return all.isEmpty() ? QString() : all.first();
}

QStringList Paths::paths(Location location) const
{
    // Home locations take `h` alone: forRoot() has already put the root into it, and adding `r`
    // would double it.
    const QString &h = m_home;
    const QString &r = m_root;
    if (m_table == Table::MacOS) {
        switch (location) {
        case Location::Home: return {h};
        case Location::Library: return {h + QStringLiteral("/Library")};
        case Location::ApplicationSupport: return {h + QStringLiteral("/Library/Application Support")};
        case Location::Caches: return {h + QStringLiteral("/Library/Caches")};
        case Location::Logs: return {h + QStringLiteral("/Library/Logs")};
        case Location::Preferences: return {h + QStringLiteral("/Library/Preferences")};
        case Location::Trash: return {h + QStringLiteral("/.Trash")};
        case Location::Pictures: return {h + QStringLiteral("/Pictures")};
        case Location::Documents: return {h + QStringLiteral("/Documents")};
        case Location::Desktop: return {h + QStringLiteral("/Desktop")};
        case Location::Downloads: return {h + QStringLiteral("/Downloads")};
        case Location::Applications: return {r + QStringLiteral("/Applications")};
        case Location::Volumes: return {r + QStringLiteral("/Volumes")};
        case Location::ChromeSupport: return {h + QStringLiteral("/Library/Application Support/Google/Chrome")};
        case Location::ChromeProfile: return {h + QStringLiteral("/Library/Application Support/Google/Chrome/Default")};
        case Location::FirefoxProfiles: return {h + QStringLiteral("/Library/Application Support/Firefox/profiles")};
        case Location::Safari: return {h + QStringLiteral("/Library/Safari")};
        case Location::Mail: return {h + QStringLiteral("/Library/Mail")};
        case Location::MailPersistenceInfo: return {h + QStringLiteral("/Library/Mail/PersistenceInfo.plist")};
        case Location::MobileSyncBackup: return {h + QStringLiteral("/Library/Application Support/MobileSync/Backup")};
        case Location::PhotosLibrary: return {h + QStringLiteral("/Pictures/Photos Library.photoslibrary")};
        case Location::NTFSMountPoint: return {r + QStringLiteral("/Volumes/NTFS")};
        }
        return {};
    }

    // Collected rather than returned at once, so that switched-off folders can be dropped at the
    // end. Order matters, as path() gives the first entry only.
    QStringList result;
    switch (location) {
    case Location::Home: result = {h}; break;
    case Location::Library: break; // Linux has no single per-user library folder
    case Location::ApplicationSupport: result = {h + QStringLiteral("/.local/share")}; break;
    case Location::Caches: result = {h + QStringLiteral("/.cache")}; break;
    case Location::Logs: result = {h + QStringLiteral("/.local/state")}; break;
    case Location::Preferences: result = {h + QStringLiteral("/.config")}; break;
    case Location::Trash: result = {h + QStringLiteral("/.local/share/Trash/files")}; break;
    case Location::Pictures: result = {xdgUserDir("XDG_PICTURES_DIR", QStringLiteral("/Pictures"))}; break;
    case Location::Documents: result = {xdgUserDir("XDG_DOCUMENTS_DIR", QStringLiteral("/Documents"))}; break;
    case Location::Desktop: result = {xdgUserDir("XDG_DESKTOP_DIR", QStringLiteral("/Desktop"))}; break;
    case Location::Downloads: result = {xdgUserDir("XDG_DOWNLOAD_DIR", QStringLiteral("/Downloads"))}; break;
    case Location::Applications:
        result = {r + QStringLiteral("/usr/share/applications"), h + QStringLiteral("/.local/share/applications")};
        break;
    case Location::Volumes:
        // Without a name the entries would be "/media/" and "/run/media/" themselves, the parents
        // of all users' folders.
        if (!m_userName.isEmpty())
            result = {r + QStringLiteral("/media/") + m_userName, r + QStringLiteral("/run/media/") + m_userName};
        break;
    // Google Chrome first, then Chromium: the same profile layout.
    case Location::ChromeSupport:
        result = {h + QStringLiteral("/.config/google-chrome"), h + QStringLiteral("/.config/chromium")};
        break;
    case Location::ChromeProfile:
        result = {h + QStringLiteral("/.config/google-chrome/Default"),
                  h + QStringLiteral("/.config/chromium/Default")};
        break;
    case Location::FirefoxProfiles: result = {h + QStringLiteral("/.mozilla/firefox")}; break;
    case Location::Safari: break; // no Safari on Linux
    case Location::Mail:
    case Location::MailPersistenceInfo:
    case Location::MobileSyncBackup:
    case Location::PhotosLibrary:
        break; // Mail, iOS backups and Photos do not exist on Linux
    // The application's own run folder: nothing there is the user's, and
    // udisks2 never mounts there (the helper's constant names the same).
    case Location::NTFSMountPoint: result = {r + QStringLiteral("/run/zentidy/NTFS")}; break;
    }
    // xdgUserDir() answers with an empty text for an unused folder; removing it makes the list
    // empty, the same "none" as for Safari.
    result.removeAll(QString());
    return result;
}

QString Paths::applicationData(const QString &bundleIdentifier) const
{
    const QString support = path(Location::ApplicationSupport);
    // An empty identifier would otherwise yield the support folder itself, shared with other
    // programs.
    if (support.isEmpty() || bundleIdentifier.isEmpty())
        return {};
    return support + QLatin1Char('/') + bundleIdentifier;
}

QStringList Paths::volumeTrashFolders(const QString &mountPoint, uint uid) const
{
    // For "/" on the real machine this leaves an empty text, so user 1000 gets
    // "/.Trash-1000/files" without a doubled slash.
    QString volume = m_root + mountPoint;
    while (volume.endsWith(QLatin1Char('/')))
        volume.chop(1);
    const QString id = QString::number(uid);
    if (m_table == Table::MacOS)
        return {volume + QStringLiteral("/.Trashes/") + id};
    // The trashed items only: each one's ".trashinfo" in the sibling "info"
    // folder goes with it and is not an item of its own.
    return {volume + QStringLiteral("/.Trash-") + id + QStringLiteral("/files"),
            volume + QStringLiteral("/.Trash/") + id + QStringLiteral("/files")};
}
