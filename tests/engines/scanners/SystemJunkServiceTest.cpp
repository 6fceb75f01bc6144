/*
 * Checks the system junk scan against small file trees built under a temporary home: which records
 * it lists, how it totals them and in which order its callbacks run. Nearly every test lays out
 * files, passes the scan to runScan and reads the returned log once done has been delivered. The
 * test of an early stop calls the service itself, because it needs a queue that it can hold back.
 * Scan status is shared state kept by feature id, so the ids given to junkFeature are the ones
 * whose state is read back. The rule for rotated log names is also tested alone, without any
 * files.
 */
#include "JunkFixtures.h"

#include "engines/scanners/SystemJunkService.h"

#include <sys/stat.h>

using namespace junkfixtures;
using testsupport::makeDir;
using testsupport::writeSized;
using Location = Paths::Location;

namespace {

// An object rather than a function name, so runScan can deduce its Entry type. The lambdas that
// runScan passes become the service's callback types only at this call.
const auto systemJunk = [](auto &&...args) { SystemJunkService::scanSystemJunk(args...); };

// Each test of this suite runs once per path table, so expected paths must come from at(), home()
// or paths and not be written for one system.
class SystemJunkTest : public JunkHomeByTable
{
protected:
    // Events of one kind for category `ci` (progress by path prefix).
    static qint64 indexOf(const std::vector<ScanLog::Event> &events, char what, qint64 ci)
    {
        // Gives the first match. The field `a` holds a category index for 's' events alone:
        // progress and share events store 0 there, and done stores the number of results.
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].what == what && events[i].a == ci)
                return qint64(i);
        // Callers must check for -1 before they use the result as an index.
        return -1;
    }
};

} // namespace

TEST_P(SystemJunkTest, AnOrdinaryCategoryListsTheDirectChildrenOfItsRoot)
{
    // Four visible files make three records: com.example.a is one folder of 100 + 20 = 120 bytes,
    // com.example.b one of 30, and loose.db a file of 7. The hidden file has 1000 bytes so that
    // counting it by mistake would be plain in the totals.
    const QString caches = at(Location::Caches);
    writeSized(caches + "/com.example.a/blob", 100);
    writeSized(caches + "/com.example.a/deep/more", 20);
    writeSized(caches + "/com.example.b/x", 30);
    writeSized(caches + "/loose.db", 7);
    writeSized(caches + "/.hidden", 1000);

    // The 1 is the category's state, which every record of the category must take over.
    auto log = runScan(systemJunk, junkFeature(0, {{CategoryKind::Clean, 1, {caches}}}), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
    ASSERT_EQ(log->results.size(), 1);
    const auto &[records, totals] = log->results[0];
    const auto found = byPath(records, caches);
    EXPECT_EQ(found.keys(), (QStringList{"com.example.a", "com.example.b", "loose.db"}));
    EXPECT_EQ(found["com.example.a"]->size, 120);
    EXPECT_EQ(found["com.example.a"]->kind, DetailKind::Folder);
    EXPECT_EQ(found["loose.db"]->kind, DetailKind::File);
    for (qsizetype i = 0; i < records.size(); ++i) {
        // A record's findex is its position in the category's list.
        EXPECT_EQ(records[i]->findex, i);
        EXPECT_EQ(records[i]->state, 1);
    }
    // Folders and files are totalled apart: 120 + 30 = 150 in two folders, 7 in one file.
    EXPECT_EQ(totals->folderSize, 150);
    EXPECT_EQ(totals->fileSize, 7);
    EXPECT_EQ(totals->folderNumber, 2);
    EXPECT_EQ(totals->fileNumber, 1);
    // Progress comes once per listed record, not once per file, so the two files inside
    // com.example.a give a single event.
    EXPECT_EQ(log->of('p').size(), 3u);
    ASSERT_EQ(log->of('%').size(), 1u);
    EXPECT_FLOAT_EQ(log->shares(), 1.0f);
    ASSERT_EQ(log->of('s').size(), 1u);
    // The size given with singleDone joins both totals: 150 + 7 = 157.
    EXPECT_EQ(log->of('s')[0].b, 157);
    for (const auto &e : log->events)
        EXPECT_TRUE(e.onMain) << e.what;
}

TEST_P(SystemJunkTest, SeveralRootsMakeOneListAndOneTotal)
{
    // The folder "missing" is never created. It stands between the two real roots to show that an
    // absent root adds nothing and does not keep the next one from being walked.
    const QString logs = home("logs-a"), more = home("logs-b");
    writeSized(logs + "/one.log", 10);
    writeSized(logs + "/two.log", 20);
    writeSized(more + "/three.log", 30);
    auto log = runScan(systemJunk, junkFeature(0, {{CategoryKind::Clean, 0, {logs, home("missing"), more}}}), "pro");
    const auto &[records, totals] = log->results[0];
    ASSERT_EQ(records.size(), 3);
    // The third record comes from the last root, so roots are walked in the order given and findex
    // runs on across them instead of restarting at 0.
    EXPECT_EQ(records[2]->title, "three.log");
    for (qsizetype i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i]->findex, i);
    EXPECT_EQ(totals->fileSize, 60);
    EXPECT_EQ(totals->fileNumber, 3);
    // A total that covers several roots belongs to no single folder, so its url stays empty.
    EXPECT_EQ(totals->url, QUrl());
}

TEST_P(SystemJunkTest, EachCategoryReportsProgressThenItsShareThenSingleDoneAndDoneComesLast)
{
    // Files in category c are 1 + c bytes each, so the categories add up to 5, 10 and 15 and a
    // size reported for the wrong category cannot match.
    QList<CategoryFixture> fixtures;
    for (int c = 0; c < 3; ++c) {
        const QString root = home(QString("cat%1").arg(c));
        for (int i = 0; i < 5; ++i)
            writeSized(root + QString("/f%1").arg(i), 1 + c);
        fixtures.append({CategoryKind::Clean, 0, {root}});
    }
    auto log = runScan(systemJunk, junkFeature(0, fixtures), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->results.size(), 3);
    // Three shares of a third need not add up to exactly 1 in float, hence the tolerance.
    EXPECT_NEAR(log->shares(), 1.0f, 1e-5);
    const auto &events = log->events;
    EXPECT_EQ(events.back().what, 'd');
    EXPECT_EQ(events[events.size() - 2].what, 's');
    for (qint64 c = 0; c < 3; ++c) {
        // Progress events carry no category index, so they are matched to their category by the
        // folder the path starts with.
        const QString prefix = home(QString("cat%1/").arg(c));
        const qint64 single = indexOf(events, 's', c);
        ASSERT_GE(single, 0);
        // Only progress of the same category is ruled out after its singleDone. Events of other
        // categories may still follow, so the test does not depend on how the walks interleave.
        for (qint64 i = single + 1; i < qint64(events.size()); ++i)
            EXPECT_FALSE(events[i].what == 'p' && events[i].path.startsWith(prefix)) << "progress after singleDone";
        EXPECT_EQ(events[single].b, 5 * (1 + c));
    }
}

TEST_P(SystemJunkTest, TheSystemCacheCategoryWalksOtherRootsFirstThenTheCacheRootsDeep)
{
    // The cache root is named first in the feature below but must be walked last, so the order of
    // the records cannot come from the order of the roots.
    const QString other = home("apt-archives");
    const QString cache = home("system-caches");
    writeSized(other + "/pkg.deb", 5);
    writeSized(other + "/partial/p.deb", 6);
    writeSized(cache + "/top.db", 1);         // level 1 file
    writeSized(cache + "/a/b/c.db", 2);       // level 3 file
    writeSized(cache + "/a/b/c/d/e.db", 4);   // inside a level-4 folder
    writeSized(cache + "/a/b/c/d/f/g.db", 8); // deeper still
    writeSized(cache + "/.hidden/x", 100);
    writeSized(home("plain/item"), 3);
    // The names in the second list pair with the roots by position: `cache` is the SystemCache
    // root and `other` a plain Folder root.
    const FeatureInfo f = junkFeature(0,
                                      {{CategoryKind::SystemCache, 0, {cache, other}, {"SystemCache", "Folder"}},
                                       {CategoryKind::Clean, 0, {home("plain")}}});
    auto log = runScan(systemJunk, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto &[records, totals] = log->results[0];
    QStringList order;
    for (const auto &d : records)
        order.append(Service::handleURLToString(d->url).mid(paths->home().size() + 1));
    // Two records come from apt-archives, one level deep (pkg.deb and the folder partial). Three
    // come from the cache root: top.db, a/b/c.db and the folder a/b/c/d, which stands for
    // everything below it, 4 + 8 = 12 bytes. The folders a, b and c on the way down get no record
    // of their own.
    ASSERT_EQ(records.size(), 5);
    // Only the place of the apt-archives records is fixed. The order of the two among themselves,
    // and of the cache records after them, is left open.
    EXPECT_TRUE(order[0].startsWith("apt-archives/") && order[1].startsWith("apt-archives/"));
    EXPECT_TRUE(order.contains("system-caches/a/b/c/d/"));
    EXPECT_TRUE(order.contains("system-caches/a/b/c.db"));
    EXPECT_TRUE(order.contains("system-caches/top.db"));
    for (qsizetype i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i]->findex, i);
    // every byte once: 5 + 6 + 1 + 2 + (4 + 8)
    EXPECT_EQ(totals->fileSize + totals->folderSize, 26);
    EXPECT_EQ(log->of('s').size(), 2u);
    // two walks of a half share each, one share for the other category
    EXPECT_EQ(log->of('%').size(), 3u);
    EXPECT_NEAR(log->shares(), 1.0f, 1e-5);
}

TEST_P(SystemJunkTest, RegularKeepsOnlyWhatTheUserMayDelete)
{
    const QString open = home("open"), locked = home("locked");
    writeSized(open + "/a", 1);
    writeSized(locked + "/b", 2);
    const FeatureInfo f = junkFeature(0, {{CategoryKind::Clean, 0, {open, locked}}});
    // The language and system-cache rules are "pro" only: here they are plain categories.
    {
        // The guard lives only as long as this block, so the "pro" scan further down runs after it
        // is gone.
        Undeletable guard(locked);
        if (!guard.ok())
            GTEST_SKIP() << "this machine cannot make a folder undeletable";
        auto log = runScan(systemJunk, f, "regular");
        ASSERT_EQ(log->doneCalls, 1);
        const auto found = byPath(log->results[0].first, paths->home());
        EXPECT_EQ(found.keys(), QStringList{"open/a"});
        for (const auto &d : log->results[0].first)
            EXPECT_TRUE(d->canModify);
    }
    auto pro = runScan(systemJunk, f, "pro");
    const auto all = byPath(pro->results[0].first, paths->home());
    EXPECT_EQ(all.keys(), (QStringList{"locked/b", "open/a"}));
}

TEST_P(SystemJunkTest, RegularTestsTheItemItselfEvenWithPercentSignsInItsName)
{
    // Read as a percent-encoded URL, "a%41" would become "aA", which does not exist here. The
    // permission check of "regular" must therefore use the literal file name, or this item would
    // drop out of the list.
    const QString root = home("odd");
    writeSized(root + "/100%.log", 1);
    writeSized(root + "/a%41", 2);
    auto log = runScan(systemJunk, junkFeature(0, {{CategoryKind::Clean, 0, {root}}}), "regular");
    EXPECT_EQ(byPath(log->results[0].first, root).keys(), (QStringList{"100%.log", "a%41"}));
}

TEST_P(SystemJunkTest, AStopBeforeTheWalksStillEndsEveryCategory)
{
    QList<CategoryFixture> fixtures;
    for (int c = 0; c < 3; ++c) {
        const QString root = home(QString("cat%1").arg(c));
        for (int i = 0; i < 5; ++i)
            writeSized(root + QString("/d%1/f").arg(i), 1);
        fixtures.append({CategoryKind::Clean, 0, {root}});
    }
    // The stop comes after the scan has started and before any walk has.
    auto log = std::make_shared<ScanLog>();
    // Work put on this queue waits for release(), which leaves room to change the scan status
    // between the start of the scan and its first walk.
    const auto queue = std::make_shared<HeldQueue>();
    SystemJunkService::scanSystemJunk(
        junkFeature(7, fixtures), "pro",
        [log](const QString &, qint64) {
            log->add({'p', 0, 0, {}, 0, false});
        },
        {},
        [log](qint64 ci, qint64 size) {
            log->add({'s', ci, size, {}, 0, false});
        },
        [log](const ScanResults &r) {
            log->results = r;
            log->stateAtDone = Service::ScanStatus::value(7);
            log->doneCalls += 1;
        },
        queue);
    // The state is already "start" when the call returns, before any queued work has run. Setting
    // "suspend" earlier would be overwritten.
    EXPECT_EQ(Service::ScanStatus::value(7), int(ScanState::start));
    Service::ScanStatus::setValue(7, ScanState::suspend);
    queue->release();
    ASSERT_TRUE(testsupport::spinUntil([&] { return log->doneCalls > 0; }));
    // A stopped scan still owes one singleDone and one empty result per category, and then done,
    // with the state moved on from suspend to end.
    EXPECT_EQ(log->of('s').size(), 3u);
    EXPECT_EQ(log->results.size(), 3);
    for (const auto &[records, totals] : log->results)
        EXPECT_TRUE(records.isEmpty());
    EXPECT_TRUE(log->of('p').empty());
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
}

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct EndCase {
    const char *name;
    const char *version;
    int categories;
    CategoryKind kind = CategoryKind::Clean;
};

class SystemJunkEndTest : public JunkHome, public ::testing::WithParamInterface<EndCase>
{};

TEST_P(SystemJunkEndTest, AScanWithNothingToWalkStillEndsOnce)
{
    // The parameter of this suite is an EndCase and not a path table, so the layout is chosen
    // here.
    layOut(Paths::Table::Linux);
    QList<CategoryFixture> fixtures;
    for (int i = 0; i < GetParam().categories; ++i)
        fixtures.append({GetParam().kind, 0, {}});
    auto log = runScan(systemJunk, junkFeature(3, fixtures), GetParam().version);
    // runScan keeps spinning for a short while after the first done, so a second call would be
    // counted too.
    EXPECT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
    // An unknown version yields no results at all, while a known one yields an empty result for
    // each category.
    EXPECT_EQ(log->results.size(), QString(GetParam().version) == "lite" ? 0 : GetParam().categories);
    for (const auto &[records, totals] : log->results)
        EXPECT_TRUE(records.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemJunkEndTest,
                         ::testing::Values(EndCase{"UnknownVariant", "lite", 2}, EndCase{"NoCategories", "pro", 0},
                                           EndCase{"RootlessCategoriesPro", "pro", 2},
                                           EndCase{"RootlessCategoriesRegular", "regular", 2},
                                           EndCase{"RootlessLanguageCategory", "pro", 1, CategoryKind::Localization},
                                           EndCase{"RootlessSystemCacheCategory", "pro", 1, CategoryKind::SystemCache}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(SystemJunkTest, AnUnreadableRootAddsNothingAndTheScanEnds)
{
    const QString root = home("sealed");
    writeSized(root + "/x", 5);
    writeSized(home("open/y"), 6);
    // Mode 0 stops only an unprivileged user, which is why the scan runs inside withoutRoot.
    ASSERT_EQ(chmod(QFile::encodeName(root).constData(), 0), 0);
    withoutRoot(tmp.path(), [&] {
        auto log = runScan(systemJunk, junkFeature(0, {{CategoryKind::Clean, 0, {root, home("open")}}}), "pro");
        ASSERT_EQ(log->doneCalls, 1);
        EXPECT_EQ(byPath(log->results[0].first, paths->home()).keys(), QStringList{"open/y"});
        EXPECT_EQ(log->of('s')[0].b, 6);
    });
    // Gives the folder its permissions back so that the temporary tree can be removed. A failed
    // ASSERT in the lambda above leaves only the lambda, so this line is still reached.
    chmod(QFile::encodeName(root).constData(), 0755);
}

// Also covers the TEST_P that follows it, since gtest combines tests and parameters when it
// registers them at start-up.
INSTANTIATE_TEST_SUITE_P(Layouts, SystemJunkTest, ::testing::Values(Paths::Table::MacOS, Paths::Table::Linux),
                         tableName);

// A live log is still being written (and apt's history is what the package
// manager reads): below a "RotatedLogs" root only the logs rotated away are
// offered, found in every subfolder, while the category's other roots keep
// the one-level rule.
TEST_P(SystemJunkTest, RotatedLogRootsOfferOnlyTheRotatedLogs)
{
    // This root lies outside the home folder, so found paths are compared relative to the
    // temporary root.
    const QString logs = tmp.path() + "/var/log";
    // Two of these look rotated but are live: Xorg.0.log has its number in the middle, and
    // eipp.log.xz is compressed but has no number.
    for (const char *live : {"syslog", "dpkg.log", "apt/history.log", "apt/term.log", "apt/eipp.log.xz", "Xorg.0.log",
                             "journal/abc/system.journal", "installer/status"})
        writeSized(logs + '/' + live, 5);
    const char *rotated[] = {"syslog.1",          "syslog.2.gz",    "dpkg.log.1", "apt/history.log.1.gz",
                             "apt/term.log.3.xz", "Xorg.0.log.old", "dmesg.0",    "cups/error_log.1",
                             "kern.log.gz"};
    for (const char *name : rotated)
        writeSized(logs + '/' + name, 10);
    // Both this file and the link below end in ".1" and would pass by name. They are left out for
    // being hidden and for being a link.
    writeSized(logs + "/.hidden.1", 10);
    ASSERT_TRUE(QFile::link(logs + "/syslog.1", logs + "/link.1"));
    const QString other = home("other logs");
    writeSized(other + "/app/current.log", 3);
    writeSized(other + "/loose.log", 4);

    const FeatureInfo f = junkFeature(0, {{CategoryKind::Clean, 0, {other, logs}, {"Folder", "RotatedLogs"}}});
    for (const char *version : {"pro", "regular"}) {
        auto log = runScan(systemJunk, f, version);
        ASSERT_EQ(log->doneCalls, 1);
        const auto &[records, totals] = log->results[0];
        QStringList found;
        for (const DetailInfoRef &d : records)
            found.append(Service::handleURLToString(d->url).mid(tmp.path().size() + 1));
        found.sort();
        QStringList expected{"home/tester/other logs/app/", "home/tester/other logs/loose.log"};
        if (paths->table() == Paths::Table::MacOS)
            expected = QStringList{"Users/tester/other logs/app/", "Users/tester/other logs/loose.log"};
        for (const char *name : rotated)
            expected.append(QStringLiteral("var/log/") + name);
        expected.sort();
        EXPECT_EQ(found, expected) << version;
        // The two entries of the plain root give 3 + 4, the nine rotated logs 10 each: 97 bytes. A
        // single live log let in would add 5.
        EXPECT_EQ(totals->fileSize + totals->folderSize, 3 + 4 + 10 * qint64(std::size(rotated))) << version;
    }
}

TEST(SystemJunkService, RotatedLogNames)
{
    // A number at the end, ".old" or ".gz" is enough, and a number may also stand before a
    // compression suffix, as in "b.3.bz2".
    for (const char *name :
         {"syslog.1", "auth.log.4.gz", "messages.12", "wtmp.1", "x.old", "a.gz", "b.3.bz2", "c.2.zst"})
        EXPECT_TRUE(SystemJunkService::isRotatedLogName(QString::fromUtf8(name))) << name;
    // Near misses: ".1" has nothing before the number, "old" has no dot, and "log.1a" does not end
    // in a plain number.
    for (const char *name : {"syslog", "dpkg.log", "Xorg.0.log", ".1", "eipp.log.xz", "old", "log.1a", "btmp"})
        EXPECT_FALSE(SystemJunkService::isRotatedLogName(QString::fromUtf8(name))) << name;
}
