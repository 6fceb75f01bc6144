/*
 * Drives the kit's list data sources through real TableView and OutlineView widgets and checks the
 * rows, cells and callbacks that come out. Two fixtures build a view, register a cell factory
 * under an identifier and attach a data source to it; the tests further down that need other lists
 * set up their own. Records reach a view in two steps: the constructor takes them, but rows appear
 * after a reload call, so tests that look at rows reload first. Cells are then requested straight
 * from the data source and their subviews read, while selection and check boxes are tested with
 * mouse clicks sent to the viewport.
 */
#include "ui/kit/CategoryDD.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/KitTestSupport.h"
#include "ui/kit/OutlineBgView.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/View.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"

#include "platform/Workspace.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

namespace {

// Builds a record whose title doubles as its file name under a folder named as nonexistent, so a
// test can compare the URL without creating a file. State follows the check box convention used
// below: 1 checked, 0 clear, -1 mixed.
DetailInfoRef listItem(const QString &title, qint64 size = 0, int state = 0, QList<DetailInfoRef> children = {})
{
    DetailInfo::Init init{
        .state = state, .findex = 0, .title = title, .size = size, .description = {}, .childrenInfos = {}};
    init.children = std::move(children);
    init.url = QUrl::fromLocalFile("/nonexistent/zentidy/" + title);
    return DetailInfo::make(std::move(init));
}

CategoryInfo listCategory(const QString &title, const QString &image, qint64 size, QList<DetailInfoRef> details,
                          int state = 0)
{
    return CategoryInfo(state, 0, title, image, std::nullopt, size, {}, CategoryKind::Default, std::move(details));
}

// QIcon has no equality operator, so icons are compared by the pixels they render at 24x24. A null
// icon gives a null image, which equals just another null image.
QImage listPicture(const QIcon &icon)
{
    return icon.isNull() ? QImage() : icon.pixmap(QSize(24, 24)).toImage();
}

// Holds the current row outside the data source, which reads and writes it through this interface.
// Tests also set the field directly to stand for a change made elsewhere, without any click.
class ListOwner : public DetailCategoryDDProtocol
{
public:
    int currentCategoryIndex() const override { return current; }
    void setCurrentCategoryIndex(int index) override { current = index; }
    int current = 0;
};

class CategoryList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The given order is already descending by size (900, 50, 0) but differs from name order
        // (Caches, Empty, Logs), so a test can tell which sort was applied. Logs is the one
        // category that starts checked.
        categories = {listCategory("Caches", "SystemCache", 900, {listItem("app.cache"), listItem("thumbs.db")}),
                      listCategory("Logs", "SystemLog", 50, {listItem("system.log")}, 1),
                      listCategory("Empty", "Trash", 0, {})};
        view.registerCellView("DetailCategoryCellView", [this] {
            auto *cell = new DetailCategoryCellView;
            // The owner's action, as an interface file would connect it.
            QObject::connect(cell->stateBtn, &QAbstractButton::clicked, [this, cell] {
                // The row is looked up at click time instead of being captured when the cell is
                // made, because the factory doesn't know which row the cell will serve. The state
                // recorded is the one after the click.
                clicks << qMakePair(view.rowForView(cell->stateBtn), cell->stateBtn->state());
            });
            return cell;
        });
        view.resize(400, 300);
        dd = std::make_unique<DetailCategoryDD>(categories, "DetailCategoryCellView", &owner);
        view.setDataSource(dd.get());
    }

    // Fills a cell by asking the data source directly, so the result reflects the owner's current
    // row at the moment of this call. Gives null if the cell is of another class.
    DetailCategoryCellView *cellFor(int row) { return qobject_cast<DetailCategoryCellView *>(dd->viewFor(&view, row)); }
    QStringList shown() const
    {
        QStringList titles;
        // filterCategories holds what is visible, in visible order, so this reflects both the
        // search and the sort.
        for (const auto &c : dd->filterCategories)
            titles << c.title;
        return titles;
    }

    // Members are destroyed in reverse order: the data source goes before the view it serves and
    // the owner it points to, and the bundle outlasts them all. Keep this order when adding
    // members.
    kittest::BuiltBundle bundle;
    QList<CategoryInfo> categories;
    ListOwner owner;
    TableView view;
    std::unique_ptr<DetailCategoryDD> dd;
    QList<QPair<int, int>> clicks;
};

} // namespace

TEST_F(CategoryList, ShowsNoRowsUntilTheFirstReload)
{
    // The constructor already received three categories, yet the model stays empty until they are
    // reloaded.
    EXPECT_EQ(view.model()->rowCount(), 0);
    dd->reloadCategory(categories);
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_EQ(dd->heightOfRow(&view, 0), 60);
}

TEST_F(CategoryList, SearchAndSortFollowTheSharedRules)
{
    dd->reloadCategory(categories);
    dd->sortData("descending", "size");
    EXPECT_EQ(shown(), (QStringList{"Caches", "Logs", "Empty"}));
    // Upper case still finds "Logs", so matching ignores case. The empty search afterwards brings
    // all three rows back in the sorted order.
    dd->filterCategory("LOG");
    EXPECT_EQ(shown(), QStringList{"Logs"});
    dd->filterCategory("");
    EXPECT_EQ(shown(), (QStringList{"Caches", "Logs", "Empty"}));
    // "date" is remembered as the sort key but leaves these categories in the order they had.
    dd->sortData("ascending", "date");
    dd->reloadCateogryAndSort(categories);
    EXPECT_EQ(dd->sortBy, "date");
    EXPECT_EQ(shown(), (QStringList{"Caches", "Logs", "Empty"}));
    dd->sortData("ascending", "name");
    // The reload passes the list in its original order and the names still come out sorted, which
    // shows that the stored key and direction are applied again to new data.
    dd->reloadCateogryAndSort(categories);
    EXPECT_EQ(shown(), (QStringList{"Caches", "Empty", "Logs"}));
    EXPECT_EQ(view.model()->rowCount(), 3);
}

TEST_F(CategoryList, TheCurrentRowHasItsOwnLook)
{
    dd->reloadCategory(categories);
    // Set after the reload and before the cell is requested: no further reload is needed for the
    // look to follow the owner.
    owner.current = 1;
    DetailCategoryCellView *cell = cellFor(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stateBtn->state(), 1);
    EXPECT_EQ(cell->titleTextField->text(), "Logs");
    EXPECT_EQ(cell->titleTextField->palette().color(QPalette::WindowText),
              UIInfo::nsColor("detail_category_title_font"));
    EXPECT_EQ(cell->leftSelectView->layer()->backgroundColor,
              UIInfo::nsColor("detail_category_select_leftselectview_color"));
    // The current row takes its picture from the image name with a "c" in front, so "SystemLog"
    // becomes "cSystemLog". Row 0, which isn't current, uses "SystemCache" unchanged.
    EXPECT_EQ(listPicture(cell->imageViews->image()), listPicture(Images::named("cSystemLog")));
    EXPECT_EQ(cell->sizeTextField->text(), "50 bytes");

    cell = cellFor(0);
    // Zero alpha is how a row that isn't current shows no selection strip: the view is still
    // there, but transparent.
    EXPECT_EQ(cell->leftSelectView->layer()->backgroundColor.alpha(), 0);
    EXPECT_EQ(listPicture(cell->imageViews->image()), listPicture(Images::named("SystemCache")));
    EXPECT_EQ(cell->sizeTextField->palette().color(QPalette::WindowText), UIInfo::nsColor("detail_category_size_font"));
}

TEST_F(CategoryList, WithoutAnOwnerRowZeroIsCurrentAndMinusOneMeansNone)
{
    // With no owner passed, the list has nowhere to ask for the current row and falls back to row
    // 0.
    DetailCategoryDD alone(categories, "DetailCategoryCellView");
    view.setDataSource(&alone);
    alone.reloadCategory(categories);
    auto *cell = qobject_cast<DetailCategoryCellView *>(alone.viewFor(&view, 0));
    EXPECT_GT(cell->leftSelectView->layer()->backgroundColor.alpha(), 0);

    // The view goes back to the fixture's data source before the local one leaves scope.
    view.setDataSource(dd.get());
    dd->reloadCategory(categories);
    // -1 equals no row number, so the loop expects a transparent strip on all three rows.
    owner.current = -1;
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cellFor(row)->leftSelectView->layer()->backgroundColor.alpha(), 0) << row;
}

TEST_F(CategoryList, AClickMakesTheRowCurrentAndTellsTheOwner)
{
    dd->reloadCategory(categories);
    QList<int> told;
    dd->categoryClickEvent = [&](int row) { told << row; };
    view.show();
    // visualRect gives viewport coordinates, which is why the click is sent to the viewport and
    // not to the view itself.
    const QRect row2 = view.visualRect(view.model()->index(2, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row2.center() + QPoint(80, 0));
    // One click has three effects to keep in step: the owner's index, the callback and the view's
    // own selection all name row 2.
    EXPECT_EQ(owner.current, 2);
    EXPECT_EQ(told, QList<int>{2});
    EXPECT_EQ(view.selectionModel()->selectedRows().value(0).row(), 2);
    EXPECT_GT(cellFor(2)->leftSelectView->layer()->backgroundColor.alpha(), 0);
    // Clicking the current row again keeps its look.
    EXPECT_TRUE(dd->shouldSelectRow(&view, 2));
    EXPECT_GT(cellFor(2)->leftSelectView->layer()->backgroundColor.alpha(), 0);
    EXPECT_EQ(cellFor(0)->leftSelectView->layer()->backgroundColor.alpha(), 0);
}

TEST_F(CategoryList, ACheckBoxClickGoesToTheOwnerWithoutSelectingTheRow)
{
    dd->reloadCategory(categories);
    view.show();
    const QRect row1 = view.visualRect(view.model()->index(1, 0));
    // A point 27 pixels from the row's left edge at half its height falls on the check box; a
    // click further right would select the row instead.
    const QPoint box = row1.topLeft() + QPoint(27, row1.height() / 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(clicks.size(), 1);
    // Row 1 is Logs, which starts at state 1, so one click brings it to 0.
    EXPECT_EQ(clicks.front().first, 1);
    EXPECT_EQ(clicks.front().second, 0); // a checked box clears
    // The check box takes the click for itself, so neither the selection nor the owner's current
    // row moves.
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(owner.current, 0);
}

TEST_F(CategoryList, SelectedRowsPaintInTheThemeColour)
{
    // No reload comes first: the row view gets its colour from the theme and doesn't depend on a
    // row being present.
    auto rowView = dd->rowViewForRow(&view, 0);
    auto *highline = dynamic_cast<CustomHighlineRowView *>(rowView.get());
    ASSERT_NE(highline, nullptr);
    EXPECT_EQ(highline->tableSelectColor, UIInfo::nsColor("detail_category_select_color"));
    // A row view made on its own is white, so the theme colour above must have been set by the
    // data source.
    EXPECT_EQ(CustomHighlineRowView().tableSelectColor, QColor(Qt::white));
}

TEST_F(CategoryList, ACellOfAnotherClassStopsTheProgram)
{
    view.registerCellView("Wrong", [] { return new QWidget; });
    DetailCategoryDD wrong(categories, "Wrong", &owner);
    wrong.reloadCategory(categories);
    // The exit happens in a child process, so the test goes on to the second case. The pattern is
    // matched against the error output, which must name the identifier that failed.
    EXPECT_EXIT(wrong.viewFor(&view, 0), ::testing::ExitedWithCode(1), "Wrong");
    // An identifier with no factory ends the same way as a factory that makes the wrong class:
    // exit code 1 with the identifier in the message.
    DetailCategoryDD unknown(categories, "NotRegistered", &owner);
    unknown.reloadCategory(categories);
    EXPECT_EXIT(unknown.viewFor(&view, 0), ::testing::ExitedWithCode(1), "NotRegistered");
}

namespace {

// Sets up an outline of three records, one of them with children, and collects the index of each
// row whose check box is clicked.
class ItemList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        child1 = listItem("child one");
        child2 = listItem("child two");
        // Given out of name order on purpose for the tests: sorting puts alpha, beta and gamma on
        // rows 0, 1 and 2, so records[0] is beta, shown on row 1. The three also cover the states
        // checked, mixed and clear.
        records = {listItem("beta.log", 20, 1, {child1, child2}), listItem("alpha.log", 10, -1),
                   listItem("gamma", 30, 0)};
        view.registerCellView("DetailDetailCellView", [this] {
            auto *cell = new DetailDetailCellView;
            QObject::connect(cell->checkBtn, &QAbstractButton::clicked,
                             [this, cell] { checked << view.indexForView(cell->checkBtn); });
            return cell;
        });
        view.resize(500, 400);
        dd = std::make_unique<DetailDetailDD>(records, "DetailDetailCellView", nullptr);
        view.setDataSource(dd.get());
    }

    DetailDetailCellView *cellFor(const QModelIndex &index)
    {
        return qobject_cast<DetailDetailCellView *>(dd->cellViewForIndex(&view, index));
    }

    kittest::BuiltBundle bundle;
    // Kept as members so that tests can compare the items in the model with these objects by
    // pointer.
    DetailInfoRef child1, child2;
    QList<DetailInfoRef> records;
    OutlineView view;
    std::unique_ptr<DetailDetailDD> dd;
    // Model indexes are valid until the model changes, so compare them before any further reload
    // or filter.
    QList<QModelIndex> checked;
};

} // namespace

TEST_F(ItemList, RecordsExpandIntoTheirChildrenInTheirOwnOrder)
{
    EXPECT_EQ(view.model()->rowCount(), 0);
    dd->reloadDetails(records);
    QAbstractItemModel *model = view.model();
    ASSERT_EQ(model->rowCount(), 3);
    const QModelIndex first = model->index(0, 0);
    EXPECT_EQ(dd->itemAt(first)->title, "alpha.log"); // sorted by name, ascending
    const QModelIndex beta = model->index(1, 0);
    EXPECT_TRUE(model->hasChildren(beta));
    EXPECT_FALSE(model->hasChildren(first));
    ASSERT_EQ(model->rowCount(beta), 2);
    // Compared by address: the model hands out the child record itself. The next check goes back
    // up from that child and must arrive at the same parent index.
    EXPECT_EQ(dd->itemAt(model->index(1, 0, beta)), child2.get());
    EXPECT_EQ(model->parent(model->index(1, 0, beta)), beta);
    EXPECT_EQ(dd->heightOfRowByItem(&view, dd->itemAt(first)), 40);
    // alpha.log has no children and still counts as a group item, so this answer doesn't depend on
    // having any.
    EXPECT_TRUE(dd->isGroupItem(&view, dd->itemAt(first)));
    // Children are never filtered: a matching child does not keep its parent.
    dd->filterDetails("child");
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ItemList, RowsAreNeverSelected)
{
    dd->reloadDetails(records);
    view.show();
    const QRect row = view.visualRect(view.model()->index(2, 0));
    // Clicks the middle of the row, away from the check box at its left edge, where a selectable
    // list would select it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.center().y()));
    EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(ItemList, ACheckedRowHasTheSelectGradientAndMixedDoesNot)
{
    dd->reloadDetails(records);
    const QModelIndex alpha = view.model()->index(0, 0); // mixed
    const QModelIndex beta = view.model()->index(1, 0);  // checked
    DetailDetailCellView *cell = cellFor(beta);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->checkBtn->state(), 1);
    // records[0] is beta because the fixture's list keeps its own order while the rows are sorted.
    EXPECT_EQ(cell->titleTextField->path, records[0]->url);
    // Stops the test here if the layer or gradient is absent, since the following checks
    // dereference both.
    ASSERT_TRUE(cell->backgroundView->layer() && cell->backgroundView->layer()->gradient);
    EXPECT_EQ(cell->backgroundView->layer()->gradient->colors,
              UIInfo::nsGradualColor("detail_detail_select_row_gradual"));
    EXPECT_EQ(cell->backgroundView->layer()->cornerRadius, 6);
    OutlineBgView *bg = cell->bgView;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->tag(), 1010101);

    cell = cellFor(alpha);
    EXPECT_EQ(cell->checkBtn->state(), -1);
    // Mixed counts as not selected for the background: state -1 gets the same colours as an
    // unselected row.
    EXPECT_EQ(cell->backgroundView->layer()->gradient->colors,
              UIInfo::nsGradualColor("detail_detail_unselect_row_gradual"));
    // A reused cell keeps the background box of its first fill.
    EXPECT_EQ(cell->bgView, bg);
}

TEST_F(ItemList, ACheckBoxInARowThatIsNotSelectedTakesTheClickAtOnce)
{
    dd->reloadDetails(records);
    view.show();
    const QModelIndex gamma = view.model()->index(2, 0);
    const QRect row = view.visualRect(gamma);
    // The check box in this list sits 23 pixels from the row's left edge, vertically centred. One
    // click must be enough, without selecting the row first.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(23, row.height() / 2));
    ASSERT_EQ(checked.size(), 1);
    EXPECT_EQ(checked.front(), gamma);
}

TEST_F(ItemList, TheRevealButtonTellsWhenTheFileCannotBeShown)
{
    dd->reloadDetails(records);
    DetailDetailCellView *cell = cellFor(view.model()->index(0, 0));
    kittest::AlertRecorder alerts;
    // The path is optional. Without one the action returns quietly, and no alert is raised.
    cell->path.reset();
    cell->watchPathAction();
    EXPECT_TRUE(alerts.alerts.isEmpty());
    cell->path = QUrl::fromLocalFile("/nonexistent/zentidy/file");
    // Goes through the button this time, which also tests its connection to the action. The path
    // is read at click time, so setting it after the cell was filled is enough.
    cell->watchPathBtn->click();
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.front().messageText, "Open File Fail");
}

TEST_F(ItemList, ThumbnailListFillsRowsTheSameWay)
{
    iPhotoJunkDetailDetailDD thumbs(records, "DetailDetailCellView", nullptr);
    EXPECT_TRUE(thumbs.cellImageViewShowData);
    thumbs.cellImageViewShowData = false;
    view.setDataSource(&thumbs);
    thumbs.reloadDetails(records);
    // Row 2 is gamma after the sort by name, as in the plain list.
    auto *cell = qobject_cast<DetailDetailCellView *>(thumbs.cellViewForIndex(&view, view.model()->index(2, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->titleTextField->text(), "gamma");

    view.registerCellView("iPhotoJunkDetailCellView", [] { return new iPhotoJunkDetailCellView; });
    iPhotoJunkDetailDetailDD layout(records, "iPhotoJunkDetailCellView", nullptr);
    layout.reloadDetails(records);
    view.setDataSource(&layout);
    // The cell class is registered and valid on its own, but this list doesn't accept it and ends
    // the program with the identifier in the message.
    EXPECT_EXIT(layout.cellViewForIndex(&view, view.model()->index(0, 0)), ::testing::ExitedWithCode(1),
                "iPhotoJunkDetailCellView");
}

namespace {

// Builds a folder record for the outline of DetailDD. The checked value ends up as the check box
// state, so -1 gives a mixed box.
FolderInfoRef folder(const QString &name, const QUrl &url, QList<FolderInfoRef> children = {}, qint64 checked = 0)
{
    FolderInfo::Init init;
    init.name = name;
    init.url = url;
    init.children = std::move(children);
    init.checked = checked;
    return FolderInfo::make(init);
}

} // namespace

TEST(FolderRecordList, RowsShowCutTextsAndTellTheOwnerOfSelections)
{
    kittest::BuiltBundle bundle;
    OutlineView view;
    view.registerCellView("detailCell", [] { return new DetailCellView; });
    view.resize(600, 300);
    // One character over the limit: 41 letters are shown as the first 40 plus "...", while the
    // tooltip keeps the full name.
    const QString longName(41, QLatin1Char('n'));
    // The first record has a path, a child and a mixed state; the second has an empty URL, to test
    // a row with no path to show.
    const QList<FolderInfoRef> files{
        folder(longName, QUrl::fromLocalFile("/tmp/zentidy/" + longName), {folder("inner", QUrl())}, -1),
        folder("no path", QUrl())};
    DetailDD dd(files);
    view.setDataSource(&dd);
    EXPECT_EQ(view.model()->rowCount(), 0);
    dd.reloadData(files);
    ASSERT_EQ(view.model()->rowCount(), 2);

    auto *cell = qobject_cast<DetailCellView *>(dd.cellViewForIndex(&view, view.model()->index(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->detailTitle->text(), QString(40, QLatin1Char('n')) + "...");
    EXPECT_EQ(cell->detailTitle->toolTip(), longName);
    EXPECT_EQ(cell->path, "/tmp/zentidy/" + longName);
    EXPECT_EQ(cell->detailCheck->state(), -1);
    EXPECT_TRUE(view.model()->hasChildren(view.model()->index(0, 0)));

    cell = qobject_cast<DetailCellView *>(dd.cellViewForIndex(&view, view.model()->index(1, 0)));
    EXPECT_TRUE(cell->detailPath->text().isEmpty());
    EXPECT_TRUE(cell->detailPath->toolTip().isEmpty());
    EXPECT_EQ(dd.heightOfRowByItem(&view, files[0].get()), 46);
    // This record has a child and still isn't a group item, unlike the items of the other outline,
    // which report true.
    EXPECT_FALSE(dd.isGroupItem(&view, files[0].get()));

    QList<QUrl> selected;
    // Called before a callback is set, so selecting must work with selectDetailEvent empty.
    EXPECT_TRUE(dd.shouldSelectItem(&view, files[1].get()));
    dd.selectDetailEvent = [&](const QUrl &url) { selected << url; };
    view.show();
    const QRect row = view.visualRect(view.model()->index(0, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row.center());
    // Exactly one URL is expected, so a single click must not report the selection twice.
    EXPECT_EQ(selected, QList<QUrl>{files[0]->url});
    EXPECT_EQ(view.selectionModel()->selectedRows().value(0).row(), 0);
}

TEST(FolderRecordList, TheRevealButtonShowsOnHoverAndTellsOfFailure)
{
    kittest::BuiltBundle bundle;
    DetailCellView cell;
    cell.resize(500, 46);
    // isHidden is used because the cell itself isn't shown: isVisible would be false whatever the
    // button's own state.
    EXPECT_TRUE(cell.showFileBTN->isHidden());
    kittest::enter(cell);
    EXPECT_FALSE(cell.showFileBTN->isHidden());
    EXPECT_EQ(listPicture(cell.showFileBTN->icon()), listPicture(Images::named("SearchButtonIconActive")));
    kittest::leave(cell);
    EXPECT_TRUE(cell.showFileBTN->isHidden());

    kittest::AlertRecorder alerts;
    // This cell keeps its path as plain text, where the cell of the other outline holds a URL.
    cell.path = "/nonexistent/zentidy";
    cell.showFileBTN->click();
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.front().messageText, "ERROR");
    EXPECT_EQ(alerts.alerts.front().informativeText, "This file can not be opened!");
}

TEST(SummaryCategoryList, RowsAndSelectionsFollowTheVisibleOrder)
{
    kittest::BuiltBundle bundle;
    TableView view;
    view.registerCellView("categoryCell", [] { return new CategoryCellView; });
    view.resize(500, 300);
    Category apps;
    apps.title = "Applications";
    apps.image = "Uninstaller";
    apps.size = 5000;
    apps.state = -1;
    // When a category carries a real image, that one is drawn: the cell must show AppIcon and not
    // the picture named by "Uninstaller".
    apps.realImage = ImageRef::file(Images::pathOf("AppIcon"));
    Category caches;
    caches.title = "Caches";
    caches.image = "SystemCache";
    caches.size = 10;
    QList<int> rows;
    CategoryDD dd({apps, caches}, [&](int row) { rows << row; });
    view.setDataSource(&dd);
    EXPECT_EQ(view.model()->rowCount(), 0);
    dd.reloadData({apps, caches});
    dd.searchFiles("cach");
    ASSERT_EQ(view.model()->rowCount(), 1);
    EXPECT_TRUE(dd.shouldSelectRow(&view, 0));
    // Caches is second in the full list but first among the matches, and the callback gets 0.
    // Listeners receive the visible row and must look it up in the filtered list.
    EXPECT_EQ(rows, QList<int>{0});
    dd.searchFiles("");
    dd.sort("descending", "size");
    EXPECT_EQ(dd.filterFiles.front().title, "Applications");
    auto *cell = qobject_cast<CategoryCellView *>(dd.viewFor(&view, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->categoryCheck->state(), -1);
    EXPECT_EQ(listPicture(cell->categoryImage->image()), listPicture(Images::named("AppIcon")));
    // Sizes are counted in thousands, so 5000 bytes reads "5 KB".
    EXPECT_EQ(cell->categorySize->text(), "5 KB");
    EXPECT_EQ(dd.heightOfRow(&view, 0), 69);
    // Two categories fill rows 0 and 1, so row 2 is past the end and gives null instead of ending
    // the program.
    EXPECT_EQ(dd.viewFor(&view, 2), nullptr);
}

TEST(ListPainting, CellsArePaintedInTheirRowsWhereverTheListSits)
{
    kittest::BuiltBundle bundle;
    QWidget window;
    window.resize(400, 400);
    auto *view = new TableView(&window);
    // The view is placed away from the window's corner, so a cell painted at window coordinates
    // instead of its row's would miss the pixel tested below.
    view->setGeometry(40, 120, 320, 240);
    view->registerCellView("DetailCategoryCellView", [] { return new DetailCategoryCellView; });
    const QList<CategoryInfo> categories{listCategory("Checked", "Trash", 1, {listItem("report.pdf", 1, 1)}, 1)};
    DetailCategoryDD dd(categories, "DetailCategoryCellView");
    view->setDataSource(&dd);
    dd.reloadCategory(categories);
    window.show();
    // The pixel is at (62, 150): the view's offset of (40, 120), then 16 across to the box and 6
    // to its middle, and half of the 60-pixel row down. This assumes a device pixel ratio of 1.
    const QImage shot = window.grab().toImage();
    // The checked box of row 0: the check mark's blue at its centre.
    const QColor box = shot.pixelColor(40 + 16 + 6, 120 + 30);
    // A margin is used instead of an exact colour. White or grey has equal channels and fails, so
    // an unpainted box is noticed.
    EXPECT_GT(box.blue(), box.red() + 60) << box.name().toStdString();
}

namespace {

// One search and the line expected from it. The name becomes part of the test's name, so it must
// be unique and limited to letters, digits and underscores.
struct SearchCase {
    const char *name;
    bool withRecords;
    const char *search;
    const char *shown; // what the empty list says; "" for nothing
};

// Reuses the outline, records and set-up of ItemList and adds the parameter.
class SearchedList : public ItemList, public ::testing::WithParamInterface<SearchCase>
{};

// A search that leaves no row says so with its text; an empty list no
// search narrowed, or a search with matches, shows no such line.
TEST_P(SearchedList, SaysNoResultsWithTheSearchText)
{
    const SearchCase &c = GetParam();
    dd->reloadDetails(c.withRecords ? records : QList<DetailInfoRef>{});
    view.show();
    // Taken after the reload and before the search, so the later picture can differ through the
    // search alone.
    const QImage before = view.viewport()->grab().toImage();
    dd->filterDetails(QString::fromUtf8(c.search));
    view.viewport()->repaint();
    EXPECT_EQ(view.noResultsText(), QString::fromUtf8(c.shown));
    const QImage after = view.viewport()->grab().toImage();
    // Pictures are compared just where a line is expected. A search with matches also changes the
    // picture, since "alpha" removes two rows, so a difference there would prove nothing.
    if (*c.shown) {
        EXPECT_NE(before, after) << "the line is drawn";
    }
    view.hide();
}

// Three spaces count as no search and give no line, while "log" on a list without records still
// gets one. The expected text uses curly quotes, and both strings are read as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Searches, SearchedList,
    ::testing::Values(SearchCase{"NoMatch", true, "zebra", "No results for \u201Czebra\u201D"},
                      SearchCase{"Match", true, "alpha", ""}, SearchCase{"NoSearchNoRecords", false, "", ""},
                      SearchCase{"BlankSearch", false, "   ", ""},
                      SearchCase{"SearchOfAnEmptyList", false, "log", "No results for \u201Clog\u201D"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
