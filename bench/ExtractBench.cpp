// zentidy-bench extract ARCHIVE DEST: extracts ARCHIVE into DEST (made, must
// not exist) with the archive engine, as the archive tool does, and prints
// one JSON line with the outcome and the time.
#include "BenchCommand.h"

#include "engines/archive/ArchiveExtractor.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

int run(const QStringList &arguments)
{
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: zentidy-bench extract ARCHIVE DEST\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const ArchiveExtractor::Result r = ArchiveExtractor::extract(arguments[0], arguments[1], {});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QJsonObject line{{"ok", r.ok},
                     {"error", r.error},
                     {"made", qint64(r.made.size())},
                     {"skipped", qint64(r.skipped.size())},
                     {"seconds", seconds}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return r.ok ? 0 : 1;
}

const BenchCommand command("extract", "ARCHIVE DEST", run);

} // namespace
