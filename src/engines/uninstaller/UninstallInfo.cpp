/*
 * Looks for leftovers of applications sitting in a watched folder and turns each application into
 * a category. Candidates first lose the white-listed names, then each remaining name is opened as
 * a bundle, whose identifier and name become the terms sought in every library folder. The paths
 * found are sorted and handed to UninstallService::appCategory, which reads sizes and dates. No
 * state is kept between calls, so the caller must hold the last listing for the change test. The
 * counting and listing functions at the end walk a folder on their own and take no part in the
 * matching.
 */
#include "engines/uninstaller/UninstallInfo.h"

#include "engines/uninstaller/AppBundle.h"
#include "engines/uninstaller/UninstallFolderInfo.h"
#include "engines/uninstaller/UninstallService.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

// Hidden brings in dot files; System brings in sockets, devices and links whose target is gone,
// which Qt otherwise leaves out.
const QDir::Filters kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Entries below `folder` at any depth; a link is listed, never entered.
int countBelow(const QString &folder)
{
    int count = 0;
    // FollowSymlinks is not set, so a link to a parent folder counts as one entry and cannot make
    // the walk circle.
    QDirIterator it(folder, kEverything, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

QStringList UninstallInfo::getLibraryPaths(const Paths &paths)
{
    if (paths.table() != Paths::Table::MacOS)
        return UninstallFolderInfo::getLibraryPaths(paths);
    // Both prefixes end in "/", while the finished folder paths do not. Their order has no effect
    // on the matches, which are united into a set.
    const QString l = paths.root() + QStringLiteral("/Library/");
    const QString u = paths.home() + QStringLiteral("/Library/");
    return {l + QStringLiteral("Preferences"),         l + QStringLiteral("LaunchAgents"),
            l + QStringLiteral("LaunchDaemons"),       l + QStringLiteral("PrivilegedHelperTools"),
            l + QStringLiteral("StartupItems"),        u + QStringLiteral("Saved Application State"),
            u + QStringLiteral("Containers"),          u + QStringLiteral("Preferences"),
            u + QStringLiteral("Application Support"), paths.root() + QStringLiteral("/Users/Shared")};
}

QString UninstallInfo::nameTerm(const QString &entryName)
{
    // Works on a copy because remove() edits in place. "My.app.Tool.app" becomes "My.Tool";
    // "Foo.APP" stays whole, as the comparison is case-sensitive.
    return QString(entryName).remove(QStringLiteral(".app"));
}

bool UninstallInfo::listingChanged(const QStringList &listing, const QStringList &currentDirectory)
{
    return listing != currentDirectory;
}

QStringList UninstallInfo::withoutWhiteListed(const QStringList &candidates, const QStringList &whiteList)
{
    // Order and repeats survive, so a candidate given twice gives two categories later. Whole
    // entry names are compared: "Foo" on the white list does not drop "Foo.app".
    QStringList kept;
    for (const QString &name : candidates) {
        if (!whiteList.contains(name, Qt::CaseSensitive))
            kept.append(name);
    }
    return kept;
}

QList<Category> UninstallInfo::checkForNewApplicationBundlesInTrash(const QString &path, const QStringList &candidates,
                                                                    const QStringList &whiteList, const Paths &paths)
{
    QList<Category> categories;
    for (const QString &name : withoutWhiteListed(candidates, whiteList)) {
        // Only an entry of the folder: a name with a "/" reaches elsewhere.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')))
            continue;
        // An empty result still leads to a category, which then holds the application's own record
        // alone.
        const QSet<QString> found = matchesForApplication(name, path, paths);
        QStringList leftovers(found.begin(), found.end());
        std::sort(leftovers.begin(), leftovers.end());
        // The size is read before the append, so skipped names leave no gap: of "A.app", "x/y" and
        // "B.app", the last gets number 1.
        categories.append(UninstallService::appCategory(path + QLatin1Char('/') + name, leftovers, categories.size()));
    }
    return categories;
}

QSet<QString> UninstallInfo::matchesForApplication(const QString &application, const QString &path, const Paths &paths)
{
    // An entry that does not open as a bundle has no leftovers; its file name alone never starts a
    // search.
    const auto bundle = AppBundle::open(path + QLatin1Char('/') + application);
    if (!bundle)
        return {};
    // Chrome is known by its identifier: a name holding "Google Chrome" is
    // no reason to offer Chrome's own files.
    if (UninstallFolderInfo::isChromeIdentifier(bundle->identifier)) {
        const QStringList chrome = UninstallFolderInfo::getChromeInfoList(paths);
        QSet<QString> found;
        for (const QString &item : chrome) {
            // The fixed list names places whether or not they are there, so absent ones are
            // dropped here. exists() follows links, so a link with a missing target is dropped
            // too.
            if (QFileInfo::exists(item))
                found.insert(item);
        }
        return found;
    }
    QStringList terms;
    if (!bundle->identifier.isEmpty())
        terms.append(bundle->identifier);
    // A desktop entry's file name need not be the application's name, so the name read from the
    // entry is used instead.
    terms.append(AppBundle::isDesktopEntryName(application) ? bundle->name : nameTerm(application));
    QSet<QString> found;
    for (const QString &folder : getLibraryPaths(paths)) {
        const QString root = UninstallFolderInfo::rootOf(folder, paths);
        // A path matched by both the identifier and the name is kept once, because the results
        // form a set.
        for (const QString &term : terms)
            found.unite(matchesForFileName(term, folder, root));
    }
    return found;
}

QSet<QString> UninstallInfo::matchesForFileName(const QString &fileName, const QString &atPath, const QString &root)
{
    if (fileName.isEmpty() || atPath.isEmpty())
        return {};
    return UninstallFolderInfo::matchesForFileName(fileName, atPath, true, root);
}

int UninstallInfo::visibleItemsCountAtPath(const QString &path)
{
    const QFileInfo folder(path);
    // isDir() follows links, hence the separate link test. A missing path also ends here with 0.
    if (folder.isSymLink() || !folder.isDir())
        return 0;
    int count = 0;
    const QFileInfoList top = QDir(path).entryInfoList(kEverything, QDir::NoSort);
    for (const QFileInfo &entry : top) {
        // Only the top level is filtered. A folder "a" holding ".x" and "y" counts 3, while a
        // top-level ".git" adds nothing, whatever it holds.
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        ++count;
        if (entry.isDir() && !entry.isSymLink())
            count += countBelow(entry.filePath());
    }
    return count;
}

QStringList UninstallInfo::applicationInDirectory(const QString &directory)
{
    const QFileInfo folder(directory);
    if (folder.isSymLink() || !folder.isDir())
        return {};
    const QDir base(directory);
    QStringList found;
    QDirIterator it(directory, kEverything, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // The suffix is the text after the last dot, compared case-sensitively. Below "/d",
        // "/d/Sub/Foo.app" is returned as "Sub/Foo.app".
        if (QFileInfo(entry).suffix() == QLatin1String("app"))
            found.append(base.relativeFilePath(entry));
    }
    return found;
}
