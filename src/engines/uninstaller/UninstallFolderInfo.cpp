/*
 * Finds what an application may have left in a fixed set of folders by comparing entry names with
 * its identifier and its name. match opens the bundle or desktop entry, derives the search terms
 * and runs each of them over a list of folders; its two callers differ in that list and in the
 * ownTerm filter. The rules in the anonymous namespace compare names first and look at the disk
 * only for a hit, which must then pass the link check against the bound that rootOf chose. The
 * results are sets of paths, and nothing here removes them.
 */
#include "engines/uninstaller/UninstallFolderInfo.h"

#include "engines/uninstaller/AppBundle.h"
#include "engines/uninstaller/UninstallService.h"

#include "core/Service.h"
#include "fs/LinkFreePath.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString joined(const QString &base, const QString &component)
{
    return base + QLatin1Char('/') + component;
}

// "/Apps/Foo.app/" gives "Foo.app". The size test leaves a lone "/" as it is, and its last
// component is then empty.
QString lastComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Direct entries of a folder by name, hidden ones skipped; a folder that is
// a link (or missing, or unreadable) lists nothing. Names only: an entry is
// looked at on the disk once its name matches.
QStringList listing(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return {};
    // System adds broken links and special files such as sockets to the list; dot files stay out
    // because Hidden is not asked for. The order does not matter, since the results end up in
    // sets.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
}

// A folder's path text ends in "/", a file's does not.
QString pathText(const QFileInfo &entry)
{
    QString path = entry.filePath();
    // isDir follows links, so the second test is what keeps a link to a folder without the slash.
    if (entry.isDir() && !entry.isSymLink())
        path += QLatin1Char('/');
    return path;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber();
}

// `term` stands in `name` as a whole word: not run into letters or digits.
bool containsWord(const QString &name, const QString &term)
{
    // The search goes on one character after a failed hit, so a hit inside a longer word does not
    // hide a later one. For "Foo" in "Foobar Foo", the hit at 0 fails because 'b' follows it, and
    // the one at 7 passes: a space stands before it and the name ends after it.
    for (qsizetype at = name.indexOf(term); at >= 0; at = name.indexOf(term, at + 1)) {
        const qsizetype end = at + term.size();
        const bool startsWord = at == 0 || !isWordCharacter(name.at(at - 1));
        const bool endsWord = end == name.size() || !isWordCharacter(name.at(end));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// "com.foo.Bar" becomes "com.foo"; text without a dot comes back whole.
QString withoutLastDotPart(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

// The frame shared by the name rules: `accept` decides on the name alone, and only accepted
// entries cost a walk on the disk. `names` must be the entries of `path`, as the full path is put
// together from the two.
template <typename Accept>
QSet<QString> nameRule(const QString &path, const QStringList &names, const QString &root, Accept accept)
{
    QSet<QString> found;
    // Without a root the folder's parent is the bound, so that the folder itself still lies below
    // the bound and is part of what the link check covers.
    const QString bound = root.isEmpty() ? QFileInfo(path).path() : root;
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('.')) || !accept(name))
            continue;
        const QString entryPath = path + QLatin1Char('/') + name;
        if (!UninstallFolderInfo::liesBelowWithoutLinks(bound, entryPath))
            continue;
        found.insert(pathText(QFileInfo(entryPath)));
    }
    return found;
}

// With equalORContain true the whole name must equal the term; with false the term must occur with
// a dot right after it. So "com.foo.Bar" finds "com.foo.Bar.plist" only with false, and the plain
// folder "com.foo.Bar" only with true. Both compare case.
QSet<QString> equalOrContainRule(const QString &fileName, const QString &path, const QStringList &names,
                                 bool equalORContain, const QString &root)
{
    // An empty term would make withDot a single "." and match every name with a dot in it, so
    // short terms end here.
    if (fileName.size() < UninstallFolderInfo::minimumTermLength)
        return {};
    const QString withDot = fileName + QLatin1Char('.');
    return nameRule(path, names, root,
                    [&](const QString &name) { return equalORContain ? name == fileName : name.contains(withDot); });
}

QSet<QString> wordRule(const QString &fileName, const QString &path, const QStringList &names, const QString &root)
{
    if (fileName.size() < UninstallFolderInfo::minimumTermLength)
        return {};
    return nameRule(path, names, root, [&](const QString &name) { return containsWord(name, fileName); });
}

} // namespace

const QStringList &UninstallFolderInfo::BLACK_LIST()
{
    return UninstallService::BLACK_LIST();
}

// A term that contains one of these, at any position, is compared by the dotted rule in that
// entry's pass of match. The number of entries matters too: see the loop there before changing the
// list.
const QStringList &UninstallFolderInfo::WHITE_LIST()
{
    static const QStringList list{QStringLiteral("com."), QStringLiteral("org."), QStringLiteral("cx.c3"),
                                  QStringLiteral("co.")};
    return list;
}

const QStringList &UninstallFolderInfo::blackPances()
{
    static const QStringList list{QStringLiteral("com.apple")};
    return list;
}

// The machine's folders together with the home's. The macOS branch spells out the home folders
// itself, so one added to getRegualrLibraryPaths for macOS has to be added here as well; the other
// branch appends that list.
QStringList UninstallFolderInfo::getLibraryPaths(const Paths &paths)
{
    const QString r = paths.root();
    const QString h = paths.home();
    if (paths.table() == Paths::Table::MacOS) {
        const QString l = r + QStringLiteral("/Library");
        const QString u = h + QStringLiteral("/Library");
        return {joined(l, QStringLiteral("Preferences")),
                joined(l, QStringLiteral("PreferencePanes")),
                joined(l, QStringLiteral("LaunchAgents")),
                joined(l, QStringLiteral("LaunchDaemons")),
                joined(l, QStringLiteral("PrivilegedHelperTools")),
                joined(l, QStringLiteral("StartupItems")),
                joined(u, QStringLiteral("Preferences")),
                joined(u, QStringLiteral("PreferencePanes")),
                joined(u, QStringLiteral("LaunchAgents")),
                joined(u, QStringLiteral("Saved Application State")),
                joined(u, QStringLiteral("Containers")),
                joined(u, QStringLiteral("WebKit")),
                joined(u, QStringLiteral("Application Support")),
                r + QStringLiteral("/Users/Shared")};
    }
    return QStringList{r + QStringLiteral("/etc/xdg"), r + QStringLiteral("/etc/xdg/autostart"),
                       r + QStringLiteral("/var/cache"), r + QStringLiteral("/var/lib"),
                       r + QStringLiteral("/usr/local/share")}
    + getRegualrLibraryPaths(paths);
}

QStringList UninstallFolderInfo::getRegualrLibraryPaths(const Paths &paths)
{
    const QString h = paths.home();
    if (paths.table() == Paths::Table::MacOS) {
        const QString u = h + QStringLiteral("/Library");
        return {joined(u, QStringLiteral("Preferences")),        joined(u, QStringLiteral("PreferencePanes")),
                joined(u, QStringLiteral("LaunchAgents")),       joined(u, QStringLiteral("Saved Application State")),
                joined(u, QStringLiteral("Containers")),         joined(u, QStringLiteral("WebKit")),
                joined(u, QStringLiteral("Application Support"))};
    }
    // The autostart folder is named beside its parent because listing returns direct entries only
    // and does not descend.
    return {h + QStringLiteral("/.config"), h + QStringLiteral("/.config/autostart"), h + QStringLiteral("/.cache"),
            h + QStringLiteral("/.local/share"), h + QStringLiteral("/.local/state")};
}

bool UninstallFolderInfo::isChromeIdentifier(const QString &identifier)
{
    return identifier == QLatin1String("com.google.Chrome") || identifier == QLatin1String("google-chrome");
}

// These places are known in advance, so no names are searched: each fixed path below the home is
// kept if it passes the link check, in the order of the list.
QStringList UninstallFolderInfo::getChromeInfoList(const Paths &paths)
{
    const QString h = paths.home();
    QStringList suffixes;
    if (paths.table() == Paths::Table::MacOS) {
        suffixes = {QStringLiteral("/Library/Preferences/com.google.Chrome.plist"),
                    QStringLiteral("/Library/Preferences/com.google.Keystone.Agent.plist"),
                    QStringLiteral("/Library/Saved Application State/com.google.Chrome.savedState"),
                    QStringLiteral("/Library/Application Support/Google/Chrome"),
                    QStringLiteral("/Library/Caches/com.google.Keystone"),
                    QStringLiteral("/Library/Caches/com.google.Keystone.Agent"),
                    QStringLiteral("/Library/LaunchAgents/com.google.keystone.agent.plist"),
                    QStringLiteral("/Library/Google/Google Chrome Brand.plist"),
                    QStringLiteral("/Library/Google/GoogleSoftwareUpdate"),
                    QStringLiteral("/Library/WebKit/com.google.Chrome")};
    } else {
        suffixes = {QStringLiteral("/.config/google-chrome"), QStringLiteral("/.cache/google-chrome")};
    }
    QStringList found;
    for (const QString &suffix : suffixes) {
        const QString candidate = h + suffix;
        if (liesBelowWithoutLinks(h, candidate))
            found.append(candidate);
    }
    return found;
}

bool UninstallFolderInfo::liesBelowWithoutLinks(const QString &root, const QString &path)
{
    // Both paths are cleaned as text first, so the trailing "/" that pathText puts on folders
    // makes no difference here.
    return LinkFreePath::liesBelowWithoutLinks(Service::encodeFileName(QDir::cleanPath(root)),
                                               Service::encodeFileName(QDir::cleanPath(path)));
}

std::optional<SeenStat> UninstallFolderInfo::seenWithoutLinks(const QString &path)
{
    // Refused before cleanPath can fold it away: cleaning turns "/a/link/../b" into "/a/b", while
    // on the disk ".." leads to the parent of the link's target, which may be another place.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QByteArray bytes = Service::encodeFileName(QDir::cleanPath(path));
    QByteArray name;
    const LinkFreePath::Fd folder(LinkFreePath::openParent(bytes, name));
    if (!folder.valid())
        return std::nullopt;
    // The entry is looked up by its last name, relative to the open parent folder, so a parent
    // renamed or replaced in the meantime does not redirect the lookup.
    std::optional<SeenStat> seen = SeenStat::at(folder.get(), name.constData());
    // SeenStat::at was given only the last name, so the full path is filled in here.
    if (seen)
        seen->path = bytes;
    return seen;
}

// Chooses the bound for the link check: the home for folders inside it, otherwise the machine's
// root, with "/" standing for an empty one.
QString UninstallFolderInfo::rootOf(const QString &folder, const Paths &paths)
{
    const QString home = QDir::cleanPath(paths.home());
    // The added slash keeps "/home/ab" from counting as inside "/home/a". The home folder itself
    // does not match either and gets the machine's root.
    if (QDir::cleanPath(folder).startsWith(home + QLatin1Char('/')))
        return home;
    return paths.root().isEmpty() ? QStringLiteral("/") : QDir::cleanPath(paths.root());
}

// Lists the folder anew on each call, whereas match hands its cached names straight to the rule.
QSet<QString> UninstallFolderInfo::matchesForFileName(const QString &fileName, const QString &path, bool equalORContain,
                                                      const QString &root)
{
    return equalOrContainRule(fileName, path, listing(path), equalORContain, root);
}

QSet<QString> UninstallFolderInfo::extraMatchesForFileName(const QString &fileName, const QString &path,
                                                           const QString &root)
{
    return wordRule(fileName, path, listing(path), root);
}

// Compares the identifier inside each pane's bundle, not its file name, and leaves out the last
// part on both sides. The application "com.foo.App" therefore finds a pane "com.foo.Prefs", as
// both shorten to "com.foo"; an `app` without a dot is compared whole.
QSet<QString> UninstallFolderInfo::matchPreferencePances(const QString &app, const QString &path, const QString &root)
{
    if (app.size() < minimumTermLength)
        return {};
    const QString bound = root.isEmpty() ? QFileInfo(path).path() : root;
    const QString shortApp = withoutLastDotPart(app);
    QSet<QString> found;
    for (const QString &name : listing(path)) {
        const QFileInfo entry(path + QLatin1Char('/') + name);
        if (name.startsWith(QLatin1Char('.')) || !entry.isDir() || entry.isSymLink())
            continue;
        const auto pane = AppBundle::open(entry.filePath());
        if (!pane || pane->identifier.isEmpty() || blackPances().contains(pane->identifier))
            continue;
        if (withoutLastDotPart(pane->identifier) == shortApp && liesBelowWithoutLinks(bound, entry.filePath()))
            found.insert(pathText(entry));
    }
    return found;
}

QSet<QString> UninstallFolderInfo::matchAppInfoList(const QString &appPath, const std::optional<QString> &appName,
                                                    const Paths &paths)
{
    return match(appPath, appName, getLibraryPaths(paths), paths);
}

// Searches the home's folders only. `ownTerm` lets the caller reject single terms, such as a name
// that others share, before any folder is searched for them.
QSet<QString> UninstallFolderInfo::matchRegularAppInfoList(const QString &appPath,
                                                           const std::optional<QString> &appName, const Paths &paths,
                                                           const std::function<bool(const QString &term)> &ownTerm)
{
    return match(appPath, appName, getRegualrLibraryPaths(paths), paths, ownTerm);
}

QSet<QString> UninstallFolderInfo::match(const QString &appPath, const std::optional<QString> &appName,
                                         const QStringList &folders, const Paths &paths,
                                         const std::function<bool(const QString &term)> &ownTerm)
{
    // With appName, appPath is the folder that holds the application; without it, appPath is the
    // application itself.
    const QString bundlePath = appName ? appPath + QLatin1Char('/') + *appName : appPath;
    const auto bundle = AppBundle::open(bundlePath);
    if (!bundle)
        return {};
    // A bundle's term is its file name without ".app"; a desktop entry's, its Name.
    const QString nameTerm = AppBundle::isDesktopEntryName(lastComponent(bundlePath))
        ? bundle->name
        : QString(appName ? *appName : lastComponent(appPath)).remove(QStringLiteral(".app"));
    QStringList terms;
    if (!bundle->identifier.isEmpty())
        terms.append(bundle->identifier);
    terms.append(nameTerm);

    // Each folder is listed once per application: the passes only differ in
    // how they compare names, and the result is a set.
    QHash<QString, QStringList> names;
    // Lists a folder at its first use and answers from the hash afterwards. The reference points
    // into the hash, and a later insert may move the entries, so use it at once rather than keep
    // it.
    const auto namesOf = [&](const QString &folder) -> const QStringList & {
        auto it = names.find(folder);
        if (it == names.end())
            it = names.insert(folder, listing(folder));
        return *it;
    };
    QSet<QString> found;
    for (const QString &term : terms) {
        // An empty ownTerm accepts each term that is long enough. A rejected term is skipped
        // alone; the other one is still searched.
        if (term.size() < minimumTermLength || (ownTerm && !ownTerm(term)))
            continue;
        // Each term runs once per WHITE_LIST entry, and the entry decides the rule for that pass.
        // "com.foo.Bar" contains "com.", so that pass finds "com.foo.Bar.plist"; it does not
        // contain "org.", so that pass finds the folder "com.foo.Bar" by its whole name. With a
        // single entry in the list, such a term would lose its whole-name matches. A term that
        // contains none of the entries, such as "Foobar", never gets the dotted rule.
        for (const QString &prefix : WHITE_LIST()) {
            for (const QString &folder : folders) {
                const QString root = rootOf(folder, paths);
                if (term.contains(prefix)) {
                    found.unite(equalOrContainRule(term, folder, namesOf(folder), false, root));
                    continue;
                }
                // The folder's own name picks the rule: panes are matched by identifier, and
                // Shared by whole word, so "Foobar" finds "Foobar Data" there. Only the macOS
                // table has folders with these two names; the others use the whole-name rule.
                const QString last = lastComponent(folder);
                if (last == QLatin1String("PreferencePanes"))
                    found.unite(matchPreferencePances(term, folder, root));
                else if (last == QLatin1String("Shared"))
                    found.unite(wordRule(term, folder, namesOf(folder), root));
                else
                    found.unite(equalOrContainRule(term, folder, namesOf(folder), true, root));
            }
        }
    }
    return found;
}
