// The maintenance workspace without the helper: the shipped registry's
// categories in the left list, the panes each kind shows, the bottom bar
// that fits each pane, the way back, and the On/Off rule of the rows.
#include "ToolKitTestEnvironment.h"

#include "core/Service.h"

#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CellHost.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/TableView.h"
#include "ui/maintenance/MaintenanceCommonViewController.h"
#include "ui/maintenance/MaintenanceDetailDetailDD.h"
#include "ui/maintenance/MaintenanceOverViewViewController.h"
#include "ui/maintenance/MaintenanceRootLeftCategoryDD.h"
#include "ui/maintenance/MaintenanceRootViewController.h"
#include "ui/maintenance/MaintenanceScenes.h"
#include "ui/maintenance/MaintenanceTabViewController.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

using namespace toolkittest;

namespace {

void settle()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

struct OnOffCase {
    const char *name;
    const char *path;
    bool on;
};

class MaintenanceOnOff : public ::testing::TestWithParam<OnOffCase>
{};

// Off exactly when the item's folder is named with the " Display" suffix.
TEST_P(MaintenanceOnOff, FollowsTheNameOfTheItemsFolder)
{
    const QString path = QLatin1String(GetParam().path);
    const QUrl url = path.startsWith(QLatin1String("file:")) ? QUrl(path) : QUrl::fromLocalFile(path);
    EXPECT_EQ(maintenanceItemIsOn(url), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaintenanceOnOff,
    ::testing::Values(OnOffCase{"SetAside", "/Library/LaunchAgents Display/com.a.plist", false},
                      OnOffCase{"Active", "/Library/LaunchAgents/com.a.plist", true},
                      OnOffCase{"SetAsideFolderItem", "/home/u/.config/autostart Display/app.desktop/", false},
                      OnOffCase{"PluralWithoutSpace", "/x/Displays/item", true},
                      OnOffCase{"MarkerInsideTheName", "/x/My Displays/item", true},
                      OnOffCase{"LowerCase", "/x/Old display/item", true}, OnOffCase{"AtTheRoot", "/item", true},
                      OnOffCase{"EncodedBlank", "file:///x/LaunchAgents%20Display/item", false}),
    [](const auto &info) { return std::string(info.param.name); });

class MaintenanceWorkspace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<ToolKitEnvironment>();
        registerMaintenanceScenes();
        feature = ToolKitEnvironment::tool(QStringLiteral("Maintenance"));
        ASSERT_EQ(feature.categoryInfo.size(), 10);
        window = env->openWindow(feature);
        settle();
        tabs = ToolKitEnvironment::tabsOf(window);
        landing = qobject_cast<MaintenanceOverViewViewController *>(
            tabs->childViewController(ToolKitSuperViewController::ViewDictionary().value("MaintenanceOverview")));
        ASSERT_TRUE(landing);
        // Marked as scanned (with nothing found), so "View" opens the workspace.
        Service::ScanStatus::setValue(feature.finder, ScanState::end);
        landing->setView();
        landing->scanAction(); // "View"
        settle();
        workspace = qobject_cast<MaintenanceRootViewController *>(
            tabs->childViewController(ToolKitSuperViewController::ViewDictionary().value("MaintenanceRootview")));
        ASSERT_TRUE(workspace);
        ASSERT_EQ(tabs->selectedTabViewItemIndex(), 7);
    }
    void TearDown() override
    {
        env.reset();
        Service::ScanStatus::resetForTesting();
    }

    void choose(int row)
    {
        workspace->tableDD->shouldSelectRow(workspace->categoryTableView, row);
        settle();
    }

    std::unique_ptr<ToolKitEnvironment> env;
    FeatureInfo feature;
    ToolKitMainWindowController *window = nullptr;
    ToolKitBottomViewTabViewController *tabs = nullptr;
    MaintenanceOverViewViewController *landing = nullptr;
    MaintenanceRootViewController *workspace = nullptr;
};

} // namespace

// The left list holds every category of the registry in its order, with no
// size for the three that hold no items.
TEST_F(MaintenanceWorkspace, ListsTheRegistrysCategoriesInOrder)
{
    ASSERT_TRUE(workspace->tableDD);
    const QList<CategoryInfo> &rows = workspace->tableDD->filterCategories;
    ASSERT_EQ(rows.size(), feature.categoryInfo.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].title, feature.categoryInfo[i].title);
        auto *cell =
            qobject_cast<DetailCategoryCellView *>(workspace->tableDD->viewFor(workspace->categoryTableView, i));
        ASSERT_TRUE(cell);
        const bool panesKind = rows[i].type == CategoryKind::Battery || rows[i].type == CategoryKind::Sleep
            || rows[i].type == CategoryKind::DNS;
        EXPECT_EQ(cell->sizeTextField->isVisibleTo(cell), !panesKind) << rows[i].title.toStdString();
    }
}

// Every category's title shows whole beside its size, at the workspace's
// narrowest width: wrapped onto two lines when one is too short, never cut.
TEST_F(MaintenanceWorkspace, EveryCategoryTitleShowsWhole)
{
    window->window()->resize(880, 504);
    settle();
    TableView *table = workspace->categoryTableView;
    QAbstractItemModel *model = table->model();
    ASSERT_EQ(model->rowCount(), feature.categoryInfo.size());
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        auto *cell =
            qobject_cast<DetailCategoryCellView *>(table->cellHost()->fillCell(index, table->visualRect(index)));
        ASSERT_TRUE(cell);
        QLabel *title = cell->titleTextField;
        const QString text = title->text();
        SCOPED_TRACE(text.toStdString());
        ASSERT_FALSE(text.isEmpty());
        const QFontMetrics metrics(title->font());
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_LE(metrics.horizontalAdvance(word), title->width()) << word.toStdString();
        const QRect needed = metrics.boundingRect(QRect(0, 0, title->width(), 1000), Qt::TextWordWrap, text);
        EXPECT_LE(needed.height(), title->height());
        if (cell->sizeTextField->isVisibleTo(cell)) {
            EXPECT_LE(title->geometry().right(), cell->sizeTextField->geometry().left());
            EXPECT_EQ(CellHost::shownText(*cell->sizeTextField), cell->sizeTextField->text()) << "drawn whole";
        }
    }
}

struct PaneCase {
    const char *name;
    CategoryKind kind;
    int pane;
    bool barShown;
    const char *button; // title of the action button when shown
    bool sizeTextEmpty;
};

class MaintenancePanes : public MaintenanceWorkspace, public ::testing::WithParamInterface<PaneCase>
{};

// Choosing a category shows the pane of its kind and fits the bottom bar;
// choosing a list category afterwards brings the list and its bar back.
TEST_P(MaintenancePanes, EachKindShowsItsPaneAndBar)
{
    int row = -1;
    for (int i = 0; i < feature.categoryInfo.size(); ++i)
        if (feature.categoryInfo[i].type == GetParam().kind)
            row = i;
    ASSERT_GE(row, 0);
    choose(row);
    MaintenanceTabViewController *panes = workspace->paneSwitcher();
    EXPECT_EQ(panes->selectedTabViewItemIndex(), GetParam().pane);
    EXPECT_EQ(workspace->currentCategoryIndex(), row);
    EXPECT_EQ(workspace->cleanBtn->isVisibleTo(workspace), GetParam().barShown);
    EXPECT_EQ(workspace->cleanSizeTextField->isVisibleTo(workspace), GetParam().barShown);
    if (GetParam().barShown) {
        EXPECT_EQ(workspace->cleanBtn->text(), QLatin1String(GetParam().button));
        EXPECT_EQ(workspace->cleanSizeTextField->text().isEmpty(), GetParam().sizeTextEmpty);
    }

    choose(3);
    EXPECT_EQ(panes->selectedTabViewItemIndex(), MaintenanceTabViewController::CommonPane);
    EXPECT_TRUE(workspace->cleanBtn->isVisibleTo(workspace));
    EXPECT_EQ(workspace->cleanBtn->text(), QStringLiteral("Clean"));
    EXPECT_TRUE(workspace->cleanSizeTextField->text().startsWith(QStringLiteral("Selection")));
    EXPECT_EQ(panes->commonView()->currentTabSelectIndex, 3);
    EXPECT_EQ(panes->commonView()->titleTextField->text(), feature.categoryInfo[3].title);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MaintenancePanes,
                         ::testing::Values(PaneCase{"List", CategoryKind::Clean, 0, true, "Clean", false},
                                           PaneCase{"Battery", CategoryKind::Battery, 1, false, "", true},
                                           PaneCase{"KeepAwake", CategoryKind::Sleep, 2, true, "No Sleep", true},
                                           PaneCase{"DNS", CategoryKind::DNS, 3, true, "Clean", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Back returns to the landing screen sliding right, notes the landing
// screen for the tool, and the next visit finds the same category current.
TEST_F(MaintenanceWorkspace, BackKeepsTheCurrentCategoryForTheNextVisit)
{
    choose(8);
    workspace->backBtn->click();
    settle();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 6);
    EXPECT_EQ(tabs->rootViewController->viewStatus.value(QStringLiteral("Maintenance")),
              ToolKitSuperViewController::statusEnum::overview);
    landing->scanAction();
    settle();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 7);
    EXPECT_EQ(workspace->currentCategoryIndex(), 8);
    EXPECT_EQ(workspace->paneSwitcher()->selectedTabViewItemIndex(), MaintenanceTabViewController::SleepPane);
}

// The select-all header, the search and the sort act on list categories
// only; on a pane category they change nothing.
TEST_F(MaintenanceWorkspace, ListCommandsAreIgnoredOnPaneCategories)
{
    choose(9);
    const std::optional<FeatureInfo> before = window->featureInfo();
    workspace->rightDetailBtn->setState(1);
    workspace->rightDetailAction(workspace->rightDetailBtn);
    workspace->searchField->setText(QStringLiteral("x"));
    settle();
    EXPECT_EQ(workspace->paneSwitcher()->selectedTabViewItemIndex(), MaintenanceTabViewController::DNSPane);
    for (int i = 0; i < before->categoryInfo.size(); ++i)
        EXPECT_EQ(window->featureInfo()->categoryInfo[i].state, before->categoryInfo[i].state);
}

namespace {

// The check box of category row `row` in the left list, as its cell holds it.
CheckBtn *categoryBox(MaintenanceRootViewController *workspace, int row)
{
    TableView *table = workspace->categoryTableView;
    const QModelIndex index = table->model()->index(row, 0);
    auto *cell = qobject_cast<DetailCategoryCellView *>(table->cellHost()->fillCell(index, table->visualRect(index)));
    return cell ? cell->stateBtn.data() : nullptr;
}

} // namespace

// A list category's box checks the whole category, first bringing the item
// list back when another pane is shown; the boxes of the battery,
// keep-awake and DNS categories (told by kind, not by position) do nothing.
TEST_F(MaintenanceWorkspace, CategoryBoxesCheckListCategoriesOnly)
{
    FeatureInfo withItems = feature;
    for (int i = 0; i < 3; ++i) {
        DetailInfo::Init init{.state = 0,
                              .findex = i,
                              .title = QStringLiteral("item%1").arg(i),
                              .size = 10,
                              .description = {},
                              .childrenInfos = {}};
        init.url = QUrl::fromLocalFile(QStringLiteral("/x/autostart/item%1").arg(i));
        init.kind = DetailKind::File;
        withItems.categoryInfo[6].details.append(DetailInfo::make(std::move(init)));
    }
    window->setFeatureInfo(withItems);
    workspace->reloadTableView();
    choose(9);

    CheckBtn *sleepBox = categoryBox(workspace, 8);
    ASSERT_TRUE(sleepBox);
    sleepBox->setState(1);
    workspace->leftCategoryClickAction(sleepBox);
    settle();
    EXPECT_EQ(workspace->currentCategoryIndex(), 9);
    EXPECT_EQ(window->featureInfo()->categoryInfo[8].state, 0);

    CheckBtn *box = categoryBox(workspace, 6);
    ASSERT_TRUE(box);
    box->setState(1);
    workspace->leftCategoryClickAction(box);
    settle();
    EXPECT_EQ(workspace->currentCategoryIndex(), 6);
    EXPECT_EQ(workspace->paneSwitcher()->selectedTabViewItemIndex(), MaintenanceTabViewController::CommonPane);
    const std::optional<FeatureInfo> after = window->featureInfo();
    EXPECT_EQ(after->categoryInfo[6].state, 1);
    for (const DetailInfoRef &d : after->categoryInfo[6].details)
        EXPECT_EQ(d->state, 1);
    EXPECT_EQ(workspace->cleanSizeTextField->text(), QStringLiteral("Selection 30 bytes"));
}
