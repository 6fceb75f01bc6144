#pragma once

#include "platform/PackageDatabase.h"
#include "platform/Paths.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// An application as the desktop's menu knows it: a launcher (desktop entry)
// in one of the XDG application folders.
struct DesktopApp {
    enum class Removal { Files, Package, Flatpak };

    QString id;         // desktop-file id without ".desktop" ("org.gnome.Maps")
    QString name;       // Name, localized for the running locale
    QString icon;       // Icon: a theme name or a file path
    QString launcher;   // the entry's file
    QString program;    // Exec's program as written ("vim", "/opt/x/run")
    QString executable; // where that program is on the machine; empty when nowhere
    QString wmClass;    // StartupWMClass
    QString flatpakId;  // the id of an entry Flatpak exported (its file name)
    bool flatpakUser = false;
    QString package; // the package that owns the launcher
    Removal removal = Removal::Files;
    // The user's own copy of the launcher (same id, in the home), which the
    // menu shows instead: it goes with the application's home leftovers.
    QString userCopy;

    // "package:NAME", "flatpak:ID" or "files".
    QString removalText() const;
};

// The installed applications and what they left behind (class-level members
// only). Everything here is read without following a link into another folder.
class DesktopApps
{
public:
    DesktopApps() = delete;

    // The application folders in precedence order: the user's first, then the
    // system's, then Flatpak's and Snap's exports.
    static QStringList applicationFolders(const Paths &paths);

    // The package database of the machine `paths` describes (its root's).
    static const PackageDatabase &packages(const Paths &paths);

    // Whether Flatpak itself takes `id` for an application id: three or more
    // dot-separated elements of [A-Za-z0-9_], none empty or starting with a
    // digit, '-' allowed in the last one only, at most 255 characters. So it
    // never starts with '-' and can never be read as an option.
    static bool isFlatpakId(const QString &id);

    // Whether the launcher is the user's own (in the home).
    static bool isHomeLauncher(const DesktopApp &app, const Paths &paths);

    // Whether the launcher's program is the application's own: one the
    // launcher names by absolute path, reached without a link, a file no
    // package lists, in no folder on PATH and started by no other launcher
    // (nor any other program of its folder), and an AppImage or in a folder
    // named after the application. Never one found through PATH, a shim or
    // a toolchain's folder.
    static bool isOwnProgram(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths);
    // The program to offer with the application's launcher, or empty: its
    // own program (isOwnProgram) when that lies in the home.
    static QString ownProgram(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths);
    // The folder of `ownProgram` (as ownProgram gave it) when that folder is
    // the program's own: named after the application and holding nothing
    // else. Empty otherwise (a shared ~/Applications, ~/Downloads, ...).
    static QString ownFolder(const DesktopApp &app, const QString &ownProgram, const Paths &paths);

    // Who on the machine answers to a name besides an application: the
    // commands on PATH, the installed packages and the programs they list,
    // the launchers (their ids, window classes and programs) and the
    // system's accounts. Read once for a listing.
    struct Others {
        QHash<QString, QStringList> commands;    // by lower-case name, each path
        QHash<QString, QStringList> programs;    // packages listing one, by lower-case name
        QHash<QString, QSet<QString>> launchers; // who answers, by lower-case name (whoseName)
        QSet<QString> accounts;                  // system accounts, lower case
    };
    static Others others(const QList<DesktopApp> &installed, const Paths &paths);

    // Whether the launcher is the application's own: shipped by the package
    // or Flatpak that removes it, starting its own program (isOwnProgram),
    // or left (in the Trash) by an application gone with its program.
    static bool isOwnLauncher(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths);

    // Whether `name` (a launcher's id or window class, a program's file
    // name) is the application's, for its files to be found by: only when
    // its launcher is its own (`ownLauncher`: isOwnLauncher) and nobody else
    // on the machine answers to the name, compared without case. A
    // reverse-DNS name is one application's by itself. Every road from an
    // application to leftover names asks this (identifiers).
    static bool isOwnName(const QString &name, const DesktopApp &app, bool ownLauncher, const Others &others,
                          const Paths &paths);

    // The names the application's own files may carry, as whole names: its
    // desktop id, window class, own program's file name and Flatpak id, each
    // only when it is the application's (isOwnName).
    static QStringList identifiers(const DesktopApp &app, const QList<DesktopApp> &installed, const Others &others,
                                   const Paths &paths);

    // The program whose folder of its own lets the application leave
    // machine-wide places behind (MachineLeftovers), or empty.
    static QString machineProgram(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths);
    // The folders programs are looked for in (PATH and the machine's).
    static QStringList programFolders(const Paths &paths);

    // Every launcher, the first of an id winning; with `visibleOnly`, only the
    // ones the menu shows (no Hidden or NoDisplay entry, TryExec present).
    static QList<DesktopApp> installed(const Paths &paths, bool visibleOnly = true);

    // The entry at `path` (any place, the Trash included), as an application
    // of id `id` (the file name's when empty); none when it is no application.
    static std::optional<DesktopApp> open(const QString &path, const Paths &paths, const QString &id = {});

    // Whether the application is really gone: no launcher of its id in the
    // application folders and its program nowhere.
    static bool isGone(const DesktopApp &app, const Paths &paths);

    // The leftovers of each of `apps` (by launcher), in path order. An entry
    // counts when its whole name is one of the application's identifiers
    // (or that and a settings suffix); one that another of `installed` also
    // claims is nobody's. The home's folders always; with `system`, the
    // machine's too, only for an application with a machineProgram and only
    // what MachineLeftovers lets it take, where nothing an installed package
    // has a claim on (its name, its files, its maintainer scripts) is offered.
    static QHash<QString, QStringList> leftovers(const QList<DesktopApp> &apps, const QList<DesktopApp> &installed,
                                                 const Paths &paths, bool system);

    // The folders leftovers are looked for in.
    static QStringList homeLeftoverFolders(const Paths &paths);
    static QStringList systemLeftoverFolders(const Paths &paths);

    // A path as the lists show it: "~/..." in the home, the machine path otherwise.
    static QString displayPath(const QString &path, const Paths &paths);

private:
    // Who a launcher's names are: its package or Flatpak, or the launcher.
    static QString whoseName(const DesktopApp &app);
};
