// zentidy-bench uninstaller ROOT [linux|macos]: the uninstaller's discovery
// and leftover matching on a machine tree under ROOT (home ROOT/home/tester,
// or ROOT/Users/tester for macos), as one JSON line with what was found and
// how long it took.
// zentidy-bench uninstaller ROOT --list: one JSON line per application found
// on the Linux tree under ROOT (its package database ROOT/var/lib/dpkg): its
// name, desktop id, how it is removed and the paths offered, each with who
// deletes it ("user": the application itself; "helper": the root helper).
#include "BenchCommand.h"

#include "engines/uninstaller/DesktopApps.h"
#include "engines/uninstaller/UninstallerService.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

int list(const Paths &paths)
{
    const QList<DesktopApp> apps = DesktopApps::installed(paths);
    QStringList launchers;
    for (const DesktopApp &app : apps)
        launchers.append(app.launcher);
    const FeatureInfo result =
        UninstallerService::groupDesktopApps(FeatureInfo(), launchers, QStringLiteral("pro"), paths, nullptr);
    for (qsizetype i = 0; i < apps.size() && i < result.categoryInfo.size(); ++i) {
        const CategoryInfo &category = result.categoryInfo.at(i);
        QJsonArray offered;
        for (const DetailInfoRef &d : category.details) {
            // The package's or Flatpak's own record is no path to delete.
            if (d->id && *d->id != QLatin1String("files"))
                continue;
            offered.append(
                QJsonObject{{QStringLiteral("path"), d->url.toLocalFile()},
                            {QStringLiteral("by"), d->canModify ? QStringLiteral("user") : QStringLiteral("helper")}});
        }
        const QJsonObject line{{QStringLiteral("name"), category.title},
                               {QStringLiteral("id"), apps.at(i).id},
                               {QStringLiteral("remove"), apps.at(i).removalText()},
                               {QStringLiteral("paths"), offered}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    }
    return 0;
}

int uninstaller(const QStringList &arguments)
{
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--list"))
        return list(Paths::forRoot(QFileInfo(arguments.first()).absoluteFilePath(), Paths::Table::Linux));
    if (arguments.isEmpty() || arguments.size() > 2) {
        std::fprintf(stderr, "usage: zentidy-bench uninstaller ROOT [linux|macos|--list]\n");
        return 2;
    }
    const Paths::Table table = arguments.value(1) == QLatin1String("macos") ? Paths::Table::MacOS : Paths::Table::Linux;
    const Paths paths = Paths::forRoot(QFileInfo(arguments.first()).absoluteFilePath(), table);
    QElapsedTimer clock;
    clock.start();
    const QStringList apps = UninstallerService::discoverApplications(QStringLiteral("pro"), paths);
    const double discovery = double(clock.nsecsElapsed()) / 1e9;
    qint64 total = 0;
    const FeatureInfo result =
        UninstallerService::groupApplications(FeatureInfo(), apps, QStringLiteral("pro"), paths, &total, false);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    qint64 leftovers = 0;
    for (const CategoryInfo &c : result.categoryInfo) {
        for (const DetailInfoRef &d : c.details)
            leftovers += d->kind == DetailKind::Package ? 0 : 1;
    }
    std::printf("{\"applications\":%lld,\"categories\":%lld,\"leftovers\":%lld,\"bytes\":%lld,"
                "\"discoverySeconds\":%.6f,\"seconds\":%.6f}\n",
                (long long)apps.size(), (long long)result.categoryInfo.size(), (long long)leftovers, (long long)total,
                discovery, seconds);
    return 0;
}

const BenchCommand command("uninstaller", "ROOT [linux|macos|--list]", uninstaller);

} // namespace
