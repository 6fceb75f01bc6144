#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "engines/clean/CleanServiceProtocol.h"
#include "engines/clean/MultipleCleanService.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "privileged/XPCUtil.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace cleantest {

// A result screen that records what the clean tells it.
class RecordingScreen final : public CleanServiceProtocol
{
public:
    struct Progress {
        qint64 size;
        QString path;
    };

    void allFinish(const CleanOutcome &outcome) override;
    void progress(qint64 size, const QString &path) override;
    void percent(float percent) override;

    // Called with each progress report's path, on the clean's thread, as
    // the report arrives: a test changes the disk from here between items.
    void setOnProgress(std::function<void(const QString &path)> hook);

    // Runs the main queue until allFinish has come (and a little longer, so
    // that a second one would be seen).
    bool waitForAllFinish();
    int allFinishCount() const;
    QList<CategoryInfo> finished() const;
    QList<Progress> progresses() const;
    QList<float> percents() const;
    float percentTotal() const;
    bool reportsOffMainThread() const;
    bool allFinishOnMainThread() const;
    // The reasons told, each with whether it came on the main queue before allFinish.
    QList<HelperFailure> helperFailures() const;
    bool helperFailuresInOrder() const;
    // The skipped counts told (at most one per clean), and whether each came
    // on the main queue before allFinish.
    QList<qint64> skippedCounts() const;
    bool skippedInOrder() const;
    // The items told as holding a mount, in the order told; empty when the
    // report came anywhere but on the main queue before allFinish.
    QStringList heldMountItems() const;
    // The items told as left because a folder on their way is a view of
    // another folder, with that folder, as the last outcome told them.
    QList<CleanOutcome::InView> inViews() const;
    // The copies a duplicate clean left, as the last outcome told them.
    QList<CleanOutcome::LeftCopy> copiesLeft() const;
    // The freed byte counts told, and whether each came on the main queue before allFinish.
    QList<qint64> freedReports() const;
    bool freedInOrder() const;

private:
    void helperFailed(HelperFailure reason);
    void skipped(qint64 count);
    void heldMounts(const QStringList &items);
    void freed(qint64 bytes);

    mutable std::mutex m_mutex;
    int m_allFinish = 0;
    bool m_allFinishOnMain = true;
    bool m_reportsOffMain = true;
    QList<CategoryInfo> m_finished;
    QList<Progress> m_progress;
    QList<float> m_percents;
    QList<HelperFailure> m_helperFailures;
    bool m_helperFailuresInOrder = true;
    QList<qint64> m_skipped;
    bool m_skippedInOrder = true;
    QStringList m_heldMounts;
    QList<CleanOutcome::InView> m_inViews;
    QList<CleanOutcome::LeftCopy> m_copiesLeft;
    bool m_heldMountsInOrder = true;
    QList<qint64> m_freed;
    bool m_freedInOrder = true;
    std::function<void(const QString &path)> m_onProgress;
};

// Files and records in a temporary folder.
class Fixture
{
public:
    Fixture();
    const QString &root() const { return m_root; }
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    // A file of `size` bytes and its record.
    DetailInfoRef file(const QString &relative, qint64 size, qint64 findex, int state, bool canModify = true);
    // A folder holding files of the given sizes, and its record (size: their total).
    DetailInfoRef folder(const QString &relative, const QList<qint64> &sizes, qint64 findex, int state,
                         bool canModify = true);
    // A record for a path that does not exist.
    DetailInfoRef missing(const QString &relative, qint64 findex, int state, bool canModify = true);
    static DetailInfoRef parent(const QString &title, qint64 findex, QList<DetailInfoRef> children);

    bool exists(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QString m_root;
};

CategoryInfo category(qint64 finder, const QString &title, QList<DetailInfoRef> details,
                      CategoryKind type = CategoryKind::Default);

QStringList titles(const QList<DetailInfoRef> &details);

// The large-and-old feature with its four categories, empty.
FeatureInfo largeAndOldFeature();

// One level of a folder as the walker reports it: each entry a record (a
// folder with the size of all below it), numbered by discovery.
QList<DetailInfoRef> walkOneLevel(const QString &folder);
QList<qint64> findexes(const QList<DetailInfoRef> &details);

// Another file's bytes behind the name, size and date the scan saw, written in place.
void rewriteUnderSizeAndDate(const QString &path);
// Other bytes renamed over the name, with the size and date it had.
void renamedOverWithOtherBytes(const QString &path);

// Every test of the engine starts with a client that reaches no helper and
// asks nobody, so nothing can ever run pkexec; tests that need the helper
// put their own in place.
class CleanTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes `configuration` the shared client.
    static void useClient(XPCUtil::Configuration configuration);
};

// A duplicate clean in a home made of the fixture, with no mount table: only
// the homes and the volume folders count, and nothing outside is touched.
class HomeCleanTest : public CleanTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    Fixture m_fixture;
    Paths m_paths{Paths::Table::Linux, QString(), m_fixture.root(), QStringLiteral("tester")};
    Volumes m_volumes{m_fixture.root()};
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
    QList<MultipleCleanService::SkippedCopy> m_skipped;
};

} // namespace cleantest
