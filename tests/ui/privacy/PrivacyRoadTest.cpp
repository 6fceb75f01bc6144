// The privacy tool's road through its window on a temporary home holding
// small Chrome and Firefox profiles: scan, view, check a whole kind and
// single traces, clean, and what is left in the browsers' databases.
#include "../toolkit/ToolKitTestEnvironment.h"

#include "PrivacyFixtures.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "engines/privacy/PrivacyService.h"
#include "engines/privacy/SQLiteUtil.h"
#include "platform/Appearance.h"
#include "support/DiskUsage.h"
#include "support/MountSet.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIUtil.h"
#include "ui/privacy/PrivacyDetailLists.h"
#include "ui/privacy/PrivacyOverViewViewController.h"
#include "ui/privacy/PrivacyScenes.h"
#include "ui/privacy/PrivateDetailViewController.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTest>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

using namespace toolkittest;
using namespace privacyfixtures;

namespace {

// Drives the privacy window with synthetic clicks and compares the footer, lists and alerts with
// the rows and bytes left on disk. The fixture wires the window to a temporary home and answers
// alerts itself, recording them in `asked` and `told`. The usual path is to make profiles, `open`,
// `scanAndView`, tick rows with `clickRow`, then `clean`. Scans and cleans finish asynchronously,
// so helpers spin until the screen reports the end. Profiles must exist before the scan, and byte
// counts must be taken before the clean, because the expected "freed" figure is a difference.
QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    // An unreadable file gives a marker instead of an empty array, so a file that vanished does
    // not compare equal to one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Holds what the tests share: the window, a temporary home and a record of the alerts. Scan status
// is static and outlives a test, so it is reset at both ends; otherwise a finished scan from one
// test would be seen by the next.
class PrivacyRoad : public ::testing::Test
{
protected:
    PrivacyRoad()
    {
        Service::ScanStatus::resetForTesting();
        // A locked database is retried for this long before SQLite reports it busy. Some tests
        // hold a lock throughout a scan or clean, so a short wait keeps them quick.
        SQLiteUtil::setBusyTimeout(std::chrono::milliseconds(50));
        registerPrivacyScenes();
        // Replaces the modal alert, which would block the test with nobody to dismiss it. The
        // lambda reads `answer` when the alert comes up, so a test can change its reply between
        // two clicks.
        UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
            asked << alert.messageText;
            told << alert.informativeText;
            return answer;
        });
    }
    ~PrivacyRoad() override { Service::ScanStatus::resetForTesting(); }

    // Without a feature the window opens on the real Privacy tool. A test passes its own to change
    // the finder, the number under which scan status is kept.
    void open(std::optional<FeatureInfo> feature = std::nullopt)
    {
        window = env.openWindow(feature ? feature : ToolKitEnvironment::tool("Privacy"));
        settle();
    }
    static void settle()
    {
        // Handling one event can post others, such as a layout or repaint after a click, so the
        // queue is run several times. This does not wait for background work; `spinUntil` is used
        // for that.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    ToolKitBottomViewTabViewController *tabs() const { return ToolKitEnvironment::tabsOf(window); }
    // Looks the controller up by tab index at each call and casts it, giving null if that tab
    // holds another type. It can be called while the other tab is the one shown.
    PrivacyOverViewViewController *scanScreen() const
    {
        return qobject_cast<PrivacyOverViewViewController *>(
            tabs()->childViewController(ToolKitSuperViewController::ViewDictionary().value("PrivacyOverview")));
    }
    PrivateDetailViewController *results() const
    {
        return qobject_cast<PrivateDetailViewController *>(
            tabs()->childViewController(ToolKitSuperViewController::ViewDictionary().value("PrivacyDetail")));
    }
    // Uses one button twice: the first click starts the scan, and once its title has become "View"
    // the second click opens the results. The ASSERT macros return from the enclosing function
    // without a value, which is why the helpers that use them are void.
    void scanAndView()
    {
        PrivacyOverViewViewController *s = scanScreen();
        ASSERT_NE(s, nullptr);
        s->scanBtn->click();
        ASSERT_TRUE(testsupport::spinUntil([s] { return s->scanDoneStatus == 1; }));
        EXPECT_EQ(s->scanPercent->text(), "Complete");
        EXPECT_EQ(s->scanBtn->attributedTitle().string, "View");
        s->scanBtn->click();
        settle();
        ASSERT_EQ(tabs()->selectedTabViewItemIndex(),
                  ToolKitSuperViewController::ViewDictionary().value("PrivacyDetail"));
    }
    // Returns the list by value, so a browser's own `state` is a snapshot and has to be fetched
    // again after a click. The detail records inside are shared references and do show later
    // changes.
    QList<CategoryInfo> categories() const
    {
        const std::optional<FeatureInfo> feature = window->featureInfo();
        return feature ? feature->categoryInfo : QList<CategoryInfo>();
    }
    QStringList categoryTitles() const
    {
        QStringList list;
        for (const CategoryInfo &c : categories())
            list << c.title;
        return list;
    }
    // The row of the shown kind (or, under it, the trace at `child`).
    QModelIndex row(const QString &kind, int child = -1) const
    {
        OutlineView *outline = results()->detailOutlineView;
        QAbstractItemModel *model = outline->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            // Compares the record's title and not the text on screen, because the shown title can
            // carry a note, as in "Cookies (...)", and would then no longer match.
            if (results()->detailOutlineDD->itemAt(index)->title != kind)
                continue;
            if (child < 0)
                return index;
            // Asking for a trace opens its kind as a side effect, while asking for the kind alone
            // leaves it closed. Tests that depend on an unopened kind must therefore not pass
            // `child`.
            outline->expand(index);
            return model->index(child, 0, index);
        }
        // A kind that is not listed gives an invalid index, which `clickRow` turns into a test
        // failure.
        return {};
    }
    // Clicks the box of a row, as the user does.
    void clickRow(const QModelIndex &index)
    {
        ASSERT_TRUE(index.isValid());
        OutlineView *outline = results()->detailOutlineView;
        // The row has to be in view first, since the click goes to a position in the viewport and
        // a row scrolled out of sight has no usable rectangle there.
        outline->scrollTo(index);
        settle();
        const QRect r = outline->visualRect(index);
        // The point is measured from the row's own left edge, 23 pixels in, where the box is
        // drawn, and halfway down: in a row 20 pixels high that is 10 below its top.
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, r.topLeft() + QPoint(23, r.height() / 2));
        settle();
    }
    void clickBrowser(int browserRow)
    {
        TableView *table = results()->categoryTableView;
        const QRect r = table->visualRect(table->model()->index(browserRow, 0));
        // Clicks to the right of the row's middle to select the browser without ticking it. The
        // tests count on this: after such a click Firefox's state comes solely from the trace
        // ticked next.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center() + QPoint(40, 0));
        settle();
    }
    // The confirmation is answered inside the click, and the erase then runs on its own until
    // `isCleaning` turns false. The final `settle` lets the rebuilt lists reach the views before a
    // test reads them.
    void clean()
    {
        PrivateDetailViewController *s = results();
        s->cleanBtn->click();
        ASSERT_TRUE(testsupport::spinUntil([s] { return !s->isCleaning(); }));
        settle();
    }
    // The window's category of a browser (its records are the shared ones).
    CategoryInfo browser(const QString &title) const
    {
        for (const CategoryInfo &c : categories())
            if (c.title == title)
                return c;
        // A browser that is not listed gives a default record without groups.
        return {};
    }

    ToolKitEnvironment env;
    Home home; // after the environment: its home is the one the engine reads
    ToolKitMainWindowController *window = nullptr;
    // `asked` and `told` grow together, one entry per alert, so index 1 is the alert after the
    // confirmation. `told.value(1)` is an empty string if that second alert never came.
    QStringList asked;
    QStringList told; // each alert's text under its title
    int answer = 0;   // "Confirm"
};

// Ticks a whole kind in one browser and a single trace in the other, so one clean has to handle
// both forms of selection and still leave neighbouring rows, tables and files as they were.
TEST_F(PrivacyRoad, ScanViewCheckAndCleanLeaveTheOtherRowsAndTablesAlone)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    const FirefoxProfile firefox = makeFirefoxProfile(home);
    ASSERT_EQ(ToolKitEnvironment::tool("Privacy").finder, PrivacyOverViewViewController::kPrivacyFinder);
    open();
    scanAndView();
    EXPECT_EQ(categoryTitles(), (QStringList{"Chrome", "Firefox"})) << "no Safari where there is none";
    PrivateDetailViewController *s = results();
    EXPECT_EQ(s->currentCategoryIndex(), 0);
    EXPECT_EQ(s->detailOutlineDD->filterDetailsList.size(), 8) << "the eight kinds of trace";
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(0));
    EXPECT_FALSE(s->searchField->isVisible());

    // A whole kind of Chrome.
    // Its traces are not opened: the clean takes them as the group's box says.
    clickRow(row("Cookies"));
    const DetailInfoRef cookies = listedGroup(browser("Chrome"), "Cookies");
    EXPECT_EQ(cookies->childCount(), 3);
    EXPECT_EQ(cookies->state, 1);
    // States are 1 for ticked, 0 for unticked and -1 for partly ticked. One of Chrome's eight
    // kinds is ticked, so the browser and the box above its list both show -1, and the label still
    // offers "Select All".
    EXPECT_EQ(browser("Chrome").state, -1);
    EXPECT_EQ(s->rightDetailBtn->state(), -1);
    EXPECT_EQ(s->rightDetailSelectTextField->text(), "Select All");
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(cookies->size));

    // One trace of Firefox: that browser becomes the current one first.
    clickBrowser(1);
    EXPECT_EQ(s->currentCategoryIndex(), 1);
    clickRow(row("Cookies", 0));
    const DetailInfoRef ffCookies = group(browser("Firefox"), "Cookies");
    ASSERT_EQ(ffCookies->children.size(), 3);
    EXPECT_EQ(ffCookies->children[0]->state, 1);
    EXPECT_EQ(ffCookies->children[1]->state, 0);
    EXPECT_EQ(ffCookies->state, -1);
    EXPECT_EQ(browser("Firefox").state, -1);
    // The footer adds up the selection across browsers, not just the one shown: the whole of
    // Chrome's cookies plus the first of Firefox's three.
    EXPECT_EQ(s->cleanSizeTextField->text(),
              "Selection " + ByteCount::string(cookies->size + ffCookies->children[0]->size));

    // A trace checked and unchecked again leaves nothing of it checked.
    clickRow(row("Cookies", 1));
    EXPECT_EQ(ffCookies->children[1]->state, 1);
    clickRow(row("Cookies", 1));
    EXPECT_EQ(ffCookies->children[1]->state, 0);

    // Counts what must survive. The history and login databases were not ticked at all, so their
    // rows have to be the same after the clean.
    const int visits = countRows(chrome.history, "visits");
    const int terms = countRows(chrome.history, "keyword_search_terms");
    const int chromeLogins = countRows(chrome.logins, "logins");
    const int ffVisits = countRows(firefox.places, "moz_historyvisits");
    const int forms = countRows(firefox.formHistory, "moz_formhistory");
    const QByteArray ffLogins = contentsOf(firefox.logins);
    // Measured just before the clean, so that the difference afterwards contains nothing but what
    // the clean gave back.
    const qint64 used = testsupport::usedBytes(home.root());
    clean();
    EXPECT_EQ(asked, (QStringList{"Confirmation"}));
    // What the engine erased (the three Chrome cookies and one of Firefox's)
    // is told as traces, beside the bytes it gave back to the disk.
    EXPECT_EQ(s->cleanSizeTextField->text(),
              "Erased 4 trace(s), " + ByteCount::string(used - testsupport::usedBytes(home.root())) + " freed");
    EXPECT_EQ(countRows(chrome.cookies, "cookies"), 0);
    // One of three Firefox cookies was ticked, so two stay. The second one was ticked and unticked
    // again and must be among them.
    EXPECT_EQ(countRows(firefox.cookies, "moz_cookies"), 2);
    EXPECT_EQ(countRows(chrome.history, "visits"), visits);
    EXPECT_EQ(countRows(chrome.history, "keyword_search_terms"), terms);
    EXPECT_EQ(countRows(chrome.logins, "logins"), chromeLogins);
    EXPECT_EQ(countRows(firefox.places, "moz_historyvisits"), ffVisits);
    EXPECT_EQ(countRows(firefox.formHistory, "moz_formhistory"), forms);
    EXPECT_EQ(contentsOf(firefox.logins), ffLogins);

    // The lists were rebuilt from what is left, on the same browser.
    EXPECT_EQ(s->currentCategoryIndex(), 1);
    // The group is fetched anew, because `ffCookies` still refers to the record from before the
    // rebuild.
    EXPECT_EQ(group(browser("Firefox"), "Cookies")->children.size(), 2);
    EXPECT_TRUE(group(browser("Chrome"), "Cookies")->children.isEmpty());
    EXPECT_EQ(s->detailOutlineDD->filterDetailsList.size(), 8);
    EXPECT_EQ(s->leftCategoryBtn->state(), 0);
    EXPECT_EQ(s->leftCategorySelectTextField->text(), "Select All");
    // The finished selection does not carry over: a browser that was partly ticked, at -1, is back
    // at 0, so another clean would not start with old ticks.
    for (const CategoryInfo &c : categories())
        EXPECT_EQ(c.state, 0) << c.title.toStdString();

    // Back shows the scan screen ready to show the results again.
    s->backBtn->click();
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(),
              ToolKitSuperViewController::ViewDictionary().value("PrivacyOverview"));
    EXPECT_EQ(scanScreen()->scanBtn->attributedTitle().string, "View");
}

// A trace that changed since the listing stays listed, and the end says
// why, in the one outcome every result screen tells; a switch between dark
// and light keeps it.
TEST_F(PrivacyRoad, ATraceChangedSinceTheListingIsToldInTheOutcome)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    clickRow(row("Cookies"));
    // Fixes the listing at three before the database is altered, so that the change below is
    // certain to come after it.
    ASSERT_EQ(listedGroup(browser("Chrome"), "Cookies")->childCount(), 3);
    runSql(chrome.cookies,
           "update cookies set creation_utc = creation_utc + 1 where rowid = (select min(rowid) from cookies);");
    const qint64 used = testsupport::usedBytes(home.root());
    clean();

    // Of three listed cookies one had its `creation_utc` moved by 1 and no longer matches its
    // listing. Two are erased and one row stays, which gives the "2 trace(s)" and "1 item(s)"
    // expected below.
    EXPECT_EQ(countRows(chrome.cookies, "cookies"), 1);
    EXPECT_EQ(asked, (QStringList{"Confirmation", "Not everything was cleaned"}));
    EXPECT_EQ(told.value(1), "1 item(s) changed since the scan and were not deleted.");
    const QString outcome =
        "Erased 2 trace(s), " + ByteCount::string(used - testsupport::usedBytes(home.root())) + " freed";
    EXPECT_EQ(s->cleanSizeTextField->text(), outcome);
    EXPECT_EQ(group(browser("Chrome"), "Cookies")->children.size(), 1) << "the changed row is still listed";
    EXPECT_TRUE(s->cleanBtn->isEnabled());

    // Goes through both modes so that at least one of them is a real change, whichever the desktop
    // started in. A redraw that recomputed the footer would replace the outcome with a selection
    // size.
    for (const char *name : {"NSAppearanceNameDarkAqua", "NSAppearanceNameAqua"}) {
        SCOPED_TRACE(name);
        Appearance::shared().setForcedName(QString::fromLatin1(name));
        settle();
        EXPECT_EQ(s->cleanSizeTextField->text(), outcome);
    }
    // The appearance is shared by the whole process, so the forced mode is lifted or it would
    // reach later tests.
    Appearance::shared().setForcedName(std::nullopt);
}

// The kind is ticked while closed, so its trace rows have not been shown yet. When it opens they
// have to take over the kind's state rather than appear unticked.
TEST_F(PrivacyRoad, AKindTickedBeforeItIsOpenedShowsEveryTraceTicked)
{
    makeChromeProfile(home);
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    clickRow(row("Visit History"));
    const DetailInfoRef visits = listedGroup(browser("Chrome"), "Visit History");
    EXPECT_EQ(visits->state, 1);

    // This call also opens the kind, and the row count below depends on that.
    ASSERT_TRUE(row("Visit History", 0).isValid());
    const QModelIndex kind = row("Visit History");
    const int shown = s->detailOutlineView->model()->rowCount(kind);
    EXPECT_EQ(shown, 4) << "opening the kind shows its traces";
    for (int i = 0; i < shown; ++i) {
        const QModelIndex trace = s->detailOutlineView->model()->index(i, 0, kind);
        // Asks the list's delegate for the cell directly, which tests the state the box is given
        // without needing the row to be scrolled into view.
        auto *cell =
            qobject_cast<PrivacyDetailCellView *>(s->detailOutlineDD->cellViewForIndex(s->detailOutlineView, trace));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->checkBtn->state(), 1) << "trace " << i;
    }
    // Opening the kind must not alter the selection: the footer still shows the kind's size, with
    // its traces not added a second time.
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(visits->size));
}

TEST_F(PrivacyRoad, SortOrdersTheShownKindsUntilTheNextBrowserIsShown)
{
    makeChromeProfile(home);
    makeFirefoxProfile(home);
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    // Changing a combo box from code does not emit `activated`, which Qt keeps for a choice by the
    // user. The signal is therefore emitted by hand, or the sort would not run.
    const auto pick = [s](const QString &title) {
        s->sortBtn->setCurrentIndex(s->sortBtn->findText(title));
        emit s->sortBtn->activated(s->sortBtn->currentIndex());
        settle();
    };
    // Reads the list behind the view, giving sizes and titles in shown order.
    const auto shown = [s] {
        QList<qint64> sizes;
        QStringList titles;
        for (const DetailInfoRef &d : s->detailOutlineDD->filterDetailsList) {
            sizes << d->size;
            titles << d->title;
        }
        return std::pair{sizes, titles};
    };
    const QStringList engineOrder = shown().second;
    // Direction and key are separate choices in the same box, and picking the key must keep the
    // direction picked before it.
    pick("Descending");
    pick("Size");
    const QList<qint64> sizes = shown().first;
    ASSERT_EQ(sizes.size(), 8);
    // Read backwards, a descending list is ascending, and equal sizes are allowed: 9, 4, 4 becomes
    // 4, 4, 9 and passes.
    EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend())) << "largest first";
    // Makes sure the sort moved something. If the engine's order were already by size, the check
    // after changing browser would prove nothing.
    EXPECT_NE(shown().second, engineOrder);
    pick("Ascending");
    pick("Name");
    QStringList byName = engineOrder;
    std::sort(byName.begin(), byName.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(shown().second, byName);

    // Another browser is shown in the order the scan gave.
    clickBrowser(1);
    // `engineOrder` was taken from Chrome but holds for Firefox too, as both list the same eight
    // kinds in the same order.
    EXPECT_EQ(shown().second, engineOrder);
}

// Runs one selection through a refused and then an accepted confirmation, and looks at the window
// in the moment between the start of the clean and its end.
TEST_F(PrivacyRoad, NothingIsEnabledWhileTheCleanWorksAndCancelChangesNothing)
{
    makeChromeProfile(home);
    open();
    PrivacyOverViewViewController *scan = scanScreen();
    scan->scanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([scan] { return scan->scanDoneStatus == 1; }));
    // Marked before the results are first shown: they tell the size at once.
    const qint64 checked = group(browser("Chrome"), "Visit History")->size;
    // A size of zero would make the footer look the same as with nothing ticked.
    ASSERT_GT(checked, 0);
    // Ticks the record directly instead of clicking, since the result screen has not been shown
    // yet and has no row to click.
    Modules::updateState(1, *window, 0, group(browser("Chrome"), "Visit History")->findex, -1);
    scan->scanBtn->click();
    settle();
    PrivateDetailViewController *s = results();
    EXPECT_EQ(s->cleanSizeTextField->text(), "Selection " + ByteCount::string(checked));
    answer = 1; // "Cancel"
    s->cleanBtn->click();
    // Cancelling must stop before the run begins: no progress bar, and the tick stays for the next
    // try.
    EXPECT_FALSE(s->isCleaning());
    EXPECT_FALSE(s->cleanProgressIndicator->isVisible());
    EXPECT_EQ(group(browser("Chrome"), "Visit History")->state, 1);

    answer = 0;
    s->cleanBtn->click();
    // No events are processed between the click and these checks, so they see the window while the
    // clean is still under way.
    ASSERT_TRUE(s->isCleaning());
    EXPECT_TRUE(s->cleanProgressIndicator->isVisible());
    for (QWidget *w : {static_cast<QWidget *>(s->cleanBtn), static_cast<QWidget *>(s->categoryTableView),
                       static_cast<QWidget *>(s->detailOutlineView), static_cast<QWidget *>(s->leftCategoryBtn),
                       static_cast<QWidget *>(s->rightDetailBtn), static_cast<QWidget *>(s->sortBtn)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // A box clicked meanwhile changes no record, and no scan can start.
    s->rightDetailAction(s->rightDetailBtn);
    // Scanning is refused until the clean ends, as a scan would rebuild the lists the clean is
    // working from.
    EXPECT_FALSE(scanScreen()->canScan());
    ASSERT_TRUE(testsupport::spinUntil([s] { return !s->isCleaning(); }));
    EXPECT_TRUE(s->cleanBtn->isEnabled());
    EXPECT_TRUE(s->detailOutlineView->isEnabled());
    EXPECT_FALSE(s->cleanProgressIndicator->isVisible());
    EXPECT_TRUE(group(browser("Chrome"), "Visit History")->children.isEmpty());
    EXPECT_TRUE(s->cleanSizeTextField->text().startsWith("Erased "));
}

// Covers a lock at two moments: during the scan, when the traces cannot be read, and during the
// clean, when they are listed but cannot be erased.
TEST_F(PrivacyRoad, ADatabaseTheBrowserHoldsKeepsItsKindListedAndSaysSo)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    open();
    {
        // The braces end the lock once the results are shown, so the row count further down can
        // open the database again.
        const Lock held(chrome.cookies);
        scanAndView();
    }
    PrivateDetailViewController *s = results();
    const QModelIndex cookies = row("Cookies");
    ASSERT_TRUE(cookies.isValid()) << "the kind stays listed";
    const QString note = PrivacyDetailDetailDD::heldNote();
    const DetailInfo *item = s->detailOutlineDD->itemAt(cookies);
    EXPECT_TRUE(PrivacyDetailDetailDD::shownTitle(*item).contains(note));
    // The note belongs to the kind whose database was held. Visit History lives in another file
    // and must not carry it.
    EXPECT_FALSE(PrivacyDetailDetailDD::shownTitle(*s->detailOutlineDD->itemAt(row("Visit History"))).contains(note));
    EXPECT_EQ(countRows(chrome.cookies, "cookies"), 3);

    // Held again while the clean runs: nothing is erased, and the traces stay.
    s->initData();
    clickRow(row("Visit History"));
    const int visits = countRows(chrome.history, "visits");
    // With no visits to begin with, an unchanged count would pass without showing anything.
    ASSERT_GT(visits, 0);
    {
        const Lock held(chrome.history);
        clean();
    }
    // When no trace was erased the footer uses the form "Cleaned" with a size instead of "Erased 0
    // trace(s)".
    EXPECT_EQ(s->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
    EXPECT_EQ(countRows(chrome.history, "visits"), visits);
    EXPECT_FALSE(group(browser("Chrome"), "Visit History")->children.isEmpty());
}

TEST_F(PrivacyRoad, CleanedIsWhatLeftTheDiskNotTheListedLength)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    // The file is 64 << 20, or 67,108,864 bytes long, yet has little data on disk. A footer that
    // added up lengths would claim about 64 MB freed, far more than the disk got back.
    testsupport::writeSparse(chrome.localStorage + "/leveldb/sparse.bin", 64 << 20, 4096);
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    clickRow(row("HTML5 Local Storage"));
    ASSERT_EQ(listedGroup(browser("Chrome"), "HTML5 Local Storage")->state, 1);
    const qint64 used = testsupport::usedBytes(home.root());
    // Counted before the clean, because the lists are rebuilt afterwards and the erased traces are
    // gone from them.
    const qsizetype traces = listedGroup(browser("Chrome"), "HTML5 Local Storage")->childCount();
    ASSERT_GT(traces, 0);

    clean();

    EXPECT_FALSE(QFileInfo::exists(chrome.localStorage + "/leveldb"));
    const qint64 left = used - testsupport::usedBytes(home.root());
    // A lower bound: the sparse file's 4096 bytes must come back, and the other files in the
    // folder may add to that. The exact figure is checked against the footer next.
    EXPECT_GE(left, 4096);
    EXPECT_EQ(s->cleanSizeTextField->text(),
              QString("Erased %1 trace(s), %2 freed").arg(traces).arg(ByteCount::string(left)));
}

// Rows leave a database that keeps its pages: the footer still tells that
// the traces went, and only then how much the disk got back.
TEST_F(PrivacyRoad, ErasedRowsAreToldAsTracesBesideTheBytesFreed)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    clickRow(row("Visit History"));
    const qsizetype traces = listedGroup(browser("Chrome"), "Visit History")->childCount();
    ASSERT_GT(traces, 0);
    ASSERT_GT(countRows(chrome.history, "visits"), 0);
    const qint64 used = testsupport::usedBytes(home.root());

    clean();

    EXPECT_EQ(countRows(chrome.history, "visits"), 0);
    // SQLite keeps emptied pages inside the file for reuse, so this can be small even though the
    // rows are gone. The footer is compared with the measured difference, not with the size listed
    // before.
    const qint64 freed = used - testsupport::usedBytes(home.root());
    EXPECT_EQ(s->cleanSizeTextField->text(),
              QString("Erased %1 trace(s), %2 freed").arg(traces).arg(ByteCount::string(freed)));
}

// Another program holding a browser's database through the erase, without
// the browser's lock: a reader's open transaction (the commit is refused)
// in this process, or the sqlite3 shell holding the write lock.
struct Holder {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Holds the database until the returned object goes.
    std::function<std::shared_ptr<void>(const QString &database)> hold;
};

// Opens a read transaction and hands it back as an owning pointer. A plain `begin` takes no lock;
// the select after it takes the shared lock, which then lasts until the deleter rolls back and
// closes. The database must have a `cookies` table for the select to work.
std::shared_ptr<void> readerTransaction(const QString &database)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "begin; select count(*) from cookies;", nullptr, nullptr, nullptr), SQLITE_OK);
    return std::shared_ptr<void>(db, [](void *held) {
        sqlite3_exec(static_cast<sqlite3 *>(held), "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(static_cast<sqlite3 *>(held));
    });
}

// Takes the lock from a separate process, so the engine meets a holder outside its own. The
// returned pointer owns both the process and, through it, the lock.
std::shared_ptr<void> sqliteShell(const QString &database)
{
    auto shell = std::make_shared<QProcess>();
    // The shell takes no "--"; the path is absolute, never read as an option.
    shell->start("sqlite3", {database});
    EXPECT_TRUE(shell->waitForStarted());
    shell->write("begin exclusive;\nselect 'held';\n");
    // The shell answers once the lock is its own.
    EXPECT_TRUE(testsupport::spinUntil([&] {
        // Waits up to 50 ms per turn and then peeks without consuming, so an answer arriving in
        // two pieces is still found whole on a later turn.
        shell->waitForReadyRead(50);
        return shell->peek(64).contains("held");
    })) << "the sqlite3 shell never took the lock";
    // The deleter keeps its own copy of `shell`, which holds the process object alive after this
    // function returns. Closing its input makes the shell exit, and waiting for that means the
    // lock is gone by the time the pointer's reset returns.
    return std::shared_ptr<void>(shell.get(), [shell](void *) {
        shell->closeWriteChannel();
        shell->waitForFinished();
    });
}

// Runs the test below once per holder, so a lock inside the process and one outside it must lead
// to the same words.
class ADatabaseHeldByAnotherProgram : public PrivacyRoad, public ::testing::WithParamInterface<Holder>
{};

// Nothing changed: what stayed is told in use, with its kind, and stays
// listed with the same note; no row went.
TEST_P(ADatabaseHeldByAnotherProgram, IsToldInUseNotChanged)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    // Two kinds from two databases are ticked and one database is held, which shows that a refusal
    // for one does not stop the other.
    clickRow(row("Cookies"));
    clickRow(row("Visit History"));
    ASSERT_EQ(listedGroup(browser("Chrome"), "Cookies")->childCount(), 3);
    ASSERT_GT(countRows(chrome.history, "visits"), 0);

    // Taken after the scan, so the cookies were listed normally and the lock is met by the erase
    // alone.
    std::shared_ptr<void> held = GetParam().hold(chrome.cookies);
    // The desktop turns dark while the end's alert is open: the page takes
    // the new mode with its bar gone, as the clean is over.
    std::optional<bool> barUnderTheAlert;
    // Stands in for the fixture's presenter and records alerts in the same way, but also changes
    // the mode and runs events while the second alert is still open.
    UIUtil::setDialogPresenterForTesting([&](const UIUtil::Alert &alert) {
        asked << alert.messageText;
        told << alert.informativeText;
        if (alert.messageText == "Not everything was cleaned") {
            Appearance::shared().setForcedName(Appearance::darkAqua);
            settle();
            barUnderTheAlert = s->cleanProgressIndicator->isVisible();
        }
        return answer;
    });
    clean();
    Appearance::shared().setForcedName(std::nullopt);
    // Lets go before the rows are counted, because an exclusive lock would keep the count from
    // reading the database.
    held.reset();
    // Left unset if the alert never came, so this tells a missing alert apart from a bar that was
    // hidden as expected.
    EXPECT_EQ(barUnderTheAlert, std::optional<bool>(false));

    EXPECT_EQ(countRows(chrome.cookies, "cookies"), 3);
    EXPECT_EQ(countRows(chrome.history, "visits"), 0) << "a database nothing held is erased";
    EXPECT_EQ(asked, (QStringList{"Confirmation", "Not everything was cleaned"}));
    EXPECT_EQ(told.value(1), "Chrome, Cookies (" + PrivacyDetailDetailDD::inUseNote() + ")");
    EXPECT_FALSE(told.value(1).contains("changed"));
    const DetailInfoRef cookies = listedGroup(browser("Chrome"), "Cookies");
    EXPECT_EQ(cookies->childCount(), 3);
    EXPECT_EQ(PrivacyDetailDetailDD::shownTitle(*s->detailOutlineDD->itemAt(row("Cookies"))),
              "Cookies (" + PrivacyDetailDetailDD::inUseNote() + ")");

    // Once the program has let go, the next clean erases what stayed ticked.
    asked.clear();
    told.clear();
    // No row is clicked again before this. The tick on Cookies has to have survived the failed
    // attempt for the clean to find anything.
    clean();
    EXPECT_EQ(countRows(chrome.cookies, "cookies"), 0);
    EXPECT_EQ(asked, (QStringList{"Confirmation"}));
}

// A profile on a disk that became read-only since the scan: nothing changed,
// so what stayed is told not erased and why, never as changed.
TEST_F(PrivacyRoad, AProfileOnAReadOnlyDiskIsToldNotErasedWithWhy)
{
    // Mounting needs rights that not every machine gives, so the test is skipped with the reason
    // instead of failing there.
    if (const std::string why = MountSet::unavailable(MountSet::Kind::Tmpfs); !why.empty())
        GTEST_SKIP() << why;
    const ChromeProfile chrome = makeChromeProfile(home);
    // A local of the test, so it is destroyed before the fixture's `home`, whose folder the mount
    // lies in.
    MountSet mounts;
    ASSERT_TRUE(mounts.tmpfsInPlace(chrome.support));
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    clickRow(row("Cookies"));
    ASSERT_EQ(listedGroup(browser("Chrome"), "Cookies")->childCount(), 3);
    // Switched after the scan and the tick: the listing is complete and the failure comes from the
    // erase.
    ASSERT_TRUE(MountSet::readOnly(chrome.support));

    clean();

    EXPECT_EQ(countRows(chrome.cookies, "cookies"), 3);
    EXPECT_EQ(asked, (QStringList{"Confirmation", "Not everything was cleaned"}));
    const QString note = "not erased: the disk is read-only";
    // Ties the wording to the system error: `EROFS` must produce this text, and the alert and the
    // list below both have to use it.
    EXPECT_EQ(PrivacyDetailDetailDD::failedNote(EROFS), note);
    EXPECT_EQ(told.value(1), "Chrome, Cookies (" + note + ")");
    EXPECT_FALSE(told.value(1).contains("changed"));
    EXPECT_EQ(PrivacyDetailDetailDD::shownTitle(*s->detailOutlineDD->itemAt(row("Cookies"))), "Cookies (" + note + ")");
}

// The generator names the cases after the holder, so a failure reads "AReadersTransaction" instead
// of an index.
INSTANTIATE_TEST_SUITE_P(Holders, ADatabaseHeldByAnotherProgram,
                         ::testing::Values(Holder{"AReadersTransaction", readerTransaction},
                                           Holder{"TheSqlite3Shell", sqliteShell}),
                         [](const auto &info) { return std::string(info.param.name); });

// Ticks the same kind in both browsers and lets one of them start before the clean, so the refusal
// has to apply to that browser alone.
TEST_F(PrivacyRoad, ABrowserStartedAfterTheScanIsLeftWholeAndTheWindowSaysSo)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    const FirefoxProfile firefox = makeFirefoxProfile(home);
    open();
    scanAndView();
    PrivateDetailViewController *s = results();
    clickRow(row("Cookies"));
    clickBrowser(1);
    clickRow(row("Cookies"));
    ASSERT_EQ(listedGroup(browser("Chrome"), "Cookies")->state, 1);
    ASSERT_EQ(listedGroup(browser("Firefox"), "Cookies")->state, 1);
    // Chrome starts: its mark appears in its profile folder.
    ASSERT_EQ(::symlink(QString("somehost-%1").arg(getpid()).toUtf8().constData(),
                        (chrome.support + "/SingletonLock").toUtf8().constData()),
              0);

    const qint64 used = testsupport::usedBytes(home.root());
    clean();

    // Chrome's three cookies are ticked but stay, while Firefox's three go, which is why the
    // footer below counts 3 and not 6.
    EXPECT_EQ(countRows(chrome.cookies, "cookies"), 3);
    EXPECT_EQ(countRows(firefox.cookies, "moz_cookies"), 0);
    EXPECT_EQ(s->cleanSizeTextField->text(),
              "Erased 3 trace(s), " + ByteCount::string(used - testsupport::usedBytes(home.root())) + " freed");
    ASSERT_EQ(asked, (QStringList{"Confirmation", "Not everything was cleaned"}));
    // The alert names just the browser here, since all of it was left alone; a single held
    // database is told with its kind, as in "Chrome, Cookies (...)".
    EXPECT_EQ(told.last(), "Chrome (" + PrivacyDetailDetailDD::heldNote() + ")");
    // Chrome's traces stay listed, and its kind says why.
    clickBrowser(0);
    const DetailInfoRef cookies = listedGroup(browser("Chrome"), "Cookies");
    EXPECT_EQ(cookies->childCount(), 3);
    EXPECT_TRUE(PrivacyDetailDetailDD::shownTitle(*s->detailOutlineDD->itemAt(row("Cookies")))
                    .contains(PrivacyDetailDetailDD::heldNote()));
}

TEST_F(PrivacyRoad, ARescanWithFewerBrowsersShowsTheFirstOne)
{
    const ChromeProfile chrome = makeChromeProfile(home);
    const FirefoxProfile firefox = makeFirefoxProfile(home);
    open();
    scanAndView();
    // Leaves index 1 as the current browser, which will lie past the end once the list holds a
    // single entry.
    clickBrowser(1);
    ASSERT_EQ(results()->currentCategoryIndex(), 1);
    results()->backBtn->click();
    settle();

    // Firefox's profiles go.
    QDir profiles(firefox.folder);
    // Goes up to the parent so that the whole profiles folder is removed, not just the one profile
    // in it.
    profiles.cdUp();
    ASSERT_TRUE(profiles.removeRecursively());
    PrivacyOverViewViewController *scan = scanScreen();
    // Uses the separate rescan button, since the main one now reads "View" and would show the old
    // results.
    scan->rescanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([scan] { return scan->scanDoneStatus == 1; }));
    EXPECT_EQ(categoryTitles(), (QStringList{"Chrome"}));
    scan->scanBtn->click();
    settle();
    // The remembered index 1 must fall back to 0, in the controller and in the table's own
    // selection, or the window would show kinds of a browser no longer listed.
    EXPECT_EQ(results()->currentCategoryIndex(), 0);
    EXPECT_EQ(results()->categoryTableView->currentIndex().row(), 0);
    EXPECT_EQ(results()->detailOutlineDD->filterDetailsList.size(), 8);
    results()->backBtn->click();
    settle();

    // Then Chrome's support folder: no browser is left to show.
    QDir chromeSupport(chrome.folder);
    chromeSupport.cdUp();
    ASSERT_TRUE(chromeSupport.removeRecursively());
    scan->rescanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([scan] { return scan->scanDoneStatus == 1; }));
    EXPECT_TRUE(categoryTitles().isEmpty());
    scan->scanBtn->click();
    settle();
    // With no browsers there is no index to fall back to, and the kinds of the last one shown must
    // be cleared as well.
    EXPECT_EQ(results()->categoryTableView->model()->rowCount(), 0);
    EXPECT_TRUE(results()->detailOutlineDD->filterDetailsList.isEmpty());
}

// Gives the window a finder the privacy scan does not handle. The screen still has to reach its
// end state, with no browsers and a size of zero, instead of waiting for an answer.
TEST_F(PrivacyRoad, AFeatureTheScanDoesNotAnswerForStillEnds)
{
    FeatureInfo other = ToolKitEnvironment::tool("Privacy");
    other.finder = 77;
    open(other);
    PrivacyOverViewViewController *s = scanScreen();
    s->scanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([s] { return s->scanDoneStatus == 1; }));
    EXPECT_EQ(s->scanBtn->attributedTitle().string, "View");
    EXPECT_EQ(qobject_cast<QLabel *>(s->cateArray.value(0).value(2))->text(), ByteCount::string(0));
    EXPECT_TRUE(categories().isEmpty());
    // Status is kept by finder, so the end has to be recorded under 77, the number this window was
    // opened with.
    EXPECT_EQ(Service::ScanStatus::value(77), rawValue(ScanState::end));
    EXPECT_FALSE(s->scanRunning());
}

// Starts a second run outside the window and freezes it, so the check for a busy connection can be
// made without depending on timing.
TEST_F(PrivacyRoad, NoScanStartsWhileAnotherPrivacyRunHoldsTheConnection)
{
    open();
    // A queue that keeps the other run's work until the test lets it go.
    struct Held : DispatchQueue {
        Held() : DispatchQueue(QStringLiteral("held"), DispatchQoS::Default) {}
        bool isSerial() const override { return true; }
        // Stores the work instead of running it, so the other run stays started but unfinished for
        // as long as the test wants.
        void async(Work work) override { items.append(std::move(work)); }
        void sync(Work work) override { work(); }
        QList<Work> items;
    };
    auto queue = std::make_shared<Held>();
    FeatureInfo elsewhere = ToolKitEnvironment::tool("Privacy");
    // A different finder gives the other run its own status entry, so the check on
    // `kPrivacyFinder` below speaks for the window alone.
    elsewhere.finder = 55;
    bool otherDone = false;
    PrivacyService::scanPrivacy(
        elsewhere, "pro", {}, {}, {}, [&](const FeatureInfo &, qint64) { otherDone = true; }, queue);
    PrivacyOverViewViewController *s = scanScreen();
    EXPECT_FALSE(s->canScan());
    s->scanBtn->click();
    settle();
    // The click is ignored: the title stays "Scan" and no status was entered for the window's
    // finder.
    EXPECT_EQ(s->scanBtn->attributedTitle().string, "Scan");
    EXPECT_FALSE(Service::ScanStatus::contains(PrivacyOverViewViewController::kPrivacyFinder));

    // Takes the list out before walking it, so work that queues more appends to the new list and
    // does not disturb the loop.
    for (const auto &work : std::exchange(queue->items, {}))
        work();
    // The connection is free again once the other run has called back, so the window may scan from
    // here on.
    ASSERT_TRUE(testsupport::spinUntil([&] { return otherDone; }));
    EXPECT_TRUE(s->canScan());
    s->scanBtn->click();
    EXPECT_EQ(s->scanBtn->attributedTitle().string, "Stop");
    // Waits for the scan to finish, so that it is not still running when the fixture and its home
    // are torn down.
    ASSERT_TRUE(testsupport::spinUntil([s] { return s->scanDoneStatus == 1; }));
}

} // namespace
