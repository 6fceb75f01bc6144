#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opening addresses with the user's applications and showing files in the
// file manager (the system workspace).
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

    // Shows the file selected in a file-manager window (the desktop's
    // org.freedesktop.FileManager1 service); `rootPath` is accepted for the
    // platform's signature and not used. Never waits for the desktop: false
    // at once when the path is empty or names nothing; otherwise true, and
    // the file manager is asked in the background. When none answers, the
    // folder that holds the path is opened instead. `finished`, when given
    // and the call returned true, hears later on the calling thread whether
    // anything was shown.
    static bool selectFile(const QString &path, const QString &rootPath = {},
                           std::function<void(bool shown)> finished = {});

    // Tests point the file-manager call at a bus of their own (an address;
    // empty: the session bus).
    static void setBusAddressForTesting(const QString &address);

    // Tests record what would be revealed instead of asking the desktop
    // (paths that name nothing still fail first).
    static void setRevealerForTesting(std::function<bool(const QString &path)> revealer);
};
