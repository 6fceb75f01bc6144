// The uninstaller's application list and file outline, and the result
// page's checks, search, sort and confirmation over applications made at
// test time (no file is touched: nothing is confirmed that would delete).
#include "UninstallerScreenFixture.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "platform/Appearance.h"
#include "support/TestSupport.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/uninstaller/UninstallerDetailDD.h"
#include "ui/uninstaller/UninstallerDetailViewController.h"
#include "ui/uninstaller/UninstallerScanOverViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace uninstallertest;

namespace {

// A record without children. A state of 0 is unchecked and 1 checked; an application whose records
// differ reads -1.
DetailInfoRef item(qint64 findex, const QString &title, qint64 size, int state = 0)
{
    return DetailInfo::make({.state = state,
                             .findex = findex,
                             .title = title,
                             .size = size,
                             .description = {},
                             .childrenInfos = ChildrenInfos(findex, findex, 0, 0)});
}

CategoryInfo application(qint64 finder, const QString &title, QList<DetailInfoRef> details)
{
    // The application's size is the sum of its records, for Notes.app 9'000 + 300 + 70'000 =
    // 79'300.
    qint64 size = 0;
    for (const DetailInfoRef &d : details)
        size += d->size;
    return CategoryInfo(0, finder, title, QString(), std::nullopt, size, QString(), CategoryKind::Clean, details);
}

// Three applications as a scan lists them: bundle first, leftovers behind.
QList<CategoryInfo> applications()
{
    // The sizes of Notes.app run neither up nor down, so a sorted list can always be told from the
    // order given here.
    return {application(0, "Notes.app",
                        {item(0, "Notes.app", 9'000), item(1, "com.notes", 300), item(2, "notes.log", 70'000)}),
            application(1, "NotePad.app", {item(0, "NotePad.app", 4'000), item(1, "NotePad", 1'000)}),
            application(2, "Maps.app", {item(0, "Maps.app", 20'000), item(1, "maps-cache", 2'000)})};
}

// Keeps the order, so comparisons with it check the order too.
QStringList titlesOf(const QList<CategoryInfo> &categories)
{
    QStringList titles;
    for (const CategoryInfo &c : categories)
        titles << c.title;
    return titles;
}

struct FilterCase {
    const char *name;
    QString keyword;
    QStringList shown;
};

class ApplicationFilter : public ::testing::TestWithParam<FilterCase>
{};

// By the application's title alone, in any case, in the list's order; an
// application without records stays listed and no record is dropped.
TEST_P(ApplicationFilter, KeepsTheApplicationsWhoseTitleHoldsTheTerm)
{
    // The extra application has no records; a filter that looks at records would lose it.
    QList<CategoryInfo> list = applications();
    list << application(3, "Empty Notes.app", {});
    UninstallerDetailCategoryDD source(list, QStringLiteral("DetailCategoryCellView"));
    source.reloadCategory(list);
    source.filterCategory(GetParam().keyword);
    EXPECT_EQ(titlesOf(source.filterCategories), GetParam().shown);
    for (const CategoryInfo &shown : source.filterCategories) {
        // Titles are unique in this list, so each shown application finds exactly its own
        // original.
        for (const CategoryInfo &given : list) {
            if (given.title == shown.title) {
                EXPECT_EQ(shown.details.size(), given.details.size()) << shown.title.toStdString();
            }
        }
    }
}

// "cache" occurs only in the record maps-cache, so no application is shown for it; "note" also
// finds "Empty Notes.app" in the middle of a title.
INSTANTIATE_TEST_SUITE_P(
    Terms, ApplicationFilter,
    ::testing::Values(FilterCase{"Empty", "", {"Notes.app", "NotePad.app", "Maps.app", "Empty Notes.app"}},
                      FilterCase{"LowerCaseTerm", "note", {"Notes.app", "NotePad.app", "Empty Notes.app"}},
                      FilterCase{"UpperCaseTerm", "MAPS", {"Maps.app"}}, FilterCase{"RecordTitleOnly", "cache", {}},
                      FilterCase{"NoMatch", "zzz", {}}),
    [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

TEST(UninstallerOutline, AReloadKeepsTheGivenOrderAndTheSearchTerm)
{
    const QList<DetailInfoRef> records = applications().first().details;
    UninstallerDetailDetailDD source(records, QStringLiteral("DetailDetailCellView"), nullptr);
    // Sorted by size the order would be notes.log, Notes.app, com.notes. The reload that follows
    // has to undo this.
    source.sortData(QStringLiteral("descending"), QStringLiteral("size"));
    source.reloadDetails(records);
    QStringList shown;
    for (const DetailInfoRef &d : source.filterDetailsList)
        shown << d->title;
    EXPECT_EQ(shown, (QStringList{"Notes.app", "com.notes", "notes.log"}));
    source.filterDetails(QStringLiteral("LOG"));
    // The term is not given again: the reload itself must apply it to the new records, and "LOG"
    // still finds notes.log.
    source.reloadDetails(records);
    shown.clear();
    for (const DetailInfoRef &d : source.filterDetailsList)
        shown << d->title;
    EXPECT_EQ(shown, QStringList{"notes.log"});
}

class UninstallerResultPage : public UninstallerScreenTest
{
protected:
    // The window after a scan that found `applications()`, on its result page.
    UninstallerDetailViewController *openResults()
    {
        FeatureInfo f = toolkittest::ToolKitEnvironment::tool(QStringLiteral("Uninstaller"));
        f.categoryInfo = applications();
        // Marked as ended before the window opens, so the uninstaller takes the given categories
        // as a finished scan and comes up on the result page.
        Service::ScanStatus::setValue(f.finder, ScanState::end);
        openUninstaller(f);
        return view();
    }
};

TEST_F(UninstallerResultPage, AnApplicationsBoxChecksItAllAndMakesItCurrent)
{
    UninstallerDetailViewController *page = openResults();
    ASSERT_TRUE(page);
    EXPECT_EQ(shownApplications(page), (QStringList{"Notes.app", "NotePad.app", "Maps.app"}));
    EXPECT_EQ(page->currentCategoryIndex(), 0);

    // One record of Maps: Maps reads mixed; its box, clicked, checks all of it.
    chooseApplication(page, "Maps.app");
    EXPECT_EQ(page->currentCategoryIndex(), 2);
    clickItem(page, "maps-cache");
    // One of two records is checked, so the application reads -1, and with it the box over the
    // list of applications.
    EXPECT_EQ(feature()->categoryInfo.at(2).state, -1);
    EXPECT_EQ(page->leftCategoryBtn->state(), -1);
    // A click on a mixed box checks the rest; it does not clear what was checked.
    clickApplication(page, "Maps.app");
    EXPECT_EQ(feature()->categoryInfo.at(2).state, 1);
    // Kept in a variable, because feature() returns a temporary and a loop over its inside would
    // outlive it.
    const std::optional<FeatureInfo> checkedMaps = feature();
    for (const DetailInfoRef &d : checkedMaps->categoryInfo.at(2).details)
        EXPECT_EQ(d->state, 1) << d->title.toStdString();
    // Only Maps.app is checked so far: 20'000 + 2'000.
    EXPECT_EQ(page->cleanSizeTextField->text(), "Selection " + ByteCount::string(22'000));

    // Another application's box makes it current and shows its records.
    clickApplication(page, "NotePad.app");
    EXPECT_EQ(page->currentCategoryIndex(), 1);
    // The right list has moved from Maps.app to NotePad.app, though only a box was clicked and no
    // row chosen.
    EXPECT_EQ(shownItems(page), (QStringList{"NotePad.app", "NotePad"}));
    EXPECT_EQ(page->rightDetailBtn->state(), 1);
    EXPECT_EQ(page->rightDetailSelectTextField->text(), "Deselect All");
    // Clicked again, it unchecks all of them.
    clickApplication(page, "NotePad.app");
    EXPECT_EQ(feature()->categoryInfo.at(1).state, 0);
    EXPECT_EQ(page->rightDetailBtn->state(), 0);
}

TEST_F(UninstallerResultPage, OneTermNarrowsBothListsAndTheHeaderBoxWaitsForItsEnd)
{
    UninstallerDetailViewController *page = openResults();
    ASSERT_TRUE(page);
    page->searchField->setText(QStringLiteral("note"));
    settle();
    EXPECT_EQ(shownApplications(page), (QStringList{"Notes.app", "NotePad.app"}));
    EXPECT_EQ(page->currentCategoryIndex(), 0);
    EXPECT_EQ(shownItems(page), (QStringList{"Notes.app", "com.notes", "notes.log"}));
    // The box over the records stays disabled as long as a term is set and comes back when the
    // field is cleared.
    EXPECT_FALSE(page->rightDetailBtn->isEnabled());

    // The left header also checks what the term hides.
    page->leftCategoryBtn->click();
    settle();
    const std::optional<FeatureInfo> checked = feature();
    // All three are expected, Maps.app included, although "note" hides it.
    for (const CategoryInfo &c : checked->categoryInfo)
        EXPECT_EQ(c.state, 1) << c.title.toStdString();

    page->searchField->setText(QStringLiteral("nothing like it"));
    settle();
    EXPECT_TRUE(shownApplications(page).isEmpty());
    EXPECT_TRUE(shownItems(page).isEmpty());
    // With no application shown none is current, and -1 says so; clearing the term makes the first
    // one current again.
    EXPECT_EQ(page->currentCategoryIndex(), -1);

    page->searchField->clear();
    settle();
    EXPECT_EQ(shownApplications(page).size(), 3);
    EXPECT_EQ(page->currentCategoryIndex(), 0);
    EXPECT_TRUE(page->rightDetailBtn->isEnabled());
}

TEST_F(UninstallerResultPage, ASortLastsUntilTheNextCheck)
{
    UninstallerDetailViewController *page = openResults();
    ASSERT_TRUE(page);
    pickSort(page, QStringLiteral("Size"));
    pickSort(page, QStringLiteral("Descending"));
    // By size descending: 70'000, 9'000, 300.
    EXPECT_EQ(shownItems(page), (QStringList{"notes.log", "Notes.app", "com.notes"}));
    clickItem(page, "Notes.app");
    // The check reloads the records, which brings back the order of the scan.
    EXPECT_EQ(shownItems(page), (QStringList{"Notes.app", "com.notes", "notes.log"}));
    // The menu still marks Size even though the list is no longer sorted by it.
    EXPECT_EQ(page->sortBtn->itemData(page->sortBtn->findText(QStringLiteral("Size")), Qt::CheckStateRole).toInt(),
              Qt::Checked);
}

TEST_F(UninstallerResultPage, CleanAlwaysAsksAndCancelKeepsEverything)
{
    UninstallerDetailViewController *page = openResults();
    ASSERT_TRUE(page);
    clickItem(page, "notes.log");
    // Answers are button indexes; 1 picks the second button of the question.
    answers = {1}; // "Cancel"
    page->cleanBtn->click();
    settle();
    EXPECT_EQ(dialogTexts, (QStringList{"Confirmation", "Are you sure to delete the selected files?"}));
    EXPECT_FALSE(page->isCleaning());
    EXPECT_EQ(feature()->categoryInfo.first().details.size(), 3);
    // After a cancel the check on notes.log is still set, so the selection keeps its 70'000.
    EXPECT_EQ(page->cleanSizeTextField->text(), "Selection " + ByteCount::string(70'000));

    // Nothing checked: the question still comes; "Confirm" frees nothing.
    clickItem(page, "notes.log");
    dialogTexts.clear();
    ASSERT_TRUE(cleanAndWait(page));
    // Title and question, the same two texts as before.
    EXPECT_EQ(dialogTexts.size(), 2);
    EXPECT_EQ(page->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
    EXPECT_EQ(shownApplications(page).size(), 3);
}

TEST_F(UninstallerResultPage, ASwitchOfAppearanceRestylesAndKeepsTheChoice)
{
    UninstallerDetailViewController *page = openResults();
    ASSERT_TRUE(page);
    chooseApplication(page, "Maps.app");
    clickItem(page, "maps-cache");
    for (const QString &name : {Appearance::darkAqua, Appearance::aqua}) {
        Appearance::shared().setForcedName(name);
        // Lets the restyled page finish before it is read.
        settle();
        EXPECT_EQ(UIInfo::colorModel(), name == Appearance::darkAqua ? "Dark" : "Light");
        EXPECT_EQ(page->currentCategoryIndex(), 2);
        EXPECT_EQ(shownItems(page), (QStringList{"Maps.app", "maps-cache"}));
        // One of the two records is checked, and this mixed state has to survive both restylings,
        // as do the current application and its list.
        EXPECT_EQ(page->rightDetailBtn->state(), -1);
        EXPECT_TRUE(page->searchField->isVisible());
    }
    // Without this the last forced name would stay in force for later tests.
    Appearance::shared().setForcedName(std::nullopt);
}

TEST_F(UninstallerResultPage, WhileAScanRunsTheButtonStopsItOnce)
{
    openUninstaller();
    UninstallerScanOverViewController *page = scanPage();
    ASSERT_TRUE(page);
    // A scan of this run still going, as the engine marks it.
    const qint64 id = feature()->finder;
    // Only the entry is set and no engine runs, so no end can arrive and disturb the checks.
    Service::ScanStatus::setValue(id, ScanState::start);
    // The page was drawn before the entry changed, so it is told to look again.
    page->setView();
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Stop");
    EXPECT_FALSE(page->canScan());
    // Reads the entry afresh at each call; a stored value would miss the change made by the click.
    const auto entry = [id] { return Service::ScanStatus::value(id); };
    page->scanBtn->click();
    EXPECT_EQ(entry(), ::rawValue(ScanState::suspend));
    // Pressed again while stopping: nothing starts, nothing changes.
    page->scanBtn->click();
    page->rescanAction();
    EXPECT_EQ(entry(), ::rawValue(ScanState::suspend));
    // Stopping is a request: the status is suspend, but no end has been handled, so the scan does
    // not count as done.
    EXPECT_EQ(page->scanDoneStatus, 0);
}

// Shown again before the engine's end has been handled, the page keeps the
// "Stop" of its own scan; the end brings "View" and "Re-scan".
TEST_F(UninstallerResultPage, ShownAgainMidScanThePageKeepsStop)
{
    openUninstaller();
    UninstallerScanOverViewController *page = scanPage();
    ASSERT_TRUE(page);
    // Starts a real scan; what it sends back waits in the event loop.
    page->scanBtn->click();
    // Nothing the engine sends is handled before the events are spun below.
    page->viewWillAppear();
    // The page must go by its own running scan here, since the end has not reached it whatever the
    // engine has done meanwhile.
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Stop");
    EXPECT_TRUE(page->rescanBtn->isHidden());
    EXPECT_FALSE(page->canScan());
    // Spinning the events lets the end in, and scanDoneStatus turns to 1.
    ASSERT_TRUE(testsupport::spinUntil([page] { return page->scanDoneStatus == 1; }));
    settle();
    page->viewWillAppear();
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "View");
    EXPECT_FALSE(page->rescanBtn->isHidden());
    EXPECT_TRUE(page->canScan());
}

// Handed another tool's record, the page starts no scan and shows none.
TEST_F(UninstallerResultPage, ScanStartsNothingForAnotherToolsRecord)
{
    FeatureInfo other = toolkittest::ToolKitEnvironment::tool(QStringLiteral("Uninstaller"));
    // Same title, different identity: the finder alone marks the record as foreign to this page.
    other.finder += 100;
    openUninstaller(other);
    UninstallerScanOverViewController *page = scanPage();
    ASSERT_TRUE(page);
    page->scanBtn->click();
    settle();
    // The click must not even leave a status entry under the foreign finder.
    EXPECT_FALSE(Service::ScanStatus::contains(other.finder));
    EXPECT_FALSE(page->scanRunning());
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Scan");
}

TEST_F(UninstallerResultPage, AScanPageNeverScannedOffersScanAndAnEmptyRow)
{
    openUninstaller();
    UninstallerScanOverViewController *page = scanPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Scan");
    EXPECT_TRUE(page->rescanBtn->isHidden());
    EXPECT_EQ(page->titleLabel->text(), "Uninstaller");
    // "View" without a finished scan does nothing.
    EXPECT_FALSE(page->watchAction());
    // Tab 9 is UninstallerOverview; a "View" that went through would lead to tab 10.
    EXPECT_EQ(selectedTab(), 9);
    // Percentages: a tenth reads 9 %, the whole 90 %, never above 100 %.
    for (const auto &[share, text] :
         std::initializer_list<std::pair<float, const char *>>{{0.1f, "9%"}, {0.9f, "90%"}, {0.5f, "100%"}}) {
        page->showPercent(share);
        EXPECT_EQ(page->scanPercent->text(), text);
    }
    // One character over the limit: 41 are cut to 40 plus "...", while exactly 40 are shown whole.
    const QString longPath = QString(41, QLatin1Char('a'));
    page->progress(longPath, 0);
    EXPECT_EQ(page->scanPath->text(), QString(40, QLatin1Char('a')) + "...");
    page->progress(longPath.left(40), 0);
    EXPECT_EQ(page->scanPath->text(), longPath.left(40));
}

} // namespace
