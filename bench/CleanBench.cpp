// zentidy-bench clean DIR: the clean engine removing every entry of DIR, as a
// result screen hands it a category whose records are DIR's entries, all
// checked. Prints one JSON line with what went, what stayed and the time from
// the call to `allFinish`. DESTRUCTIVE: DIR is emptied. Refuses when an entry
// would need the privileged helper, so it never asks for it.
#include "BenchCommand.h"

#include "engines/clean/CleanServices.h"
#include "fs/FolderServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace {

class Receiver : public CleanServiceProtocol
{
public:
    explicit Receiver(QEventLoop *loop) : m_loop(loop) {}
    void allFinish(const CleanOutcome &outcome) override
    {
        left = outcome.left.isEmpty() ? 0 : outcome.left.first().details.size();
        m_loop->quit();
    }
    void progress(qint64 size, const QString &) override
    {
        removed.fetch_add(1);
        bytes.fetch_add(size);
    }
    void percent(float) override {}

    std::atomic<qint64> removed{0}, bytes{0};
    qsizetype left = -1;

private:
    QEventLoop *m_loop;
};

int clean(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: zentidy-bench clean DIR   (empties DIR)\n");
        return 2;
    }
    // The walk of an ordinary System Junk category over DIR, records checked.
    const URLResourceKeys keys{URLResourceKey::LocalizedName, URLResourceKey::FileSize,
                               URLResourceKey::EffectiveIcon, URLResourceKey::IsRegularFile,
                               URLResourceKey::IsDirectory,   URLResourceKey::IsPackage,
                               URLResourceKey::IsHidden};
    const unsigned options = FolderServices::SkipsPackageDescendants | FolderServices::SkipsSubdirectoryDescendants;
    const QUrl root = QUrl::fromLocalFile(QFileInfo(arguments.first()).absoluteFilePath() + QLatin1Char('/'));
    QList<DetailInfoRef> records;
    FolderServices::urlsInfoList(
        {root}, 1, keys, options, -1, {}, {}, [](const URLResourceValues &, DirectoryEnumerator *) { return true; },
        [&](const FolderServices::RecordsByRoot &found, const FolderServices::TotalsByRoot &) {
            records = found.value(root);
        });
    for (const DetailInfoRef &record : std::as_const(records)) {
        if (!record->canModify) {
            std::fprintf(stderr, "clean: %s needs the privileged helper; not benchmarked\n",
                         qPrintable(record->url.toLocalFile()));
            return 1;
        }
    }
    CategoryInfo category;
    category.state = 1;
    category.details = records;

    QEventLoop loop;
    auto receiver = std::make_shared<Receiver>(&loop);
    QElapsedTimer clock;
    clock.start();
    CleanServices::cleanModule(0, {category}, receiver);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("{\"items\":%lld,\"removed\":%lld,\"bytes\":%lld,\"left\":%lld,\"seconds\":%.6f}\n",
                (long long)records.size(), (long long)receiver->removed.load(), (long long)receiver->bytes.load(),
                (long long)receiver->left, seconds);
    return receiver->left == 0 ? 0 : 1;
}

const BenchCommand command("clean", "DIR (empties DIR)", clean);

} // namespace
