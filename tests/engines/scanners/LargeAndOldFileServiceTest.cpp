/*
 * Checks the scan for big and long-untouched files in two ways. The fixture tests lay sized and
 * dated files in a temporary home folder, run the whole scan through runScan, and read what it
 * reported from the returned log. The classification tests skip the disk and hand made-up records
 * straight to filterAllFile. Both halves use the category order of largeFeature: positions 0 and 1
 * go by size, 2 and 3 by age. One record may sit in a size and an age category at once, so several
 * checks compare pointers as well as values.
 */
#include "ScanHarness.h"

#include "engines/scanners/LargeAndOldFileService.h"

#include <QSet>

using testsupport::makeDir;
using testsupport::setModified;
using testsupport::writeSized;

namespace {

// Wraps the static function in a generic callable for runScan. The arguments are passed on as
// lvalues, so nothing is moved out of them.
const auto largeOld = [](auto &&...args) { LargeAndOldFileService::scanLargeAndOldFile(args...); };

constexpr qint64 MiB = 1024 * 1024;

// The number 6 also identifies the scan in ScanStatus, which the stop test relies on. Each
// category's index equals its place in the list; fourCategories and the lookups in log->results
// depend on that.
FeatureInfo largeFeature()
{
    return feature(6,
                   {category(0, CategoryKind::LargeAndOldFilesLargeThan100),
                    category(1, CategoryKind::LargeAndOldFilesBetween5To100),
                    category(2, CategoryKind::LargeAndOldFilesOldThan1Year),
                    category(3, CategoryKind::LargeAndOldFilesOldThan30Days)});
}

// Counts back from the moment of the call, so time spent before the scan looks at a file adds to
// its age.
QDateTime ago(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(-seconds);
}

class LargeAndOldTest : public HomeFixture
{
protected:
    // The default time is taken afresh at each call. The time is set after the contents, because
    // writing would move it to the present again.
    void file(const QString &relative, qint64 size, const QDateTime &modified = QDateTime::currentDateTimeUtc())
    {
        writeSized(home(relative), size);
        setModified(home(relative), modified);
    }

    // Every item the scan's filter kept (each is reported once), below the home folder.
    QSet<QString> candidates(const std::shared_ptr<ScanLog> &log)
    {
        // Cutting one character more than the home path also drops the slash, so the entries read
        // like the relative names given to file().
        QSet<QString> paths;
        for (const auto &e : log->of('p'))
            paths.insert(e.path.mid(home().size() + 1));
        return paths;
    }

    // Every file the scan filed under a category, by path below the home folder.
    QHash<QString, DetailInfoRef> kept(const std::shared_ptr<ScanLog> &log)
    {
        // A file filed by both size and age is met twice but takes one entry, so the size of this
        // map counts files and not filings.
        QHash<QString, DetailInfoRef> all;
        for (const auto &[records, totals] : log->results)
            for (const auto &d : records)
                all.insert(Service::handleURLToString(d->url).mid(home().size() + 1), d);
        return all;
    }
};

} // namespace

// Walks the edges of the rule: at least 65536 bytes, and then either more than 5 MiB or at least
// about 30 days old. A file of 65535 bytes stays out even at 400 days; 5 MiB exactly and one day
// old stays out, while one byte more gets in.
TEST_F(LargeAndOldTest, TheCandidateRuleWeighsSizeAndAge)
{
    file("docs/floor-old", 65536, ago(31 * 86400));
    file("docs/below-floor-old", 65535, ago(400 * 86400));
    file("docs/five-mib-new", 5 * MiB, ago(86400));
    file("docs/over-five-new", 5 * MiB + 1, ago(86400));
    // 2592000 seconds are 30 days. The margin of 30 seconds on either side leaves time for the
    // scan to run before the younger file crosses the limit.
    file("docs/mib-not-yet", MiB, ago(2592000 - 30));
    file("docs/mib-just-old", MiB, ago(2592000 + 30));
    auto log = runScan(largeOld, largeFeature(), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto found = candidates(log);
    EXPECT_TRUE(found.contains("docs/floor-old"));
    EXPECT_FALSE(found.contains("docs/below-floor-old"));
    EXPECT_FALSE(found.contains("docs/five-mib-new"));
    EXPECT_TRUE(found.contains("docs/over-five-new"));
    EXPECT_FALSE(found.contains("docs/mib-not-yet"));
    EXPECT_TRUE(found.contains("docs/mib-just-old"));
    // Candidates are filed by size, and by age from their creation date.
    EXPECT_TRUE(kept(log).contains("docs/over-five-new"));
}

// Each file is 6 MiB, above the 5 MiB limit, so a missing one was left out for its path and not
// its size or age. The pairs show how names are matched: "Library Stuff" is dropped with Library
// but "OldLibrary" is not, and ".zip" counts only in lower case and only for a folder.
TEST_F(LargeAndOldTest, LibraryZipFoldersHiddenEntriesAndNestedPackagesAreLeftOut)
{
    const QDateTime old = ago(60 * 86400);
    file("Library/Caches/big", 6 * MiB);
    file("Library Stuff/big", 6 * MiB);
    file("OldLibrary/big", 6 * MiB);
    file("docs/Archive.zip/inner", 6 * MiB);
    file("docs/real.zip", 6 * MiB);
    file("docs/CAPS.ZIP/inner", 6 * MiB);
    file(".hidden/big", 6 * MiB);
    file("docs/.big", 6 * MiB);
    file("apps/Tool.app/Contents/big", 6 * MiB);
    file("Top.app/Contents/big", 6 * MiB, old);
    auto log = runScan(largeOld, largeFeature(), "pro");
    const auto found = candidates(log);
    EXPECT_FALSE(found.contains("Library/Caches/big"));
    EXPECT_FALSE(found.contains("Library Stuff/big"));
    EXPECT_TRUE(found.contains("OldLibrary/big"));
    EXPECT_FALSE(found.contains("docs/Archive.zip/inner"));
    EXPECT_FALSE(found.contains("docs/Archive.zip/"));
    EXPECT_TRUE(found.contains("docs/real.zip"));
    EXPECT_TRUE(found.contains("docs/CAPS.ZIP/inner"));
    EXPECT_FALSE(found.contains(".hidden/big"));
    EXPECT_FALSE(found.contains("docs/.big"));
    EXPECT_FALSE(found.contains("apps/Tool.app/Contents/big"));
    EXPECT_TRUE(found.contains("Top.app/Contents/big")) << "a package lying in the home folder is walked as a root";
}

// Three top-level entries give an opening share of 0 and then three shares of one third. Their
// byte counts are added up, 200 + 6 + 100 = 306 MiB, so the order in which the entries finish does
// not matter.
TEST_F(LargeAndOldTest, ReportsPerTopLevelEntryAndFilesEachRecordUnderItsCategories)
{
    file("a/huge", 200 * MiB, ago(2 * 365 * 86400));
    file("b/medium", 6 * MiB);
    file("c", 100 * MiB);
    auto log = runScan(largeOld, largeFeature(), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto shares = log->of('%');
    ASSERT_EQ(shares.size(), 4u);
    EXPECT_EQ(shares[0].share, 0.0f);
    EXPECT_FALSE(shares[0].onMain) << "the first share comes from the calling thread";
    for (size_t i = 1; i < shares.size(); ++i)
        EXPECT_FLOAT_EQ(shares[i].share, 1.0f / 3.0f);
    const auto singles = log->of('s');
    ASSERT_EQ(singles.size(), 3u);
    qint64 bytes = 0;
    for (const auto &s : singles) {
        EXPECT_EQ(s.a, -1);
        EXPECT_FALSE(s.onMain);
        bytes += s.b;
    }
    EXPECT_EQ(bytes, 306 * MiB);

    ASSERT_EQ(log->results.size(), 4);
    // Results are keyed by category index; each holds the records first and the totals second.
    const auto &large = log->results[0].first;
    const auto &medium = log->results[1].first;
    ASSERT_EQ(large.size(), 1);
    EXPECT_TRUE(large[0]->url.toString().endsWith("a/huge"));
    EXPECT_EQ(large[0]->id2, QStringLiteral("0"));
    EXPECT_EQ(medium.size(), 2) << "100 MiB exactly is not above 100 MiB";
    EXPECT_EQ(log->results[0].second->fileSize, 200 * MiB);
    EXPECT_EQ(log->results[0].second->url, QUrl::fromLocalFile(home() + '/'));
    const auto &year = log->results[2].first;
    // The file's modification time was set two years back, but whether its creation date follows
    // depends on the file system. The test therefore asks the record and expects the matching
    // outcome.
    const bool bornOld = large[0]->date < ago(365 * 86400);
    EXPECT_EQ(year.contains(large[0]), bornOld) << "ages go by creation date";
    if (bornOld) {
        EXPECT_EQ(year[large[0]->id->toInt()].get(), large[0].get()) << "one shared record";
    }
    // A record filed twice adds the same findex twice, so the set ends with one number for each of
    // the three files.
    QSet<qint64> ids;
    for (const auto &[records, totals] : log->results)
        for (const auto &d : records) {
            EXPECT_EQ(d->findex, d->hashValue);
            EXPECT_EQ(d->childrenInfos.finder, d->findex);
            EXPECT_EQ(d->state, 0);
            ids.insert(d->findex);
        }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(log->stateAtDone, 1);
}

// The files are written before the guard locks the folder, and the guard stays in scope for both
// scans. The regular scan drops the locked file; the pro scan reports it but marks it as not
// modifiable.
TEST_F(LargeAndOldTest, TheRegularVariantKeepsOnlyWhatTheUserMayDelete)
{
    file("locked/big", 6 * MiB);
    file("open/big", 6 * MiB);
    Undeletable guard(home("locked"));
    if (!guard.ok())
        GTEST_SKIP() << "this machine cannot make a folder undeletable";
    const auto regular = candidates(runScan(largeOld, largeFeature(), "regular"));
    EXPECT_FALSE(regular.contains("locked/big"));
    EXPECT_TRUE(regular.contains("open/big"));
    const auto pro = kept(runScan(largeOld, largeFeature(), "pro"));
    EXPECT_TRUE(pro.contains("locked/big"));
    EXPECT_FALSE(pro["locked/big"]->canModify);
}

TEST_F(LargeAndOldTest, AStopEndsTheScanWithWhatWasKept)
{
    for (int i = 0; i < 5; ++i)
        file(QString("d%1/big").arg(i), 6 * MiB);
    int singles = 0;
    // The callback runs with each entry's report and suspends the scan at the second one. The
    // three entries after that still report but add no records, which leaves two in the 5 to 100
    // MiB category.
    auto log = runScan(largeOld, largeFeature(), "pro", [&](qint64, qint64) {
        if (++singles == 2)
            Service::ScanStatus::setValue(6, Service::ScanState::suspend);
    });
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, 1);
    EXPECT_EQ(log->of('s').size(), 5u) << "every top-level entry still reports";
    EXPECT_EQ(log->results[1].first.size(), 2);
}

// One scan that has a reason to file nothing; name becomes part of the test's name, so it must
// hold only letters and digits.
struct LargeOldEndCase {
    const char *name;
    const char *version;
    bool withCategories;
    bool emptyHome;
};

class LargeAndOldEndTest : public LargeAndOldTest, public ::testing::WithParamInterface<LargeOldEndCase>
{};

// An unknown variant, a feature without categories and an empty home must still lead to the done
// callback, or a caller waiting for it would hang.
TEST_P(LargeAndOldEndTest, EveryScanEndsWithOneDone)
{
    if (!GetParam().emptyHome)
        file("docs/big", 6 * MiB);
    const FeatureInfo f = GetParam().withCategories ? largeFeature() : feature(6, {});
    auto log = runScan(largeOld, f, GetParam().version);
    EXPECT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, 1);
    // At most one top-level entry exists, so more than one report would be a repeat. Whether it is
    // reported at all is left open.
    EXPECT_TRUE(log->of('s').size() <= 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeAndOldEndTest,
                         ::testing::Values(LargeOldEndCase{"UnknownVariant", "lite", true, false},
                                           LargeOldEndCase{"NoCategories", "pro", false, false},
                                           LargeOldEndCase{"EmptyHome", "regular", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Category 4 is of a kind this scan does not fill, yet it must appear in the results with an empty
// list.
TEST_F(LargeAndOldTest, OtherCategoriesOfTheFeatureAreReportedEmpty)
{
    file("docs/big", 6 * MiB);
    FeatureInfo f = largeFeature();
    f.categoryInfo.append(category(4, CategoryKind::Clean));
    f.categoryURL.append(CategoryURL(4, {}, "i"));
    auto log = runScan(largeOld, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    // Asked before the lookup below, since operator[] would create a missing entry and the
    // emptiness check would then pass by itself.
    ASSERT_TRUE(log->results.contains(4));
    EXPECT_TRUE(log->results[4].first.isEmpty());
    EXPECT_EQ(log->results[1].first.size(), 1);
}

namespace {

// Size and date are what classification weighs; findex is only a starting number, as filterAllFile
// renumbers the records.
DetailInfoRef record(qint64 findex, qint64 size, const QDateTime &date)
{
    return DetailInfo::make({.state = 0,
                             .findex = findex,
                             .title = {},
                             .size = size,
                             .date = date,
                             .description = {},
                             .childrenInfos = {}});
}

// Puts the size records in the first size category and the age records in the first age category,
// even where they belong in the second. Moving them to the right one is left to filterAllFile.
QList<CategoryInfo> fourCategories(QList<DetailInfoRef> sizeRecords, QList<DetailInfoRef> ageRecords)
{
    QList<CategoryInfo> cats = largeFeature().categoryInfo;
    cats[0].details = sizeRecords;
    cats[2].details = ageRecords;
    return cats;
}

} // namespace

// The record of exactly 5 MiB fits no category and disappears, while 100 MiB exactly goes to the
// lower size category. The 400-day record lands only under one year, not under 30 days as well.
TEST(LargeAndOldClassificationTest, EachRecordLandsInAtMostOneSizeAndOneAgeCategory)
{
    const auto huge = record(0, 200 * MiB, ago(2 * 365 * 86400));
    const auto exact5 = record(1, 5 * MiB, ago(86400));
    const auto over5 = record(2, 5 * MiB + 1, ago(86400));
    const auto exact100 = record(3, 100 * MiB, ago(86400));
    const auto month = record(4, MiB, ago(40 * 86400));
    // A marker: this record enters no size category, so its id2 must come back untouched.
    month->id2 = QStringLiteral("kept");
    const auto year = record(5, MiB, ago(400 * 86400));
    const QList<CategoryInfo> out =
        LargeAndOldFileService::filterAllFile(fourCategories({huge, exact5, over5, exact100}, {huge, month, year}));
    ASSERT_EQ(out.size(), 4);
    auto has = [&](int c, const DetailInfoRef &d) { return out[c].details.contains(d); };
    EXPECT_TRUE(has(0, huge) && has(2, huge));
    // id2 is the record's position in its size category and id its position in its age category,
    // both as text.
    EXPECT_EQ(out[0].details[huge->id2->toInt()].get(), huge.get());
    EXPECT_EQ(out[2].details[huge->id->toInt()].get(), huge.get());
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(has(c, exact5));
    EXPECT_TRUE(has(1, over5) && !has(0, over5));
    EXPECT_TRUE(has(1, exact100) && !has(0, exact100));
    EXPECT_TRUE(has(3, month) && !has(0, month) && !has(1, month));
    EXPECT_EQ(month->id2, QStringLiteral("kept"));
    EXPECT_TRUE(has(2, year) && !has(3, year));
}

// Six records stand in both lists. Without the one numbered 2, the old numbers are 0, 1, 3, 4, 5
// and must close up to 0 to 4, with id and id2 following the new positions.
TEST(LargeAndOldClassificationTest, RebuildingAfterACleanRenumbersWhatIsLeft)
{
    QList<DetailInfoRef> sizes, ages;
    for (int i = 0; i < 6; ++i) {
        const auto d = record(i, 200 * MiB, ago(2 * 365 * 86400));
        sizes.append(d);
        ages.append(d);
    }
    sizes.removeAt(2); // cleaned: gone from both of its categories
    ages.removeAt(2);
    const QList<CategoryInfo> out = LargeAndOldFileService::filterAllFile(fourCategories(sizes, ages));
    ASSERT_EQ(out[0].details.size(), 5);
    QSet<qint64> numbers;
    for (int i = 0; i < 5; ++i) {
        const auto &d = out[0].details[i];
        EXPECT_EQ(d->findex, d->hashValue);
        EXPECT_EQ(d->childrenInfos.finder, d->findex);
        EXPECT_EQ(d->id2, QString::number(i));
        EXPECT_EQ(out[2].details[i]->id, QString::number(i));
        numbers.insert(d->findex);
    }
    // Compared as a set, since the numbers must have no gaps but need not follow the list order.
    EXPECT_EQ(numbers, (QSet<qint64>{0, 1, 2, 3, 4}));
}

// The odd state and size are planted to show that a category's own fields pass through, even a
// size that its empty list does not account for.
TEST(LargeAndOldClassificationTest, NoRecordsGiveFourEmptyCategoriesOtherwiseUnchanged)
{
    QList<CategoryInfo> in = fourCategories({}, {});
    in[1].state = 1;
    in[3].size = 99;
    const QList<CategoryInfo> out = LargeAndOldFileService::filterAllFile(in);
    ASSERT_EQ(out.size(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_TRUE(out[c].details.isEmpty());
        EXPECT_EQ(out[c].title, in[c].title);
        EXPECT_EQ(out[c].type, in[c].type);
    }
    EXPECT_EQ(out[1].state, 1);
    EXPECT_EQ(out[3].size, 99);
}
