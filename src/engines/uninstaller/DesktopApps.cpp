/*
 * Finds installed applications from their desktop launchers and decides which files belong to one
 * of them alone. installed() walks the application folders in precedence order and turns each
 * launcher id into one application, with its program and the package or Flatpak that installed it.
 * others() gathers the names that commands, packages, launchers and system accounts use, and
 * identifiers() keeps the names of an application that clash with none of them. leftovers() then
 * looks for entries with those names in the settings, cache and data folders. Whenever ownership
 * is in doubt, the name or file is left out. Every path is built from the home and root in Paths,
 * so the same code can work on a tree below another root.
 */
#include "engines/uninstaller/DesktopApps.h"

#include "engines/uninstaller/DesktopEntryFile.h"

#include "core/KeyFileText.h"
#include "core/Service.h"
#include "fs/LinkFreePath.h"
#include "fs/MachineLeftovers.h"
#include "engines/uninstaller/UninstallFolderInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <map>
#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace {

const QString kExt = QStringLiteral(".desktop");
const QString kAppImageSuffix = QStringLiteral(".AppImage");

// Names of the shared XDG folders themselves: never one application's.
const QSet<QString> &sharedNames()
{
    // Compared exactly, case included. isOwnName() refuses these as identifiers and leftovers()
    // skips entries that carry them.
    static const QSet<QString> names{
        QStringLiteral("applications"),
        QStringLiteral("autostart"),
        QStringLiteral("icons"),
        QStringLiteral("fonts"),
        QStringLiteral("mime"),
        QStringLiteral("Trash"),
        QStringLiteral("flatpak"),
        QStringLiteral("systemd"),
        QStringLiteral("dbus-1"),
        QStringLiteral("keyrings"),
        QStringLiteral("recently-used.xbel"),
        QStringLiteral("user-dirs.dirs"),
        QStringLiteral("mimeapps.list"),
    };
    return names;
}

// Suffixes a settings file adds to the name it belongs to.
const QStringList &settingsSuffixes()
{
    // The launcher suffix is in the list so that "foo.desktop" in an autostart folder is matched
    // to "foo".
    static const QStringList list{kExt,
                                  QStringLiteral(".conf"),
                                  QStringLiteral(".cfg"),
                                  QStringLiteral(".ini"),
                                  QStringLiteral(".json"),
                                  QStringLiteral(".xml"),
                                  QStringLiteral(".rc"),
                                  QStringLiteral(".db"),
                                  QStringLiteral(".sqlite"),
                                  QStringLiteral(".log")};
    return list;
}

bool isLink(const QString &path)
{
    struct stat st;
    // lstat() looks at the link itself, so a link whose target is missing still counts. A path
    // that cannot be examined is no link.
    return ::lstat(Service::encodeFileName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isPlainFolder(const QString &path)
{
    struct stat st;
    // A link to a folder gives false, so searches that ask this first do not wander into another
    // place.
    return ::lstat(Service::encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Entry {
    QMap<QString, QString> keys; // the [Desktop Entry] group
    bool ok = false;
};

Entry readEntry(const QString &path)
{
    Entry entry;
    // A linked launcher anywhere else stays not ok, and appOf() makes no application of it.
    if (isLink(path) && !path.contains(QLatin1String("/exports/share/applications/")))
        return entry; // only Flatpak's exports are links by design
    std::optional<QMap<QString, QString>> keys = desktopEntryKeys(path);
    if (!keys)
        return entry;
    entry.keys = std::move(*keys);
    entry.ok = true;
    return entry;
}

// The locale's Name: "Name[ll_CC]", then "Name[ll]", then "Name".
QString localizedName(const Entry &entry)
{
    const QString locale = QLocale().name(); // "de_DE"
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    // For "de_DE" this tries "Name[de_DE]" and then "Name[de]"; an empty value counts as missing
    // and the search goes on.
    for (const QString &key : {QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(language)}) {
        const QString value = entry.keys.value(key);
        if (!value.isEmpty())
            return keyfiletext::unescape(value);
    }
    return keyfiletext::unescape(entry.keys.value(QStringLiteral("Name")));
}

// The words of an Exec value, quotes honoured.
QStringList execWords(const QString &exec)
{
    QStringList words;
    QString word;
    // `any` remembers that quotes were seen, so "" still yields an empty word. As an example,
    // "/opt/My App/run" in quotes followed by %U gives the two words /opt/My App/run and %U.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char('\\') && quoted && i + 1 < exec.size()) {
            word.append(exec.at(++i));
        } else if (c.isSpace() && !quoted) {
            if (any || !word.isEmpty())
                words.append(word);
            word.clear();
            any = false;
        } else {
            word.append(c);
        }
    }
    if (any || !word.isEmpty())
        words.append(word);
    return words;
}

// Whether `folder` is one PATH (or the machine's program folders) names,
// under whatever spelling: the folders are compared by identity.
bool isProgramFolder(const QString &folder, const Paths &paths)
{
    struct stat self;
    // stat() follows links, so /bin and /usr/bin compare equal where one is a link to the other. A
    // folder that cannot be examined is not taken for a program folder.
    if (::stat(Service::encodeFileName(folder).constData(), &self) != 0)
        return false;
    QStringList folders = DesktopApps::programFolders(paths);
    // programFolders() leaves PATH out under a root, so it is added here; with an empty root it is
    // already in the list.
    if (!paths.root().isEmpty())
        folders += qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &candidate : std::as_const(folders)) {
        struct stat st;
        if (candidate.startsWith(QLatin1Char('/')) && ::stat(Service::encodeFileName(candidate).constData(), &st) == 0
            && st.st_dev == self.st_dev && st.st_ino == self.st_ino)
            return true;
    }
    return false;
}

// Where `program` is on the machine; empty when nowhere.
QString findProgram(const QString &program, const Paths &paths)
{
    if (program.isEmpty())
        return {};
    if (program.startsWith(QLatin1Char('/'))) {
        const QString path = paths.root() + program;
        // exists() follows links and is false for one whose target is missing. Such a link still
        // counts as the program being there.
        return QFileInfo::exists(path) || isLink(path) ? path : QString();
    }
    // A relative path such as "bin/foo" has no known starting folder, so it is not looked up.
    if (program.contains(QLatin1Char('/')))
        return {};
    // The first folder that has the name wins, as in a shell's PATH search.
    for (const QString &folder : DesktopApps::programFolders(paths)) {
        const QString path = folder + QLatin1Char('/') + program;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// Exec's program: what comes after "env" and its assignments.
QString execProgram(const QString &exec)
{
    QStringList words = execWords(exec);
    while (!words.isEmpty()) {
        const QString first = words.first();
        // A word with "=" is skipped unless it starts with "/", since a path may contain one. "env
        // LANG=C /usr/bin/foo %f" gives "/usr/bin/foo".
        const bool assignment = first.contains(QLatin1Char('=')) && !first.startsWith(QLatin1Char('/'));
        if (QFileInfo(first).fileName() == QLatin1String("env") || assignment)
            words.removeFirst();
        else
            break;
    }
    // Empty when Exec is empty or holds nothing but "env" and assignments.
    return words.value(0);
}

bool isFlatpakExport(const QString &path)
{
    // Matches any place in the path, so exports in the home, in /var/lib and below another root
    // are all recognised.
    return path.contains(QLatin1String("/flatpak/exports/share/applications/"));
}

// Builds the application a launcher describes, or nothing when the entry was not read or is of
// another type. Visibility is not tested here; installed() does that when asked. How the
// application is to be removed follows from where the launcher lies: a Flatpak export goes through
// flatpak, a launcher that a package owns goes through that package.
std::optional<DesktopApp> appOf(const Entry &entry, const QString &path, const QString &id, const Paths &paths)
{
    if (!entry.ok || entry.keys.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;
    DesktopApp app;
    app.id = id;
    app.name = localizedName(entry);
    if (app.name.isEmpty())
        app.name = id;
    app.icon = entry.keys.value(QStringLiteral("Icon"));
    app.launcher = path;
    app.wmClass = entry.keys.value(QStringLiteral("StartupWMClass"));
    app.program = execProgram(entry.keys.value(QStringLiteral("Exec")));
    app.executable = findProgram(app.program, paths);
    // Flatpak's id is the name of the file it exported, never a key anyone
    // may write in a launcher; an export whose name Flatpak would not take
    // is nothing of Flatpak's.
    if (isFlatpakExport(path)) {
        if (!DesktopApps::isFlatpakId(id))
            return std::nullopt;
        app.flatpakId = id;
    }
    if (!app.flatpakId.isEmpty()) {
        app.removal = DesktopApp::Removal::Flatpak;
        // An export below the home belongs to the user's Flatpak installation, any other to the
        // system's.
        app.flatpakUser = path.startsWith(paths.home() + QLatin1Char('/'));
        app.program.clear(); // flatpak itself, not the application
        app.executable.clear();
    } else {
        // The launcher's owner decides, not the program's: a handwritten launcher for a packaged
        // program is not the package.
        app.package = DesktopApps::packages(paths).owner(path);
        if (!app.package.isEmpty())
            app.removal = DesktopApp::Removal::Package;
    }
    return app;
}

bool visible(const Entry &entry, const Paths &paths)
{
    if (entry.keys.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || entry.keys.value(QStringLiteral("NoDisplay")) == QLatin1String("true"))
        return false;
    const QString tryExec = entry.keys.value(QStringLiteral("TryExec"));
    // TryExec names a program that must be present for the entry to be shown; without the key the
    // entry is shown.
    return tryExec.isEmpty() || !findProgram(tryExec, paths).isEmpty();
}

// Launchers below `folder` by desktop-file id ("kde4/app.desktop" is "kde4-app").
void collectLaunchers(const QString &folder, const QString &prefix, int depth, QList<std::pair<QString, QString>> &out)
{
    if (!isPlainFolder(folder))
        return;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &e : entries) {
        const QString name = e.fileName();
        if (e.isDir() && !e.isSymLink()) {
            // Each level uses up one of `depth`. With 3, launchers up to three folders below the
            // start are found and deeper ones are not. Linked folders are not entered, which also
            // rules out loops.
            if (depth > 0)
                collectLaunchers(e.filePath(), prefix + name + QLatin1Char('-'), depth - 1, out);
            continue;
        }
        // The size test leaves out a file called just ".desktop", whose id would be empty.
        if (name.endsWith(kExt) && name.size() > kExt.size())
            out.append({prefix + name.chopped(kExt.size()), e.filePath()});
    }
}

bool isAppImage(const QString &program)
{
    return QFileInfo(program).fileName().endsWith(kAppImageSuffix, Qt::CaseInsensitive);
}

// A folder of the application's own: named after it (its id, name or
// window class, or an AppImage's name), never the home itself.
bool isNamedAfter(const QString &folder, const DesktopApp &app, const Paths &paths)
{
    const QString folderName = QFileInfo(folder).fileName();
    if (folder == paths.home() || folderName.isEmpty())
        return false;
    // The program "Foo.AppImage" adds "Foo" to the names, so a folder called "foo" matches it, as
    // case is ignored here.
    const QString file = QFileInfo(app.executable).fileName();
    const QString appImage = isAppImage(file) ? file.chopped(kAppImageSuffix.size()) : QString();
    for (const QString &name : {app.id, app.name, app.wmClass, appImage})
        if (!name.isEmpty() && folderName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString withoutSettingsSuffix(const QString &name)
{
    // Takes off one suffix: "foo.conf" gives "foo" and "foo.conf.json" gives "foo.conf". A name
    // that is only a suffix, or has none, gives an empty text.
    for (const QString &suffix : settingsSuffixes())
        if (name.size() > suffix.size() && name.endsWith(suffix))
            return name.chopped(suffix.size());
    return {};
}

} // namespace

// The first two forms are texts AppRemoval carries out; "files" is not one of them, so the caller
// has to treat such an application differently.
QString DesktopApp::removalText() const
{
    switch (removal) {
    case Removal::Package: return QStringLiteral("package:") + package;
    case Removal::Flatpak: return QStringLiteral("flatpak:") + flatpakId;
    case Removal::Files: break;
    }
    return QStringLiteral("files");
}

// Accepts ids of at least three dotted parts, made of ASCII letters, digits and "_", none starting
// with a digit. A dash may stand only in the last part and not at its start: "org.example.My-App"
// passes, while "org.my-site.App" and "com.example" do not. No accepted id can hold a slash, a
// colon or a space, or start with a dash, which AppRemoval relies on when it passes the id to
// flatpak.
bool DesktopApps::isFlatpakId(const QString &id)
{
    if (id.isEmpty() || id.size() > 255)
        return false;
    const QStringList elements = id.split(QLatin1Char('.'));
    if (elements.size() < 3)
        return false;
    for (qsizetype e = 0; e < elements.size(); ++e) {
        const QString &element = elements.at(e);
        if (element.isEmpty() || element.front().isDigit())
            return false;
        for (const QChar c : element) {
            const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || c == QLatin1Char('_');
            const bool dashInLast = c == QLatin1Char('-') && e + 1 == elements.size() && element.front() != c;
            if (!plain && !dashInLast)
                return false;
        }
    }
    return true;
}

bool DesktopApps::isHomeLauncher(const DesktopApp &app, const Paths &paths)
{
    // The added slash keeps "/home/user2" from counting as below "/home/user".
    return app.launcher.startsWith(paths.home() + QLatin1Char('/'));
}

// Tells whether the program a launcher starts belongs to this application alone. It must be
// installed by neither package nor Flatpak, be named by an absolute path, and be a regular file
// reached without links. Its folder must be no program folder and hold no other installed
// application's program. Last, it must be an AppImage or lie in a folder named after the
// application. Failing any of these gives false.
bool DesktopApps::isOwnProgram(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths)
{
    const QString program = app.executable;
    if (app.removal != DesktopApp::Removal::Files || !app.program.startsWith(QLatin1Char('/')) || program.isEmpty())
        return false;
    // Reached through a link, it may be anyone's file anywhere.
    const std::optional<SeenStat> seen = UninstallFolderInfo::seenWithoutLinks(program);
    if (!seen || (seen->type & S_IFMT) != S_IFREG || packages(paths).holdsPackagedFiles(program))
        return false;
    const QString folder = QFileInfo(program).path();
    // A folder on PATH holds programs for everyone who types their names.
    if (isProgramFolder(folder, paths))
        return false;
    // Another application's program, or one in the same folder: shared.
    for (const DesktopApp &other : installed) {
        // `installed` usually holds the application itself, so its own id is passed over; without
        // that it would rule itself out.
        if (other.id == app.id || other.executable.isEmpty())
            continue;
        if (other.executable == program || QFileInfo(other.executable).path() == folder)
            return false;
    }
    // An AppImage is a whole application in one file, so the name of its folder, say "Downloads",
    // does not matter.
    if (isAppImage(program))
        return true;
    return isNamedAfter(folder, app, paths);
}

// Gives the program's folder when it may go along with the program: it is named after the
// application, is reached without links and holds nothing but that program. Hidden entries count
// too, so one stray dot file keeps the folder. `ownProgram` is the path found by the function of
// that name; when empty, there is no folder either.
QString DesktopApps::ownFolder(const DesktopApp &app, const QString &ownProgram, const Paths &paths)
{
    if (ownProgram.isEmpty())
        return {};
    const QString folder = QFileInfo(ownProgram).path();
    if (!isNamedAfter(folder, app, paths) || !UninstallFolderInfo::seenWithoutLinks(folder))
        return {};
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return entries == QStringList{QFileInfo(ownProgram).fileName()} ? folder : QString();
}

QString DesktopApps::ownProgram(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths)
{
    // Outside the home, a program is left to whoever put it there.
    if (!app.executable.startsWith(paths.home() + QLatin1Char('/')) || !isOwnProgram(app, installed, paths))
        return {};
    return app.executable;
}

// Lists the folders searched for commands, PATH first, as findProgram() takes the first match.
// Duplicates are dropped by spelling only, so two paths to one folder can both remain; callers to
// whom that matters compare device and inode.
QStringList DesktopApps::programFolders(const Paths &paths)
{
    // The environment describes this machine only, not a tree under a root.
    QStringList folders;
    if (paths.root().isEmpty())
        folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders += MachineLeftovers::programFolders(paths.root());
    folders.append(paths.home() + QStringLiteral("/.local/bin"));
    folders.removeDuplicates();
    return folders;
}

// Collects once, for a whole run, who uses which name, so that isOwnName() need not read the
// folders for each name. The keys are lower case and must be looked up in lower case. Commands map
// to full paths, launchers to the applications behind them.
DesktopApps::Others DesktopApps::others(const QList<DesktopApp> &installed, const Paths &paths)
{
    Others others;
    QSet<std::pair<dev_t, ino_t>> listed;
    for (const QString &folder : programFolders(paths)) {
        struct stat st;
        if (!folder.startsWith(QLatin1Char('/')) || ::stat(Service::encodeFileName(folder).constData(), &st) != 0
            || !S_ISDIR(st.st_mode) || listed.contains({st.st_dev, st.st_ino}))
            continue;
        listed.insert({st.st_dev, st.st_ino});
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
        for (const QString &name : names)
            others.commands[name.toLower()].append(folder + QLatin1Char('/') + name);
    }
    others.programs = packages(paths).programsByName();
    // A launcher is known by its id, its window class and its program's file name, so a name taken
    // from any of the three is seen as in use.
    for (const DesktopApp &app : installed)
        for (const QString &name : {app.id, app.wmClass, QFileInfo(app.program).fileName()})
            if (!name.isEmpty())
                others.launchers[name.toLower()].insert(whoseName(app));
    // Accounts of the system's own (uid 0-999): their names are their services'.
    QFile passwd(paths.root() + QStringLiteral("/etc/passwd"));
    if (passwd.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : passwd.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(':');
            bool number = false;
            const uint uid = fields.value(2).toUInt(&number);
            // "daemon:x:1:1:..." adds "daemon". Lines that are too short or have no numeric uid
            // are skipped, and so are ordinary users. If the file cannot be opened, the set stays
            // empty.
            if (fields.size() > 2 && number && uid <= 999 && !fields.first().isEmpty())
                others.accounts.insert(QString::fromUtf8(fields.first()).toLower());
        }
    }
    return others;
}

// Tells whether the launcher's names may stand for the application. A packaged or Flatpak launcher
// passes at once, a loose one when its program is its own. Failing that, a launcher still in an
// application folder is refused, and one lying elsewhere passes only if the application is gone.
bool DesktopApps::isOwnLauncher(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths)
{
    if (app.removal != DesktopApp::Removal::Files || isOwnProgram(app, installed, paths))
        return true;
    // A launcher in the Trash of an application gone with its program: no
    // program that stays is left to own its names.
    for (const QString &folder : applicationFolders(paths))
        if (app.launcher.startsWith(folder + QLatin1Char('/')))
            return false;
    return isGone(app, paths);
}

// Decides whether a name can be used to find this application's files. Names that are too short or
// shared are refused first, and a Flatpak-style id is then accepted without further checks. Any
// other name needs a launcher of the application's own and must not be in use by another command,
// package, launcher or system account.
bool DesktopApps::isOwnName(const QString &name, const DesktopApp &app, bool ownLauncher, const Others &others,
                            const Paths &paths)
{
    if (name.size() < UninstallFolderInfo::minimumTermLength || sharedNames().contains(name))
        return false;
    // "org.example.App" is its developer's: no one else's files carry it.
    if (isFlatpakId(name))
        return true;
    // A launcher of another program's tool (git gui, rsync) names nothing.
    if (!ownLauncher)
        return false;
    const QString lower = name.toLower();
    const PackageDatabase &db = packages(paths);
    // Package names may carry an architecture: "foo:amd64" is compared as "foo", here and in the
    // checks below.
    const QString ownPackage = app.package.section(QLatin1Char(':'), 0, 0);
    // A command is the application's own when it is the same file as its program, by device and
    // inode so that links count, or when the application's package owns it.
    const auto ownCommand = [&](const QString &command) {
        struct stat st, own;
        if (!app.executable.isEmpty() && ::stat(Service::encodeFileName(command).constData(), &st) == 0
            && ::stat(Service::encodeFileName(app.executable).constData(), &own) == 0 && st.st_dev == own.st_dev
            && st.st_ino == own.st_ino)
            return true;
        return !ownPackage.isEmpty() && db.owner(command).section(QLatin1Char(':'), 0, 0) == ownPackage;
    };
    for (const QString &command : others.commands.value(lower))
        if (!ownCommand(command))
            return false;
    // An installed package of this name is a different application, unless it is the one this
    // application came from.
    if (lower != ownPackage && db.isInstalled(lower))
        return false;
    for (const QString &package : others.programs.value(lower))
        if (ownPackage.isEmpty() || package.section(QLatin1Char(':'), 0, 0) != ownPackage)
            return false;
    for (const QString &who : others.launchers.value(lower))
        if (who != whoseName(app))
            return false;
    return !others.accounts.contains(lower);
}

QString DesktopApps::whoseName(const DesktopApp &app)
{
    // The launchers of one package or Flatpak are one application.
    return app.removal == DesktopApp::Removal::Files ? QStringLiteral("launcher:") + app.id : app.removalText();
}

QStringList DesktopApps::identifiers(const DesktopApp &app, const QList<DesktopApp> &installed, const Others &others,
                                     const Paths &paths)
{
    // A package's or Flatpak's launcher starts the application's own
    // program; any other, only a program of its own (isOwnProgram).
    const bool ownLauncher = isOwnLauncher(app, installed, paths);
    // The program's file name is a candidate only when the launcher is the application's own. A
    // launcher that merely opens a shared tool must not claim that tool's settings.
    const QString program = ownLauncher ? QFileInfo(app.executable).fileName() : QString();
    QStringList ids;
    for (const QString &name : {app.id, app.wmClass, program, app.flatpakId})
        if (!ids.contains(name) && isOwnName(name, app, ownLauncher, others, paths))
            ids.append(name);
    return ids;
}

// Gives the program that may vouch for files outside the home: it must be the application's own
// and lie in a folder of its own by the rule in MachineLeftovers. Otherwise the result is empty,
// and leftovers() passes that on to mayTake().
QString DesktopApps::machineProgram(const DesktopApp &app, const QList<DesktopApp> &installed, const Paths &paths)
{
    if (!isOwnProgram(app, installed, paths)
        || !MachineLeftovers::liesInFolderOfItsOwn(app.executable, paths.root(), programFolders(paths),
                                                   packages(paths)))
        return {};
    return app.executable;
}

// Lists the folders launchers are read from, highest precedence first. The user's own folder must
// stay in first place: installed() takes the first entry to recognise a user's copy.
QStringList DesktopApps::applicationFolders(const Paths &paths)
{
    const QString r = paths.root();
    const QString h = paths.home();
    QString dataHome = h + QStringLiteral("/.local/share");
    QStringList dataDirs{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    // The environment describes this machine only, not a tree under a root.
    if (r.isEmpty()) {
        if (const QString env = qEnvironmentVariable("XDG_DATA_HOME"); env.startsWith(QLatin1Char('/')))
            dataHome = env;
        const QStringList env = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // Relative entries are ignored, and the defaults stay unless at least one absolute path
        // remains. cleanPath() drops a trailing slash, so "/usr/share/" and "/usr/share" count as
        // one folder below.
        QStringList absolute;
        for (const QString &d : env)
            if (d.startsWith(QLatin1Char('/')))
                absolute.append(QDir::cleanPath(d));
        if (!absolute.isEmpty())
            dataDirs = absolute;
    }
    QStringList folders{dataHome + QStringLiteral("/applications")};
    for (const QString &d : dataDirs)
        folders.append(r + d + QStringLiteral("/applications"));
    for (const QString &extra : {h + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
                                 r + QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                                 r + QStringLiteral("/var/lib/snapd/desktop/applications")})
        folders.append(extra);
    // The Flatpak and snap folders may already be in XDG_DATA_DIRS. The first mention is kept, and
    // with it its precedence.
    folders.removeDuplicates();
    return folders;
}

const PackageDatabase &DesktopApps::packages(const Paths &paths)
{
    if (paths.root().isEmpty())
        return PackageDatabase::system();
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<PackageDatabase>> byRoot;
    // Held while the database is built too, so two threads cannot create one for the same root.
    // Entries are not removed again, so the returned reference stays valid after the lock is
    // released.
    std::lock_guard lock(mutex);
    auto &db = byRoot[paths.root()];
    if (!db)
        db = std::make_unique<PackageDatabase>(paths.root());
    return *db;
}

// Returns one application for each launcher id, in the order the ids are first met. All launchers
// of an id are collected before any is read, because a user's copy can only be told from a
// launcher of its own by whether a second one exists. With `visibleOnly` false, hidden entries are
// listed as well.
QList<DesktopApp> DesktopApps::installed(const Paths &paths, bool visibleOnly)
{
    // Every launcher of each id, in precedence order.
    QStringList order;
    QHash<QString, QStringList> byId;
    const QStringList folders = applicationFolders(paths);
    for (const QString &folder : folders) {
        QList<std::pair<QString, QString>> launchers;
        collectLaunchers(folder, QString(), 3, launchers);
        for (const auto &[id, path] : launchers) {
            QStringList &list = byId[id];
            // An empty list means the id is new, so it enters `order` once, however many launchers
            // share it.
            if (list.isEmpty())
                order.append(id);
            list.append(path);
        }
    }
    const QString userFolder = folders.value(0) + QLatin1Char('/');
    QList<DesktopApp> apps;
    for (const QString &id : std::as_const(order)) {
        const QStringList &launchers = byId[id];
        // The menu shows the launcher of highest precedence.
        const Entry entry = readEntry(launchers.first());
        // Only the first launcher counts: a user's copy with NoDisplay=true hides the application
        // even if the system's launcher is visible.
        if (visibleOnly && !visible(entry, paths))
            continue;
        auto app = appOf(entry, launchers.first(), id, paths);
        if (!app)
            continue;
        // A user's launcher of an id the system has too is the user's edited
        // copy of the installed application: the application is the one
        // installed, and the copy goes with it.
        if (launchers.first().startsWith(userFolder) && launchers.size() > 1) {
            // The result takes its launcher, program and way of removal from the installed entry,
            // and its name and icon from the user's copy, whose path is kept in userCopy. If the
            // second launcher gives no application, the user's one stands for itself.
            if (auto installedApp = appOf(readEntry(launchers.at(1)), launchers.at(1), id, paths)) {
                installedApp->name = app->name;
                if (!app->icon.isEmpty())
                    installedApp->icon = app->icon;
                installedApp->userCopy = launchers.first();
                app = installedApp;
            }
        }
        apps.append(*app);
    }
    return apps;
}

// Opens one launcher, wherever it lies and whether or not it is visible. Without an `id` the file
// name supplies it, so "kde4/app.desktop" becomes "app"; to get "kde4-app", the caller has to pass
// the id.
std::optional<DesktopApp> DesktopApps::open(const QString &path, const Paths &paths, const QString &id)
{
    QString given = id;
    if (given.isEmpty()) {
        given = QFileInfo(path).fileName();
        if (!given.endsWith(kExt) || given.size() == kExt.size())
            return std::nullopt;
        given.chop(kExt.size());
    }
    return appOf(readEntry(path), path, given, paths);
}

bool DesktopApps::isGone(const DesktopApp &app, const Paths &paths)
{
    // Hidden launchers count here, as an application missing from the menu is still installed.
    // Each call reads all application folders again.
    for (const DesktopApp &other : installed(paths, false))
        if (other.id == app.id)
            return false;
    // With no launcher left, a program still on the machine means the application is not gone.
    return findProgram(app.program, paths).isEmpty();
}

QStringList DesktopApps::homeLeftoverFolders(const Paths &paths)
{
    const QString h = paths.home();
    // A search looks at the direct entries of each folder only, which is why autostart is listed
    // beside the .config that contains it.
    return {h + QStringLiteral("/.config"),      h + QStringLiteral("/.config/autostart"),
            h + QStringLiteral("/.cache"),       h + QStringLiteral("/.local/share"),
            h + QStringLiteral("/.local/state"), h + QStringLiteral("/.var/app")};
}

QStringList DesktopApps::systemLeftoverFolders(const Paths &paths)
{
    const QString r = paths.root();
    return {r + QStringLiteral("/etc/xdg"), r + QStringLiteral("/etc/xdg/autostart"), r + QStringLiteral("/var/cache"),
            r + QStringLiteral("/var/lib"), r + QStringLiteral("/usr/local/share")};
}

// Finds files and folders named after the given applications, keyed by the path of each one's
// launcher. An entry is taken only when exactly one application claims its name and that
// application is among `apps`. With `system` set, the machine's folders are searched too, under
// stricter rules than the home's. Applications for which nothing is found have no key in the
// result.
QHash<QString, QStringList> DesktopApps::leftovers(const QList<DesktopApp> &apps, const QList<DesktopApp> &installed,
                                                   const Paths &paths, bool system)
{
    // Who claims each identifier, by launcher: the applications asked about
    // and every installed one, so a name two applications share goes to none.
    const Others everyone = others(installed, paths);
    QHash<QString, QSet<QString>> claims;
    // `apps` may hold applications that are no longer installed, so both lists are needed. One
    // that is in both counts once, since claims are sets of ids.
    for (const QList<DesktopApp> *list : {&apps, &installed})
        for (const DesktopApp &app : *list)
            for (const QString &id : identifiers(app, installed, everyone, paths))
                claims[id].insert(app.id);
    QHash<QString, QString> launcherOf, programOf;
    for (const DesktopApp &app : apps) {
        launcherOf.insert(app.id, app.launcher);
        if (system)
            programOf.insert(app.id, machineProgram(app, installed, paths));
    }
    const QStringList pathFolders = programFolders(paths);

    QHash<QString, QStringList> found;
    const auto search = [&](const QStringList &folders, bool machine) {
        const PackageDatabase &db = packages(paths);
        for (const QString &folder : folders) {
            if (!isPlainFolder(folder))
                continue;
            // The upper folder from which the path to each entry is checked for links below.
            const QString bound = UninstallFolderInfo::rootOf(folder, paths);
            const QStringList names =
                QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString &name : names) {
                if (name.startsWith(QLatin1Char('.')) || sharedNames().contains(name))
                    continue;
                // For "foo.conf" the claims on "foo.conf" and on "foo" are joined. If two
                // different applications hold them, the entry is disputed and goes to neither.
                QSet<QString> who = claims.value(name);
                if (const QString bare = withoutSettingsSuffix(name); !bare.isEmpty())
                    who.unite(claims.value(bare));
                // A sole claimant that is merely installed has no entry in launcherOf, so its
                // files are passed over.
                if (who.size() != 1 || !launcherOf.contains(*who.begin()))
                    continue;
                const QString path = folder + QLatin1Char('/') + name;
                if (!UninstallFolderInfo::liesBelowWithoutLinks(bound, path))
                    continue;
                // Machine-wide, a short name is no proof: only what the rule
                // of an own program's folder lets the application take.
                if (machine
                    && (!MachineLeftovers::mayTake(path, programOf.value(*who.begin()), paths.root(), pathFolders, db)
                        || db.isNamedByPackages(path)))
                    continue;
                found[launcherOf.value(*who.begin())].append(path);
            }
        }
    };
    search(homeLeftoverFolders(paths), false);
    if (system)
        search(systemLeftoverFolders(paths), true);
    for (QStringList &list : found) {
        // Each path is listed once, and sorting makes the result independent of the order of the
        // search.
        list.removeDuplicates();
        list.sort();
    }
    return found;
}

// Shortens a path for showing only; the result is not meant for opening files. With the home
// "/home/user", "/home/user/.cache/foo" reads "~/.cache/foo". Below a root "/mnt/x",
// "/mnt/x/etc/xdg/foo" reads "/etc/xdg/foo". The home is tested first, so a home inside the root
// still becomes "~".
QString DesktopApps::displayPath(const QString &path, const Paths &paths)
{
    const QString home = paths.home();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    if (!paths.root().isEmpty() && path.startsWith(paths.root() + QLatin1Char('/')))
        return path.mid(paths.root().size());
    return path;
}
