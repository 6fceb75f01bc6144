#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opening addresses with the user's applications (the system workspace).
class Workspace
{
public:
    Workspace() = delete;

    // Hands the URL to the desktop; true when the desktop took it.
    static bool openURL(const QUrl &url);

    // Opens an edition link: only a well-formed http or https address with a
    // host, or a mailto address, is opened; any other text opens nothing.
    static bool openWebLink(const QString &text);
    static bool isWebLink(const QUrl &url);

    // Tests record what would be opened instead of starting a browser.
    static void setOpenerForTesting(std::function<bool(const QUrl &)> opener);
};
