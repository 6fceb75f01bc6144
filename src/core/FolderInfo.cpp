/*
 * Builds tree records from an Init and looks up the user's home folder. A process-wide provider,
 * guarded by a mutex, answers for the home when one is set; otherwise the password database does,
 * or Qt's home path if the account has no entry.
 */
#include "core/FolderInfo.h"

#include <QDir>

#include <mutex>

#include <pwd.h>
#include <unistd.h>

namespace {

std::mutex g_homeMutex;
std::function<QString()> g_homeProvider;

QString accountHome()
{
    // The same source as Paths: the password database.
    if (const passwd *pw = getpwuid(getuid()))
        return QString::fromLocal8Bit(pw->pw_dir);
    return QDir::homePath();
}

} // namespace

FolderInfo::FolderInfo() : FolderInfo(Init{}) {}

FolderInfoRef FolderInfo::make()
{
    return std::make_shared<FolderInfo>();
}

// An unset dbNumber becomes an empty string.
FolderInfo::FolderInfo(Init init)
    : findex(init.findex), name(std::move(init.name)), icon(std::move(init.icon)), size(init.size), color(init.color),
      isFolder(init.isFolder), date(std::move(init.date)), url(std::move(init.url)), isPackage(init.isPackage),
      children(std::move(init.children)), hidden(init.hidden), checked(init.checked),
      dbNumber(init.dbNumber.value_or(QString()))
{}

const QList<URLResourceKey> &FolderInfo::keysToRead()
{
    static const QList<URLResourceKey> keys{
        URLResourceKey::LocalizedName,  URLResourceKey::Path,
        URLResourceKey::FileSize,       URLResourceKey::CustomIcon,
        URLResourceKey::EffectiveIcon,  URLResourceKey::IsRegularFile,
        URLResourceKey::TypeIdentifier, URLResourceKey::ContentModificationDate,
        URLResourceKey::IsDirectory,    URLResourceKey::IsPackage,
        URLResourceKey::IsHidden,
    };
    return keys;
}

QString FolderInfo::getUserHomeDirectory()
{
    // Copied under the lock but called after it, so a provider may take its time or set another
    // one without a deadlock.
    std::function<QString()> provider;
    {
        std::lock_guard lock(g_homeMutex);
        provider = g_homeProvider;
    }
    QString home = provider ? provider() : accountHome();
    // The length check keeps the root itself: "/home//" becomes "/home", but "/" stays as it is.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home;
}

void FolderInfo::setUserHomeDirectoryProvider(std::function<QString()> provider)
{
    std::lock_guard lock(g_homeMutex);
    g_homeProvider = std::move(provider);
}
