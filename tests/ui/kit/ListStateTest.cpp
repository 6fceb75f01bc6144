/*
 * Drives real list views with their data sources and checks what survives a change: expansion, the
 * current row, selection, tool tips and accessible names. Each fixture registers a cell view,
 * connects a data source, reloads it and shows the view. Tests then change the shared records or
 * call the data source, and watch the model's signals to tell an update in place from a reset.
 * Mouse and help events go to the viewport, where item views receive them. Theme and defaults come
 * from a BuiltBundle that has to outlive the views.
 */
#include "ui/kit/CellHost.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/KitTestSupport.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

// How lists keep their state through changes, tell their owners of drags,
// and say their rows in words.

namespace {

// The URL is derived from the title, so the tool tip tests can predict the path: "gamma" gives
// /nonexistent/zentidy/gamma.
DetailInfoRef record(const QString &title, qint64 size = 0, int state = 0, QList<DetailInfoRef> children = {})
{
    DetailInfo::Init init{
        .state = state, .findex = 0, .title = title, .size = size, .description = {}, .childrenInfos = {}};
    init.children = std::move(children);
    init.url = QUrl::fromLocalFile("/nonexistent/zentidy/" + title);
    return DetailInfo::make(std::move(init));
}

// Looks only at the direct children of `parent`, by the text of column 0, and gives an invalid
// index when none matches. Callers search again after a change, because a plain QModelIndex does
// not outlast a model reset.
QModelIndex findRow(QAbstractItemModel *model, const QString &text, const QModelIndex &parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == text)
            return index;
    }
    return {};
}

void sendMouse(QWidget *viewport, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    // A move is not caused by a button, so Qt expects NoButton here; the buttons held meanwhile
    // travel in `buttons`.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, buttons, {});
    QApplication::sendEvent(viewport, &event);
}

// Presses on the first row's point, drags with the button held to the
// second, and lets go there.
void drag(QAbstractItemView &view, const QPoint &from, const QPoint &to)
{
    QWidget *viewport = view.viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Multiplying before dividing makes the last step (i = 4) land exactly on `to`. Between rows 0
    // and 2 the moves reach a quarter, half, three quarters and all of the way, so the row in the
    // middle is crossed as well.
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
        sendMouse(viewport, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    // The held buttons are those left after the event, so a release of the only button passes
    // none.
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class ItemListState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        child1 = record("child one", 5);
        child2 = record("child two", 6);
        records = {record("beta.log", 20, 0, {child1, child2}), record("alpha.log", 10), record("gamma", 30)};
        view.registerCellView("DetailDetailCellView", [] { return new DetailDetailCellView; });
        view.resize(500, 400);
        dd = std::make_unique<DetailDetailDD>(records, "DetailDetailCellView", nullptr);
        view.setDataSource(dd.get());
        dd->reloadDetails(records);
        view.show();
    }

    // Looked up afresh on each call, as filters, sorts and resets move the row or make older
    // indexes invalid.
    QModelIndex beta() { return findRow(view.model(), "beta.log"); }

    // Declared first, so theme and defaults are in place before the view is made and stay until
    // the view is gone.
    kittest::BuiltBundle bundle;
    DetailInfoRef child1, child2;
    QList<DetailInfoRef> records;
    OutlineView view;
    std::unique_ptr<DetailDetailDD> dd;
};

// `inPlace` says how the views should learn of the change: through dataChanged with no reset, or
// through a model reset.
struct Change {
    const char *name;
    std::function<void(DetailDetailDD &, const QList<DetailInfoRef> &)> apply;
    bool inPlace;
};

class ItemListChanges : public ItemListState, public ::testing::WithParamInterface<Change>
{};

} // namespace

TEST_P(ItemListChanges, ExpansionAndTheCurrentRowSurvive)
{
    view.expand(beta());
    const QModelIndex second = view.model()->index(1, 0, beta());
    ASSERT_EQ(dd->itemAt(second), child2.get());
    // NoUpdate moves the current row without selecting it, as item rows are not selected in this
    // list.
    view.selectionModel()->setCurrentIndex(second, QItemSelectionModel::NoUpdate);
    // The spies start after the setup, so they count only what the change itself causes.
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(view.model(), &QAbstractItemModel::dataChanged);

    GetParam().apply(*dd, records);
    view.reloadData();

    // Works in both directions: an update in place must cause no reset, and every other change
    // must cause at least one.
    EXPECT_EQ(resets.count() == 0, GetParam().inPlace);
    if (GetParam().inPlace) {
        EXPECT_GT(changes.count(), 0);
    }
    ASSERT_TRUE(beta().isValid());
    EXPECT_TRUE(view.isExpanded(beta()));
    // Compares the record and not the row number, because the rows may have moved.
    EXPECT_EQ(dd->itemAt(view.currentIndex()), child2.get());
}

// The filter "log" keeps beta.log and alpha.log. The sort by size moves beta.log (20) behind gamma
// (30), from row 0 to row 1. The filter "gamma" removes beta.log altogether, so its expansion and
// the current child have to be remembered while the row is absent and restored when it returns.
INSTANTIATE_TEST_SUITE_P(
    Lists, ItemListChanges,
    ::testing::Values(
        // The result screen's tick: the owner marks records and hands the
        // list the same records again.
        Change{"Tick",
               [](DetailDetailDD &dd, const QList<DetailInfoRef> &records) {
                   records[0]->children[0]->state = 1;
                   // One of the two children is ticked, so the parent becomes mixed (-1).
                   records[0]->state = -1;
                   dd.reloadDetails(records);
               },
               true},
        Change{"Filter", [](DetailDetailDD &dd, const QList<DetailInfoRef> &) { dd.filterDetails("log"); }, false},
        Change{"Sort", [](DetailDetailDD &dd, const QList<DetailInfoRef> &) { dd.sortData("descending", "size"); },
               false},
        Change{"FilterAwayAndBack",
               [](DetailDetailDD &dd, const QList<DetailInfoRef> &) {
                   dd.filterDetails("gamma");
                   dd.filterDetails("");
               },
               false}),
    [](const ::testing::TestParamInfo<Change> &info) { return std::string(info.param.name); });

TEST_F(ItemListState, ATickRepaintsTheCheckBoxInPlace)
{
    view.expand(beta());
    const QModelIndex first = view.model()->index(0, 0, beta());
    auto *cell = qobject_cast<DetailDetailCellView *>(dd->cellViewForIndex(&view, first));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->checkBtn->state(), 0);
    child1->state = 1;
    dd->reloadDetails(records);
    // The index taken before the tick still equals a new one, which means that the model kept the
    // same row and the same internal data for it.
    EXPECT_EQ(view.model()->index(0, 0, beta()), first);
    cell = qobject_cast<DetailDetailCellView *>(dd->cellViewForIndex(&view, first));
    EXPECT_EQ(cell->checkBtn->state(), 1);
}

namespace {

// Two rows kept unmade until a view opens their group.
class TwoRows final : public DetailRows
{
public:
    // Tells how many rows there will be without making them, which is enough for the model to show
    // the arrow.
    qsizetype count() const override { return 2; }
    QList<DetailInfoRef> make(int state) const override
    {
        ++made;
        return {record("row one", 7, state), record("row two", 8, state)};
    }
    // Mutable because make() is const; it counts how often the rows were built.
    mutable int made = 0;
};

} // namespace

TEST_F(ItemListState, AGroupOpenedInTheListMakesItsRowsThenTicksStayInPlace)
{
    // The test keeps a reference of its own, so `made` can still be read should the list release
    // the rows once they are built.
    QExplicitlySharedDataPointer<TwoRows> rows(new TwoRows);
    const DetailInfoRef gamma = records[2];
    gamma->state = 1;
    gamma->unmadeChildren = QExplicitlySharedDataPointer<const DetailRows>(rows.data());
    dd->reloadDetails(records);
    const QModelIndex index = findRow(view.model(), "gamma");
    ASSERT_TRUE(index.isValid());
    EXPECT_TRUE(view.model()->hasChildren(index)) << "it shows the arrow that opens it";
    view.repaint();
    EXPECT_EQ(rows->made, 0) << "showing and painting the list makes nothing";
    // The model reports no rows yet although hasChildren is true; the two differ until the group
    // is opened.
    EXPECT_EQ(view.model()->rowCount(index), 0);

    QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
    view.expand(index);
    EXPECT_EQ(rows->made, 1);
    // Both rows arrive in one insertion, not one signal per row.
    EXPECT_EQ(inserted.count(), 1);
    ASSERT_EQ(view.model()->rowCount(index), 2);
    const QModelIndex second = view.model()->index(1, 0, index);
    EXPECT_EQ(second.data(Qt::DisplayRole).toString(), "row two");
    EXPECT_EQ(gamma->children[1]->state, 1) << "a made row takes its group's mark";

    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    // Unticks one of the two made rows, which turns the group from checked to mixed. The later
    // count of 1 for `made` shows that the reload keeps these rows instead of building new ones,
    // which would lose the change.
    gamma->children[1]->state = 0;
    gamma->state = -1;
    dd->reloadDetails(records);
    EXPECT_EQ(resets.count(), 0) << "the views already know the made rows";
    EXPECT_TRUE(view.isExpanded(findRow(view.model(), "gamma")));
    EXPECT_EQ(rows->made, 1);
}

namespace {

// The item list, counting how often a view asks a row's height.
class CountingDD final : public DetailDetailDD
{
public:
    using DetailDetailDD::DetailDetailDD;
    // Counts and then passes the call on, so the layout is the same as with the plain data source.
    double heightOfRowByItem(OutlineView *outlineView, const DetailInfo *item) override
    {
        ++asked;
        return DetailDetailDD::heightOfRowByItem(outlineView, item);
    }
    int asked = 0;
};

} // namespace

// A tick in an opened group of many rows tells the view they all changed;
// the view must not measure every row again for each of them.
TEST(LargeItemList, ATickInAnOpenedGroupOfManyRowsMeasuresFewRows)
{
    kittest::BuiltBundle bundle;
    QList<DetailInfoRef> rows;
    for (int i = 0; i < 3000; ++i)
        rows.append(record(QStringLiteral("trace %1").arg(i), 512));
    const QList<DetailInfoRef> groups{record("Visit History", 0, 0, rows)};
    OutlineView view;
    view.registerCellView("DetailDetailCellView", [] { return new DetailDetailCellView; });
    view.resize(500, 400);
    CountingDD dd(groups, "DetailDetailCellView", nullptr);
    view.setDataSource(&dd);
    dd.reloadDetails(groups);
    view.show();
    view.expand(findRow(view.model(), "Visit History"));
    view.repaint();

    // Layout, expansion and the first paint have asked for heights already; from here on only the
    // cost of the tick is counted.
    dd.asked = 0;
    // `rows` and the group's children refer to the same records, so this change is seen through
    // the group as well.
    rows.first()->state = 1;
    groups.first()->state = -1;
    dd.reloadDetails(groups);
    view.repaint();
    // The rows share one height: a view that measured each asked 3,000 times.
    EXPECT_LT(dd.asked, 100) << "asked " << dd.asked << " row heights for one tick";
}

TEST_F(ItemListState, RecordsRemovedUnderTheListResetIt)
{
    view.expand(beta());
    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    // A clean removed a child from its record: the same top rows, but the
    // views must learn the new children.
    records[0]->children.removeFirst();
    dd->reloadDetails(records);
    // Exactly one reset: the list of top records is unchanged, so the difference has to be found
    // among the children.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(view.model()->rowCount(beta()), 1);
    EXPECT_TRUE(view.isExpanded(beta()));
    // A record collapsed by the user stays collapsed.
    view.collapse(beta());
    // Sorting resets the model and brings back expanded rows; beta.log was collapsed just before
    // and must not be opened by that.
    dd->sortData("descending", "name");
    EXPECT_FALSE(view.isExpanded(beta()));
}

namespace {

CategoryInfo stateCategory(const QString &title, qint64 size, int state = 0)
{
    return CategoryInfo(state, 0, title, "Trash", std::nullopt, size, {}, CategoryKind::Default, {});
}

// Stands in for the screen that owns the list: the data source reads and writes the selected
// category through these two calls. It starts at row 0.
class StateOwner : public DetailCategoryDDProtocol
{
public:
    int currentCategoryIndex() const override { return current; }
    void setCurrentCategoryIndex(int index) override { current = index; }
    int current = 0;
};

class CategoryListState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        categories = {stateCategory("Caches", 900), stateCategory("Logs", 50), stateCategory("Empty", 0)};
        view.registerCellView("DetailCategoryCellView", [] { return new DetailCategoryCellView; });
        view.resize(400, 300);
        dd = std::make_unique<DetailCategoryDD>(categories, "DetailCategoryCellView", &owner);
        view.setDataSource(dd.get());
        dd->reloadCategory(categories);
        view.show();
    }

    // In viewport coordinates, which is what the mouse helpers expect.
    QPoint centreOf(int row) { return view.visualRect(view.model()->index(row, 0)).center(); }

    kittest::BuiltBundle bundle;
    QList<CategoryInfo> categories;
    StateOwner owner;
    TableView view;
    std::unique_ptr<DetailCategoryDD> dd;
};

} // namespace

TEST_F(CategoryListState, TheSelectedCategoryStaysSelectedThroughASort)
{
    const QModelIndex logs = findRow(view.model(), "Logs");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(logs).center());
    ASSERT_EQ(view.currentIndex().data().toString(), "Logs");
    dd->sortData("ascending", "size");
    // Ascending sizes 0, 50, 900 give Empty, Logs, Caches, so Logs belongs at row 1.
    ASSERT_EQ(dd->filterCategories.front().title, "Empty");
    EXPECT_EQ(view.currentIndex().data().toString(), "Logs");
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_TRUE(view.selectionModel()->isSelected(view.currentIndex()));
}

TEST_F(CategoryListState, ADragAcrossRowsTellsTheOwnerOfEachRowItEnters)
{
    QList<int> clicked;
    dd->categoryClickEvent = [&](int row) { clicked << row; };
    // Start on the title, away from the check box.
    const QPoint from = centreOf(0) + QPoint(60, 0);
    const QPoint to = centreOf(2) + QPoint(60, 0);
    drag(view, from, to);
    EXPECT_EQ(owner.current, 2);
    EXPECT_EQ(view.currentIndex().row(), 2);
    // The press, four moves and the release make six events but only three entries: a row is told
    // once when the pointer enters it, not again for moves inside it.
    EXPECT_EQ(clicked, (QList<int>{0, 1, 2}));
}

TEST(FolderListState, ADragMovesTheOwnersSelectionAndARefusedRowIsNotSelected)
{
    kittest::BuiltBundle bundle;
    OutlineView view;
    view.registerCellView("detailCell", [] { return new DetailCellView; });
    view.resize(600, 300);
    QList<FolderInfoRef> files;
    for (const char *name : {"one", "two", "three"}) {
        FolderInfo::Init init;
        init.name = name;
        init.url = QUrl::fromLocalFile(QString("/nonexistent/zentidy/") + name);
        files << FolderInfo::make(init);
    }
    DetailDD dd(files);
    view.setDataSource(&dd);
    dd.reloadData(files);
    QList<QUrl> told;
    dd.selectDetailEvent = [&](const QUrl &url) { told << url; };
    view.show();
    const QPoint from = view.visualRect(view.model()->index(0, 0)).center();
    const QPoint to = view.visualRect(view.model()->index(2, 0)).center();
    drag(view, from, to);
    ASSERT_FALSE(told.isEmpty());
    // The last URL told has to be that of the row where the drag ended; the ones before it are not
    // checked.
    EXPECT_EQ(told.back(), files[2]->url);
    // value(0) gives an invalid index with row -1 when nothing is selected, so the comparison
    // fails without reading out of range.
    EXPECT_EQ(view.selectionModel()->selectedRows().value(0).row(), 2);
}

TEST_F(ItemListState, RowsSayTheirTextToolTipAndAccessibleNameThroughTheModel)
{
    const QModelIndex index = findRow(view.model(), "gamma");
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), "gamma");
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), "gamma\n/nonexistent/zentidy/gamma");

    // The view's own tool tip and accessibility read them.
    const QRect rect = view.visualRect(index);
    // Carries the position twice: within the viewport, to find the row, and on the screen, to
    // place the tip.
    QHelpEvent help(QEvent::ToolTip, rect.center(), view.viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "gamma\n/nonexistent/zentidy/gamma");
    QToolTip::hideText();

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    QStringList names;
    // Collects every child's name, so the check does not depend on which child position the row
    // has.
    for (int i = 0; i < list->childCount(); ++i)
        names << list->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains("gamma")) << names.join(", ").toStdString();
}

TEST_F(ItemListState, TypeAheadFindsARowButTheListStillDecidesOnSelection)
{
    view.setFocus();
    // Type-ahead matches the beginning of a row's text, and "gam" fits only gamma. It moves the
    // current row, while selection stays a separate decision.
    view.keyboardSearch("gam");
    EXPECT_EQ(view.currentIndex().data().toString(), "gamma");
    // Item rows are never selected.
    EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(CategoryListState, LongTitlesAreCutWithAnEllipsisAndAGutter)
{
    const QString longTitle = "Application caches and form data of every browser profile on this computer";
    dd->reloadCategory({stateCategory(longTitle, 31000000)});
    auto *cell = qobject_cast<DetailCategoryCellView *>(dd->viewFor(&view, 0));
    ASSERT_NE(cell, nullptr);
    const QLabel &title = *cell->titleTextField;
    const QString shown = CellHost::shownText(title);
    // Either form of ellipsis is accepted: the single character U+2026 or three dots.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)) || shown.endsWith("...")) << shown.toStdString();
    EXPECT_LE(title.fontMetrics().horizontalAdvance(shown), title.contentsRect().width() - CellHost::kTextGutter);
    // The label keeps the whole text; a short text is shown whole.
    view.grab();
    EXPECT_EQ(title.text(), longTitle);
    dd->reloadCategory({stateCategory("Logs", 50)});
    // Fetched again after the reload, so that the cell is filled from the new category.
    cell = qobject_cast<DetailCategoryCellView *>(dd->viewFor(&view, 0));
    EXPECT_EQ(CellHost::shownText(*cell->titleTextField), "Logs");
}

TEST(CellText, ATextThatFitsOnlyWithoutTheGutterIsCut)
{
    QLabel label;
    const QString text = "google-chrome";
    const int width = label.fontMetrics().horizontalAdvance(text);
    struct Case {
        int labelWidth;
        bool cut;
    };
    // The first width holds the text and the gutter with 2 pixels to spare. The second holds the
    // text with 1 pixel over but not the gutter, so the text is cut although it would fit. The
    // third is too narrow for the text itself.
    for (const Case c :
         {Case{width + CellHost::kTextGutter + 2, false}, Case{width + 1, true}, Case{width / 2, true}}) {
        label.setText(text);
        label.resize(c.labelWidth, 20);
        const QString shown = CellHost::shownText(label);
        EXPECT_EQ(shown != text, c.cut) << c.labelWidth;
        if (c.cut) {
            // The shortened text has to leave the gutter free as well, ellipsis included.
            EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), c.labelWidth - CellHost::kTextGutter);
        }
    }
}

TEST(FolderListState, APartWithItsOwnToolTipShowsItOverTheRowsOne)
{
    kittest::BuiltBundle bundle;
    OutlineView view;
    view.registerCellView("detailCell", [] { return new DetailCellView; });
    view.resize(600, 300);
    // 41 characters, one more than the 40 that the title shortening keeps.
    const QString longName = QString(41, QLatin1Char('n'));
    FolderInfo::Init init;
    init.name = longName;
    init.url = QUrl::fromLocalFile("/tmp/zentidy/" + longName);
    const QList<FolderInfoRef> files{FolderInfo::make(init)};
    DetailDD dd(files);
    view.setDataSource(&dd);
    dd.reloadData(files);
    view.show();
    const QModelIndex row = view.model()->index(0, 0);
    // Fills the cell for the row's own rectangle, so that the geometry of its parts matches what
    // the row shows. Those positions are relative to the cell, hence the row's origin is added
    // below.
    auto *cell = qobject_cast<DetailCellView *>(view.cellHost()->fillCell(row, view.visualRect(row)));
    ASSERT_NE(cell, nullptr);
    const QPoint rowOrigin = view.visualRect(row).topLeft();
    struct Case {
        QPoint at;
        QString tip;
    };
    const QList<Case> cases{
        {rowOrigin + cell->detailTitle->geometry().center(), longName},
        {rowOrigin + cell->detailPath->geometry().center(), "/tmp/zentidy/" + longName},
        // The size has no tool tip of its own: the row's.
        {rowOrigin + cell->detailSize->geometry().center(), longName + "\n/tmp/zentidy/" + longName}};
    for (const Case &c : cases) {
        // The application has a single tool tip, so it is told to hide before each point and after
        // the last one.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, c.at, view.viewport()->mapToGlobal(c.at));
        QApplication::sendEvent(view.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), c.tip);
    }
    QToolTip::hideText();
}
