/*
 * Checks the selection rules of the toolkit lists, on records built in memory and without any
 * window. A mark is 1 for on, 0 for off and -1 for mixed. Marks are read upwards, from items to
 * the item header and to their category, and from categories to the category header; a click on
 * the item header writes downwards, to the category, its items and their children. The last tests
 * cover the sizes that follow from the marks.
 */
#include "ToolKitRecords.h"

#include "ui/toolkit/ToolKitSelection.h"

#include <gtest/gtest.h>

using namespace toolkittest;

namespace {

// Makes one item of size 10 per state, with findex equal to its position in the list.
QList<DetailInfoRef> records(const QList<int> &states)
{
    QList<DetailInfoRef> out;
    for (int s : states)
        out << record(out.size(), s, 10);
    return out;
}

// --- the select-all headers ---

struct HeaderCase {
    // The marks going in, then the box and label expected. The same cases serve items and
    // categories, as both headers sum up marks by the same rule.
    QList<int> states;
    int box;
    const char *label;
};

class Headers : public ::testing::TestWithParam<HeaderCase>
{};

TEST_P(Headers, ItemHeaderFollowsTheChosenCategorysItems)
{
    const auto &c = GetParam();
    // The chosen category is the second; the first holds other marks.
    const QList<CategoryInfo> categories{category(records({1, 1})), category(records(c.states))};
    // Position 1 is the chosen category. The first one is fully on, so reading the wrong category
    // would show in most cases as a box of 1.
    const ToolKitSelection::Header header = ToolKitSelection::itemHeader(categories, 1);
    EXPECT_EQ(header.state, c.box);
    EXPECT_EQ(header.title, QLatin1String(c.label));
}

TEST_P(Headers, CategoryHeaderFollowsTheCategoriesOwnMarks)
{
    const auto &c = GetParam();
    QList<CategoryInfo> categories;
    for (int s : c.states)
        categories << category(records({1 - s}), s); // items disagree: only the category's mark counts
    const ToolKitSelection::Header header = ToolKitSelection::categoryHeader(categories);
    EXPECT_EQ(header.state, c.box);
    EXPECT_EQ(header.title, QLatin1String(c.label));
}

// The box is on only when every mark is on. One that is off or mixed makes it -1, and the label
// then still offers "Select All". An empty list reads as off, not as all selected.
INSTANTIATE_TEST_SUITE_P(Marks, Headers,
                         ::testing::Values(HeaderCase{{1, 1, 1}, 1, "Deselect All"},
                                           HeaderCase{{1, 0}, -1, "Select All"},
                                           HeaderCase{{1, -1, 1}, -1, "Select All"},
                                           HeaderCase{{0, 0}, 0, "Select All"}, HeaderCase{{}, 0, "Select All"}));

// With a single category only position 0 exists, so this tries one below, one just past the end
// and one far outside.
TEST(ItemHeader, NoSuchCategoryReadsAsEmpty)
{
    const QList<CategoryInfo> categories{category(records({1}))};
    for (qint64 finder : {-1, 1, 5}) {
        const auto header = ToolKitSelection::itemHeader(categories, finder);
        EXPECT_EQ(header.state, 0) << finder;
        EXPECT_EQ(header.title, "Select All") << finder;
    }
}

// --- the item header's click ---

class HeaderClick : public ::testing::TestWithParam<int>
{};

TEST_P(HeaderClick, EveryItemAndChildOfTheCategoryTakesTheState)
{
    // Everything starts at the opposite mark or at -1, so each check below proves a write and not
    // a value that was already there.
    const int state = GetParam();
    const DetailInfoRef withChildren = record(7, 1 - state, 30, {record(0, 1 - state, 10), record(1, -1, 20)});
    const DetailInfoRef plain = record(3, -1, 5); // findex is not its position
    const DetailInfoRef other = record(0, 1 - state, 1);
    // The list holds references to the same records, which is why the test can read the result
    // through its own variables. Only the marks of the categories themselves are read back from
    // the list.
    QList<CategoryInfo> categories{category({other}, 1 - state), category({withChildren, plain}, -1)};

    ToolKitSelection::itemHeaderClick(categories, 1, state);

    EXPECT_EQ(withChildren->state, state);
    EXPECT_EQ(withChildren->children[0]->state, state);
    EXPECT_EQ(withChildren->children[1]->state, state);
    EXPECT_EQ(plain->state, state);
    EXPECT_EQ(categories[1].state, state);
    EXPECT_EQ(other->state, 1 - state) << "another category is untouched";
    EXPECT_EQ(categories[0].state, 1 - state);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, HeaderClick, ::testing::Values(1, 0));

TEST(HeaderClickOutside, APositionOutsideTheListChangesNothing)
{
    const DetailInfoRef item = record(0, 0, 1);
    QList<CategoryInfo> categories{category({item}, 0)};
    // Position 1 equals the list's size, the first one past the end.
    ToolKitSelection::itemHeaderClick(categories, 1, 1);
    ToolKitSelection::itemHeaderClick(categories, -1, 1);
    EXPECT_EQ(item->state, 0);
    EXPECT_EQ(categories[0].state, 0);
}

// --- category marks and sizes after a clean ---

struct CategoryCase {
    // The items' marks, the category's mark before the call and the one expected after it. The old
    // mark must have no influence.
    QList<int> states;
    int was;
    int expected;
};

class LeftCategoryState : public ::testing::TestWithParam<CategoryCase>
{};

TEST_P(LeftCategoryState, MarkFromItemsAndSizeFromTheirSizes)
{
    const auto &c = GetParam();
    QList<DetailInfoRef> items;
    qint64 total = 0;
    for (int s : c.states) {
        // Children disagree with their item: only the item's own mark counts.
        items << record(items.size(), s, 100 + items.size(), {record(0, s == 1 ? 0 : 1, 999)});
        // The item is already in the list here, hence the - 1: the second item adds 100 + 2 - 1 =
        // 101, the size it was given.
        total += 100 + items.size() - 1;
    }
    // 12345 is a stale size that the items do not add up to, so it shows whether the size is
    // worked out again.
    const QList<CategoryInfo> input{category(items, c.was, 12345)};
    const QList<CategoryInfo> out = ToolKitSelection::updateLeftCategoryState(input);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].state, c.expected);
    EXPECT_EQ(out[0].size, total);
    EXPECT_EQ(input[0].state, c.was) << "the input list is not changed";
    EXPECT_EQ(input[0].size, 12345);
}

// On and off together give -1, and so does a single mixed item among items that are off. A
// category left without items becomes 0 even if it was on before, with a size of 0.
INSTANTIATE_TEST_SUITE_P(Marks, LeftCategoryState,
                         ::testing::Values(CategoryCase{{1, 0}, 1, -1}, CategoryCase{{1, -1}, 0, -1},
                                           CategoryCase{{1, 1}, 0, 1}, CategoryCase{{0, 0}, 1, 0},
                                           CategoryCase{{0, -1, 0}, 0, -1}, CategoryCase{{}, 1, 0}));

// --- sizes ---

TEST(Sizes, SelectedAndTotalSizesAndCounts)
{
    const QList<CategoryInfo> categories{
        category({record(0, 1, 100), record(1, -1, 30, {record(0, 1, 10), record(1, 0, 20)})}),
        category({record(0, 0, 50)})};
    // The item that is on gives 100. The mixed one counts only through its selected child, 10 and
    // not 30, so the result is 110 in two files.
    EXPECT_EQ(ToolKitSelection::getSelectSizeInCategory(categories), ToolKitSelection::SizeAndCount(110, 2));
    // The total takes items alone: 100 + 30 + 50 = 180 in three. Adding the children too would
    // count the 30 twice.
    EXPECT_EQ(ToolKitSelection::getTotalSizeAndFileNumberInCategory(categories),
              ToolKitSelection::SizeAndCount(180, 3));
    EXPECT_EQ(ToolKitSelection::getTotalSizeInCategory(categories), 180);
    EXPECT_EQ(ToolKitSelection::getSelectSizeInCategory({}), ToolKitSelection::SizeAndCount(0, 0));
}

} // namespace
