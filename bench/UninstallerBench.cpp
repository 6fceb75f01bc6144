// zentidy-bench uninstaller ROOT [linux|macos]: the uninstaller's discovery
// and leftover matching on a machine tree under ROOT (home ROOT/home/tester,
// or ROOT/Users/tester for macos), as one JSON line with what was found and
// how long it took.
#include "BenchCommand.h"

#include "engines/uninstaller/UninstallerService.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

int uninstaller(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.size() > 2) {
        std::fprintf(stderr, "usage: zentidy-bench uninstaller ROOT [linux|macos]\n");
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
                (long long)apps.size(), (long long)result.categoryInfo.size(), (long long)leftovers,
                (long long)total, discovery, seconds);
    return 0;
}

const BenchCommand command("uninstaller", "ROOT [linux|macos]", uninstaller);

} // namespace
