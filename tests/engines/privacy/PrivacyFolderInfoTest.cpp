/*
 * Checks how check marks roll up, from items to a group and from groups to a browser's category,
 * where 1 is checked, 0 unchecked and -1 mixed. Both suites build bare records from a list of
 * states and compare the resulting mark; the category suite also checks the summed size.
 */
#include "engines/privacy/PrivacyFolderInfo.h"

#include <gtest/gtest.h>

namespace {

QList<DetailInfoRef> records(const std::vector<int> &states, qint64 size = 0)
{
    QList<DetailInfoRef> list;
    for (int s : states)
        list.append(DetailInfo::make(
            {.state = s, .findex = list.size(), .title = {}, .size = size, .description = {}, .childrenInfos = {}}));
    return list;
}

} // namespace

struct StatusCase {
    std::vector<int> states;
    int expected;
};

class DetailStatusTest : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(DetailStatusTest, GroupMarkFromItsItems)
{
    EXPECT_EQ(PrivacyFolderInfo::updateDetailStatus(records(GetParam().states)), GetParam().expected);
}

// An empty group counts as checked, a single mixed item makes the whole group mixed, and a state
// of 2 does not count as checked.
INSTANTIATE_TEST_SUITE_P(Cases, DetailStatusTest,
                         ::testing::Values(StatusCase{{}, 1}, StatusCase{{1, 1}, 1}, StatusCase{{0, 0}, 0},
                                           StatusCase{{1, 0}, -1}, StatusCase{{-1}, -1}, StatusCase{{2}, 0},
                                           StatusCase{{0, -1}, -1}));

struct CategoryCase {
    std::vector<int> groups;
    // The mark going in decides when checked and unchecked groups stand side by side: {1, 0} stays
    // 1 or -1, and {0, 1} stays 0.
    int before;
    int expected;
};

class LeftCategoryTest : public ::testing::TestWithParam<CategoryCase>
{};

TEST_P(LeftCategoryTest, CategoryMarkAndSizeFromItsGroups)
{
    // The 999 must be replaced by the groups' sum, so three groups of 100 give 300.
    QList<CategoryInfo> list{CategoryInfo(GetParam().before, 3, "Chrome", "chrome", std::nullopt, 999, "d",
                                          CategoryKind::Clean, records(GetParam().groups, 100))};
    const auto result = PrivacyFolderInfo::updateLeftCategoryState(list);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].state, GetParam().expected);
    EXPECT_EQ(result[0].size, qint64(100 * GetParam().groups.size())) << "even when nothing is checked";
    EXPECT_EQ(result[0].finder, 3);
    EXPECT_EQ(result[0].title, "Chrome");
}

// Unlike an empty group, an empty category ends unchecked, whatever its mark was.
INSTANTIATE_TEST_SUITE_P(Cases, LeftCategoryTest,
                         ::testing::Values(CategoryCase{{}, 1, 0}, CategoryCase{{1, 1}, 0, 1},
                                           CategoryCase{{1, 0}, 1, 1}, CategoryCase{{1, 0}, -1, -1},
                                           CategoryCase{{0, 1}, 0, 0}, CategoryCase{{1, -1, 0}, 1, -1},
                                           CategoryCase{{0, 0}, 1, 0}, CategoryCase{{0, 2}, -1, 0}));
