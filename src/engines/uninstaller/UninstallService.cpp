/*
 * Finds the leftovers of named applications and builds the category that presents an application
 * together with them. matchTable gives each name a list of paths, in the form appCategory takes.
 * appCategory then reads every path from the disk once, makes a record from the values and adds
 * the sizes up. Sizes, dates and the remembered item therefore describe the moment of that call,
 * not of the matching. Apart from constant lists, nothing is kept between calls.
 */
#include "engines/uninstaller/UninstallService.h"

#include "core/SeenStat.h"
#include "engines/uninstaller/AppBundle.h"
#include "engines/uninstaller/UninstallFolderInfo.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

const QString kAppImage = QStringLiteral("App_Cache");

// The result of one look at an item. The defaults stand for a missing one; its empty name is what
// makes recordOf use the fallback name.
struct ItemValues {
    bool exists = false;
    bool isFolder = false;
    qint64 size = 0;
    QString name;
    QDateTime date;
};

ItemValues valuesOf(QString path, bool bundle)
{
    // With the slash left on, QFileInfo would give "/a/Foo/" an empty file name, and a link would
    // be looked up as its target. The length test keeps "/" itself whole.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1); // a folder's path text ends in "/"
    const QFileInfo info(path);
    ItemValues values;
    // exists() asks about a link's target, so a link pointing nowhere needs the second test to
    // count as present.
    values.exists = info.exists() || info.isSymLink();
    values.name = values.exists ? info.fileName() : QString();
    values.date = values.exists ? info.lastModified() : QDateTime();
    // A missing item, or one without a readable time, is dated now, so a record's date is valid in
    // every case.
    if (!values.date.isValid())
        values.date = QDateTime::currentDateTime();
    if (info.isSymLink())
        return values; // the link's target is not the application's
    // A bundle counts as a folder even when it is a single file or is missing; its size still
    // follows what is on the disk.
    values.isFolder = bundle || info.isDir();
    if (info.isDir())
        values.size = FolderInfo::getFolderSize(QUrl::fromLocalFile(path));
    else if (info.isFile())
        values.size = info.size();
    return values;
}

// Takes values already read instead of reading again, so the size in the record is the one the
// category's total includes.
FolderInfoRef recordOf(const QString &path, const ItemValues &values, qint64 findex, const QString &fallbackName)
{
    FolderInfo::Init init;
    init.findex = findex;
    init.name = values.name.isEmpty() ? fallbackName : values.name;
    init.icon = ImageRef::themeIcon(kAppImage);
    init.size = values.size;
    init.isFolder = values.isFolder;
    init.date = values.date;
    init.url = QUrl::fromLocalFile(path);
    init.dbNumber = QString();
    FolderInfoRef record = FolderInfo::make(std::move(init));
    // What was seen, so a clean deletes only that very item.
    QString bare = path;
    // The url keeps the path as given, but the look at the item needs it bare: a trailing slash
    // makes the system resolve a link in the last component.
    while (bare.size() > 1 && bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    record->seen = UninstallFolderInfo::seenWithoutLinks(bare);
    return record;
}

} // namespace

const QStringList &UninstallService::BLACK_LIST()
{
    // Built at the first call and shared afterwards. Names carry their extension, so a lookup of
    // "Mail" finds nothing while "Mail.app" does.
    static const QStringList list{
        QStringLiteral("Xcode.app"),
        QStringLiteral("iBook.app"),
        QStringLiteral("iMovie.app"),
        QStringLiteral("App Store.app"),
        QStringLiteral("iBooks.app"),
        QStringLiteral("Mail.app"),
        QStringLiteral("Photos.photoslibrary"),
        QStringLiteral("Messages.app"),
        QStringLiteral("Calendar.app"),
        QStringLiteral("FaceTime.app"),
        QStringLiteral("Notes.app"),
        QStringLiteral("Contacts.app"),
        QStringLiteral("System Preferences.app"),
        QStringLiteral("Font Book.app"),
        QStringLiteral("Dictionary.app"),
        QStringLiteral("Calculator.app"),
        QStringLiteral("Siri.app"),
        QStringLiteral("Automator.app"),
        QStringLiteral("Chess.app"),
        QStringLiteral("Photo Booth.app"),
        QStringLiteral("QuickTime Player.app"),
        QStringLiteral("Preview.app"),
        QStringLiteral("iTunes.app"),
        QStringLiteral("Safari.app"),
        QStringLiteral("Dashboard.app"),
        QStringLiteral("DVD Player.app"),
        QStringLiteral("Image Capture.app"),
        QStringLiteral("Launchpad.app"),
        QStringLiteral("Maps.app"),
        QStringLiteral("Mission Control.app"),
        QStringLiteral("Time Machine.app"),
        QStringLiteral("TextEdit.app"),
        QStringLiteral("Stickies.app"),
        QStringLiteral("Reminders.app"),
        QStringLiteral("Utilities"),
        QStringLiteral("Photos.app"),
        QStringLiteral("Game Center.app"),
    };
    return list;
}

const QStringList &UninstallService::WHITE_LIST()
{
    return UninstallFolderInfo::WHITE_LIST();
}

QString UninstallService::path(const Paths &paths)
{
    // The same folder on every table, without a trailing slash; matchTable puts the "/" before the
    // name itself.
    return paths.root() + QStringLiteral("/Applications");
}

float UninstallService::scanStep(qsizetype names)
{
    // For 8 names each report carries 0.1, and the nine together reach 0.9, short of the full 1.
    // No names gives 0.5, so zero needs no special case.
    return 1.0f / float(names + 2);
}

QHash<QString, QStringList> UninstallService::matchTable(const QStringList &names, const QString &folder,
                                                         const Paths &paths)
{
    QHash<QString, QStringList> table;
    for (const QString &name : names) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
            || name.contains(QLatin1Char('/')))
            continue;
        const auto bundle = AppBundle::open(folder + QLatin1Char('/') + name);
        QStringList leftovers;
        if (bundle && UninstallFolderInfo::isChromeIdentifier(bundle->identifier)) {
            // Taken as it stands, in its fixed order and without asking whether the items exist;
            // absent ones become records of size 0 in appCategory.
            leftovers = UninstallFolderInfo::getChromeInfoList(paths);
        } else {
            // Passing the name tells the matcher that `folder` is the holding folder, not the
            // application. This branch also runs when the bundle did not open.
            const QSet<QString> found = UninstallFolderInfo::matchAppInfoList(folder, name, paths);
            leftovers = QStringList(found.begin(), found.end());
            // A set has no stable order, and the position in this list decides each leftover's
            // record index.
            std::sort(leftovers.begin(), leftovers.end());
        }
        table.insert(name, leftovers);
    }
    return table;
}

Category UninstallService::appCategory(const QString &bundlePath, const QStringList &leftovers, qint64 finder)
{
    Category category;
    // Read once for both title and first record, so the two cannot disagree.
    const ItemValues bundle = valuesOf(bundlePath, true);
    category.title = bundle.name.isEmpty() ? QStringLiteral("no name") : bundle.name;
    category.image = kAppImage;
    category.description = bundlePath;
    category.url = FolderUrl(bundlePath);
    category.type = QStringLiteral("app");
    category.state = 0;
    category.finder = finder;
    category.files.append(recordOf(bundlePath, bundle, 0, QStringLiteral("no name")));
    qint64 size = bundle.size;
    qint64 findex = 1;
    // A bundle of 100 bytes with leftovers of 20 bytes and a missing one gives indexes 0, 1, 2 and
    // a total of 120. Repeated paths are not merged, so the caller must pass each one once.
    for (const QString &leftover : leftovers) {
        const ItemValues values = valuesOf(leftover, false);
        category.files.append(recordOf(leftover, values, findex++, QStringLiteral("app")));
        size += values.size;
    }
    category.size = size;
    return category;
}
