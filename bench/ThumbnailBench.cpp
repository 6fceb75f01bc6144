// zentidy-bench thumbnails DIR [--size N] [--rows N] [--step N] [--frame-ms N]:
// scrolls a list of every picture under DIR the way the similar-picture pages
// paint it: each frame asks the thumbnail loader for the rows in view, then
// moves on by --step rows. Prints one JSON line: pictures, frames, the time
// one frame's asks took (mean and max, in µs: painting must never wait for a
// decode), the share of rows in view that had their thumbnail when painted,
// the seconds from the end of the scroll until the last view was whole, the
// seconds until every picture was decoded, decodes per second and the peak
// resident memory of the process.
#include "BenchCommand.h"

#include "ui/similar/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

bool positiveOption(const QStringList &arguments, qsizetype &i, int &value)
{
    if (i + 1 >= arguments.size())
        return false;
    bool ok = false;
    value = arguments[++i].toInt(&ok);
    return ok && value > 0;
}

QStringList picturesUnder(const QString &dir)
{
    QStringList paths;
    QDirIterator it(dir, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")},
                    QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    std::sort(paths.begin(), paths.end());
    return paths;
}

int run(const QStringList &arguments)
{
    QString dir;
    int size = 128;
    int rows = 24;
    int step = 12;
    int frameMs = 16;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        bool ok = true;
        if (a == QLatin1String("--size"))
            ok = positiveOption(arguments, i, size);
        else if (a == QLatin1String("--rows"))
            ok = positiveOption(arguments, i, rows);
        else if (a == QLatin1String("--step"))
            ok = positiveOption(arguments, i, step);
        else if (a == QLatin1String("--frame-ms"))
            ok = positiveOption(arguments, i, frameMs);
        else if (dir.isEmpty() && !a.startsWith(QLatin1String("--")))
            dir = a;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "thumbnails: unexpected or invalid argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        std::fprintf(stderr, "thumbnails: DIR must be a folder\n");
        return 2;
    }
    const QStringList paths = picturesUnder(dir);
    if (paths.isEmpty()) {
        std::fprintf(stderr, "thumbnails: no pictures under %s\n", qPrintable(dir));
        return 1;
    }

    ThumbnailLoader loader;
    QElapsedTimer clock;
    clock.start();
    qint64 frames = 0, askNs = 0, maxAskNs = 0, asked = 0, shown = 0;
    // One frame: the asks a paint makes for the rows in view, then the rest
    // of the frame for the loader's results.
    const auto frame = [&](qsizetype first) {
        QElapsedTimer paint;
        paint.start();
        int whole = 0;
        const qsizetype last = std::min<qsizetype>(first + rows, paths.size());
        for (qsizetype r = first; r < last; ++r)
            whole += !loader.thumbnail(paths[r], size).isNull() || loader.failed(paths[r], size);
        const qint64 ns = paint.nsecsElapsed();
        ++frames;
        askNs += ns;
        maxAskNs = std::max(maxAskNs, ns);
        asked += last - first;
        shown += whole;
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < frameMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(frameMs - rest.elapsed()));
        return whole == last - first;
    };

    const qsizetype lastView = std::max<qsizetype>(0, paths.size() - rows);
    for (qsizetype first = 0; first < lastView; first += step)
        frame(first);
    const qint64 scrolledMs = clock.elapsed();
    while (!frame(lastView)) {
    }
    const double lastViewSeconds = double(clock.elapsed() - scrolledMs) / 1000.0;
    // Rows a fast scroll stepped over are asked for too, as a slower one would.
    for (const QString &path : paths)
        loader.thumbnail(path, size);
    while (!loader.idle())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double allSeconds = double(clock.nsecsElapsed()) / 1e9;

    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const QJsonObject line{{"pictures", qint64(paths.size())},
                           {"decoded", loader.decodedCount()},
                           {"frames", frames},
                           {"frameAskMeanUs", frames ? double(askNs) / double(frames) / 1000.0 : 0.0},
                           {"frameAskMaxUs", double(maxAskNs) / 1000.0},
                           {"shownWhenPainted", asked ? double(shown) / double(asked) : 0.0},
                           {"lastViewWholeSeconds", lastViewSeconds},
                           {"allDecodedSeconds", allSeconds},
                           {"decodesPerSecond", allSeconds > 0 ? double(loader.decodedCount()) / allSeconds : 0.0},
                           {"peakRssMiB", double(usage.ru_maxrss) / 1024.0}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("thumbnails", "DIR [--size N] [--rows N] [--step N] [--frame-ms N]", &run);

} // namespace
