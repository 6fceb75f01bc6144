#include "platform/Workspace.h"

#include <QDesktopServices>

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
