// zentidy-bench dupes DIR [--min-kib N] [--sets FILE] [--clean [--tick PATH]...]:
// runs the duplicate scan and grouping on DIR as the "pro" variant does on
// its chosen folder and prints one JSON line: file sets, files in them,
// folder sets, the bytes that deleting all but one copy of each file set
// would free, and the seconds from the call to `done`. --sets writes each
// file set's paths, one a line, a blank line after each set (the layout
// fdupes prints). The moments the walk and the hashing ended go to standard
// error.
//
// --clean then cleans as the result window does: what its first view ticks
// (nothing), or exactly the copies named by --tick (a folder copy by its
// folder's path), through the duplicate clean, the "every copy" question
// answered with its default button (Cancel). The line gains "clean": the
// copies ticked, those that went, those skipped and why, the bytes freed,
// the sets left and the seconds from the call to the clean's report.
// DESTRUCTIVE: the ticked copies are deleted.
#include "BenchClean.h"
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/duplicates/DuplicateService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>

namespace {

// The registry's duplicate feature, so the categories are the real ones.
std::optional<FeatureInfo> duplicateFeature()
{
    for (const ModuleInfoRef &module : Modules::modelInfo())
        for (const FeatureInfo &feature : module->featureInfo)
            if (feature.kind == FeatureKind::Duplicate)
                return feature;
    return std::nullopt;
}

bool isFolderSet(const DetailInfoRef &set)
{
    return set->kind == DetailKind::Folder || set->kind == DetailKind::Package;
}

QString reasonText(MultipleCleanService::SkippedCopy::Reason reason)
{
    switch (reason) {
    case MultipleCleanService::SkippedCopy::Reason::Changed: return QStringLiteral("changed since the scan");
    case MultipleCleanService::SkippedCopy::Reason::SystemFolder: return QStringLiteral("in the system's own folders");
    case MultipleCleanService::SkippedCopy::Reason::NoCopyKept:
        return QStringLiteral("no other copy of it would have been left");
    }
    return QString();
}

QString pathOf(const DetailInfoRef &record)
{
    return benchclean::normalForm(Service::localFilePath(record->url));
}

// Ticks the copies named, as clicks in the window would; nullopt when one
// names no listed copy.
std::optional<QString> tick(const QList<DetailInfoRef> &sets, const QStringList &paths)
{
    QHash<QString, QList<DetailInfoRef>> copies;
    for (const DetailInfoRef &set : sets)
        for (const DetailInfoRef &copy : set->children)
            copies[pathOf(copy)].append(copy);
    for (const QString &path : paths) {
        const auto found = copies.constFind(path);
        if (found == copies.constEnd())
            return path;
        for (const DetailInfoRef &copy : *found)
            copy->state = 1;
    }
    for (const DetailInfoRef &set : sets)
        set->state = Modules::calculateParentState(set->children);
    return std::nullopt;
}

QJsonObject clean(const FeatureInfo &feature, qint64 allFinder)
{
    const QList<CategoryInfo> categories = feature.categoryInfo;
    const QList<DetailInfoRef> checked = MultipleCleanService::checkedCopies(categories);
    QJsonObject report{{"ticked", qint64(checked.size())}};
    // The window asks before a clean that leaves no copy of something; its
    // default button is "Cancel".
    if (const qsizetype lost = MultipleCleanService::contentsLostEntirely(categories); lost > 0) {
        report.insert("cancelled", QStringLiteral("every copy of %1 file(s) is selected").arg(lost));
        return report;
    }
    benchclean::useNoHelper();
    auto receiver = std::make_shared<benchclean::Receiver>();
    QElapsedTimer clock;
    clock.start();
    MultipleCleanService::multipleSameFileCleanModel(feature.finder, categories, receiver);
    receiver->wait();
    const QList<MultipleCleanService::SkippedCopy> skipped = receiver->copiesLeft;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    QSet<const DetailInfo *> listed;
    for (const CategoryInfo &category : receiver->finished)
        for (const DetailInfoRef &set : category.details)
            for (const DetailInfoRef &copy : set->children)
                listed.insert(copy.get());
    QSet<QString> told;
    QJsonArray went, left;
    for (const MultipleCleanService::SkippedCopy &copy : std::as_const(skipped)) {
        left.append(benchclean::skippedEntry(copy.path, reasonText(copy.reason)));
        told.insert(benchclean::normalForm(copy.path));
    }
    for (const DetailInfoRef &copy : checked) {
        if (!listed.contains(copy.get()))
            went.append(pathOf(copy));
        else if (!told.contains(pathOf(copy)))
            left.append(
                benchclean::skippedEntry(pathOf(copy), benchclean::stayedReason(receiver->failure, copy->canModify)));
    }
    const QList<CategoryInfo> rebuilt = DuplicateService::filterAllFile(receiver->finished, allFinder);
    benchclean::reportClean(report, went, left, receiver->freedBytes, seconds);
    report.insert("sets_left", qint64(rebuilt.value(allFinder).details.size()));
    return report;
}

int run(const QStringList &commandArguments)
{
    QStringList arguments = commandArguments;
    benchclean::Options cleanOptions;
    if (!benchclean::takeOptions(arguments, cleanOptions, "zentidy-bench dupes"))
        return 2;
    QString root, setsFile;
    qint64 minKib = DuplicateService::limitSize();
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--min-kib") && i + 1 < arguments.size())
            minKib = arguments[++i].toLongLong();
        else if (arguments[i] == QLatin1String("--sets") && i + 1 < arguments.size())
            setsFile = arguments[++i];
        else if (root.isEmpty())
            root = arguments[i];
        else
            return 2;
    }
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        std::fprintf(stderr, "zentidy-bench dupes: no folder to scan\n");
        return 2;
    }
    const std::optional<FeatureInfo> feature = duplicateFeature();
    if (!feature) {
        std::fprintf(stderr, "zentidy-bench dupes: the registry has no duplicate feature\n");
        return 1;
    }

    DuplicateService::setScanPath(QFileInfo(root).absoluteFilePath());
    DuplicateService::setLimitSize(minKib);
    // The window has its strings loaded before any scan; here their first
    // load would fall inside the walk phase.
    SwitchLanguageService::getLocalString(QStringLiteral("Sorting Data"));
    std::optional<FeatureInfo> result;
    QElapsedTimer clock;
    clock.start();
    // The phases go to standard error: walked ("Sorting Data"), hashed ("Make List").
    const auto phase = [&clock](const QString &text, qint64) {
        if (!DispatchQueue::isMainThread())
            std::fprintf(stderr, "%s at %.3f s\n", qPrintable(text), double(clock.nsecsElapsed()) / 1e9);
    };
    DuplicateService::scanDuplicate(
        *feature, QStringLiteral("pro"), phase, {}, {},
        [&](const FeatureInfo &f, qint64) {
            result = f;
            QCoreApplication::quit();
        },
        DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent));
    QCoreApplication::exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    qint64 sets = 0, files = 0, folderSets = 0, wasted = 0;
    QByteArray listing;
    for (const DetailInfoRef &set : result->categoryInfo.value(0).details) {
        if (isFolderSet(set)) {
            ++folderSets;
            continue;
        }
        ++sets;
        files += set->children.size();
        // A set's size is already what all but one of its copies take.
        wasted += set->size;
        if (setsFile.isEmpty())
            continue; // the timed runs write no listing
        for (const DetailInfoRef &copy : set->children)
            listing += QFile::encodeName(Service::handleURLToString(copy->url)) + '\n';
        listing += '\n';
    }
    if (!setsFile.isEmpty()) {
        QFile out(setsFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(listing) != listing.size()) {
            std::fprintf(stderr, "zentidy-bench dupes: cannot write %s\n", qPrintable(setsFile));
            return 1;
        }
    }
    QJsonObject line{
        {"sets", sets}, {"files", files}, {"folders_sets", folderSets}, {"wasted_bytes", wasted}, {"seconds", seconds}};
    if (cleanOptions.clean) {
        qint64 allFinder = -1;
        for (qsizetype i = 0; i < result->categoryInfo.size(); ++i)
            if (result->categoryInfo[i].title == QLatin1String("All") && allFinder < 0)
                allFinder = i;
        if (allFinder < 0) {
            std::fprintf(stderr, "zentidy-bench dupes: the registry's duplicate feature has no \"All\"\n");
            return 1;
        }
        if (const auto unknown = tick(result->categoryInfo[allFinder].details, cleanOptions.ticks)) {
            std::fprintf(stderr, "zentidy-bench dupes: %s is no copy of a set found\n", qPrintable(*unknown));
            return 2;
        }
        line.insert("clean", clean(*result, allFinder));
    }
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("dupes", "DIR [--min-kib N] [--sets FILE] [--clean [--tick PATH]...] (--clean deletes)",
                           run);

} // namespace
