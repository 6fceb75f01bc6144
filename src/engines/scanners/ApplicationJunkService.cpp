/*
 * Fills the Mail, iTunes and Localization categories of a stored module list and writes the list
 * back. scan reads the categories and picks a builder by the category's type text; the builder
 * returns nodes with their total size, and both replace what the category held. The language
 * builder lists the application folder and has matchLanguage turn a folder entry into a node whose
 * children are its removable language folders. The list builders set findex from the list's length
 * just before appending, so it equals the node's position in the returned list.
 */
#include "engines/scanners/ApplicationJunkService.h"

#include "core/DispatchQueue.h"
#include "engines/scanners/BundleImages.h"
#include "engines/scanners/JunkWalk.h"
#include "engines/scanners/LocalizationServices.h"
#include "engines/scanners/ModuleCategories.h"
#include "engines/scanners/PlistFile.h"
#include "engines/uninstaller/UninstallService.h"
#include "fs/FolderServices.h"
#include "platform/LocaleProvider.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

// The amounts passed through this alias are shares of the whole, not running totals: with 4
// backups, getiTunesInfoList posts 0.25 four times.
const auto postPercent = &JunkWalk::postShare;
const auto postProgress = &JunkWalk::postProgress;

// Gives "" for a value that is not a string, so a number or date in a property list is not turned
// into part of a name or path.
QString text(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// The plain path a first-generation address text names ("" when it names none).
QString pathOf(const QString &urlText)
{
    // An empty text makes an invalid URL, so it ends as "" too; callers test for that before
    // touching the disk.
    const QUrl url(urlText);
    return url.isValid() ? Service::handleURLToString(url) : QString();
}

// Whether `path` lies inside `folder`, once both are resolved: the names an
// account entry of Mail's preferences adds must not lead out of Mail's folder.
bool isInside(const QString &path, const QString &folder)
{
    // canonicalFilePath resolves links and ".." steps and is empty for a path that does not exist,
    // so a missing file or folder counts as not inside.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    // The added slash makes the match end at a whole folder name: "/a/Mail2/x" does not pass for
    // "/a/Mail", and neither does "/a/Mail" itself.
    return !real.isEmpty() && !base.isEmpty() && real.startsWith(base + QLatin1Char('/'));
}

} // namespace

QUrl ApplicationJunkService::APPLICATIONS_PATH()
{
    return QUrl::fromLocalFile(Paths::current().path(Paths::Location::Applications) + QLatin1Char('/'));
}

const QStringList &ApplicationJunkService::WHILE_LIST()
{
    return LocalizationServices::WHILE_LIST();
}

void ApplicationJunkService::scan(Progress progress, ShowPercent showPercent, std::function<void()> done)
{
    // Without a stored list nothing is scanned, yet writeBack is still called, so that done is
    // handed on in both cases.
    std::optional<QList<Category>> categories = ModuleCategories::read(moduleIndex);
    if (categories) {
        for (Category &category : *categories) {
            if (category.type == QLatin1String("Mail"))
                scanMail(category, progress, showPercent);
            else if (category.type == QLatin1String("iTunes"))
                scaniTunes(category, progress, showPercent);
            else if (category.type == QLatin1String("Localization"))
                scanLanguages(category, progress, showPercent);
        }
    }
    // Must stay last: categories and done are moved away here, and the builders above have to fill
    // the categories before they are written.
    ModuleCategories::writeBack(moduleIndex, std::move(categories), std::move(done));
}

void ApplicationJunkService::scanMail(Category &category, const Progress &progress, const ShowPercent &showPercent)
{
    // Files and size are assigned as a pair, so an empty result also clears what an earlier scan
    // left in the category.
    std::tie(category.files, category.size) =
        ApplicationJunkFolderInfo::getMailInfoList(category.url, progress, showPercent);
}

void ApplicationJunkService::scaniTunes(Category &category, const Progress &progress, const ShowPercent &showPercent)
{
    std::tie(category.files, category.size) =
        ApplicationJunkFolderInfo::getiTunesInfoList(category.url, progress, showPercent);
}

void ApplicationJunkService::scanLanguages(Category &category, const Progress &progress, const ShowPercent &showPercent)
{
    // Unlike the other two builders, this one starts from the fixed application folder and ignores
    // the category's own address.
    std::tie(category.files, category.size) =
        ApplicationJunkFolderInfo::getLanguagesInfoList(APPLICATIONS_PATH(), progress, showPercent);
}

// Uses the filter hook of the folder walk as a visitor: the block does its work through side
// effects, and the walk's own result is dropped by the empty callback. The lambda captures by
// reference and matchLanguage reads its totals right afterwards, so the walk has to finish within
// this call.
void ApplicationJunkService::languagesIterateDirectory(
    const QUrl &url, const std::function<void(const URLResourceValues &, DirectoryEnumerator &)> &block)
{
    const URLResourceKeys keys{URLResourceKey::IsDirectory, URLResourceKey::LocalizedName};
    const FolderServices::Filter visit = [&](const URLResourceValues &v, DirectoryEnumerator *enumerator) {
        if (enumerator)
            block(v, *enumerator);
        // Refusing the entry keeps it out of the walk's result; whether its contents are visited
        // is left to the block, through skipDescendants.
        return false;
    };
    FolderServices::urlInfo(url, 0, keys, 0, JunkWalk::kNoScan, {}, visit, {},
                            [](const FolderRef &, const QList<DetailInfoRef> &) {});
}

// Tests run from top to bottom and the first match wins. Most are case-sensitive substring tests,
// so a regional form such as "pt_BR" gives "pt". Moving a line can change the image a name gets.
QString ApplicationJunkService::changeLanguageBriefly(const QString &name)
{
    const auto has = [&](const char *part) { return name.contains(QLatin1String(part)); };
    if (has("ar"))
        return QStringLiteral("ar");
    if (has("zh")) {
        // Two regional names are compared whole and have images of their own; other names
        // containing "zh", such as "zh_CN", share "cn".
        if (name == QLatin1String("zh_HK"))
            return QStringLiteral("hk");
        if (name == QLatin1String("zh_TW"))
            return QStringLiteral("tw");
        return QStringLiteral("cn");
    }
    if (has("fr") || has("French"))
        return QStringLiteral("fr");
    if (has("de") || has("German"))
        return QStringLiteral("de");
    if (has("it") || has("Italian"))
        return QStringLiteral("it");
    if (has("ja"))
        return QStringLiteral("ja");
    if (has("pt"))
        return QStringLiteral("pt");
    if (has("ru") || has("Russian"))
        return QStringLiteral("ru");
    if (has("es"))
        return QStringLiteral("es");
    if (has("cy"))
        return QStringLiteral("cy");
    // Has to come after the French test, because "French" also contains "en" and would otherwise
    // give "en".
    if (has("en") || has("uk"))
        return QStringLiteral("en");
    if (name == QLatin1String("ko"))
        return QStringLiteral("ko");
    // An unmatched name goes back unchanged: "sv" stays "sv", and matchLanguage falls back to the
    // folder icon if the bundle has no such image.
    return name;
}

// Reads the account folders from the property list in Mail's folder and collects the attachment
// files below each one that passes the checks. File names are appended to url.url without a
// separator, so that address must end in a slash.
std::pair<QList<FolderInfoRef>, qint64> ApplicationJunkFolderInfo::getMailInfoList(const FolderUrl &url,
                                                                                   const Progress &progress,
                                                                                   const ShowPercent &showPercent)
{
    const QString preferences = pathOf(url.url + QStringLiteral("PersistenceInfo.plist"));
    if (preferences.isEmpty() || !QFileInfo::exists(preferences)) {
        postPercent(showPercent, 1.0f);
        return {};
    }
    // An unreadable property list becomes an empty map: the loop below does not run and the result
    // is an empty list of size 0.
    const QVariantMap top = PlistFile::readDictionary(preferences).value_or(QVariantMap());
    const QString version = text(top.value(QStringLiteral("LastUsedVersionDirectoryName")));
    const QString mailFolder = pathOf(url.url);
    // The number of top-level keys; one key is worth 1/k of the progress, whether or not it names
    // accounts.
    const float k = float(top.size());

    QList<FolderInfoRef> list;
    qint64 total = 0;
    // Attachments are the files whose path runs through an "Attachments" folder.
    const auto filter = [](const URLResourceValues &v) {
        // An entry whose folder flag is unknown is treated as a file, while one without a path is
        // skipped, since "" does not contain the folder name.
        const bool directory = v.isDirectory().value_or(false);
        return v.path().value_or(QString()).contains(QLatin1String("Attachments")) && !directory ? FilterType::NoSkip
                                                                                                 : FilterType::SkipSelf;
    };
    for (auto it = top.cbegin(); it != top.cend(); ++it) {
        if (!it.key().contains(QLatin1String("AccountDirectories"))) {
            postPercent(showPercent, 1.0f / k);
            continue;
        }
        const QVariantMap accounts = it.value().toMap();
        // A divisor, not a fraction: with 5 top-level keys and 2 accounts under this one it is 10,
        // so an account is worth 0.1 and the key 0.2.
        const float share = float(accounts.size()) * k;
        for (auto account = accounts.cbegin(); account != accounts.cend(); ++account) {
            const QString folderText = url.url + version + QLatin1Char('/') + account.key() + QLatin1Char('/');
            postProgress(progress, QStringLiteral("Scanning Mail Attachments From") + account.value().toString(), 0);
            const QString folder = pathOf(folderText);
            // The account key comes from the property list, so a key such as "../../Documents"
            // could lead elsewhere; it is skipped here before any walk starts. A skipped account
            // still posts its share.
            if (folder.isEmpty() || !QFileInfo::exists(folder) || !isInside(folder, mailFolder)) {
                postPercent(showPercent, 1.0f / share);
                continue;
            }
            // The walk reports on its own scale from 0 to 1, so its amounts are divided by share
            // to fit this account's part of the whole.
            const ChildrenInfo found = FolderInfo::filesFromDirWithFilter(
                FolderUrl(folderText), progress,
                [showPercent, share](float x) {
                    if (showPercent)
                        showPercent(x / share);
                },
                filter);
            total += found.totalSize;
            for (const FolderInfoRef &child : found.children) {
                // Renumbers across accounts: if the first account gave 3 files, the first file of
                // the second gets index 3.
                child->findex = list.size();
                list.append(child);
            }
        }
    }
    return {list, total};
}

// Lists the direct children of the backup folder that hold an "Info.plist", taking the shown name
// and date from that file and the size from the folder walk.
std::pair<QList<FolderInfoRef>, qint64> ApplicationJunkFolderInfo::getiTunesInfoList(const FolderUrl &url,
                                                                                     const Progress &progress,
                                                                                     const ShowPercent &showPercent)
{
    const FolderInfoRef root = FolderInfo::folderInfo(url, true, progress);
    if (!root)
        return {};
    const qsizetype count = root->children.size();
    if (count == 0) {
        postPercent(showPercent, 1.0f);
        return {};
    }
    QList<FolderInfoRef> list;
    qint64 total = 0;
    const ImageRef icon = bundleImage(QStringLiteral("iTunes"));
    for (const FolderInfoRef &child : root->children) {
        // A hidden child gets no path and so is left out. The file name is joined without a
        // separator, so a folder's address must end in a slash; a plain file "x" gives
        // "xInfo.plist" and normally drops out at the existence test.
        const QString info =
            child->hidden ? QString() : pathOf(child->url.toString(QUrl::FullyEncoded) + QStringLiteral("Info.plist"));
        if (!info.isEmpty() && QFileInfo::exists(info)) {
            const QVariantMap plist = PlistFile::readDictionary(info).value_or(QVariantMap());
            const QVariant last = plist.value(QStringLiteral("Last Backup Date"));
            FolderInfo::Init init;
            init.findex = list.size();
            // A device "Tablet" of product "iPad" is shown as "Tablet--iPad"; missing entries
            // become empty parts around the dashes.
            init.name = text(plist.value(QStringLiteral("Display Name"))) + QStringLiteral("--")
                + text(plist.value(QStringLiteral("Product Name")));
            init.icon = icon;
            init.size = child->size;
            // A missing date, or one stored as another type, becomes the distant past, so the
            // record still has a date.
            init.date = last.typeId() == QMetaType::QDateTime ? last.toDateTime() : scanrecords::distantPast();
            init.url = child->url;
            list.append(FolderInfo::make(std::move(init)));
            // The record is built anew from init, which does not carry this field, so it is copied
            // from the scanned child.
            list.constLast()->seen = child->seen;
            total += child->size;
        }
        postPercent(showPercent, 1.0f / float(count));
    }
    return {list, total};
}

// Builds one node per application that has removable language folders; entries without such bytes
// are dropped but still count towards progress.
std::pair<QList<FolderInfoRef>, qint64> ApplicationJunkFolderInfo::getLanguagesInfoList(const QUrl &curl,
                                                                                        const Progress &progress,
                                                                                        const ShowPercent &showPercent)
{
    // Worked out once for the whole walk: they depend only on the locale settings.
    const QSet<QString> removable = LocalizationServices::removableFolderNames();
    const QList<URLResourceValues> entries =
        JunkWalk::listing(curl, {URLResourceKey::LocalizedName, URLResourceKey::IsDirectory}, JunkWalk::kNoScan);
    const float step = entries.isEmpty() ? 1.0f : 1.0f / float(entries.size());

    QList<FolderInfoRef> list;
    qint64 total = 0;
    for (const URLResourceValues &entry : entries) {
        if (UninstallService::BLACK_LIST().contains(JunkWalk::fileName(entry.itemPath()))) {
            postPercent(showPercent, step);
            continue;
        }
        FolderInfoRef r;
        if (entry.isDirectoryEntry()) {
            r = matchLanguage(entry.url(), removable);
        } else { // a file holds no language folder, and a link is not followed
            r = FolderInfo::folderInfo(FolderUrl(entry.url().toString(QUrl::FullyEncoded)), false);
            // Keeps r non-null, as matchLanguage does for folders, so the lines below can use it
            // without a test.
            if (!r)
                r = FolderInfo::make();
            r->size = 0;
        }
        // The size here is the sum of the removable language folders, so an application with none,
        // or a plain file, stops at this test.
        if (r->size > 0) {
            total += r->size;
            r->findex = list.size();
            list.append(r);
        }
        postProgress(progress, QStringLiteral("/Applications/") + r->name, 0);
        postPercent(showPercent, step);
    }
    // matchLanguage numbers the children 0, 1, 2 as it finds them, and this keeps them in that
    // order.
    for (const FolderInfoRef &r : list)
        std::stable_sort(r->children.begin(), r->children.end(),
                         [](const FolderInfoRef &a, const FolderInfoRef &b) { return a->findex < b->findex; });
    return {list, total};
}

// Works out the removable names on every call; a loop over many applications should pass the set
// in, as getLanguagesInfoList does.
FolderInfoRef ApplicationJunkFolderInfo::matchLanguage(const QUrl &url)
{
    return matchLanguage(url, LocalizationServices::removableFolderNames());
}

// Walks one application, turns its non-empty removable language folders into child records, and
// hangs them on a node for the application. The result is never null.
FolderInfoRef ApplicationJunkFolderInfo::matchLanguage(const QUrl &url, const QSet<QString> &removable)
{
    QList<FolderInfoRef> found;
    qint64 total = 0;
    const LocaleProvider &locale = LocaleProvider::current();
    ApplicationJunkService::languagesIterateDirectory(url, [&](const URLResourceValues &v, DirectoryEnumerator &en) {
        if (!v.isDirectory().value_or(false))
            return;
        const QString name = JunkWalk::fileName(v.itemPath());
        if (!removable.contains(name))
            return;
        // The folder's size is measured as a whole below, so the walk must not go into it: a
        // removable folder nested inside would otherwise be listed and counted twice.
        en.skipDescendants();
        const QUrl folder = v.url();
        const qint64 size = FolderInfo::getFolderSize(folder);
        if (size <= 0)
            return;
        const FolderInfoRef record = FolderInfo::folderInfo(FolderUrl(folder.toString(QUrl::FullyEncoded)), false);
        if (!record)
            return;
        // Relies on the removable set holding names with that ending: "fr.lproj" has 8 characters
        // and leaves "fr". A name shorter than 6 characters must not get here.
        const QString shortName = name.chopped(6); // less ".lproj"
        const ImageRef image = bundleImage(ApplicationJunkService::changeLanguageBriefly(shortName));
        record->size = size;
        record->findex = found.size();
        record->name = locale.displayName(shortName).value_or(shortName);
        record->icon = image.isEmpty() ? ImageRef::themeIcon(QStringLiteral("folder")) : image;
        found.append(record);
        total += size;
    });
    FolderInfoRef app = FolderInfo::folderInfo(FolderUrl(url.toString(QUrl::FullyEncoded)), false);
    if (!app)
        app = FolderInfo::make();
    app->children = found;
    // Replaces the application's own size with the bytes of its language folders, which is what
    // the list and its total show.
    app->size = total;
    return app;
}

QList<Language> ApplicationJunkFolderInfo::getLanguagePacks()
{
    return LocalizationServices::getLanguagePacks();
}
