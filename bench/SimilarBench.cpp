// zentidy-bench similar DIR [--threshold N] [--groups FILE]: runs the
// similar-image scan on DIR as the scan screen would ("pro", DIR as the
// chosen folder) and prints one JSON line: pictures reported, groups, pictures
// in groups, and the seconds from the call to done. --groups writes each
// group as one line of tab-separated paths, for checking what was grouped.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "engines/similar/SimilarService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

namespace {

int run(const QStringList &arguments)
{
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

    const QJsonObject line{{"pictures", pictures},
                           {"groups", qint64(result.categoryInfo.size())},
                           {"grouped", grouped},
                           {"seconds", seconds}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("similar", "DIR [--threshold N] [--groups FILE]", &run);

} // namespace
