#pragma once

#include <QString>

#include <optional>

// An application as the uninstaller knows it: a macOS-style bundle (a folder,
// its identifier in Contents/Info.plist) or a freedesktop desktop entry (a
// ".desktop" file; its identifier is the desktop file ID, its name the
// entry's Name).
struct AppBundle {
    QString path;       // as given, without a trailing "/"
    QString identifier; // empty when the bundle has none
    QString name;       // the name term the leftovers are matched by
    QString icon;       // a desktop entry's Icon: a theme name or a file path

    // Nothing when no application can be opened at `path`: nothing there, a
    // plain file that is no desktop entry, an entry that is no visible
    // application. A link is never opened: it is not the application.
    static std::optional<AppBundle> open(const QString &path);

    static bool isDesktopEntryName(const QString &fileName);
};
