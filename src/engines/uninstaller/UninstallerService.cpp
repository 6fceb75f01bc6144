#include "engines/uninstaller/UninstallerService.h"

#include "engines/uninstaller/AppBundle.h"
#include "engines/uninstaller/AppRemoval.h"
#include "engines/uninstaller/DesktopApps.h"
#include "engines/uninstaller/UninstallFolderInfo.h"
#include "core/SeenStat.h"
#include "fs/FolderServices.h"
#include "fs/MachineLeftovers.h"
#include "fs/NameTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// The tag of a program's own folder's record.
QString ownFolderId()
{
    return QStringLiteral("own-folder");
}

// The tag of a program's own record.
QString ownProgramId()
{
    return QStringLiteral("own-program");
}

// The tag of a Trash road's launcher copy: the application was gone already.
QString trashedLauncherId()
{
    return QStringLiteral("trashed-launcher");
}

// The tag of a machine-wide leftover: the own program it goes with follows.
const QString &leftoverOfPrefix()
{
    static const QString prefix = QStringLiteral("leftover-of:");
    return prefix;
}

QString lastComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool isApplicationName(const QString &name)
{
    return name.endsWith(QLatin1String(".app")) || AppBundle::isDesktopEntryName(name);
}

// The five values a record takes from its item, read without following a link.
struct ItemValues {
    bool ok = false;
    bool isDirectory = false;
    qint64 fileSize = 0;
    QDateTime created;
    ImageRef icon;
    QString typeDescription;
};

ItemValues readValues(const QString &path)
{
    ItemValues v;
    struct stat st;
    if (path.isEmpty() || ::lstat(Service::encodeFileName(path).constData(), &st) != 0)
        return v;
    v.ok = true;
    v.isDirectory = S_ISDIR(st.st_mode);
    v.fileSize = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    const QFileInfo info(path);
    v.created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    static const QMimeDatabase db;
    const QMimeType type = v.isDirectory ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                         : db.mimeTypeForName(NameTypes::mimeNameOf(lastComponent(path)));
    v.icon =
        ImageRef::themeIcon(v.isDirectory ? QStringLiteral("folder")
                                          : (type.iconName().isEmpty() ? type.genericIconName() : type.iconName()));
    v.typeDescription = type.comment();
    return v;
}

QUrl fileURL(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// What the scan saw of the item, so the clean deletes only that very item:
// reached without a link at any level, or not at all.
DetailInfoRef withSeen(const QString &path, DetailInfoRef record)
{
    record->seen = UninstallFolderInfo::seenWithoutLinks(withoutTrailingSlash(path));
    return record;
}

DetailInfoRef bundleRecord(const QString &path, const ItemValues &v, qint64 findex)
{
    const qint64 size = v.isDirectory ? FolderServices::calculateSize(fileURL(path), DetailKind::Folder) : v.fileSize;
    return withSeen(path,
                    DetailInfo::make({.state = 0,
                                      .findex = findex,
                                      .title = lastComponent(path),
                                      .icon = v.icon,
                                      .size = size,
                                      .kind = DetailKind::Package,
                                      .date = v.created.isValid() ? v.created : QDateTime::currentDateTime(),
                                      .url = fileURL(path),
                                      .description = v.typeDescription,
                                      .canModify = false,
                                      .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
}

DetailInfoRef leftoverRecord(const QString &path, qint64 findex)
{
    const ItemValues v = readValues(withoutTrailingSlash(path));
    qint64 size = 0;
    if (v.ok)
        size = v.isDirectory ? FolderServices::calculateSize(fileURL(path), DetailKind::Folder) : v.fileSize;
    return withSeen(path,
                    DetailInfo::make({.state = 0,
                                      .findex = findex,
                                      .title = lastComponent(path),
                                      .icon = v.ok ? v.icon : ImageRef(),
                                      .size = size,
                                      .kind = v.ok && v.isDirectory ? DetailKind::Folder : DetailKind::File,
                                      .date = v.ok && v.created.isValid() ? v.created : QDateTime::currentDateTime(),
                                      .url = fileURL(path),
                                      .description = v.ok ? v.typeDescription : QString(),
                                      .canModify = false,
                                      .childrenInfos = ChildrenInfos(findex, findex, 0, 0)}));
}

QStringList leftoversOf(const AppBundle &bundle, bool pro, const Paths &paths)
{
    if (pro && UninstallFolderInfo::isChromeIdentifier(bundle.identifier))
        return UninstallFolderInfo::getChromeInfoList(paths);
    // Here a bundle is no application of the machine's: a name of it is its
    // own only by the machine's rule of names, as a launcher's is (it went
    // to the Trash with its program).
    std::function<bool(const QString &)> ownTerm;
    if (!pro && paths.table() != Paths::Table::MacOS) {
        DesktopApp app;
        app.id = bundle.identifier;
        app.name = bundle.name;
        app.launcher = bundle.path;
        const auto others = std::make_shared<const DesktopApps::Others>(
            DesktopApps::others(DesktopApps::installed(paths, false), paths));
        ownTerm = [app, others, paths](const QString &term) {
            return DesktopApps::isOwnName(term, app, true, *others, paths);
        };
    }
    const QSet<QString> found = pro
        ? UninstallFolderInfo::matchAppInfoList(bundle.path, std::nullopt, paths)
        : UninstallFolderInfo::matchRegularAppInfoList(bundle.path, std::nullopt, paths, ownTerm);
    QStringList list(found.begin(), found.end());
    list.sort(); // a set has no order; the screens sort again as they like
    return list;
}

// Entries of one folder that are applications; `depth` more levels below it.
void collect(const QString &folder, int depth, bool onlyDeletable, QStringList &out)
{
    const QFileInfo self(folder);
    if (self.isSymLink() || !self.isDir())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isSymLink())
            continue;
        if (isApplicationName(entry.fileName())) {
            if (onlyDeletable && ::access(Service::encodeFileName(folder).constData(), W_OK) != 0)
                continue;
            out.append(entry.filePath());
            continue; // a bundle is never entered
        }
        if (depth > 0 && entry.isDir())
            collect(entry.filePath(), depth - 1, onlyDeletable, out);
    }
}

// The user's own files are deleted by the application itself; anything
// outside the home, or in a folder of the home the user cannot write, goes
// to the helper.
bool userMayDelete(const QString &path, const Paths &paths)
{
    const QString clean = withoutTrailingSlash(path);
    return clean.startsWith(paths.home() + QLatin1Char('/'))
        && ::access(Service::encodeFileName(QFileInfo(clean).path()).constData(), W_OK) == 0;
}

DetailInfoRef desktopRecord(const QString &path, const QString &title, DetailKind kind, qint64 findex,
                            const Paths &paths)
{
    DetailInfoRef record = leftoverRecord(path, findex);
    record->title = title;
    if (kind == DetailKind::Package)
        record->kind = kind;
    record->canModify = userMayDelete(path, paths);
    return record;
}

CategoryInfo desktopCategory(const DesktopApp &app, const QStringList &leftovers, const QString &ownProgram,
                             const QString &machineProgram, qint64 finder, const Paths &paths)
{
    QList<DetailInfoRef> details;
    // Only what was seen, reached without a link, is offered to the clean.
    const auto offer = [&](const QString &path, const QString &title, DetailKind kind) {
        DetailInfoRef record = desktopRecord(path, title, kind, details.size(), paths);
        if (record->seen)
            details.append(record);
        return record->seen ? record : nullptr;
    };
    if (app.removal == DesktopApp::Removal::Files) {
        offer(app.launcher, DesktopApps::displayPath(app.launcher, paths), DetailKind::Package);
        // A program the user put in the home (an AppImage) goes with its
        // launcher, and so does a folder of its own once it is empty.
        const DetailInfoRef program = ownProgram.isEmpty()
            ? nullptr
            : offer(ownProgram, DesktopApps::displayPath(ownProgram, paths), DetailKind::File);
        if (program) {
            program->id = ownProgramId();
            const QString folder = DesktopApps::ownFolder(app, ownProgram, paths);
            if (!folder.isEmpty() && userMayDelete(folder, paths)) {
                if (const DetailInfoRef record =
                        offer(folder, DesktopApps::displayPath(folder, paths), DetailKind::Folder)) {
                    record->size = 0; // its bytes are the program's, counted there
                    record->id = ownFolderId();
                }
            }
        }
    } else {
        // Removed by its installer: the record stands for the package or the
        // Flatpak application, never for the launcher's file.
        const bool package = app.removal == DesktopApp::Removal::Package;
        DetailInfoRef record = desktopRecord(app.launcher, QString(), DetailKind::Package, 0, paths);
        record->title =
            package ? QStringLiteral("Package %1").arg(app.package) : QStringLiteral("Flatpak %1").arg(app.flatpakId);
        // What dpkg says the package takes; a Flatpak's size is not known here.
        record->size = package ? DesktopApps::packages(paths).installedSize(app.package).value_or(0) : 0;
        record->canModify = false;
        record->description = app.removalText();
        details.append(record);
    }
    if (!details.isEmpty()) {
        details.first()->id = app.removalText();
        if (!app.icon.isEmpty())
            details.first()->icon = ImageRef(app.icon);
    }
    QStringList offered = leftovers;
    if (!app.userCopy.isEmpty() && !offered.contains(app.userCopy))
        offered.prepend(app.userCopy);
    for (const QString &path : std::as_const(offered)) {
        const DetailInfoRef record = offer(path, DesktopApps::displayPath(path, paths), DetailKind::File);
        // The helper hears which program a machine-wide place goes with.
        if (record && MachineLeftovers::isMachinePlace(path, paths.root()))
            record->id = leftoverOfPrefix() + machineProgram;
    }
    qint64 size = 0;
    for (const DetailInfoRef &d : details)
        size += d->size;
    return CategoryInfo(0, finder, app.name, QString(), std::nullopt, size, app.removalText(), CategoryKind::Clean,
                        details);
}

} // namespace

FeatureInfo UninstallerService::groupDesktopApps(const FeatureInfo &featureInfo, const QStringList &launchers,
                                                 const QString &variant, const Paths &paths, qint64 *total)
{
    const QList<DesktopApp> all = DesktopApps::installed(paths, false);
    QList<DesktopApp> apps;
    for (const QString &launcher : launchers) {
        const QString path = withoutTrailingSlash(launcher);
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const DesktopApp &a) { return a.launcher == path || a.userCopy == path; });
        if (it != all.end())
            apps.append(*it);
        else if (const auto app = DesktopApps::open(path, paths))
            apps.append(*app);
    }
    // The machine's folders only in the full scan, and only for a launcher
    // of the machine's that no package manager looks after: a launcher in
    // a home speaks for that home only.
    const bool system = variant == QLatin1String("pro");
    QList<DesktopApp> withSystem, homeOnly;
    for (const DesktopApp &app : apps)
        (system && app.removal == DesktopApp::Removal::Files && !DesktopApps::isHomeLauncher(app, paths) ? withSystem
                                                                                                         : homeOnly)
            .append(app);
    QHash<QString, QStringList> found = DesktopApps::leftovers(homeOnly, all + withSystem, paths, false);
    found.insert(DesktopApps::leftovers(withSystem, all + homeOnly, paths, true));

    FeatureInfo result = featureInfo;
    result.categoryInfo.clear();
    result.categoryURL.clear();
    for (const DesktopApp &app : apps) {
        const qint64 finder = result.categoryInfo.size();
        CategoryInfo category =
            desktopCategory(app, found.value(app.launcher), DesktopApps::ownProgram(app, all, paths),
                            system ? DesktopApps::machineProgram(app, all, paths) : QString(), finder, paths);
        if (category.details.isEmpty())
            continue; // nothing of it reached without a link
        result.categoryInfo.append(category);
        result.categoryURL.append(CategoryURL(finder, {urlInfo(0, scanrecords::emptyPathURL(), QString())}, QString()));
    }
    if (total)
        *total = removalSize(result.categoryInfo, false);
    return result;
}

QList<CategoryInfo> UninstallerService::trashedDesktopApps(const QStringList &launchers, const Paths &paths)
{
    const QList<DesktopApp> installed = DesktopApps::installed(paths, false);
    QList<CategoryInfo> categories;
    for (const QString &launcher : launchers) {
        const auto app = DesktopApps::open(withoutTrailingSlash(launcher), paths);
        // A copy of a launcher in the Trash says nothing while the
        // application is still there; once gone, only the home is searched.
        if (!app || !DesktopApps::isGone(*app, paths))
            continue;
        const QStringList leftovers = DesktopApps::leftovers({*app}, installed, paths, false).value(app->launcher);
        DesktopApp trashed = *app;
        trashed.removal = DesktopApp::Removal::Files;
        CategoryInfo category = desktopCategory(trashed, leftovers, QString(), QString(), categories.size(), paths);
        if (category.details.isEmpty())
            continue;
        if (category.details.first()->url.toLocalFile() == app->launcher)
            category.details.first()->id = trashedLauncherId();
        categories.append(category);
    }
    return categories;
}

QStringList UninstallerService::desktopEntryFolders(const Paths &paths)
{
    if (paths.table() == Paths::Table::MacOS)
        return {};
    const QString r = paths.root();
    const QString h = paths.home();
    return {r + QStringLiteral("/usr/share/applications"),
            r + QStringLiteral("/usr/local/share/applications"),
            h + QStringLiteral("/.local/share/applications"),
            r + QStringLiteral("/var/lib/flatpak/exports/share/applications"),
            h + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
            r + QStringLiteral("/var/lib/snapd/desktop/applications")};
}

QStringList UninstallerService::discoverApplications(const QString &variant, const Paths &paths)
{
    if (paths.table() != Paths::Table::MacOS) {
        // The desktop's menu is the list of applications: a desktop entry
        // elsewhere (a source tree, a copy on the desktop) is none.
        QStringList launchers;
        for (const DesktopApp &app : DesktopApps::installed(paths))
            launchers.append(app.launcher);
        return launchers;
    }
    QStringList found;
    const bool pro = variant == QLatin1String("pro");
    if (pro) {
        const QString applications =
            paths.table() == Paths::Table::MacOS ? paths.path(Paths::Location::Applications) : QString();
        if (!applications.isEmpty())
            collect(applications, 0, false, found);
        for (const QString &folder : desktopEntryFolders(paths))
            collect(folder, 0, false, found);
    }
    // The home walk goes five folders down, so applications six levels below
    // the home are found. The user's own desktop entries are met there too.
    collect(paths.home(), 5, !pro, found);
    found.removeDuplicates();
    return found;
}

FeatureInfo UninstallerService::groupApplications(const FeatureInfo &featureInfo, const QStringList &applications,
                                                  const QString &variant, const Paths &paths, qint64 *total,
                                                  bool trashRoad)
{
    // The Trash road hands bundle folders only; the scan, the menu's launchers.
    if (paths.table() != Paths::Table::MacOS && !trashRoad)
        return groupDesktopApps(featureInfo, applications, variant, paths, total);
    const bool pro = variant == QLatin1String("pro");
    QStringList order;
    QHash<QString, QStringList> bundles;
    QHash<QString, QStringList> leftovers;
    for (const QString &path : applications) {
        if (UninstallFolderInfo::BLACK_LIST().contains(lastComponent(path)))
            continue;
        const auto bundle = AppBundle::open(path);
        if (!bundle || bundle->identifier.isEmpty())
            continue;
        if (bundles.contains(bundle->identifier)) {
            bundles[bundle->identifier].append(withoutTrailingSlash(path));
            continue;
        }
        order.append(bundle->identifier);
        bundles.insert(bundle->identifier, {withoutTrailingSlash(path)});
        leftovers.insert(bundle->identifier, leftoversOf(*bundle, pro, paths));
    }

    FeatureInfo result = featureInfo;
    result.categoryInfo.clear();
    result.categoryURL.clear();
    qint64 sum = 0;
    for (const QString &identifier : order) {
        QList<DetailInfoRef> details;
        qint64 size = 0;
        for (const QString &path : bundles.value(identifier)) {
            const ItemValues v = readValues(path);
            if (!v.ok)
                continue;
            DetailInfoRef record = bundleRecord(path, v, details.size());
            if (!record->seen)
                continue;
            // A desktop entry names its own icon.
            if (const auto opened = AppBundle::open(path); opened && !opened->icon.isEmpty())
                record->icon = ImageRef(opened->icon);
            // The regular scan leaves to the user what the user may delete.
            if (!pro && variant == QLatin1String("regular"))
                record->canModify = ::access(Service::encodeFileName(QFileInfo(path).path()).constData(), W_OK) == 0;
            size += record->size;
            details.append(record);
        }
        for (const QString &path : leftovers.value(identifier)) {
            DetailInfoRef record = leftoverRecord(path, details.size());
            if (!record->seen)
                continue;
            size += record->size;
            details.append(record);
        }
        const qint64 finder = result.categoryInfo.size();
        // The scan titles a category by its first bundle; the Trash road by
        // the file name of the last application given.
        const QString title = trashRoad
            ? lastComponent(bundles.value(identifier).constLast())
            : (!details.isEmpty() && details.constFirst()->kind == DetailKind::Package ? details.constFirst()->title
                                                                                       : QString());
        result.categoryInfo.append(
            CategoryInfo(0, finder, title, QString(), std::nullopt, size, QString(), CategoryKind::Clean, details));
        result.categoryURL.append(CategoryURL(finder, {urlInfo(0, scanrecords::emptyPathURL(), QString())}, QString()));
        sum += size;
    }
    if (total)
        *total = sum;
    return result;
}

QList<CategoryInfo> UninstallerService::getAppList(const QList<QUrl> &appURL, const Paths &paths)
{
    QStringList applications;
    for (const QUrl &url : appURL)
        applications.append(handleURLToString(url));
    if (paths.table() != Paths::Table::MacOS) {
        // Launchers by the desktop's rules; a bundle folder by its identifier,
        // its leftovers looked for in the home only.
        QStringList launchers, bundles;
        for (const QString &path : std::as_const(applications))
            (AppBundle::isDesktopEntryName(lastComponent(path)) ? launchers : bundles).append(path);
        QList<CategoryInfo> categories =
            groupApplications(FeatureInfo(), bundles, QStringLiteral("regular"), paths, nullptr, true).categoryInfo;
        categories += trashedDesktopApps(launchers, paths);
        for (qsizetype i = 0; i < categories.size(); ++i)
            categories[i].finder = i;
        return categories;
    }
    // The Trash road matches with the full folder list whatever the edition.
    return groupApplications(FeatureInfo(), applications, QStringLiteral("pro"), paths, nullptr, true).categoryInfo;
}

bool UninstallerService::isApplicationRecord(const DetailInfo &record)
{
    return record.id
        && (*record.id == QLatin1String("files") || *record.id == ownProgramId() || *record.id == ownFolderId()
            || AppRemoval::isInstallerRemoval(*record.id));
}

bool UninstallerService::isApplicationGone(const CategoryInfo &category, const Paths &paths)
{
    bool listed = false;
    for (const DetailInfoRef &record : category.details) {
        // The Trash road lists only applications it found gone.
        if (record->id == trashedLauncherId())
            return true;
        if (!isApplicationRecord(*record) || *record->id == ownFolderId())
            continue;
        listed = true;
        if (record->id->startsWith(QLatin1String("package:"))) {
            if (DesktopApps::packages(paths).isInstalled(record->id->mid(8)))
                return false;
            continue;
        }
        // The launcher or program the scan listed, still there as it was.
        const QString path = withoutTrailingSlash(record->url.toLocalFile());
        const std::optional<SeenStat> now = UninstallFolderInfo::seenWithoutLinks(path);
        if (now && (!record->seen || record->seen->sameItemAs(*now)))
            return false;
    }
    // Nothing of the application listed: nothing says it went.
    return listed;
}

std::optional<QJsonObject> UninstallerService::deedConditions(const DetailInfo &record)
{
    if (!record.id || !record.id->startsWith(leftoverOfPrefix()))
        return QJsonObject();
    const std::optional<MachineLeftovers::OwnProgram> program =
        MachineLeftovers::OwnProgram::look(record.id->mid(leftoverOfPrefix().size()));
    if (!program)
        return std::nullopt;
    return QJsonObject{{QStringLiteral("ownProgram"), program->toJson()}};
}

bool UninstallerService::holdsOwnFolder(const QList<CategoryInfo> &categories)
{
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &record : category.details)
            if (record->id == ownFolderId() && record->kind == DetailKind::Folder)
                return true;
    return false;
}

CheckedRemoval::Vouch UninstallerService::deedVouch(const DetailInfo &record, const QList<CategoryInfo> &categories,
                                                    const std::function<void()> &changed)
{
    if (record.id != ownFolderId() || record.kind != DetailKind::Folder || !record.seen)
        return {};
    // The program the folder held at the scan: the record of the file in it.
    std::optional<SeenStat> program;
    QByteArray programName;
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &other : category.details) {
            const qsizetype slash = other->seen ? other->seen->path.lastIndexOf('/') : -1;
            if (slash > 0 && !other->seen->isFolder() && other->seen->path.left(slash) == record.seen->path) {
                program = *other->seen;
                programName = other->seen->path.mid(slash + 1);
            }
        }
    auto told = std::make_shared<bool>(false);
    return [program, programName, changed, told](const QByteArray &below, const SeenStat &now) {
        if (below.isEmpty())
            return true;
        const bool asScanned = program && below == programName && program->sameItemAs(now);
        if (!asScanned && changed && !std::exchange(*told, true))
            changed();
        return false;
    };
}

qint64 UninstallerService::removalSize(const QList<DetailInfoRef> &records)
{
    QSet<QString> counted;
    qint64 size = 0;
    for (const DetailInfoRef &record : records) {
        const QString key = record->id && AppRemoval::isInstallerRemoval(*record->id) ? *record->id
            : record->url.isEmpty() ? QStringLiteral("@%1").arg(quintptr(record.get()))
                                    : record->url.toString(QUrl::StripTrailingSlash);
        if (!counted.contains(key)) {
            counted.insert(key);
            size += record->size;
        }
    }
    return size;
}

qint64 UninstallerService::removalSize(const QList<CategoryInfo> &categories, bool checkedOnly)
{
    QList<DetailInfoRef> records;
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &record : category.details)
            if (!checkedOnly || record->state == 1)
                records.append(record);
    return removalSize(records);
}

QList<CategoryInfo> UninstallerService::updateCategory(const QList<CategoryInfo> &finishCategory)
{
    QList<CategoryInfo> kept;
    for (const CategoryInfo &category : finishCategory) {
        if (category.details.isEmpty())
            continue;
        kept.append(category);
        kept.last().finder = kept.size() - 1;
    }
    return kept;
}

void UninstallerService::scanUninstallerSoftware(const FeatureInfo &featureInfo, const QString &version,
                                                 Progress progress, ShowPercent showPercent, SingleDone singleDone,
                                                 Done done, const DispatchQueueRef &dispatch)
{
    Q_UNUSED(singleDone);
    if (version != QLatin1String("pro") && version != QLatin1String("regular")) {
        ScanStatus::setValue(featureInfo.finder, 0);
        return;
    }
    ScanStatus::setValue(featureInfo.finder, ScanState::start);
    const Paths paths = Paths::current();
    const float divisor = version == QLatin1String("pro") ? step : regularStep;
    if (showPercent)
        DispatchQueue::main()->async([showPercent] { showPercent(0.0f); });
    dispatch->async([=] {
        const QStringList applications = discoverApplications(version, paths);
        for (const QString &app : applications) {
            if (progress)
                DispatchQueue::main()->async([progress, app] { progress(app, 0); });
        }
        if (showPercent)
            DispatchQueue::main()->async([showPercent, divisor] { showPercent(1.0f / divisor); });
        dispatch->async([=] {
            auto total = std::make_shared<qint64>(0);
            const FeatureInfo result = groupApplications(featureInfo, applications, version, paths, total.get(), false);
            DispatchQueue::main()->async([=] {
                ScanStatus::setValue(featureInfo.finder, ScanState::end);
                if (showPercent)
                    showPercent(1.0f - 1.0f / divisor);
                if (done)
                    done(result, *total);
            });
        });
    });
}
