#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

#include <mutex>

namespace {
std::mutex g_mutex;
std::function<bool(const QUrl &)> g_opener;
} // namespace

bool Workspace::openURL(const QUrl &url)
{
    std::function<bool(const QUrl &)> opener;
    {
        std::lock_guard lock(g_mutex);
        opener = g_opener;
    }
    if (opener)
        return opener(url);
    // The platform's settings pages have no counterpart on this desktop.
    if (url.scheme() == QLatin1String("x-apple.systempreferences")) {
        qInfo("Workspace: this desktop has no settings page for %s", qPrintable(url.toString()));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool Workspace::isWebLink(const QUrl &url)
{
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

// A file manager that does not answer within this time counts as none.
constexpr int kRevealTimeoutMs = 3000;

bool showItems(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kRevealTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool Workspace::selectFile(const QString &path, const QString &)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::function<bool(const QString &)> revealer;
    {
        std::lock_guard lock(g_revealMutex);
        revealer = g_revealer;
    }
    return revealer ? revealer(absolute) : showItems(absolute);
}

void Workspace::setRevealerForTesting(std::function<bool(const QString &path)> revealer)
{
    std::lock_guard lock(g_revealMutex);
    g_revealer = std::move(revealer);
}
