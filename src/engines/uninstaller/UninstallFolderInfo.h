#pragma once

#include "core/SeenStat.h"
#include "platform/Paths.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What an application left outside its bundle: direct entries of the
// machine's and the user's library folders named after its identifier or its
// name (class-level members only).
//
// Everything found here is offered for deletion as root, so the rules lean to
// finding too little: a term under three characters matches nothing, the
// shared folder wants the whole term as a word, and an entry is offered only
// when it lies directly in a listed folder reached without a link (and is no
// link itself).
//
// Folder lists per table: macOS keeps the Library folders; Linux has the XDG
// folders (~/.config, ~/.cache, ~/.local/share, ~/.local/state, autostart) and
// their system ones (/etc/xdg, /var/cache, /var/lib, /usr/local/share; never
// /usr/share, which packages own) and no shared user folder.
class UninstallFolderInfo
{
public:
    UninstallFolderInfo() = delete;

    static const QStringList &BLACK_LIST();
    static const QStringList &WHITE_LIST();
    static const QStringList &blackPances();

    // Terms shorter than this match nothing.
    static constexpr int minimumTermLength = 3;

    // The folder lists, built anew at every call; paths of `paths`' table.
    static QStringList getLibraryPaths(const Paths &paths = Paths::current());
    static QStringList getRegualrLibraryPaths(const Paths &paths = Paths::current());

    // Identifiers whose applications get the fixed Google Chrome list.
    static bool isChromeIdentifier(const QString &identifier);
    static QStringList getChromeInfoList(const Paths &paths = Paths::current());

    // `appName` absent: `appPath` is the application itself; present: the
    // folder holding it. A set of path texts (folders end in "/").
    static QSet<QString> matchAppInfoList(const QString &appPath, const std::optional<QString> &appName = std::nullopt,
                                          const Paths &paths = Paths::current());
    // With `ownTerm`, only the terms it takes for the application's own.
    static QSet<QString> matchRegularAppInfoList(const QString &appPath,
                                                 const std::optional<QString> &appName = std::nullopt,
                                                 const Paths &paths = Paths::current(),
                                                 const std::function<bool(const QString &term)> &ownTerm = {});

    // The three rules over one folder. The root bounds where a found entry may
    // lie: no link between it and the entry.
    static QSet<QString> matchesForFileName(const QString &fileName, const QString &path, bool equalORContain,
                                            const QString &root = {});
    static QSet<QString> extraMatchesForFileName(const QString &fileName, const QString &path,
                                                 const QString &root = {});
    static QSet<QString> matchPreferencePances(const QString &app, const QString &path, const QString &root = {});

    // The bound of a folder of the lists: the home for the user's folders,
    // the machine root otherwise.
    static QString rootOf(const QString &folder, const Paths &paths);
    // Whether `path` lies strictly below `root` with no link on the way
    // (the last component included, and the folders above `root` too).
    static bool liesBelowWithoutLinks(const QString &root, const QString &path);
    // The item at `path` as it is now, reached from "/" without a link at
    // any level and not followed itself (its path kept as given); none when
    // it is not there that way. What a record keeps, so a clean deletes that
    // very item or nothing.
    static std::optional<SeenStat> seenWithoutLinks(const QString &path);

private:
    static QSet<QString> match(const QString &appPath, const std::optional<QString> &appName,
                               const QStringList &folders, const Paths &paths,
                               const std::function<bool(const QString &term)> &ownTerm = {});
};
