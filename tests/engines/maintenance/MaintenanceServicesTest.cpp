#include "../scanners/ScanHarness.h"

#include "engines/maintenance/MaintenanceServices.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <unistd.h>

using testsupport::makeDir;
using testsupport::writeFile;
using testsupport::writeSized;

namespace {

const auto maintenance = [](auto &&...args) { MaintenanceServices::scanMaintenance(args...); };

constexpr qint64 kFeature = 9;

// One category: its kind and its roots (paths under the fixture).
struct Cat {
    CategoryKind kind;
    QStringList roots;
};

class MaintenanceScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        Service::ScanStatus::resetForTesting();
    }
    void TearDown() override { Service::ScanStatus::resetForTesting(); }

    QString at(const QString &relative) const { return tmp.path() + '/' + relative; }

    FeatureInfo make(const QList<Cat> &cats) const
    {
        QList<CategoryURL> urls;
        QList<CategoryInfo> infos;
        for (qsizetype i = 0; i < cats.size(); ++i) {
            QList<urlInfo> roots;
            for (const QString &r : cats[i].roots)
                roots.append(urlInfo(1, QUrl::fromLocalFile(at(r) + '/'), "Folder"));
            urls.append(CategoryURL(i, roots, "i"));
            infos.append(CategoryInfo(1, i, QStringLiteral("c%1").arg(i), "i", std::nullopt, 0, "d", cats[i].kind, {}));
        }
        return FeatureInfo(kFeature, FeatureKind::Clean, 1, "Maintenance", std::nullopt, "Maintenance", "d", urls,
                           infos);
    }

    static QSet<QString> names(const QList<DetailInfoRef> &records)
    {
        QSet<QString> out;
        for (const DetailInfoRef &r : records)
            out.insert(QDir(r->url.toLocalFile()).dirName());
        return out;
    }

    QTemporaryDir tmp;
};

} // namespace

// The direct, visible entries of each root: nothing below a folder, no
// hidden entry, a package not entered; the roots of one category merged
// into one list numbered 0..n-1 and one set of totals.
TEST_F(MaintenanceScanTest, ListsEachRootOneLevelDeepAndMergesTheRoots)
{
    writeSized(at("agents/com.a.plist"), 100);
    writeSized(at("agents/com.b.plist"), 200);
    writeSized(at("agents/.hidden.plist"), 300);
    writeSized(at("agents/Nested/deep.plist"), 400);
    writeSized(at("agents Display/com.off.plist"), 50);
    writeSized(at("plugins/Flash.plugin/Contents/Info.plist"), 70);

    auto log =
        runScan(maintenance,
                make({{CategoryKind::Clean, {"agents", "agents Display"}}, {CategoryKind::Clean, {"plugins"}}}), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    ASSERT_EQ(log->results.size(), 2);

    const auto &[agents, agentTotals] = log->results[0];
    EXPECT_EQ(names(agents), (QSet<QString>{"com.a.plist", "com.b.plist", "Nested", "com.off.plist"}));
    for (qsizetype j = 0; j < agents.size(); ++j)
        EXPECT_EQ(agents[j]->findex, j);
    EXPECT_EQ(agentTotals->fileSize + agentTotals->folderSize, 100 + 200 + 400 + 50);
    EXPECT_EQ(agentTotals->url, scanrecords::emptyPathURL());

    const auto &plugins = log->results[1].first;
    ASSERT_EQ(plugins.size(), 1);
    EXPECT_EQ(plugins[0]->findex, 0);
    EXPECT_EQ(plugins[0]->size, 70);

    // one report per category, with its size, and the state ends at end
    const auto singles = log->of('s');
    ASSERT_EQ(singles.size(), 2u);
    QMap<qint64, qint64> sizes;
    for (const auto &s : singles)
        sizes[s.a] = s.b;
    EXPECT_EQ(sizes[0], 750);
    EXPECT_EQ(sizes[1], 70);
    EXPECT_EQ(log->stateAtDone, rawValue(ScanState::end));
    EXPECT_EQ(log->events.back().what, 'd');
}

struct KindsCase {
    const char *name;
    QList<Cat> cats;
    QString version;
    QList<qint64> walked; // categories expected to hold the fixture's record
};

class MaintenanceKindsTest : public MaintenanceScanTest, public ::testing::WithParamInterface<KindsCase>
{};

// Every category is reported exactly once and done always comes, whatever
// the kinds, the roots and the variant; only Clean categories of the "pro"
// variant are walked.
TEST_P(MaintenanceKindsTest, EveryCategoryIsReportedOnceAndTheScanEnds)
{
    writeSized(at("full/item.plist"), 10);
    makeDir(at("empty"));
    const KindsCase &c = GetParam();

    auto log = runScan(maintenance, make(c.cats), c.version);
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, rawValue(ScanState::end));
    EXPECT_EQ(log->results.size(), c.cats.size());

    QList<qint64> reported;
    for (const auto &s : log->of('s'))
        reported.append(s.a);
    std::sort(reported.begin(), reported.end());
    QList<qint64> expected;
    for (qint64 i = 0; i < c.cats.size(); ++i)
        expected.append(i);
    EXPECT_EQ(reported, expected);

    for (qint64 i = 0; i < c.cats.size(); ++i) {
        const auto &[records, totals] = log->results[i];
        ASSERT_TRUE(totals) << "category " << i;
        if (c.walked.contains(i)) {
            EXPECT_EQ(records.size(), 1) << "category " << i;
            EXPECT_EQ(totals->fileSize, 10) << "category " << i;
        } else {
            EXPECT_TRUE(records.isEmpty()) << "category " << i;
            EXPECT_EQ(totals->fileSize + totals->folderSize, 0) << "category " << i;
            EXPECT_EQ(totals->url, scanrecords::emptyPathURL());
        }
    }
    if (c.walked.isEmpty()) {
        EXPECT_TRUE(log->of('p').empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaintenanceKindsTest,
    ::testing::Values(
        KindsCase{"ListAndPanes",
                  {{CategoryKind::Clean, {"full"}},
                   {CategoryKind::Battery, {}},
                   {CategoryKind::Sleep, {}},
                   {CategoryKind::DNS, {}}},
                  "pro",
                  {0}},
        // list categories are told by their kind, not by their position
        KindsCase{"ListAfterPanes",
                  {{CategoryKind::Battery, {"full"}}, {CategoryKind::DNS, {}}, {CategoryKind::Clean, {"full"}}},
                  "pro",
                  {2}},
        KindsCase{
            "OnlyPanes", {{CategoryKind::Battery, {}}, {CategoryKind::Sleep, {}}, {CategoryKind::DNS, {}}}, "pro", {}},
        KindsCase{"ListWithoutRoots", {{CategoryKind::Clean, {}}, {CategoryKind::Clean, {"full"}}}, "pro", {1}},
        KindsCase{"MissingAndEmptyRoots", {{CategoryKind::Clean, {"missing", "empty"}}}, "pro", {}},
        KindsCase{"RegularVariant", {{CategoryKind::Clean, {"full"}}, {CategoryKind::DNS, {}}}, "regular", {}},
        KindsCase{"UnknownVariant", {{CategoryKind::Clean, {"full"}}}, "Pro", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A feature without categories still ends, with an empty result.
TEST_F(MaintenanceScanTest, AFeatureWithoutCategoriesEnds)
{
    for (const QString version : {"pro", "regular"}) {
        Service::ScanStatus::resetForTesting();
        auto log = runScan(maintenance, make({}), version);
        EXPECT_EQ(log->doneCalls, 1) << version.toStdString();
        EXPECT_TRUE(log->results.isEmpty());
        EXPECT_EQ(log->stateAtDone, rawValue(ScanState::end));
    }
}

// Each walked category's share is 1 / all categories, so the shares of a
// scan add up to the walked categories' part of the whole.
TEST_F(MaintenanceScanTest, SharesAreDividedOverAllCategories)
{
    writeSized(at("a/x"), 5);
    auto log = runScan(maintenance,
                       make({{CategoryKind::Clean, {"a"}},
                             {CategoryKind::Clean, {"a"}},
                             {CategoryKind::DNS, {}},
                             {CategoryKind::Sleep, {}}}),
                       "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto shares = log->of('%');
    ASSERT_EQ(shares.size(), 2u);
    for (const auto &s : shares)
        EXPECT_FLOAT_EQ(s.share, 0.25f);
}

// A user unit enabled by a link in default.target.wants: the link is listed
// once, by the category of that folder; the unit folder's category offers the
// unit, never the dependency folder (switched off or not) that holds the link.
TEST_F(MaintenanceScanTest, AUnitsDependencyLinkIsListedOnce)
{
    writeSized(at("systemd/user/sync.service"), 120);
    writeSized(at("systemd/user/backup.timer"), 80);
    makeDir(at("systemd/user/default.target.wants"));
    makeDir(at("systemd/user/timers.target.wants Display"));
    makeDir(at("systemd/user/network.target.requires"));
    writeSized(at("systemd/user/notes.d/override.conf"), 30);
    ASSERT_EQ(::symlink("../sync.service", QFile::encodeName(at("systemd/user/default.target.wants/sync.service"))), 0);
    ASSERT_EQ(
        ::symlink("../backup.timer", QFile::encodeName(at("systemd/user/timers.target.wants Display/backup.timer"))),
        0);

    auto log = runScan(
        maintenance,
        make({{CategoryKind::Clean, {"systemd/user/default.target.wants", "systemd/user/timers.target.wants Display"}},
              {CategoryKind::Clean, {"systemd/user"}}}),
        "pro");
    ASSERT_EQ(log->results.size(), 2);
    EXPECT_EQ(names(log->results[0].first), (QSet<QString>{"sync.service", "backup.timer"}));
    EXPECT_EQ(names(log->results[1].first), (QSet<QString>{"sync.service", "backup.timer", "notes.d"}));
}
