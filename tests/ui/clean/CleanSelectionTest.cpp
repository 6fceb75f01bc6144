/*
 * Checks the rules that keep tick marks and size sums consistent across categories, their items
 * and the items' children. A mark is 1 for on, 0 for off and -1 for mixed; clicks pass marks down
 * to children, and the parents are then worked out again from what lies below them. The tests
 * build small trees with rec() and category(), call one CleanSelection function and read the marks
 * back from the same records. That works because a DetailInfoRef is a shared reference: one record
 * can sit in several categories, and a change made through one shows in the others. Duplicate
 * sets, and files listed twice, rely on this sharing and have rules of their own.
 */
#include "ui/clean/CleanSelection.h"
#include "ui/toolkit/ToolKitRecords.h"

#include "core/SwitchLanguageService.h"
#include "support/TestBundle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the size before the state, while toolkittest::record() wants the state first. Both are
// plain integers, so a swapped pair would compile without complaint.
DetailInfoRef rec(qint64 findex, qint64 size, int state, QList<DetailInfoRef> children = {})
{
    return toolkittest::record(findex, state, size, std::move(children));
}

// Here the state comes after the records and may be left out, but CategoryInfo takes it first. The
// mark is stored as given and not derived from the records, so a test can start from a category
// that disagrees with its contents.
CategoryInfo category(qint64 finder, QList<DetailInfoRef> details, int state = 0,
                      CategoryKind type = CategoryKind::Default)
{
    return CategoryInfo(state, finder, QStringLiteral("c%1").arg(finder), {}, std::nullopt, 0, {}, type,
                        std::move(details));
}

// Keeps the order of the records, so the result can be compared with a plain list in one go.
QList<int> marks(const QList<DetailInfoRef> &records)
{
    QList<int> out;
    for (const auto &r : records)
        out << r->state;
    return out;
}

// --- select-all headers ---

struct HeaderCase {
    const char *name;
    QList<int> marks;
    int state;
    const char *title;
};

class HeaderRule : public ::testing::TestWithParam<HeaderCase>
{};

TEST_P(HeaderRule, BoxAndLabelFollowTheMarks)
{
    const auto &c = GetParam();
    const CleanSelection::Header h = CleanSelection::header(c.marks);
    EXPECT_EQ(h.state, c.state);
    EXPECT_EQ(h.title, QLatin1String(c.title));
}

// Only a list that is entirely on offers "Deselect All". An empty list counts as off, not as all
// on, and a single mixed mark such as {1, -1} makes the header mixed.
INSTANTIATE_TEST_SUITE_P(Marks, HeaderRule,
                         ::testing::Values(HeaderCase{"none", {}, 0, "Select All"},
                                           HeaderCase{"one_mixed", {1, -1}, -1, "Select All"},
                                           HeaderCase{"all_on", {1, 1, 1}, 1, "Deselect All"},
                                           HeaderCase{"all_off", {0, 0}, 0, "Select All"},
                                           HeaderCase{"on_and_off", {1, 0}, -1, "Select All"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ItemHeader, ReadsItemsOnlyAndNothingForNoCategory)
{
    // The first item is on while its child is off, a disagreement made on purpose to show which of
    // the two marks the header reads.
    QList<CategoryInfo> cats{category(0, {rec(0, 1, 1, {rec(0, 1, 0)}), rec(1, 1, 1)}), category(1, {})};
    EXPECT_EQ(CleanSelection::itemHeader(cats, 0).state, 1) << "children count only through their item";
    EXPECT_EQ(CleanSelection::itemHeader(cats, 0).title, "Deselect All");
    EXPECT_EQ(CleanSelection::itemHeader(cats, 1).state, 0);
    // An index of -1 stands for no chosen category and must give the plain "off" header, without
    // reading the list.
    EXPECT_EQ(CleanSelection::itemHeader(cats, -1).title, "Select All");
    EXPECT_EQ(CleanSelection::itemHeader(cats, -1).state, 0);
}

TEST(CategoryHeader, CountsCategoriesASearchHides)
{
    QList<CategoryInfo> cats{category(0, {rec(0, 1, 0)}), category(1, {rec(0, 1, 0)})};
    // The search result is a list of its own with one entry, so row 0 there is the second category
    // in cats. The click has to find its way from one to the other.
    const QList<CategoryInfo> shown{cats[1]};
    CleanSelection::categoryClick(cats, shown, 0, 1);
    EXPECT_EQ(CleanSelection::categoryHeader(cats).state, -1) << "the hidden category stays off";
}

// A category that lists nothing has nothing to tick: whatever mark it was
// given, the header reads the others alone.
TEST(CategoryHeader, LeavesOutCategoriesThatListNothing)
{
    for (int emptyMark : {0, 1}) {
        SCOPED_TRACE(emptyMark);
        // Both marks for the empty category give the same answer. If it were counted, its 0 would
        // turn the header to mixed.
        const QList<CategoryInfo> cats{category(0, {}, emptyMark), category(1, {rec(0, 1, 1)}, 1)};
        EXPECT_EQ(CleanSelection::categoryHeader(cats).state, 1);
        EXPECT_EQ(CleanSelection::categoryHeader(cats).title, "Deselect All");
    }
    // With nothing left to read the header is off, even though the only category carries a 1.
    EXPECT_EQ(CleanSelection::categoryHeader({category(0, {}, 1)}).state, 0);
}

// --- plain rules ---

TEST(CategoryClick, TheRowOfAFilteredTableActsOnTheCategoryItShows)
{
    QList<CategoryInfo> cats{category(0, {rec(0, 1, 0)}), category(1, {rec(0, 1, 0)}),
                             category(2, {rec(0, 5, 0, {rec(0, 2, 0), rec(1, 3, 0)})})};
    // Row 0 of the shown list is the third category. Using the row as an index into cats would
    // tick the first one, which the checks below would reveal.
    const QList<CategoryInfo> shown{cats[2], cats[0]};
    // clicked() turns the box's present mark into the one to set; a mixed box becomes on, as the
    // next check shows.
    CleanSelection::categoryClick(cats, shown, 0, CleanSelection::clicked(-1));
    EXPECT_EQ(cats[2].state, 1);
    EXPECT_EQ(marks(cats[2].details[0]->children), QList<int>({1, 1}));
    EXPECT_EQ(cats[0].state, 0);
    EXPECT_EQ(cats[1].state, 0);
}

TEST(ItemClick, ChildrenDecideTheirItemAndTheCategory)
{
    // The item and its two children begin on, beside a second item that stays on throughout.
    // Turning the children off one by one takes the item from 1 to -1 to 0, while the category
    // only reaches -1 because of that second item.
    auto a = rec(0, 0, 1, {rec(0, 2, 1), rec(1, 3, 1)});
    QList<CategoryInfo> cats{category(0, {a, rec(1, 4, 1)}, 1)};
    CleanSelection::itemClick(cats, 0, a->children[0], a, 0);
    EXPECT_EQ(a->state, -1);
    EXPECT_EQ(cats[0].state, -1);
    CleanSelection::itemClick(cats, 0, a->children[1], a, 0);
    EXPECT_EQ(a->state, 0);
    EXPECT_EQ(cats[0].state, -1);
    // No parent is passed, so the click is on the item itself and its mark goes down to the
    // children instead of being worked out from them.
    CleanSelection::itemClick(cats, 0, a, nullptr, 1);
    EXPECT_EQ(marks(a->children), QList<int>({1, 1})) << "an item with children takes them along";
    EXPECT_EQ(cats[0].state, 1);
}

TEST(ItemClick, APlainItemIsSetAlone)
{
    auto plain = rec(0, 4, 0);
    auto other = rec(1, 4, 0);
    QList<CategoryInfo> cats{category(0, {plain, other})};
    CleanSelection::itemClick(cats, 0, plain, nullptr, 1);
    EXPECT_EQ(plain->state, 1);
    EXPECT_EQ(other->state, 0);
    // One of two items is on, so the category becomes mixed although the sibling was not touched.
    EXPECT_EQ(cats[0].state, -1);
}

struct HeaderClickCase {
    const char *name;
    int state;
};

class ItemHeaderClick : public ::testing::TestWithParam<HeaderClickCase>
{};

// Items with and without children, in any order: all of them, and all
// children, take the header's state (also the plain items, which the
// outline's expanded rows would otherwise skip).
TEST_P(ItemHeaderClick, SetsEveryItemAndChild)
{
    // Items start at the opposite of the wanted mark, so a skipped one would keep the wrong value
    // and be found.
    const int from = GetParam().state == 1 ? 0 : 1;
    // One child already has the wanted mark and the other does not, so flipping the children
    // instead of setting them would fail.
    auto withKids = rec(1, 0, -1, {rec(0, 1, from), rec(1, 1, 1 - from)});
    QList<DetailInfoRef> items{rec(0, 1, from), withKids, rec(2, 1, from)};
    // The empty category in front makes the index matter: only the second one may be changed.
    QList<CategoryInfo> cats{category(0, {}), category(1, items, -1)};
    CleanSelection::itemHeaderClick(cats, 1, GetParam().state);
    for (const auto &i : items)
        EXPECT_EQ(i->state, GetParam().state) << i->title.toStdString();
    EXPECT_EQ(marks(withKids->children), QList<int>({GetParam().state, GetParam().state}));
    EXPECT_EQ(cats[1].state, GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(States, ItemHeaderClick,
                         ::testing::Values(HeaderClickCase{"on", 1}, HeaderClickCase{"off", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- duplicate rules ---

struct Dupes {
    // Two copies of 10 here and three of 7 below. Both sets sit in the first category, which lists
    // everything, and again in one category for their kind, as the same shared records.
    DetailInfoRef setA = rec(0, 0, 0, {rec(0, 10, 0), rec(1, 10, 0)});
    DetailInfoRef setB = rec(1, 0, 0, {rec(0, 7, 0), rec(1, 7, 0), rec(2, 7, 0)});
    QList<CategoryInfo> cats{category(0, {setA, setB}), category(1, {setA}), category(2, {setB})};
};

TEST(DuplicateRules, ASetCheckedInItsKindIsCheckedEverywhere)
{
    Dupes d;
    // The click is given the records of the second category only; the first one learns of it
    // through the shared records and the refresh that follows.
    CleanSelection::duplicateCategoryClick(d.cats, 0, d.cats[1].details, 1);
    // Clicks change the records, and this call then brings the marks of all categories up to date.
    // The category checks below depend on it.
    CleanSelection::duplicateUpdateMarks(d.cats);
    EXPECT_EQ(marks(d.setA->children), QList<int>({1, 1}));
    EXPECT_EQ(d.cats[1].state, 1);
    // The first category also holds the other set, which is still off, so it is mixed while the
    // set's own category is fully on.
    EXPECT_EQ(d.cats[0].state, -1);
    EXPECT_EQ(d.cats[2].state, 0);

    CleanSelection::duplicateItemClick(d.cats, 0, d.setA->children[1], d.setA, 0);
    CleanSelection::duplicateUpdateMarks(d.cats);
    EXPECT_EQ(d.setA->state, -1);
    EXPECT_EQ(d.cats[1].state, -1);
    CleanSelection::duplicateItemClick(d.cats, 0, d.setA->children[1], d.setA, 1);
    // Read without another refresh: the click itself settles the mark of its set.
    EXPECT_EQ(d.setA->state, 1) << "the last unchecked copy turns the set on";
}

TEST(DuplicateRules, TheItemHeaderSkipsRowsWithoutChildren)
{
    Dupes d;
    auto lone = rec(2, 3, 0);
    d.cats[0].details << lone;
    // Imitates a table with one set expanded: the first set's children have rows, those of the
    // second have none. The second set's children must be ticked all the same, through their
    // parent.
    const QList<DetailInfoRef> rows{d.setA, d.setA->children[0], d.setA->children[1], d.setB, lone};
    CleanSelection::duplicateItemHeaderClick(d.cats, 0, rows, 1);
    EXPECT_EQ(marks(d.setB->children), QList<int>({1, 1, 1}));
    EXPECT_EQ(lone->state, 0);
    CleanSelection::duplicateUpdateMarks(d.cats);
    EXPECT_EQ(d.cats[2].state, 1);
    // The item without children stays off, which is enough to keep the first category mixed.
    EXPECT_EQ(d.cats[0].state, -1);
}

// --- category states after a clean ---

struct RecomputeCase {
    const char *name;
    CategoryKind type;
    std::vector<std::pair<int, std::vector<std::pair<int, qint64>>>> records; // state, children (state, size)
    // One size for each entry of records, in the same order; it counts unless the rules replace it
    // by the sum of the children.
    std::vector<qint64> ownSizes;
    int categoryState;
    qint64 categorySize;
    std::vector<int> recordStates;
};

class RecomputeCategories : public ::testing::TestWithParam<RecomputeCase>
{};

TEST_P(RecomputeCategories, StatesAndSizesFollowWhatIsLeft)
{
    const auto &c = GetParam();
    QList<DetailInfoRef> records;
    for (size_t i = 0; i < c.records.size(); ++i) {
        QList<DetailInfoRef> kids;
        // The pairs hold the state first and the size second, the reverse of what rec() takes,
        // hence second before first.
        for (size_t k = 0; k < c.records[i].second.size(); ++k)
            kids << rec(qint64(k), c.records[i].second[k].second, c.records[i].second[k].first);
        records << rec(qint64(i), c.ownSizes[i], c.records[i].first, kids);
    }
    // The category starts with mark 1, so the expected 0 and -1 can only come from the
    // recomputing.
    const QList<CategoryInfo> out = CleanSelection::updateLeftCategoryState({category(0, records, 1, c.type)});
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].state, c.categoryState);
    EXPECT_EQ(out[0].size, c.categorySize);
    // The records are read through the test's own references: the function returns new categories
    // but changes the records in place.
    for (size_t i = 0; i < c.recordStates.size(); ++i)
        EXPECT_EQ(records[qsizetype(i)]->state, c.recordStates[i]) << i;
}

// A mixed record with children is recomputed from them: its own 99 gives way to 2 + 3 = 5, and it
// turns on when all that is left is checked. For languages a checked record counts as removed, so
// of 8 and 6 only 6 remains and the mark falls to 0. Elsewhere a checked record keeps its own
// size, 9, whatever its child says.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecomputeCategories,
    ::testing::Values(
        RecomputeCase{"empty", CategoryKind::Default, {}, {}, 0, 0, {}},
        RecomputeCase{"on_and_off", CategoryKind::Default, {{1, {}}, {0, {}}}, {3, 4}, -1, 7, {1, 0}},
        RecomputeCase{"all_on", CategoryKind::Default, {{1, {}}, {1, {}}}, {3, 4}, 1, 7, {1, 1}},
        RecomputeCase{"all_off", CategoryKind::Default, {{0, {}}, {0, {}}}, {3, 4}, 0, 7, {0, 0}},
        RecomputeCase{"mixed_without_children", CategoryKind::Default, {{-1, {}}}, {5}, -1, 5, {-1}},
        RecomputeCase{"mixed_with_children", CategoryKind::Default, {{-1, {{1, 2}, {0, 3}}}}, {99}, -1, 5, {-1}},
        RecomputeCase{"mixed_all_left_checked", CategoryKind::Default, {{-1, {{1, 2}, {1, 3}}}}, {99}, 1, 5, {1}},
        RecomputeCase{"language_folders_gone", CategoryKind::Localization, {{1, {}}, {0, {}}}, {8, 6}, 0, 6, {0, 0}},
        RecomputeCase{"checked_outside_languages_keeps_size", CategoryKind::Default, {{1, {{0, 1}}}}, {9}, 1, 9, {1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DuplicateRecompute, TakesTheRecordsOwnMarksAndSizes)
{
    auto a = rec(0, 5, 1, {rec(0, 1, 0)});
    // The sum is 5 + 2 = 7 from the records alone; the child's 1 is not added, and its 0 does not
    // turn the checked record to mixed.
    const auto out =
        CleanSelection::duplicateUpdateLeftCategoryState({category(0, {a, rec(1, 2, 0)}), category(1, {})});
    EXPECT_EQ(out[0].state, -1);
    EXPECT_EQ(out[0].size, 7);
    EXPECT_EQ(out[1].state, 0);
    EXPECT_EQ(a->state, 1) << "records are not changed";
}

// --- size sums ---

TEST(SizeSums, TotalsCountRecordsNotChildren)
{
    // 10 + 5 + 1 = 16 over three records. The child's 4 is taken as part of its parent's 10, and
    // marks play no role in totals.
    const QList<CategoryInfo> cats{category(0, {rec(0, 10, 0, {rec(0, 4, 1)}), rec(1, 5, 1)}),
                                   category(1, {rec(0, 1, 0)})};
    EXPECT_EQ(CleanSelection::getTotalSizeInCategory(cats), 16);
    EXPECT_EQ(CleanSelection::getTotalSizeAndFileNumberInCategory(cats), std::make_pair(qint64(16), qint64(3)));
    EXPECT_EQ(CleanSelection::getTotalSizeAndFileNumberInCategory({}), std::make_pair(qint64(0), qint64(0)));
}

struct SelectionCase {
    const char *name;
    // A function and not a ready list, so each run gets fresh records; shared ones would carry
    // changes from one run to another.
    QList<CategoryInfo> (*make)();
    CleanSelection::SizeAndCount plain, duplicate, largeAndOld;
};

class Selection : public ::testing::TestWithParam<SelectionCase>
{};

// The three sums answer different questions on the same data, so none can stand in for another.
TEST_P(Selection, EachVariantCountsItsOwnWay)
{
    const auto cats = GetParam().make();
    EXPECT_EQ(CleanSelection::getSelectSizeInCategory(cats), GetParam().plain);
    EXPECT_EQ(CleanSelection::getDuplicateSelectSizeTextField(cats), GetParam().duplicate);
    EXPECT_EQ(CleanSelection::getLargeAndOldFilesInCategory(cats), GetParam().largeAndOld);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        SelectionCase{"empty", [] { return QList<CategoryInfo>{}; }, {0, 0}, {0, 0}, {0, 0}},
        SelectionCase{"checked_record_with_children",
                      [] {
                          // The checked record counts whole in the first and third sums, 10 as one
                          // file. The duplicate sum looks only at the children and finds the
                          // single checked 6.
                          return QList<CategoryInfo>{category(0, {rec(0, 10, 1, {rec(0, 4, 0), rec(1, 6, 1)})})};
                      },
                      {10, 1},
                      {6, 1},
                      {10, 1}},
        SelectionCase{
            "mixed_record",
            [] {
                // For a mixed record the first two sums add the checked children, 3 + 5 = 8 in two
                // files. The third takes the record's own 12 as one file.
                return QList<CategoryInfo>{category(0, {rec(0, 12, -1, {rec(0, 3, 1), rec(1, 4, 0), rec(2, 5, 1)})})};
            },
            {8, 2},
            {8, 2},
            {12, 1}},
        SelectionCase{"duplicate_reads_the_first_category_only",
                      [] {
                          // The same set is in both categories. The first sum counts it twice, 4
                          // times 7 = 28, while the duplicate sum stops after the first category
                          // at 14. The third counts the set once, with its own size of 0.
                          auto set = rec(0, 0, -1, {rec(0, 7, 1), rec(1, 7, 1), rec(2, 7, 0)});
                          return QList<CategoryInfo>{category(0, {set}), category(1, {set})};
                      },
                      {28, 4},
                      {14, 2},
                      {0, 1}},
        SelectionCase{"file_in_two_categories_counts_once",
                      [] {
                          // Adding up by category gives 100 for one file of 50. The third sum
                          // knows the record again and counts it once; the duplicate sum finds no
                          // children and stays at 0.
                          auto file = rec(3, 50, 1);
                          return QList<CategoryInfo>{category(0, {file, rec(4, 9, 0)}), category(2, {file})};
                      },
                      {100, 2},
                      {0, 0},
                      {50, 1}}),
    [](const auto &info) { return std::string(info.param.name); });

// What was cleaned is what the first list has and the second lacks: 100 + 20 = 120 in two files.
// The 20 is listed in two categories but counts once, and the record still present afterwards is
// not counted.
TEST(SizeSums, CleanedLargeAndOldFilesCountOnceAndFailuresNot)
{
    auto f1 = rec(1, 100, 1), f2 = rec(2, 20, 1), f3 = rec(3, 3, 1);
    const QList<CategoryInfo> before{category(0, {f1, f2}), category(2, {f2, f3})};
    const QList<CategoryInfo> after{category(0, {}), category(2, {f3})};
    EXPECT_EQ(CleanSelection::getTotalSizeInLargeAndOldFilesCategory(before, after),
              std::make_pair(qint64(120), qint64(2)));
}

TEST(SizeSums, SelectionTextNamesTheBytes)
{
    testsupport::TestBundle bundle;
    SwitchLanguageService::resetForTesting();
    // The language is fixed so that the expected words do not depend on the machine's settings.
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{QStringLiteral("en-US")});
    EXPECT_EQ(CleanSelection::selectionText(0), QStringLiteral("Selection Zero KB"));
    // Only the start is compared, which leaves the unit and any decimals to the formatter.
    EXPECT_TRUE(CleanSelection::selectionText(2'000'000).startsWith(QStringLiteral("Selection 2")));
    // The language choice is static state, so it is undone here; otherwise tests that run later in
    // the same process would stay in English.
    SwitchLanguageService::setPreferredLanguagesForTesting(std::nullopt);
    SwitchLanguageService::resetForTesting();
}

} // namespace
