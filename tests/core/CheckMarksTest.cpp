/*
 * Checks how marks spread between a category, its items and their children, where 1 is checked, 0
 * unchecked and -1 mixed. Modules::updateState takes the new mark and the positions of category,
 * item and child; as an item or child position, -1 stands for all and nullopt leaves that level
 * out. The tests build small trees, call it and compare the marks both below and above the changed
 * place. Later tests repeat this through the window protocols and with children that so far exist
 * only as unmade rows.
 */
#include "core/CleanWindowControllerProtocol.h"
#include "core/Modules.h"

#include <gtest/gtest.h>

namespace {

// The result is a shared reference, so a test that keeps one sees the marks that updateState
// writes through the category list.
DetailInfoRef item(int state, QList<DetailInfoRef> children = {})
{
    return DetailInfo::make({.state = state,
                             .findex = 0,
                             .title = {},
                             .size = 1,
                             .description = {},
                             .childrenInfos = {},
                             .children = std::move(children)});
}

QList<DetailInfoRef> marks(std::initializer_list<int> states)
{
    QList<DetailInfoRef> list;
    for (int s : states)
        list.append(item(s));
    return list;
}

// The category's mark is given apart from its items' and may disagree with them, which lets a test
// see whether it was recomputed.
QList<CategoryInfo> oneCategory(QList<DetailInfoRef> details, int state = 0)
{
    return {CategoryInfo(state, 0, "c", "i", std::nullopt, 0, "d", CategoryKind::Clean, std::move(details))};
}

} // namespace

struct ParentCase {
    std::vector<int> children;
    int expected;
};

class ParentStateTest : public ::testing::TestWithParam<ParentCase>
{};

TEST_P(ParentStateTest, ParentFollowsItsChildren)
{
    QList<DetailInfoRef> list;
    for (int s : GetParam().children)
        list.append(item(s));
    EXPECT_EQ(Modules::calculateParentState(list), GetParam().expected);
}

// No children gives 0, and equal marks of 0 or 1 pass up unchanged. Any difference gives -1, and
// so does a single child that is itself mixed.
INSTANTIATE_TEST_SUITE_P(Cases, ParentStateTest,
                         ::testing::Values(ParentCase{{}, 0}, ParentCase{{1, 1}, 1}, ParentCase{{0, 0}, 0},
                                           ParentCase{{1, 0}, -1}, ParentCase{{1, -1}, -1}, ParentCase{{-1, 1}, -1},
                                           ParentCase{{1, 0, -1}, -1}, ParentCase{{-1}, -1}));

TEST(UpdateStateTest, CheckingACategoryChecksEveryItemAndChildAndUncheckingClearsThem)
{
    // The items have two children, none and one, so one call covers each shape.
    auto cats = oneCategory({item(0, marks({0, 0})), item(0), item(0, marks({0}))});
    Modules::updateState(1, cats, 0, -1, -1);
    EXPECT_EQ(cats[0].state, 1);
    for (const auto &d : cats[0].details) {
        EXPECT_EQ(d->state, 1);
        for (const auto &c : d->children)
            EXPECT_EQ(c->state, 1);
    }
    Modules::updateState(0, cats, 0, -1, -1);
    EXPECT_EQ(cats[0].state, 0);
    EXPECT_EQ(cats[0].details[0]->children[1]->state, 0);
}

TEST(UpdateStateTest, AnEmptyCategoryCannotBeChecked)
{
    auto cats = oneCategory({});
    // With no items there is nothing to check, so the mark stays 0 although 1 was asked for.
    Modules::updateState(1, cats, 0, -1, -1);
    EXPECT_EQ(cats[0].state, 0);
}

TEST(UpdateStateTest, ChildMarksRecomputeTheItemAndTheCategory)
{
    auto cats = oneCategory({item(0, marks({0, 0}))});
    // The children become {1, 0}, so the item turns -1, and the category, with that item alone,
    // follows. The second call makes them {1, 1} and both levels turn 1.
    Modules::updateState(1, cats, 0, 0, 0);
    EXPECT_EQ(cats[0].details[0]->state, -1);
    EXPECT_EQ(cats[0].state, -1);
    Modules::updateState(1, cats, 0, 0, 1);
    EXPECT_EQ(cats[0].details[0]->state, 1);
    EXPECT_EQ(cats[0].state, 1);
}

TEST(UpdateStateTest, AnItemWithoutChildrenKeepsItsMarkForAllChildrenButTakesItAlone)
{
    auto cats = oneCategory({item(0), item(1)});
    // The position -1 addresses the item's children, of which there are none, so the item stays 0.
    // The category is then worked out from {0, 1} and becomes -1.
    Modules::updateState(1, cats, 0, 0, -1);
    EXPECT_EQ(cats[0].details[0]->state, 0);
    EXPECT_EQ(cats[0].state, -1) << "the category is still recomputed";
    // With nullopt the item itself is meant: it turns 1, and {1, 1} makes the category 1.
    Modules::updateState(1, cats, 0, 0, std::nullopt);
    EXPECT_EQ(cats[0].details[0]->state, 1);
    EXPECT_EQ(cats[0].state, 1);
}

TEST(UpdateStateTest, AllItemsWithAChildPositionChangeNoItem)
{
    auto cats = oneCategory({item(1), item(1)}, 0);
    // A single child position makes no sense across all items, so the 0 is written nowhere. The
    // category goes from 0 to 1 because both its items are at 1.
    Modules::updateState(0, cats, 0, -1, 3);
    EXPECT_EQ(cats[0].details[0]->state, 1);
    EXPECT_EQ(cats[0].state, 1) << "only the category is recomputed";
}

TEST(UpdateStateTest, AnAbsentFileIndexSetsOnlyTheCategory)
{
    auto cats = oneCategory({item(0)});
    // Without an item position the category takes the mark directly and is not recomputed, so it
    // may stand at 1 over an unchecked item.
    Modules::updateState(1, cats, 0, std::nullopt, -1);
    EXPECT_EQ(cats[0].state, 1);
    EXPECT_EQ(cats[0].details[0]->state, 0);
}

TEST(UpdateStateTest, MixedIsWrittenUnchanged)
{
    auto cats = oneCategory({item(0, marks({1})), item(1)});
    // The -1 is copied down as it is, even to the item that has no children and could not become
    // mixed by itself.
    Modules::updateState(-1, cats, 0, -1, -1);
    EXPECT_EQ(cats[0].state, -1);
    EXPECT_EQ(cats[0].details[0]->children[0]->state, -1);
    EXPECT_EQ(cats[0].details[1]->state, -1);
}

TEST(UpdateStateTest, PositionsOutsideTheListsChangeNothing)
{
    auto cats = oneCategory({item(0, marks({0}))}, 0);
    // Each call has one position past its list, in turn the category, the item and the child,
    // while those before it are valid.
    Modules::updateState(1, cats, 5, -1, -1);
    Modules::updateState(1, cats, 0, 9, std::nullopt);
    Modules::updateState(1, cats, 0, 0, 4);
    EXPECT_EQ(cats[0].state, 0);
    EXPECT_EQ(cats[0].details[0]->state, 0);
    EXPECT_EQ(cats[0].details[0]->children[0]->state, 0);
}

namespace {

// Holds a feature record and nothing else; the other members are empty answers that satisfy the
// interface.
class FakeWindow final : public CleanWindowControllerProtocol
{
public:
    QObject *windowController() const override { return nullptr; }
    void setWindowController(QObject *) override {}
    std::optional<FeatureInfo> featureInfo() const override { return m_feature; }
    void setFeatureInfo(std::optional<FeatureInfo> feature) override { m_feature = std::move(feature); }
    ModuleInfoRef modelInfo() const override { return {}; }
    void setModelInfo(ModuleInfoRef) override {}

    std::optional<FeatureInfo> m_feature;
};

class FakeToolKitWindow final : public ToolKitWindowProtocol
{
public:
    QObject *windowController() const override { return nullptr; }
    void setWindowController(QObject *) override {}
    std::optional<FeatureInfo> featureInfo() const override { return m_feature; }
    void setFeatureInfo(std::optional<FeatureInfo> feature) override { m_feature = std::move(feature); }
    ModuleInfoRef modelInfo() const override { return {}; }
    void setModelInfo(ModuleInfoRef) override {}
    QObject *firstResponse() const override { return nullptr; }
    void setFirstResponse(QObject *) override {}

    std::optional<FeatureInfo> m_feature;
};

FeatureInfo featureWith(QList<CategoryInfo> cats)
{
    return FeatureInfo(0, FeatureKind::Clean, 1, "i", std::nullopt, "t", "d", {}, std::move(cats));
}

} // namespace

TEST(UpdateStateTest, WindowFormsGiveTheListFormsMarksAndStoreTheCategoryMark)
{
    auto listCats = oneCategory({item(0, marks({0, 0}))});
    Modules::updateState(1, listCats, 0, 0, 0);

    FakeWindow window;
    // featureInfo() returns the record by value, so a new category mark reaches the window only if
    // updateState hands the record back through setFeatureInfo.
    window.m_feature = featureWith(oneCategory({item(0, marks({0, 0}))}));
    Modules::updateState(1, window, 0, 0, 0);
    ASSERT_TRUE(window.m_feature.has_value());
    EXPECT_EQ(window.m_feature->categoryInfo[0].state, listCats[0].state);
    EXPECT_EQ(window.m_feature->categoryInfo[0].details[0]->state, listCats[0].details[0]->state);

    FakeToolKitWindow tool;
    tool.m_feature = featureWith(oneCategory({item(0), item(0)}));
    Modules::updateState(1, tool, 0, -1, std::nullopt);
    EXPECT_EQ(tool.m_feature->categoryInfo[0].state, 1);
    // With both positions absent only the category's mark changes, here back to 0.
    Modules::updateState(0, tool, 0, std::nullopt, std::nullopt);
    EXPECT_EQ(tool.m_feature->categoryInfo[0].state, 0);

    FakeWindow empty;
    // A window without a feature must stay without one; no empty record may be stored.
    Modules::updateState(1, empty, 0, -1, -1);
    EXPECT_FALSE(empty.m_feature.has_value());
}

namespace {

// Rows that count how often they were made into records.
class CountedRows final : public DetailRows
{
public:
    explicit CountedRows(qsizetype rows) : m_rows(rows) {}
    qsizetype count() const override { return m_rows; }
    // The given mark goes to every row and findex holds the row's number. The counter is mutable
    // because make() is const.
    QList<DetailInfoRef> make(int state) const override
    {
        ++made;
        QList<DetailInfoRef> out;
        for (qsizetype i = 0; i < m_rows; ++i) {
            out.append(item(state));
            out.last()->findex = i;
        }
        return out;
    }
    mutable int made = 0;

private:
    qsizetype m_rows;
};

// A category of two items: a group with three unmade rows, and a plain unchecked item that keeps
// the category mixed when only the group is checked.
struct Unmade {
    DetailInfoRef group = item(0);
    // The test holds its own reference, so the counter can still be read after the group has made
    // its children and let go of the rows.
    QExplicitlySharedDataPointer<CountedRows> rows{new CountedRows(3)};
    QList<CategoryInfo> cats;

    Unmade()
    {
        group->unmadeChildren = QExplicitlySharedDataPointer<const DetailRows>(rows.data());
        cats = oneCategory({group, item(0)});
    }
};

} // namespace

// One way to tick the group, given by its two positions, with the marks expected on the group and
// on the category.
struct UnmadeTickCase {
    const char *name;
    std::optional<qint64> fileIndex;
    std::optional<qint64> childrenIndex;
    int groupState;
    int categoryState;
};

class UnmadeChildrenTick : public ::testing::TestWithParam<UnmadeTickCase>
{};

// The group's own box, the category's and the header's all mark a group
// whose items are not made, and leave them unmade.
TEST_P(UnmadeChildrenTick, MarksTheGroupWithoutMakingItsItems)
{
    Unmade u;
    Modules::updateState(1, u.cats, 0, GetParam().fileIndex, GetParam().childrenIndex);
    EXPECT_EQ(u.group->state, GetParam().groupState);
    EXPECT_EQ(u.cats[0].state, GetParam().categoryState);
    EXPECT_EQ(u.rows->made, 0);
    EXPECT_TRUE(u.group->children.isEmpty());
    // The count comes from the rows, so it is known before any child exists.
    EXPECT_EQ(u.group->childCount(), 3);
    // Made later, the items take the group's mark.
    for (const DetailInfoRef &child : u.group->madeChildren())
        EXPECT_EQ(child->state, GetParam().groupState);
    EXPECT_EQ(u.rows->made, 1);
    EXPECT_FALSE(u.group->unmadeChildren);
}

// The first two rows tick the group alone, which leaves the category with {1, 0} and so -1. The
// last two reach both items, and {1, 1} gives 1.
INSTANTIATE_TEST_SUITE_P(Table, UnmadeChildrenTick,
                         ::testing::Values(UnmadeTickCase{"its_own_box", 0, -1, 1, -1},
                                           UnmadeTickCase{"its_own_box_alone", 0, std::nullopt, 1, -1},
                                           UnmadeTickCase{"the_category", -1, -1, 1, 1},
                                           UnmadeTickCase{"every_item_alone", -1, std::nullopt, 1, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UnmadeChildren, OneItemTickedMakesThemAllWithTheGroupsMarkFirst)
{
    Unmade u;
    // This only marks the group. Changing child 2 afterwards needs real children, which are first
    // made with the group's 1; the result is {1, 1, 0} and a mixed group.
    Modules::updateState(1, u.cats, 0, 0, -1);
    Modules::updateState(0, u.cats, 0, 0, 2);
    EXPECT_EQ(u.rows->made, 1);
    ASSERT_EQ(u.group->children.size(), 3);
    EXPECT_EQ(u.group->children[0]->state, 1);
    EXPECT_EQ(u.group->children[2]->state, 0);
    EXPECT_EQ(u.group->state, -1);
}

TEST(UnmadeChildren, ACopyMakesItsOwnItems)
{
    Unmade u;
    // Copying the record also copies its reference to the unmade rows. Each side then makes
    // children with its own mark, 1 for the copy and 0 for the original, and they are different
    // objects.
    DetailInfo copy = *u.group;
    copy.state = 1;
    ASSERT_EQ(copy.madeChildren().size(), 3);
    EXPECT_EQ(copy.children[1]->state, 1);
    EXPECT_TRUE(u.group->children.isEmpty()) << "the original is not made by its copy";
    EXPECT_TRUE(u.group->unmadeChildren);
    for (const DetailInfoRef &child : u.group->madeChildren())
        EXPECT_EQ(child->state, 0);
    EXPECT_NE(u.group->children[1].get(), copy.children[1].get());
}
