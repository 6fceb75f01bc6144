#pragma once

#include "core/FolderInfo.h"
#include "core/Service.h"
#include "engines/scanners/ScanRun.h"
#include "platform/Paths.h"

#include "support/CallbackLog.h"
#include "support/TestSupport.h"
#include "support/Undeletable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

// What one scan reported, in the order the callbacks ran.
struct ScanLog : CallbackLog {
    ScanResults results;
    int doneCalls = 0;
    std::optional<int> stateAtDone;
};

// Calls a scanner the way the scan screens do: from a work item of a
// concurrent "scanDispatch" queue, then waits on the main thread for done.
template <typename Entry>
std::shared_ptr<ScanLog> runScan(Entry entry, const FeatureInfo &feature, const QString &version,
                                 std::function<void(qint64, qint64)> onSingleDone = {})
{
    auto log = std::make_shared<ScanLog>();
    const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
    queue->async([=] {
        entry(
            feature, version,
            [log](const QString &path, qint64 size) {
                log->add({'p', 0, size, path, 0, false});
            },
            [log](float share) {
                log->add({'%', 0, 0, {}, share, false});
            },
            [log, onSingleDone](qint64 ci, qint64 size) {
                log->add({'s', ci, size, {}, 0, false});
                if (onSingleDone)
                    onSingleDone(ci, size);
            },
            [log, id = feature.finder](const ScanResults &results) {
                log->stateAtDone = Service::ScanStatus::value(id);
                log->results = results;
                log->doneCalls += 1;
                log->add({'d', results.size(), 0, {}, 0, false});
            },
            queue);
    });
    EXPECT_TRUE(testsupport::spinUntil([&] { return log->doneCalls > 0; }));
    // anything arriving late would be a fault: give it a moment to show
    testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(30));
    return log;
}

inline CategoryInfo category(qint64 finder, CategoryKind kind, int state = 0)
{
    return CategoryInfo(state, finder, QStringLiteral("c%1").arg(finder), "i", std::nullopt, 0, "d", kind, {});
}

inline FeatureInfo feature(qint64 finder, QList<CategoryInfo> categories)
{
    QList<CategoryURL> urls;
    for (const CategoryInfo &c : categories)
        urls.append(CategoryURL(c.finder, {}, c.image));
    return FeatureInfo(finder, FeatureKind::Clean, 1, "i", std::nullopt, "f", "d", urls, categories);
}

// A home folder under a temporary root, used by Paths and by the home-folder look-up.
class HomeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        paths = std::make_unique<Paths>(Paths::forRoot(tmp.path(), Paths::Table::Linux, QStringLiteral("tester")));
        Paths::setCurrentForTesting(paths.get());
        const QString home = paths->home();
        FolderInfo::setUserHomeDirectoryProvider([home] { return home; });
        testsupport::makeDir(home);
        Service::ScanStatus::resetForTesting();
    }
    void TearDown() override
    {
        Paths::setCurrentForTesting(nullptr);
        FolderInfo::setUserHomeDirectoryProvider({});
        Service::ScanStatus::resetForTesting();
    }
    QString home(const QString &relative = {}) const
    {
        return relative.isEmpty() ? paths->home() : paths->home() + '/' + relative;
    }

    QTemporaryDir tmp;
    std::unique_ptr<Paths> paths;
};
