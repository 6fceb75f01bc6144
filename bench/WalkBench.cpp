// zentidy-bench walk DIR: the walker over DIR, as the System Junk scan walks
// an ordinary category whose one root is DIR, as one JSON line with the
// category's totals and the time it took.
#include "BenchCommand.h"

#include "fs/FolderServices.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace {

int walk(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: zentidy-bench walk DIR\n");
        return 2;
    }
    // The System Junk scan's keys and one-level options for an ordinary category.
    const URLResourceKeys keys{URLResourceKey::LocalizedName, URLResourceKey::FileSize,
                               URLResourceKey::EffectiveIcon, URLResourceKey::IsRegularFile,
                               URLResourceKey::IsDirectory,   URLResourceKey::IsPackage,
                               URLResourceKey::IsHidden};
    const unsigned options = FolderServices::SkipsHiddenFiles | FolderServices::SkipsPackageDescendants
        | FolderServices::SkipsSubdirectoryDescendants;
    const QUrl root = QUrl::fromLocalFile(QFileInfo(arguments.first()).absoluteFilePath() + QLatin1Char('/'));
    qint64 files = 0, folders = 0, bytes = 0;
    QElapsedTimer clock;
    clock.start();
    FolderServices::urlsInfoList(
        {root}, 1, keys, options, -1, {}, {}, [](const URLResourceValues &, DirectoryEnumerator *) { return true; },
        [&](const FolderServices::RecordsByRoot &, const FolderServices::TotalsByRoot &totals) {
            for (const FolderRef &f : totals) {
                files += f->fileNumber;
                folders += f->folderNumber;
                bytes += f->fileSize + f->folderSize;
            }
        });
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("{\"files\":%lld,\"folders\":%lld,\"bytes\":%lld,\"seconds\":%.6f}\n", (long long)files,
                (long long)folders, (long long)bytes, seconds);
    return 0;
}

const BenchCommand command("walk", "DIR", walk);

} // namespace
