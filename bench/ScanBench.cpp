// zentidy-bench scan FEATURE [--variant pro|regular] [--home DIR]: one junk
// scan of this machine as the edition's registry lists it (the account's real
// home, or DIR in its place; read only), as one JSON line with every
// category's item count and bytes and the time from the call to `done`.
// FEATURE: system-junk, trash-bins, email-junk, itunes-junk.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "core/FolderInfo.h"
#include "core/Modules.h"
#include "engines/scanners/EmailJunkService.h"
#include "engines/scanners/SystemJunkService.h"
#include "engines/scanners/TrashBinService.h"
#include "engines/scanners/iTunesJunkService.h"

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

struct Scanner
{
    const char *name;
    const char *title; // the feature's title in the registry
    Entry entry;       // none: the trash scan, whose done differs
};

const Scanner kScanners[] = {
    {"system-junk", "System Junk", &SystemJunkService::scanSystemJunk},
    {"email-junk", "Email Junk", &EmailJunkService::scanEmailJunk},
    {"itunes-junk", "iTunes Junk", &iTunesJunkService::scaniTunesJunk},
    {"trash-bins", "Trash Bins", nullptr},
};

int scan(const QStringList &arguments)
{
    const Scanner *scanner = nullptr;
    QString variant;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--variant") && i + 1 < arguments.size()) {
            variant = arguments.at(++i);
            continue;
        }
        if (arguments.at(i) == QLatin1String("--home") && i + 1 < arguments.size()) {
            const QString home = QFileInfo(arguments.at(++i)).absoluteFilePath();
            FolderInfo::setUserHomeDirectoryProvider([home] { return home; });
            continue;
        }
        for (const Scanner &s : kScanners)
            if (arguments.at(i) == QLatin1String(s.name))
                scanner = &s;
    }
    if (!scanner) {
        std::fprintf(stderr, "usage: zentidy-bench scan system-junk|trash-bins|email-junk|itunes-junk [--variant pro|regular] [--home DIR]\n");
        return 2;
    }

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
            scanner->entry(f, variant, progress, {}, {},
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
            TrashBinService::scanTrashBin(f, variant, progress, {}, {},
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
    const QJsonObject out{{"feature", scanner->name}, {"variant", variant}, {"categories", list},
                          {"items", items},           {"bytes", bytes},     {"progressReports", reported},
                          {"seconds", seconds}};
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("scan", "system-junk|trash-bins|email-junk|itunes-junk [--variant pro|regular] [--home DIR]", scan);

} // namespace
