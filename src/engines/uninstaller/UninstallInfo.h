#pragma once

#include "core/Module.h"
#include "platform/Paths.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The older Trash watcher's rules (class-level members only): whole-name
// leftovers of applications found in a watched folder. Nothing runs them
// on their own; they hold the same safety rules as UninstallFolderInfo,
// whose name rule they call.
class UninstallInfo
{
public:
    UninstallInfo() = delete;

    // The ten folders searched (Linux: the XDG folders of UninstallFolderInfo).
    static QStringList getLibraryPaths(const Paths &paths = Paths::current());

    // An entry's name term: every ".app" taken out, not only a trailing one.
    static QString nameTerm(const QString &entryName);

    // Whether the check must run: the listing differs from the last one
    // acted on (same names at the same positions counts as equal).
    static bool listingChanged(const QStringList &listing, const QStringList &currentDirectory);

    // The candidates without every copy of a white-listed name (exact,
    // case-sensitive).
    static QStringList withoutWhiteListed(const QStringList &candidates, const QStringList &whiteList);

    // The check over the candidates (entry names of the folder `path`):
    // white-listed ones dropped, then one category per candidate in order,
    // numbered from 0 (UninstallService::appCategory). The leftovers are
    // listed in path order.
    static QList<Category> checkForNewApplicationBundlesInTrash(const QString &path, const QStringList &candidates,
                                                                const QStringList &whiteList,
                                                                const Paths &paths = Paths::current());

    // Leftovers of the application `application` held in `path`. Google
    // Chrome's fixed list goes only to Chrome's identifier.
    static QSet<QString> matchesForApplication(const QString &application, const QString &path,
                                               const Paths &paths = Paths::current());

    // Direct, visible children of `atPath` named exactly `fileName`, reached
    // without a link and lying below `root`.
    static QSet<QString> matchesForFileName(const QString &fileName, const QString &atPath, const QString &root = {});

    // Entries below `path`, everything under a top-level hidden entry left
    // out; links are not followed.
    static int visibleItemsCountAtPath(const QString &path);

    // Relative paths of every entry ending in ".app" below `directory`
    // (bundle contents included, links not followed).
    static QStringList applicationInDirectory(const QString &directory);
};
