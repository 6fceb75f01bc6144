/*
 * Pins down the rules by which lists search, sort and shorten their records, without any view.
 * Small helpers build records with fixed titles, sizes, states and dates, and reduce a list to its
 * titles so that an order can be compared at a glance. The sort functions reorder the list they
 * are given, so consecutive sorts in one test start from the previous result, while the filters
 * return a new list. Where the order of equal records is left open, the tests compare sets.
 */
#include "ui/kit/ListSemantics.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace listsemantics;

namespace {

// `day` is a day of January 2024, at noon UTC, so dates differ only by day and do not depend on
// the local time zone.
DetailInfoRef item(const QString &title, qint64 size = 0, int state = 0, int day = 1,
                   QList<DetailInfoRef> children = {})
{
    DetailInfo::Init init{
        .state = state, .findex = 0, .title = title, .size = size, .description = {}, .childrenInfos = {}};
    init.date = QDateTime(QDate(2024, 1, day), QTime(12, 0), QTimeZone::utc());
    init.children = std::move(children);
    return DetailInfo::make(std::move(init));
}

QStringList titles(const QList<DetailInfoRef> &list)
{
    QStringList out;
    for (const auto &d : list)
        out << d->title;
    return out;
}

CategoryInfo category(const QString &title, qint64 size, QList<DetailInfoRef> details)
{
    CategoryInfo c;
    c.title = title;
    c.size = size;
    c.details = std::move(details);
    return c;
}

QStringList titles(const QList<CategoryInfo> &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c.title;
    return out;
}

struct KeywordCase {
    const char *text;
    const char *keyword;
    bool matches;
};

class Keyword : public ::testing::TestWithParam<KeywordCase>
{};

} // namespace

TEST_P(Keyword, IsACaseInsensitiveSubstringTest)
{
    const KeywordCase &c = GetParam();
    EXPECT_EQ(containsKeyword(QString::fromUtf8(c.text), QString::fromUtf8(c.keyword)), c.matches);
}

// An empty keyword matches everything. Case is ignored beyond ASCII too (É matches é), but accents
// count, so "cafe" does not contain "café". Spaces are part of the keyword and are not trimmed: "
// b" is found in "a b" but not in "ab".
INSTANTIATE_TEST_SUITE_P(Lists, Keyword,
                         ::testing::Values(KeywordCase{"cache.db", "CACHE", true},
                                           KeywordCase{"My Photos", "phot", true}, KeywordCase{"log", "", true},
                                           KeywordCase{"log", "logs", false}, KeywordCase{"café", "CAFÉ", true},
                                           KeywordCase{"cafe", "café", false}, KeywordCase{"a b", " b", true},
                                           KeywordCase{"ab", " b", false}));

namespace {

struct DirectionCase {
    const char *direction;
    bool ascending;
};

class Direction : public ::testing::TestWithParam<DirectionCase>
{};

} // namespace

TEST_P(Direction, IsAscendingOnlyForTheExactWord)
{
    EXPECT_EQ(isAscending(QString::fromUtf8(GetParam().direction)), GetParam().ascending);
}

// The comparison is exact, capitals included. Any other word, the empty one too, counts as
// descending, which is why the sort case with "largest" puts the biggest first.
INSTANTIATE_TEST_SUITE_P(Lists, Direction,
                         ::testing::Values(DirectionCase{"ascending", true}, DirectionCase{"descending", false},
                                           DirectionCase{"Ascending", false}, DirectionCase{"", false},
                                           DirectionCase{"up", false}));

namespace {

// `expected` stays empty for the "selection" key, whose order is only partly defined and is
// checked by groups instead.
struct SortCase {
    const char *name;
    const char *direction;
    const char *key;
    QStringList expected;
};

class DetailSort : public ::testing::TestWithParam<SortCase>
{};

// "Zeta" 300 checked day 3; "alpha" 100 mixed day 1; "Beta" 200 unchecked day 2; "gamma" 50 checked day 4.
QList<DetailInfoRef> sample()
{
    // This order matches none of the orders expected from a known key, so a sort that did nothing
    // would fail; only the unknown key expects it back unchanged.
    return {item("Zeta", 300, 1, 3), item("alpha", 100, -1, 1), item("Beta", 200, 0, 2), item("gamma", 50, 1, 4)};
}

} // namespace

TEST_P(DetailSort, OrdersByTheKeyInTheDirection)
{
    QList<DetailInfoRef> list = sample();
    sortDetails(list, QString::fromUtf8(GetParam().direction), QString::fromUtf8(GetParam().key));
    // Both directions take this branch with the same expectation: the direction does not change
    // which group comes first.
    if (QLatin1String(GetParam().key) == QLatin1String("selection")) {
        // Checked records first; the order within each group is not defined.
        const QStringList got = titles(list);
        // Zeta and gamma have state 1. The mixed record (-1) is grouped with the unchecked one
        // (0), not with the checked ones.
        EXPECT_EQ(QSet<QString>(got.begin(), got.begin() + 2), (QSet<QString>{"Zeta", "gamma"}));
        EXPECT_EQ(QSet<QString>(got.begin() + 2, got.end()), (QSet<QString>{"alpha", "Beta"}));
        return;
    }
    EXPECT_EQ(titles(list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DetailSort,
    ::testing::Values(
        // Plain text order: capitals before small letters.
        SortCase{"NameAscending", "ascending", "name", {"Beta", "Zeta", "alpha", "gamma"}},
        SortCase{"NameDescending", "descending", "name", {"gamma", "alpha", "Zeta", "Beta"}},
        SortCase{"SizeAscending", "ascending", "size", {"gamma", "alpha", "Beta", "Zeta"}},
        SortCase{"SizeAnyOtherWordIsDescending", "largest", "size", {"Zeta", "Beta", "alpha", "gamma"}},
        SortCase{"DateAscending", "ascending", "date", {"alpha", "Beta", "Zeta", "gamma"}},
        SortCase{"DateDescending", "descending", "date", {"gamma", "Zeta", "Beta", "alpha"}},
        SortCase{"SelectionAscending", "ascending", "selection", {}},
        SortCase{"SelectionDescending", "descending", "selection", {}},
        SortCase{"UnknownKeyKeepsTheOrder", "ascending", "kind", {"Zeta", "alpha", "Beta", "gamma"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DetailSort, EqualKeysEndUpNextToEachOther)
{
    // Sizes 5, 1, 5, 9, 5 put d first and b last. The three records of size 5 must fill the places
    // between, in whatever order, as the sort promises none among equals.
    QList<DetailInfoRef> list{item("a", 5), item("b", 1), item("c", 5), item("d", 9), item("e", 5)};
    sortDetails(list, "descending", "size");
    EXPECT_EQ(list.front()->title, "d");
    EXPECT_EQ(list.back()->title, "b");
    EXPECT_EQ(QSet<QString>({list[1]->title, list[2]->title, list[3]->title}), (QSet<QString>{"a", "c", "e"}));
}

TEST(DetailFilter, SearchesTopLevelTitlesOnlyAndKeepsAllChildren)
{
    const auto child = item("needle inside");
    // Has a matching child but no match in its own title, so the filter drops it.
    const auto parent = item("parent", 0, 0, 1, {child, item("other")});
    const auto match = item("Needle", 0, 0, 1, {item("x"), item("y")});
    const QList<DetailInfoRef> list{parent, match, item("hay")};
    const auto kept = filterDetails(list, "NEEDLE");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.front(), match);
    // Neither x nor y contains the keyword; children stay because their parent matched.
    EXPECT_EQ(kept.front()->children.size(), 2);
    EXPECT_EQ(filterDetails(list, ""), list);
}

TEST(CategoryFilter, KeepsCategoriesWithMatchingItemsAndOnlyThoseItems)
{
    const auto cache = item("app.cache");
    const QList<CategoryInfo> list{
        category("Caches", 900, {cache, item("thumbs.db")}),
        category("Logs about cache", 50, {item("system.log")}), // its own title matches, no item does
        category("Empty", 0, {}),
    };
    // Unlike the record filter, this one ignores the title of the category itself and looks at its
    // items.
    const auto kept = filterCategories(list, "CACHE");
    ASSERT_EQ(titles(kept), QStringList{"Caches"});
    // thumbs.db is left out although its category stays.
    EXPECT_EQ(kept.front().details, QList<DetailInfoRef>{cache});
    // The row still shows the whole category's size.
    EXPECT_EQ(kept.front().size, 900);
    // With an empty keyword the list comes back whole, so even the category without items stays,
    // which a search for a matching item would have removed.
    EXPECT_EQ(titles(filterCategories(list, "")), (QStringList{"Caches", "Logs about cache", "Empty"}));
    EXPECT_TRUE(filterCategories(list, "nothing matches").isEmpty());
}

TEST(CategorySort, NameAndSizeSortOtherKeysKeepTheOrder)
{
    QList<CategoryInfo> list{category("b", 2, {}), category("C", 3, {}), category("a", 1, {})};
    sortCategories(list, "ascending", "name");
    // Compared by character code: "C" is 67 and "a" is 97, so the capital comes first.
    EXPECT_EQ(titles(list), (QStringList{"C", "a", "b"}));
    sortCategories(list, "descending", "size");
    EXPECT_EQ(titles(list), (QStringList{"C", "b", "a"}));
    // Records can be sorted by date, categories cannot; the list keeps the order left by the size
    // sort.
    sortCategories(list, "ascending", "date");
    EXPECT_EQ(titles(list), (QStringList{"C", "b", "a"}));
}

TEST(FolderRecords, FilterOnNameSortOnNameSizeDate)
{
    const auto make = [](const QString &name, qint64 size, int day) {
        FolderInfo::Init init;
        init.name = name;
        init.size = size;
        init.date = QDateTime(QDate(2023, 5, day), QTime(0, 0), QTimeZone::utc());
        return FolderInfo::make(init);
    };
    QList<FolderInfoRef> files{make("zoo", 1, 3), make("Zebra", 3, 1), make("apple", 2, 2)};
    // "Z" finds zoo and Zebra, so file names are searched without regard to case, while the sort
    // below does tell capitals from small letters and puts Zebra before apple.
    EXPECT_EQ(filterFiles(files, "Z").size(), 2);
    sortFiles(files, "ascending", "name");
    EXPECT_EQ(files.front()->name, "Zebra");
    sortFiles(files, "descending", "date");
    EXPECT_EQ(files.front()->name, "zoo");
    sortFiles(files, "ascending", "size");
    EXPECT_EQ(files.front()->name, "zoo");
}

TEST(SummaryCategories, FilterOnTitleNotDescription)
{
    Category a;
    a.title = "Caches";
    a.description = "temporary";
    Category b;
    b.title = "Logs";
    b.description = "caches of logs";
    // The second category has the keyword only in its description, which is not searched.
    const auto kept = filterSummaryCategories({a, b}, "CACHE");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.front().title, "Caches");
}

namespace {

// `length` and `shownUnits` count UTF-16 code units; `shownUnits` leaves out the three dots.
struct CutCase {
    int length;
    int shownUnits;
    bool ellipsis;
};

class TitleShortening : public ::testing::TestWithParam<CutCase>
{};

} // namespace

TEST_P(TitleShortening, CutsAfterFortyCodeUnits)
{
    const QString text(GetParam().length, QLatin1Char('x'));
    const QString shown = shortened(text);
    EXPECT_EQ(shown.startsWith(QString(GetParam().shownUnits, QLatin1Char('x'))), true);
    EXPECT_EQ(shown.endsWith(QStringLiteral("...")), GetParam().ellipsis);
    // Makes the prefix check exact, since startsWith would also accept a longer run. A text of 41
    // units gives 40 + 3 = 43, so a shortened text can be longer than the original.
    EXPECT_EQ(shown.size(), GetParam().shownUnits + (GetParam().ellipsis ? 3 : 0));
}

// 40 and 41 sit on either side of the limit: the first is shown whole, the second is cut.
INSTANTIATE_TEST_SUITE_P(Lists, TitleShortening,
                         ::testing::Values(CutCase{0, 0, false}, CutCase{40, 40, false}, CutCase{41, 40, true},
                                           CutCase{120, 40, true}));

TEST(TitleShortening, CountsUtf16CodeUnits)
{
    // 20 characters outside the basic plane are 40 code units: shown whole.
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QString::fromUcs4(U"\U0001F600", 1);
    EXPECT_EQ(shortened(text), text);
    // One more unit makes 41, so the cut falls after unit 40, just behind the last full pair, and
    // only the added letter is lost.
    EXPECT_EQ(shortened(text + "a"), text.left(40) + "...");
}
