/*
 * Runs the cleans for duplicate groups, large and old files and similar pictures on small fixture
 * files, then checks the disk, the reported steps and the lists handed back. The tests build
 * records with check marks, put them into categories, start a clean with a recording screen, and
 * wait for its finish before they look at a result. Records are shared references: one file can
 * sit in several categories, and the clean's edits show through the records a test kept. Which
 * record a category means is found through positions the records carry, so several tests set those
 * positions by hand.
 */
#include "CleanTestSupport.h"

#include "engines/clean/MultipleCleanService.h"

#include <gtest/gtest.h>

using namespace cleantest;

namespace {

class MultipleCleanServiceTest : public CleanTest
{
protected:
    // Call this once after a clean and before looking at disk or records. Its checks are not
    // fatal, so it hands back whatever lists the screen has, even after a timeout; the count of 1
    // catches a clean that reports its end twice.
    QList<CategoryInfo> wait()
    {
        EXPECT_TRUE(m_screen->waitForAllFinish());
        EXPECT_EQ(m_screen->allFinishCount(), 1);
        return m_screen->finished();
    }

    // A duplicate group of identical copies with the given check marks, numbered 0, 1, ...
    DetailInfoRef group(const QString &name, qint64 findex, const QList<int> &states)
    {
        QList<DetailInfoRef> copies;
        for (qsizetype i = 0; i < states.size(); ++i)
            copies.append(m_fixture.file(QStringLiteral("%1/copy%2").arg(name).arg(i), 100, i, states.at(i)));
        return Fixture::parent(name, findex, copies);
    }

    Fixture m_fixture;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
};

TEST_F(MultipleCleanServiceTest, ADuplicateGroupListedTwiceIsCleanedOnceAndKeepsWhatIsLeft)
{
    // Copies 1 and 2 are checked and copy 0 is not, so one copy of 100 bytes must remain in the
    // group.
    auto photos = group(QStringLiteral("photos"), 0, {0, 1, 1});
    auto docs = group(QStringLiteral("docs"), 1, {0, 0});
    // The all-files category first, then a kind category listing the same group objects.
    MultipleCleanService::multipleSameFileCleanModel(
        2, {category(0, QStringLiteral("All"), {photos, docs}), category(1, QStringLiteral("Pictures"), {photos})},
        m_screen);
    const auto result = wait();

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("photos/copy0")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("photos/copy1")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("photos/copy2")));
    // Two deletions give two steps, although the two categories together list the checked copies
    // four times.
    EXPECT_EQ(m_screen->progresses().size(), 2);
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 1.0f);
    ASSERT_EQ(photos->children.size(), 1);
    EXPECT_EQ(photos->size, 100);
    EXPECT_EQ(photos->state, 0);
    EXPECT_EQ(titles(result.at(0).details), (QStringList{QStringLiteral("photos"), QStringLiteral("docs")}));
    // The kind category must still hold the very group object that the first category edited, not
    // a second version of it.
    EXPECT_EQ(result.at(1).details, QList<DetailInfoRef>{photos});
}

TEST_F(MultipleCleanServiceTest, AFullyCheckedGroupAddsItsOwnEntryAfterItsCopies)
{
    auto photos = group(QStringLiteral("photos"), 0, {1, 1, 1});
    MultipleCleanService::multipleSameFileCleanModel(2, {category(0, QStringLiteral("All"), {photos})}, m_screen);
    wait();

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_fixture.exists(QStringLiteral("photos/copy%1").arg(i)));
    // The group entry names the first copy, already gone: a failed record, no step.
    EXPECT_EQ(m_screen->progresses().size(), 3);
    // Four entries share the whole: three copies and the group itself. Three of them make a step,
    // so the total stops at 3/4.
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 0.75f);
    EXPECT_TRUE(photos->children.isEmpty());
    EXPECT_EQ(photos->state, 0);
    EXPECT_EQ(photos->size, 0);
    EXPECT_EQ(m_screen->finished().at(0).details, QList<DetailInfoRef>{photos});
}

struct LargeOldCase {
    const char *name;
    bool sizeFirst;
};

class LargeAndOldTest : public MultipleCleanServiceTest, public ::testing::WithParamInterface<LargeOldCase>
{};

TEST_P(LargeAndOldTest, AFileInASizeAndAnAgeCategoryIsDeletedOnce)
{
    auto big = m_fixture.file(QStringLiteral("big.iso"), 300, 0, 1);
    big->id = QStringLiteral("1");  // its place among the old files
    big->id2 = QStringLiteral("0"); // its place among the large files
    auto old = m_fixture.file(QStringLiteral("old.txt"), 20, 1, 0);
    old->id = QStringLiteral("0");
    CategoryInfo large = category(0, QStringLiteral("Large"), {big}, CategoryKind::LargeAndOldFilesLargeThan100);
    CategoryInfo aged = category(1, QStringLiteral("Old"), {old, big}, CategoryKind::LargeAndOldFilesOldThan1Year);
    // After the swap the variable named large holds the age category and aged the size one. The
    // finders are set again so that each equals its category's place in the list passed below.
    if (!GetParam().sizeFirst) {
        std::swap(large, aged);
        large.finder = 0;
        aged.finder = 1;
    }

    MultipleCleanService::LargeAndOldFilesCleanModel(4, {large, aged}, m_screen);
    wait();

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("big.iso")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("old.txt")));
    // One step of 300 bytes that reaches 1.0 shows the file counted once; counted per category it
    // would be half of the total.
    ASSERT_EQ(m_screen->progresses().size(), 1);
    EXPECT_EQ(m_screen->progresses().first().size, 300);
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Orders, LargeAndOldTest,
                         ::testing::Values(LargeOldCase{"SizeCategoryFirst", true},
                                           LargeOldCase{"AgeCategoryFirst", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A second "Clean" before the screen has rebuilt its lists: the positions the
// records carry are stale and would name another file.
TEST_F(MultipleCleanServiceTest, AStalePositionNeverDeletesAFileTheUserDidNotCheck)
{
    QList<DetailInfoRef> files;
    for (int i = 0; i < 3; ++i) {
        files.append(m_fixture.file(QStringLiteral("f%1").arg(i), 200, i, i == 0 ? 1 : 0));
        files.last()->id2 = QString::number(i);
    }
    MultipleCleanService::LargeAndOldFilesCleanModel(
        4, {category(0, QStringLiteral("Large"), files, CategoryKind::LargeAndOldFilesLargeThan100)}, m_screen);
    auto pruned = wait();
    // The second half only makes sense once f0 is gone: f1 and f2 have then moved to places 0 and
    // 1 while their id2 still say 1 and 2.
    ASSERT_FALSE(m_fixture.exists(QStringLiteral("f0")));
    ASSERT_EQ(pruned.at(0).details.size(), 2);

    files.at(1)->state = 1; // f1, whose id2 still says 1, where f2 now sits
    // A fresh recorder, because the first one has already counted its finish and would end the
    // wait at once.
    auto second = std::make_shared<RecordingScreen>();
    MultipleCleanService::LargeAndOldFilesCleanModel(4, pruned, second);
    ASSERT_TRUE(second->waitForAllFinish());

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("f2")));
    // f1 stays as well: its stale position leads to f2, which is not checked, so neither of them
    // is taken.
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("f1")));
    EXPECT_TRUE(second->progresses().isEmpty());
    EXPECT_EQ(second->finished().at(0).details.size(), 2);
}

TEST_F(MultipleCleanServiceTest, SimilarPicturesAreTakenByTheirPlaceInTheirGroup)
{
    QList<DetailInfoRef> pictures;
    for (int i = 0; i < 5; ++i)
        pictures.append(m_fixture.file(QStringLiteral("p%1.jpg").arg(i), 10, i, i == 1 || i == 3 ? 1 : 0));
    // Its place 0 is counted within g1. Place 0 of g0 is p0.jpg, which must stay.
    auto lone = m_fixture.file(QStringLiteral("q.jpg"), 10, 0, 1);
    MultipleCleanService::SimilarCleanModel(
        6, {category(0, QStringLiteral("g0"), pictures), category(1, QStringLiteral("g1"), {lone})}, m_screen);
    const auto result = wait();

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("p1.jpg")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("p3.jpg")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("q.jpg")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("p0.jpg")));
    // Places 1 and 3 go from one list. Taking 1 out first and then using 3 on the shortened list
    // would hit p4.jpg.
    EXPECT_EQ(titles(result.at(0).details),
              (QStringList{QStringLiteral("p0.jpg"), QStringLiteral("p2.jpg"), QStringLiteral("p4.jpg")}));
    // No renumbering: the screen's rebuild does that.
    EXPECT_EQ(findexes(result.at(0).details), (QList<qint64>{0, 2, 4}));
    EXPECT_TRUE(result.at(1).details.isEmpty());
}

TEST_F(MultipleCleanServiceTest, NothingCheckedSortsAndRecomputesGroups)
{
    auto second = group(QStringLiteral("b"), 1, {0, 1});
    auto first = group(QStringLiteral("a"), 0, {1, 1});
    // A wrong size on purpose: only a recomputation over the two copies of 100 bytes can give the
    // 200 expected below.
    second->size = 0;
    first->state = 0;
    // Only unchecked copies: turn them all off first.
    for (const auto &g : {first, second})
        for (const auto &copy : g->children)
            copy->state = 0;
    // Neither copy counts as checked, yet the group must take over the -1 instead of falling to 0.
    second->children.first()->state = -1;
    // Categories and groups are both handed over in reverse, so the order of the result comes from
    // their finder and findex.
    MultipleCleanService::multipleSameFileCleanModel(
        2, {category(1, QStringLiteral("Kind"), {}), category(0, QStringLiteral("All"), {second, first})}, m_screen);
    const auto result = wait();

    EXPECT_EQ(result.at(0).title, QStringLiteral("All"));
    EXPECT_EQ(titles(result.at(0).details), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(second->size, 200);
    EXPECT_EQ(second->state, -1);
    EXPECT_EQ(first->state, 0);
    EXPECT_TRUE(m_screen->progresses().isEmpty());
    EXPECT_EQ(MultipleCleanService::getTotalSizeInChildren({}), 0);
}

} // namespace
