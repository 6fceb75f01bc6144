// zentidy-bench dupes DIR [--min-kib N] [--sets FILE]: runs the duplicate
// scan and grouping on DIR as the "pro" variant does on its chosen folder
// and prints one JSON line: file sets, files in them, folder sets, the bytes
// that deleting all but one copy of each file set would free, and the
// seconds from the call to `done`. --sets writes each file set's paths, one
// a line, a blank line after each set (the layout fdupes prints). The
// moments the walk and the hashing ended go to standard error.
#include "BenchCommand.h"

#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "engines/duplicates/DuplicateService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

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

int run(const QStringList &arguments)
{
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
        wasted += set->size - set->children.front()->size;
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
    const QJsonObject line{{"sets", sets}, {"files", files}, {"folders_sets", folderSets}, {"wasted_bytes", wasted},
                           {"seconds", seconds}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    return 0;
}

const BenchCommand command("dupes", "DIR [--min-kib N] [--sets FILE]", run);

} // namespace
