/*
 * Hands URLs to the desktop and shows files in a file manager. Web links are checked first and
 * then go through openURL, which also opens the containing folder when the file manager call
 * fails, so an opener set by a test sees both. The test hooks are globals under two mutexes, one
 * for the opener and one for the revealer and the bus address; each is copied out under its lock
 * and used after the lock is released.
 */
#include "platform/Workspace.h"

#include "core/DebugLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {
std::mutex g_mutex;
std::function<bool(const QUrl &)> g_opener;
} // namespace

bool Workspace::openURL(const QUrl &url)
{
    // Called outside the lock: an opener that itself calls setOpenerForTesting would otherwise
    // block on g_mutex.
    std::function<bool(const QUrl &)> opener;
    {
        std::lock_guard lock(g_mutex);
        opener = g_opener;
    }
    if (opener)
        return opener(url);
    // The platform's settings pages have no counterpart on this desktop.
    if (url.scheme() == QLatin1String("x-apple.systempreferences")) {
        DebugLog::line(QStringLiteral("Workspace: this desktop has no settings page for %1").arg(url.toString()));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool Workspace::isWebLink(const QUrl &url)
{
    // A text such as "example.com" has no scheme, counts as relative and ends here.
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

bool Workspace::openWebLink(const QString &text)
{
    // StrictMode makes QUrl reject malformed text instead of repairing it, and isWebLink then sees
    // an invalid URL. Only surrounding blanks are forgiven.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isWebLink(url))
        return false;
    return openURL(url);
}

void Workspace::setOpenerForTesting(std::function<bool(const QUrl &)> opener)
{
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}

namespace {

std::mutex g_revealMutex;
std::function<bool(const QString &)> g_revealer;
QString g_busAddress;

// A file manager that does not answer within this time counts as none.
constexpr int kRevealTimeoutMs = 3000;

QDBusConnection revealBus()
{
    QString address;
    {
        std::lock_guard lock(g_revealMutex);
        address = g_busAddress;
    }
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    // Qt hands back the existing connection for a name already in use, so the address is part of
    // the name and a second bus gets a connection of its own.
    return QDBusConnection::connectToBus(address, QStringLiteral("zentidy-workspace-") + address);
}

// Where no file manager shows the item, the folder that holds it is opened.
bool openContainingFolder(const QString &path)
{
    return Workspace::openURL(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void showItems(const QString &path, std::function<void(bool)> finished)
{
    QDBusConnection bus = revealBus();
    if (!bus.isConnected()) {
        const bool shown = openContainingFolder(path);
        if (finished)
            finished(shown);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent and frees itself in the handler below. The reply reaches it
    // through the event loop, so the calling thread must run one.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [path, finished = std::move(finished)](QDBusPendingCallWatcher *reply) {
            reply->deleteLater();
            const bool shown = !reply->isError() || openContainingFolder(path);
            if (reply->isError())
                DebugLog::line(
                    QStringLiteral("Workspace: no file manager showed %1 (%2)").arg(path, reply->error().message()));
            if (finished)
                finished(shown);
        });
}

} // namespace

bool Workspace::selectFile(const QString &path, const QString &, std::function<void(bool shown)> finished)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The file manager has its own working directory, so a relative path would not lead it to the
    // file.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::function<bool(const QString &)> revealer;
    {
        std::lock_guard lock(g_revealMutex);
        revealer = g_revealer;
    }
    if (revealer) {
        // A revealer's refusal is told by the return value alone; finished hears only of success.
        const bool shown = revealer(absolute);
        if (shown && finished)
            finished(true);
        return shown;
    }
    showItems(absolute, std::move(finished));
    return true;
}

void Workspace::setBusAddressForTesting(const QString &address)
{
    std::lock_guard lock(g_revealMutex);
    g_busAddress = address;
}

void Workspace::setRevealerForTesting(std::function<bool(const QString &path)> revealer)
{
    std::lock_guard lock(g_revealMutex);
    g_revealer = std::move(revealer);
}
