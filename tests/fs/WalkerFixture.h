/*
 * Lets tests call the callback-based FolderServices::urlsInfoList as if it were a plain function.
 * walk() passes callbacks that fill one shared WalkResult, lets the event loop run for reports
 * still on their way, and returns a copy.
 */
#pragma once

#include "core/Service.h"
#include "fs/FolderServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Runs the walker on the test's (main) thread and gathers everything it reports.
struct WalkResult {
    FolderServices::RecordsByRoot records;
    FolderServices::TotalsByRoot totals;
    int doneCalls = 0;
    std::vector<std::pair<QString, qint64>> progress;
    std::vector<float> percents;
    // Set when a path is reported after a percentage has already come in.
    bool progressAfterPercent = false;

    QList<DetailInfoRef> list(const QUrl &root) const { return records.value(root); }
    FolderRef folder(const QUrl &root) const { return totals.value(root); }
};

inline const URLResourceKeys &kindAndSizeKeys()
{
    static const URLResourceKeys keys{URLResourceKey::IsPackage, URLResourceKey::IsDirectory, URLResourceKey::FileSize,
                                      URLResourceKey::LocalizedName, URLResourceKey::Path};
    return keys;
}

inline bool acceptAll(const URLResourceValues &, DirectoryEnumerator *)
{
    return true;
}

inline WalkResult walk(const QList<QUrl> &roots, unsigned options, const FolderServices::Filter &filter = acceptAll,
                       const URLResourceKeys &keys = kindAndSizeKeys(), qint64 scanID = 900, int state = 0)
{
    // The callbacks share ownership, so one that runs after walk() has returned still writes to
    // living memory.
    auto seen = std::make_shared<WalkResult>();
    FolderServices::urlsInfoList(
        roots, state, keys, options, scanID,
        [seen](const QString &path, qint64 size) {
            seen->progress.emplace_back(path, size);
            if (!seen->percents.empty())
                seen->progressAfterPercent = true;
        },
        [seen](float f) { seen->percents.push_back(f); }, filter,
        [seen](const FolderServices::RecordsByRoot &r, const FolderServices::TotalsByRoot &t) {
            seen->records = r;
            seen->totals = t;
            seen->doneCalls += 1;
        });
    // A percentage may arrive later than the final callback, so wait for one. Without a final
    // callback, 50 ms are spun to let unexpected reports show up.
    if (seen->doneCalls > 0)
        EXPECT_TRUE(testsupport::spinUntil([&] { return !seen->percents.empty(); }));
    else
        testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    return *seen;
}

inline QUrl dirURL(const QString &path)
{
    // QUrl treats "/a" and "/a/" as different, which matters when a root is looked up as a key.
    return QUrl::fromLocalFile(path.endsWith('/') ? path : path + '/');
}
