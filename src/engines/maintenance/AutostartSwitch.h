#pragma once

#include "platform/Paths.h"

#include <QByteArray>
#include <QString>

// Start-up entries of the XDG autostart folders, switched the freedesktop
// way (class-level members only): an entry of the user's own folder
// (~/.config/autostart) carries Hidden=true while off; a system entry
// (/etc/xdg/autostart, which packages own) is switched off by a user
// override of the same name with Hidden=true and on by taking that
// override away. Nothing outside the user's autostart folder is written,
// and nothing needs root.
class AutostartSwitch
{
public:
    AutostartSwitch() = delete;

    enum class Kind { None, User, System };
    // By the folder the entry lies in.
    static Kind kindOf(const QString &path);

    // The user override of a system entry.
    static QString overridePath(const QString &systemEntry, const Paths &paths = Paths::current());

    static bool isOn(const QString &path, const Paths &paths = Paths::current());
    // Changed: the entry or override changed after it was read, and was
    // left as it is. Failed: nothing could be written (the entry or override
    // is a link, unreadable, or the folder cannot be written).
    enum class Outcome { Switched, Changed, Failed };
    static Outcome setOn(const QString &path, bool on, const Paths &paths = Paths::current());

    // The entry's text with Hidden=true in its [Desktop Entry] group, or
    // without any Hidden key there.
    static QByteArray withHidden(const QByteArray &content, bool hidden);
    static bool isHidden(const QByteArray &content);
};
