// zentidy-bench scan FEATURE [--variant pro|regular] [--home DIR]: one scan
// of the cleaning page over this machine as the edition's registry lists it
// (the home HOME names, or DIR in its place; read only), as one JSON line
// with every category's item count and bytes and the time from the call to
// `done`. FEATURE: system-junk, iphoto-junk, email-junk, similar-photo,
// itunes-junk, trash-bins, large-and-old, duplicate-finder.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "core/FolderInfo.h"
#include "core/Modules.h"
#include "engines/duplicates/DuplicateService.h"
#include "engines/scanners/EmailJunkService.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "engines/scanners/SystemJunkService.h"
#include "engines/scanners/TrashBinService.h"
#include "engines/scanners/iPhotoJunkService.h"
#include "engines/scanners/iTunesJunkService.h"
#include "engines/similar/SimilarService.h"
#include "platform/Paths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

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
};

const Scanner kScanners[] = {
    {"system-junk", "System Junk", &SystemJunkService::scanSystemJunk, nullptr},
    {"iphoto-junk", "iPhoto Junk", &iPhotoJunkService::scaniPhotoJunk, nullptr},
    {"email-junk", "Email Junk", &EmailJunkService::scanEmailJunk, nullptr},
    {"similar-photo", "Similar Photo", nullptr,
     [](const FeatureInfo &f, const QString &v, const ScanProgress &p, const FeatureDone &done,
        const DispatchQueueRef &q) { SimilarService::scanSimilar(f, v, p, {}, {}, done, q); }},
    {"itunes-junk", "iTunes Junk", &iTunesJunkService::scaniTunesJunk, nullptr},
    {"trash-bins", "Trash Bins", nullptr,
     [](const FeatureInfo &f, const QString &v, const ScanProgress &p, const FeatureDone &done,
        const DispatchQueueRef &q) { TrashBinService::scanTrashBin(f, v, p, {}, {}, done, q); }},
    {"large-and-old", "Large & Old Files", &LargeAndOldFileService::scanLargeAndOldFile, nullptr},
    {"duplicate-finder", "Duplicate Finder", nullptr,
     [](const FeatureInfo &f, const QString &v, const ScanProgress &p, const FeatureDone &done,
        const DispatchQueueRef &q) { DuplicateService::scanDuplicate(f, v, p, {}, {}, done, q); }},
};

constexpr const char *kUsage =
    "system-junk|iphoto-junk|email-junk|similar-photo|itunes-junk|trash-bins|large-and-old|duplicate-finder"
    " [--variant pro|regular] [--home DIR]";

int scan(const QStringList &arguments)
{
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
                        if (it.key() >= 0 && it.key() < counts.size())
                            counts[it.key()] = {it.value().first.size(),
                                                it.value().second->fileSize + it.value().second->folderSize};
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
    const QJsonObject out{{"feature", scanner->name},    {"variant", variant}, {"home", home},
                          {"categories", list},          {"items", items},     {"bytes", bytes},
                          {"progressReports", reported}, {"seconds", seconds}};
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("scan", kUsage, scan);

} // namespace
