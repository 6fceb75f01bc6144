// zentidy-bench similar DIR [--threshold N] [--groups FILE]: runs the
// similar-image scan on DIR as the scan screen would ("pro", DIR as the
// chosen folder) and prints one JSON line: pictures reported, groups, pictures
// in groups, and the seconds from the call to done. --groups writes each
// group as one line of tab-separated paths, for checking what was grouped.
//
// --clean then cleans as the result window does: what its first view ticks
// (nothing), or exactly the pictures named by --tick, through the similar
// clean; like the window it leaves a picture the user may not delete in
// place. The line gains "clean": the pictures ticked, those that went, those
// skipped and why, the bytes freed and the seconds from the call to the
// clean's report. DESTRUCTIVE: the ticked pictures are deleted.
#include "BenchClean.h"
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/similar/SimilarService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <QJsonArray>
#include <QSet>

#include <cstdio>

#include <sys/stat.h>

namespace {

bool onDisk(const DetailInfoRef &picture)
{
    struct stat st {};
    return ::lstat(Service::encodeFileName(Service::localFilePath(picture->url)).constData(), &st) == 0;
}

QJsonObject clean(const FeatureInfo &feature, const QStringList &ticks, QString &unknown)
{
    // A picture may stand in several groups: one record, ticked once.
    QHash<QString, DetailInfoRef> pictures;
    for (const CategoryInfo &group : feature.categoryInfo)
        for (const DetailInfoRef &picture : group.details)
            pictures.insert(benchclean::normalForm(Service::localFilePath(picture->url)), picture);
    for (const QString &path : ticks) {
        const DetailInfoRef picture = pictures.value(path);
        if (!picture) {
            unknown = path;
            return {};
        }
        picture->state = 1;
    }
    QList<DetailInfoRef> ticked;
    for (const DetailInfoRef &picture : std::as_const(pictures))
        if (picture->state == 1)
            ticked.append(picture);
    QJsonObject report{{"ticked", qint64(ticked.size())}};
    // As the window: a picture the user may not delete is not handed to the helper.
    QList<CategoryInfo> sent = feature.categoryInfo;
    for (CategoryInfo &group : sent)
        group.details.removeIf([](const DetailInfoRef &picture) { return !picture->canModify; });
    QSet<const DetailInfo *> there;
    for (const DetailInfoRef &picture : std::as_const(ticked))
        if (onDisk(picture))
            there.insert(picture.get());

    benchclean::useNoHelper();
    auto receiver = std::make_shared<benchclean::Receiver>();
    QElapsedTimer clock;
    clock.start();
    MultipleCleanService::SimilarCleanModel(feature.finder, sent, receiver);
    receiver->wait();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    QJsonArray went, left;
    for (const DetailInfoRef &picture : std::as_const(ticked)) {
        const QString path = Service::localFilePath(picture->url);
        if (!picture->canModify)
            left.append(benchclean::skippedEntry(path, QStringLiteral("the user may not delete it")));
        else if (!there.contains(picture.get()))
            left.append(benchclean::skippedEntry(path, QStringLiteral("gone before the clean")));
        else if (onDisk(picture))
            left.append(benchclean::skippedEntry(path, benchclean::stayedReason(receiver->failure, true)));
        else
            went.append(path);
    }
    benchclean::reportClean(report, went, left, receiver->freedBytes, seconds);
    return report;
}

int run(const QStringList &commandArguments)
{
    QStringList arguments = commandArguments;
    benchclean::Options cleanOptions;
    if (!benchclean::takeOptions(arguments, cleanOptions, "similar"))
        return 2;
    QString dir;
    QString groupsFile;
    int threshold = SimilarService::defaultThreshold;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--threshold") && i + 1 < arguments.size()) {
            bool ok = false;
            threshold = arguments[++i].toInt(&ok);
            if (!ok || threshold < 0) {
                std::fprintf(stderr, "similar: --threshold takes a whole number from 0\n");
                return 2;
            }
        } else if (a == QLatin1String("--groups") && i + 1 < arguments.size()) {
            groupsFile = arguments[++i];
        } else if (dir.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            dir = a;
        } else {
            std::fprintf(stderr, "similar: unexpected argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        std::fprintf(stderr, "similar: DIR must be a folder\n");
        return 2;
    }

    SimilarService::setPath(QFileInfo(dir).absoluteFilePath());
    SimilarService::setThreshold(threshold);
    FeatureInfo feature;
    feature.finder = 7;
    feature.kind = FeatureKind::Similar;
    feature.title = QStringLiteral("Similar Photo");

    qint64 pictures = 0;
    bool finished = false;
    FeatureInfo result;
    QElapsedTimer clock;
    clock.start();
    const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
    queue->async([&, queue] {
        SimilarService::scanSimilar(
            feature, QStringLiteral("pro"), [&pictures](const QString &, qint64) { ++pictures; }, {}, {},
            [&](const FeatureInfo &f, qint64) {
                result = f;
                finished = true;
            },
            queue);
    });
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    qint64 grouped = 0;
    QFile out(groupsFile);
    if (!groupsFile.isEmpty() && !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "similar: cannot write %s\n", qPrintable(groupsFile));
        return 1;
    }
    QTextStream stream(&out);
    for (const CategoryInfo &group : std::as_const(result.categoryInfo)) {
        grouped += group.details.size();
        if (groupsFile.isEmpty())
            continue;
        QStringList paths;
        for (const DetailInfoRef &d : group.details)
            paths.append(d->url.toLocalFile());
        stream << paths.join(QLatin1Char('\t')) << '\n';
    }
    stream.flush();

    QJsonObject line{{"pictures", pictures},
                     {"groups", qint64(result.categoryInfo.size())},
                     {"grouped", grouped},
                     {"seconds", seconds}};
    if (cleanOptions.clean) {
        QString unknown;
        const QJsonObject report = clean(result, cleanOptions.ticks, unknown);
        if (!unknown.isEmpty()) {
            std::fprintf(stderr, "similar: %s is no picture of a group found\n", qPrintable(unknown));
            return 2;
        }
        line.insert("clean", report);
    }
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("similar",
                           "DIR [--threshold N] [--groups FILE] [--clean [--tick PATH]...] (--clean deletes)", &run);

} // namespace
