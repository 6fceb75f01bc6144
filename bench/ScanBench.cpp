// zentidy-bench scan FEATURE [--variant pro|regular] [--home DIR]: one scan
// of the cleaning page over this machine as the edition's registry lists it
// (the home HOME names, or DIR in its place; read only), as one JSON line
// with every category's item count and bytes and the time from the call to
// `done`. FEATURE: system-junk, iphoto-junk, email-junk, similar-photo,
// itunes-junk, trash-bins, large-and-old, duplicate-finder.
//
// --clean (system-junk, trash-bins, large-and-old) then cleans as the
// feature's result window does, through the same clean service: what the
// window first shows ticked, or exactly the items named by --tick (by path;
// a language folder or a trash entry as listed). Only items inside the home
// go: the machine's own files (/var/log, /var/cache ...) are left and named
// as skipped, and the privileged helper is never asked. The line gains
// "clean": the items ticked, those that went, those skipped and why, the
// bytes freed (the blocks that left the disk, as `du` counts them) and the
// seconds from the call to the clean's report. DESTRUCTIVE: the ticked
// items are deleted.
#include "BenchClean.h"
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "core/FolderInfo.h"
#include "core/Modules.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/duplicates/DuplicateService.h"
#include "engines/scanners/EmailJunkService.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "engines/scanners/SystemJunkService.h"
#include "engines/scanners/TrashBinService.h"
#include "engines/scanners/iPhotoJunkService.h"
#include "engines/scanners/iTunesJunkService.h"
#include "engines/similar/SimilarService.h"
#include "fs/CheckedRemoval.h"
#include "platform/Paths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>
#include <optional>

namespace {

// How a feature's result window cleans; none: the bench cannot clean it.
enum class CleanRoad { None, Records, LargeAndOld };

using Entry = void (*)(const FeatureInfo &, const QString &, ScanProgress, ScanShowPercent, ScanSingleDone, ScanDone,
                       const DispatchQueueRef &);
// The scans whose done hands back the whole feature and a total.
using FeatureDone = std::function<void(const FeatureInfo &, qint64)>;
using FeatureEntry = void (*)(const FeatureInfo &, const QString &, const ScanProgress &, const FeatureDone &,
                              const DispatchQueueRef &);

struct Scanner {
    const char *name;
    const char *title; // the feature's title in the registry
    Entry entry;       // or:
    FeatureEntry featureEntry;
    CleanRoad clean = CleanRoad::None;
};

const Scanner kScanners[] = {
    {"system-junk", "System Junk", &SystemJunkService::scanSystemJunk, nullptr, CleanRoad::Records},
    {"iphoto-junk", "iPhoto Junk", &iPhotoJunkService::scaniPhotoJunk, nullptr},
    {"email-junk", "Email Junk", &EmailJunkService::scanEmailJunk, nullptr},
    {"similar-photo", "Similar Photo", nullptr,
     [](const FeatureInfo &f, const QString &v, const ScanProgress &p, const FeatureDone &done,
        const DispatchQueueRef &q) { SimilarService::scanSimilar(f, v, p, {}, {}, done, q); }},
    {"itunes-junk", "iTunes Junk", &iTunesJunkService::scaniTunesJunk, nullptr},
    {"trash-bins", "Trash Bins", nullptr,
     [](const FeatureInfo &f, const QString &v, const ScanProgress &p, const FeatureDone &done,
        const DispatchQueueRef &q) { TrashBinService::scanTrashBin(f, v, p, {}, {}, done, q); },
     CleanRoad::Records},
    {"large-and-old", "Large & Old Files", &LargeAndOldFileService::scanLargeAndOldFile, nullptr,
     CleanRoad::LargeAndOld},
    {"duplicate-finder", "Duplicate Finder", nullptr,
     [](const FeatureInfo &f, const QString &v, const ScanProgress &p, const FeatureDone &done,
        const DispatchQueueRef &q) { DuplicateService::scanDuplicate(f, v, p, {}, {}, done, q); }},
};

constexpr const char *kUsage =
    "system-junk|iphoto-junk|email-junk|similar-photo|itunes-junk|trash-bins|large-and-old|duplicate-finder"
    " [--variant pro|regular] [--home DIR] [--clean [--tick PATH]...] (--clean: system-junk, trash-bins,"
    " large-and-old; deletes)";

QString pathOf(const DetailInfoRef &record)
{
    return benchclean::normalForm(Service::localFilePath(record->url));
}

// The items a clean deletes, each once: records without children, and children.
QList<DetailInfoRef> itemsOf(const QList<CategoryInfo> &categories)
{
    QList<DetailInfoRef> items;
    QSet<const DetailInfo *> seen;
    const auto add = [&](const DetailInfoRef &item) {
        if (!seen.contains(item.get())) {
            seen.insert(item.get());
            items.append(item);
        }
    };
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &record : category.details) {
            if (record->children.isEmpty())
                add(record);
            for (const DetailInfoRef &child : record->children)
                add(child);
        }
    return items;
}

bool inside(const QString &path, const QString &home)
{
    return path.startsWith(home + QLatin1Char('/'));
}

// Ticks exactly the items named, as clicks in the window would; the path
// that names no listed item, if any.
std::optional<QString> tickOnly(const QList<CategoryInfo> &categories, const QStringList &paths)
{
    QHash<QString, QList<DetailInfoRef>> byPath;
    for (const DetailInfoRef &item : itemsOf(categories)) {
        item->state = 0;
        byPath[pathOf(item)].append(item);
    }
    for (const QString &path : paths) {
        const auto found = byPath.constFind(path);
        if (found == byPath.constEnd())
            return path;
        for (const DetailInfoRef &item : *found)
            item->state = 1;
    }
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &record : category.details)
            if (!record->children.isEmpty())
                record->state = Modules::calculateParentState(record->children);
    return std::nullopt;
}

// Why a ticked item is still listed after the clean.
QString stayedBecause(const DetailInfoRef &item, const std::optional<HelperFailure> &failure)
{
    if (!item->canModify)
        return benchclean::stayedReason(failure, false);
    const QByteArray path = Service::encodeFileName(Service::localFilePath(item->url));
    const CheckedRemoval::Result now = CheckedRemoval::check(
        path, item->seen, CleanServices::expectOf(item->url, false, item->kind == DetailKind::File));
    return now.skipped() ? CheckedRemoval::text(now.reason) : benchclean::stayedReason(failure, true);
}

QJsonObject clean(const Scanner &scanner, qint64 finder, const QList<CategoryInfo> &categories, const QString &home)
{
    QJsonArray went, left;
    QList<DetailInfoRef> ticked;
    for (const DetailInfoRef &item : itemsOf(categories)) {
        if (item->state != 1)
            continue;
        ticked.append(item);
        // A benchmark deletes nothing of the machine's own.
        if (!inside(pathOf(item), home)) {
            item->state = 0;
            left.append(benchclean::skippedEntry(pathOf(item), QStringLiteral("outside the home given")));
        }
    }
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &record : category.details)
            if (!record->children.isEmpty())
                record->state = Modules::calculateParentState(record->children);
    QJsonObject report{{"ticked", qint64(ticked.size())}};

    benchclean::useNoHelper();
    auto receiver = std::make_shared<benchclean::Receiver>();
    QElapsedTimer clock;
    clock.start();
    if (scanner.clean == CleanRoad::LargeAndOld)
        MultipleCleanService::LargeAndOldFilesCleanModel(finder, categories, receiver);
    else
        CleanServices::cleanModule(finder, categories, receiver);
    receiver->wait();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    QSet<const DetailInfo *> listed;
    for (const DetailInfoRef &item : itemsOf(receiver->finished))
        listed.insert(item.get());
    for (const DetailInfoRef &item : std::as_const(ticked)) {
        if (item->state != 1)
            continue; // told above
        if (!listed.contains(item.get()))
            went.append(pathOf(item));
        else
            left.append(benchclean::skippedEntry(pathOf(item), stayedBecause(item, receiver->failure)));
    }
    benchclean::reportClean(report, went, left, receiver->freedBytes, seconds);
    return report;
}

int scan(const QStringList &commandArguments)
{
    QStringList arguments = commandArguments;
    benchclean::Options cleanOptions;
    if (!benchclean::takeOptions(arguments, cleanOptions, "zentidy-bench scan"))
        return 2;
    const Scanner *scanner = nullptr;
    QString variant;
    // The home HOME names, as the application takes it.
    Paths paths = Paths::current();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--variant") && i + 1 < arguments.size()) {
            variant = arguments.at(++i);
            continue;
        }
        if (arguments.at(i) == QLatin1String("--home") && i + 1 < arguments.size()) {
            const QString home = QFileInfo(arguments.at(++i)).absoluteFilePath();
            paths = Paths(paths.table(), paths.root(), home, paths.userName());
            continue;
        }
        for (const Scanner &s : kScanners)
            if (arguments.at(i) == QLatin1String(s.name))
                scanner = &s;
    }
    if (!scanner) {
        std::fprintf(stderr, "usage: zentidy-bench scan %s\n", kUsage);
        return 2;
    }
    if (cleanOptions.clean && scanner->clean == CleanRoad::None) {
        std::fprintf(stderr, "zentidy-bench scan: --clean is for system-junk, trash-bins and large-and-old\n");
        return 2;
    }
    // Every location of the scans (Pictures, Documents, trash...) under that home.
    Paths::setCurrentForTesting(&paths);
    const QString home = paths.home();
    FolderInfo::setUserHomeDirectoryProvider([home] { return home; });

    std::optional<FeatureInfo> feature;
    for (const ModuleInfoRef &module : Modules::modelInfo()) {
        for (const FeatureInfo &f : module->featureInfo) {
            if (f.title == QLatin1String(scanner->title) && !feature) {
                feature = f;
                if (variant.isEmpty())
                    variant = module->version;
            }
        }
    }
    if (!feature) {
        std::fprintf(stderr, "scan: the registry has no feature \"%s\"\n", scanner->title);
        return 1;
    }

    // Categories by position: (items, bytes), filled by done.
    QList<QPair<qint64, qint64>> counts;
    QList<CategoryInfo> categories = feature->categoryInfo;
    qint64 reported = 0;
    bool finished = false;
    QEventLoop loop;
    const auto finish = [&] {
        finished = true;
        loop.quit();
    };
    const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
    const ScanProgress progress = [&reported](const QString &, qint64) { reported += 1; };
    QElapsedTimer clock;
    clock.start();
    queue->async([&, f = *feature] {
        if (scanner->entry) {
            scanner->entry(
                f, variant, progress, {}, {},
                [&](const ScanResults &results) {
                    counts.fill({0, 0}, categories.size());
                    for (auto it = results.cbegin(); it != results.cend(); ++it)
                        if (it.key() >= 0 && it.key() < counts.size()) {
                            counts[it.key()] = {it.value().first.size(),
                                                it.value().second->fileSize + it.value().second->folderSize};
                            // What the window's lists hold, for a clean.
                            categories[it.key()].details = it.value().first;
                        }
                    finish();
                },
                queue);
        } else {
            scanner->featureEntry(
                f, variant, progress,
                [&](const FeatureInfo &filled, qint64) {
                    categories = filled.categoryInfo;
                    for (const CategoryInfo &c : categories)
                        counts.append({c.details.size(), c.size});
                    finish();
                },
                queue);
        }
    });
    if (!finished)
        loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    QJsonArray list;
    qint64 items = 0, bytes = 0;
    for (qsizetype i = 0; i < categories.size() && i < counts.size(); ++i) {
        list.append(QJsonObject{{"index", i},
                                {"title", categories.at(i).title},
                                {"items", counts.at(i).first},
                                {"bytes", counts.at(i).second}});
        items += counts.at(i).first;
        bytes += counts.at(i).second;
    }
    QJsonObject out{{"feature", scanner->name},    {"variant", variant}, {"home", home},
                    {"categories", list},          {"items", items},     {"bytes", bytes},
                    {"progressReports", reported}, {"seconds", seconds}};
    if (cleanOptions.clean) {
        if (!cleanOptions.ticks.isEmpty()) {
            if (const auto unknown = tickOnly(categories, cleanOptions.ticks)) {
                std::fprintf(stderr, "zentidy-bench scan: %s is no item the scan listed\n", qPrintable(*unknown));
                return 2;
            }
        }
        out.insert("clean", clean(*scanner, feature->finder, categories, benchclean::normalForm(home)));
    }
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("scan", kUsage, scan);

} // namespace
