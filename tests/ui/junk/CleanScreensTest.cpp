/*
 * Checks the count of checked items that a search hides, the confirmation text built on it, and
 * the sort menu's marks and caption. The builders at the top make small record trees, which the
 * selection test groups into categories and passes to the functions under test. The sort tests are
 * driven by tables: one runs the pick logic on a plain item list with translated titles, the other
 * picks rows in a real combo box and compares what it paints with a reference box.
 */
#include "ui/junk/CleanScreens.h"
#include "ui/kit/SortMenu.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QWidget>

namespace {

DetailInfoRef record(qint64 size, QList<DetailInfoRef> children = {})
{
    DetailInfo::Init init{
        .state = 0, .findex = 0, .title = QStringLiteral("r"), .size = size, .description = {}, .childrenInfos = {}};
    init.children = std::move(children);
    return DetailInfo::make(std::move(init));
}

CategoryInfo category(qint64 finder, QList<DetailInfoRef> details)
{
    return CategoryInfo(0, finder, QStringLiteral("c"), {}, std::nullopt, 0, {}, CategoryKind::Clean,
                        std::move(details));
}

DetailInfoRef item(const char *title, int state, qint64 size, QList<DetailInfoRef> children = {})
{
    // record() gives every record the title "r" and state 0, so both are overwritten here after
    // the record is made.
    DetailInfoRef d = record(size, std::move(children));
    d->title = QString::fromUtf8(title);
    d->state = state;
    return d;
}

TEST(HiddenSelection, CountsTheCheckedItemsASearchHidesAsTheCleanWouldRemoveThem)
{
    // "report" matches the search; the rest is hidden. The folder's children
    // are removed one by one, so they count, not the folder.
    QList<CategoryInfo> categories{
        category(0, {item("report.pdf", 1, 40), item("notes.txt", 1, 2), item("old.iso", 0, 900)}),
        category(1,
                 {item("Photos", 2, 0, {item("beach.jpg", 1, 120), item("sunset.jpg", 0, 80)}),
                  item("report copy.pdf", 1, 7)})};
    // Hidden and checked are notes.txt (2) and beach.jpg (120), which gives a count of 2 and a
    // size of 122. The folder Photos has state 2 and adds nothing itself, old.iso and sunset.jpg
    // have state 0, and both reports match the search.
    const cleanscreens::HiddenSelection hidden = cleanscreens::hiddenSelection(categories, QStringLiteral("report"));
    EXPECT_EQ(hidden.count, 2);
    EXPECT_EQ(hidden.size, 122);

    // An empty search hides nothing, so the count is 0 and the confirmation keeps its single line.
    EXPECT_EQ(cleanscreens::hiddenSelection(categories, QString()).count, 0);
    EXPECT_EQ(cleanscreens::confirmationText(QStringLiteral("Sure?"), categories, QString()), "Sure?");
    const QStringList lines =
        cleanscreens::confirmationText(QStringLiteral("Sure?"), categories, QStringLiteral("report")).split('\n');
    // Must stop the test on failure, because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Sure?");
    EXPECT_TRUE(lines[1].contains(QStringLiteral(": 2 ("))) << lines[1].toStdString();
}

struct SortCase {
    const char *name;
    QList<int> marksBefore; // Name, Size, Date, Selection, Ascending, Descending
    // Zero-based row, in the order of the marks: 3 is Selection, 5 is Descending.
    int picked;
    // When false, the pick only moves marks, and direction and key are not compared.
    bool sorts;
    const char *direction;
    const char *key;
    QList<int> marksAfter;
};

class SortMenuTest : public ::testing::TestWithParam<SortCase>
{};

TEST_P(SortMenuTest, APickMovesItsGroupsMarkAndNamesTheSort)
{
    const SortCase &c = GetParam();
    const QStringList titles{"Nom", "Taille", "Date", "Sélection", "Croissant", "Décroissant"};
    const QStringList english{"Name", "Size", "Date", "Selection", "Ascending", "Descending"};
    QList<sortmenu::SortMenuItem> items;
    // The item's number is its row plus one, while picked stays a row: picked 1 means "Taille",
    // numbered 2.
    for (int i = 0; i < titles.size(); ++i)
        items.append({i + 1, titles[i], c.marksBefore[i] == 1});
    // The callback turns a shown title back into English, since the key must not depend on the
    // language: "Taille" is at index 1 and gives "Size", expected as the key "size". A title that
    // is not in the list comes back unchanged.
    const sortmenu::SortChoice choice = sortmenu::pickSortItem(
        items, c.picked, [&](const QString &shown) { return english.value(titles.indexOf(shown), shown); });
    EXPECT_EQ(choice.sorts, c.sorts);
    if (c.sorts) {
        EXPECT_EQ(choice.direction, QLatin1String(c.direction));
        EXPECT_EQ(choice.key, QLatin1String(c.key));
    }
    QList<int> marks;
    for (const auto &item : items)
        marks.append(item.on ? 1 : 0);
    // Compared even when no sort results: with no key marked, picking row 5 still moves the mark
    // from Ascending to Descending.
    EXPECT_EQ(marks, c.marksAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Picks, SortMenuTest,
    ::testing::Values(
        SortCase{"KeyWithCurrentDirection", {1, 0, 0, 0, 1, 0}, 1, true, "ascending", "size", {0, 1, 0, 0, 1, 0}},
        SortCase{"DirectionWithCurrentKey", {0, 0, 1, 0, 1, 0}, 5, true, "descending", "date", {0, 0, 1, 0, 0, 1}},
        SortCase{"TheMarkedKeyAgain", {1, 0, 0, 0, 0, 1}, 0, true, "descending", "name", {1, 0, 0, 0, 0, 1}},
        SortCase{"DirectionWithoutKeyOnlyMovesMarks", {0, 0, 0, 0, 1, 0}, 5, false, "", "", {0, 0, 0, 0, 0, 1}},
        SortCase{"Selection", {1, 0, 0, 0, 0, 1}, 3, true, "descending", "selection", {0, 0, 0, 1, 0, 1}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.name); });

struct ShownSortCase {
    const char *name;
    // An empty list leaves the menu as makeSortMenu() built it.
    QList<int> picks; // menu rows picked in turn
    const char *shown;
};

class ShownSort : public ::testing::TestWithParam<ShownSortCase>
{};

// The closed menu names the sort in force, whatever was picked last.
TEST_P(ShownSort, TheClosedMenuShowsKeyAndDirection)
{
    QWidget parent;
    QComboBox *menu = sortmenu::makeSortMenu(&parent);
    for (const int row : GetParam().picks) {
        // The combo box's current row is the last pick, but the caption has to come from the
        // marks: after {1, 5} the current row is Descending, yet the caption is "Size" with a down
        // arrow.
        menu->setCurrentIndex(row);
        sortmenu::pickSortItem(menu, row, [](const QString &title) { return title; });
    }
    EXPECT_EQ(sortmenu::sortMenuSummary(menu), QString::fromUtf8(GetParam().shown));
    // What is painted is that text: a menu showing it as its own item looks the same.
    parent.resize(300, 60);
    menu->resize(200, 28);
    parent.show();
    const QImage painted = menu->grab().toImage();
    // The reference gets the same parent, font, size and geometry, so that a difference in the
    // images comes from what each box paints. Its single item becomes current by itself, as
    // QComboBox selects the first item added to an empty box.
    QComboBox reference(&parent);
    reference.addItem(QString::fromUtf8(GetParam().shown));
    reference.setFont(menu->font());
    reference.resize(menu->size());
    reference.setGeometry(menu->geometry());
    EXPECT_EQ(painted, reference.grab().toImage());
}

INSTANTIATE_TEST_SUITE_P(Picks, ShownSort,
                         ::testing::Values(ShownSortCase{"AtStart", {}, "Name \u2191"},
                                           ShownSortCase{"SizeThenDescending", {1, 5}, "Size \u2193"},
                                           ShownSortCase{"DescendingThenDate", {5, 2}, "Date \u2193"},
                                           ShownSortCase{"BackToAscending", {5, 4}, "Name \u2191"}),
                         [](const ::testing::TestParamInfo<ShownSortCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
