// The whole road of a junk feature through its window, against the real
// helper process on a temporary socket: scan, review, check, search, sort,
// clean, "Cleaned", back to the scan screen and back to the main window.
// Every file lives in the test's temporary home.
#include "JunkScreenFixture.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "core/SwitchLanguageService.h"
#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"
#include "support/Undeletable.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/MainWindowController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/junk/SystemJunkDetailViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/shell/RootMainWindowController.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace junktest;

namespace {

class JunkRoad : public JunkScreenTest
{
protected:
    void SetUp() override
    {
        JunkScreenTest::SetUp();
        installer = std::make_shared<clienttest::FakeInstaller>();
    }
    void TearDown() override
    {
        JunkScreenTest::TearDown();
        XPCUtil::setMainForTesting(nullptr);
    }

    void useHelper(const QString &socket, std::chrono::milliseconds timeLimit = std::chrono::milliseconds(3000))
    {
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), socket, installer, printed);
        c.timeLimit = timeLimit;
        XPCUtil::setMainForTesting(XPCUtil::create(c));
    }

    // The trash of a user who threw away a report, a photo folder, notes
    // and a disk image, written out so each takes its blocks on the disk.
    void fillTrash()
    {
        const auto write = [this](const char *name, int bytes) {
            testsupport::writeFile(trash(QLatin1String(name)), QByteArray(bytes, 't'));
        };
        write("Quarterly report.pdf", 40'000);
        write("Holiday photos/beach.jpg", 120'000);
        write("Holiday photos/sunset.jpg", 80'000);
        write("notes.txt", 2'000);
        write("installer.iso", 900'000);
    }
    // What removing a trash entry gives back to the disk.
    qint64 leaving(const char *name) const { return testsupport::leavingBytes(trash(QLatin1String(name))); }

    // Scans the feature and opens its results.
    SystemJunkDetailViewController *scanAndView()
    {
        EXPECT_TRUE(scanToCompletion());
        scanScreen()->scanBtn->click(); // "View"
        settle();
        return resultScreen();
    }

    // The shown row of the item list holding the record titled `title`.
    QModelIndex rowOf(const QString &title) const
    {
        OutlineView *outline = resultScreen()->detailOutlineView;
        for (int r = 0; r < outline->model()->rowCount(); ++r) {
            const QModelIndex index = outline->model()->index(r, 0);
            if (resultScreen()->detailOutlineDD->itemAt(index)->title == title)
                return index;
        }
        return {};
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const DetailInfoRef &d : resultScreen()->detailOutlineDD->filterDetailsList)
            titles << d->title;
        return titles;
    }
    // Clicks the check box of an item row, as the user does.
    void clickItem(const QString &title)
    {
        OutlineView *outline = resultScreen()->detailOutlineView;
        const QModelIndex index = rowOf(title);
        ASSERT_TRUE(index.isValid()) << title.toStdString();
        const QRect row = outline->visualRect(index);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(23, row.height() / 2));
        settle();
    }
    void pickSort(const QString &title)
    {
        QComboBox *sort = resultScreen()->sortBtn;
        sort->setCurrentIndex(sort->findText(title));
        emit sort->activated(sort->currentIndex());
        settle();
    }
    bool cleanAndWait()
    {
        SystemJunkDetailViewController *screen = resultScreen();
        screen->cleanBtn->click();
        const bool done = testsupport::spinUntil([screen] { return !screen->isCleaning(); });
        settle();
        return done;
    }

    std::shared_ptr<clienttest::FakeInstaller> installer;
    clienttest::PrintedLines printed;
    helpertest::HelperProcess helper;
};

TEST_F(JunkRoad, TrashBinsFromScanToCleanedAndBackHome)
{
    fillTrash();
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    ASSERT_EQ(tabs()->selectedTabViewItemIndex(), 4);

    // Scan: the summary row ends with what the trash holds.
    ASSERT_TRUE(scanToCompletion());
    ConcisionScanViewController *scan = scanScreen();
    EXPECT_EQ(scan->scanPercent->text(), "Complete");
    EXPECT_EQ(qobject_cast<QLabel *>(scan->cateArray.value(0).value(2).data())->text(), ByteCount::string(1'142'000));
    EXPECT_TRUE(scan->rescanBtn->isVisible());

    // View: the result screen lists the trash's entries.
    scan->scanBtn->click();
    settle();
    ASSERT_EQ(tabs()->selectedTabViewItemIndex(), 1);
    EXPECT_EQ(tabs()->rootViewController->viewStatus.value(QStringLiteral("Trash Bins")),
              CleanSuperViewController::statusEnum::detail);
    SystemJunkDetailViewController *result = resultScreen();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->detailNameTextField->text(), "Trash");
    EXPECT_EQ(shownTitles().size(), 4);

    // The registry offers the trash checked; start from nothing checked.
    EXPECT_EQ(result->leftCategoryBtn->state(), 1);
    EXPECT_EQ(result->leftCategorySelectTextField->text(), "Deselect All");
    result->leftCategoryBtn->click();
    EXPECT_EQ(result->leftCategoryBtn->state(), 0);
    EXPECT_EQ(result->cleanSizeTextField->text(), "Selection " + ByteCount::string(0));

    // Check: the report and the photo folder.
    clickItem(QStringLiteral("Quarterly report.pdf"));
    clickItem(QStringLiteral("Holiday photos"));
    EXPECT_EQ(record(QStringLiteral("Quarterly report.pdf"))->state, 1);
    EXPECT_EQ(result->rightDetailBtn->state(), -1);
    EXPECT_EQ(result->cleanSizeTextField->text(), "Selection " + ByteCount::string(240'000));

    // Search narrows both lists and leaves the marks alone.
    result->searchField->setText(QStringLiteral("PHOTO"));
    settle();
    EXPECT_EQ(shownTitles(), QStringList{"Holiday photos"});
    EXPECT_FALSE(result->rightDetailBtn->isEnabled());
    result->searchField->setText(QStringLiteral("no such file"));
    settle();
    EXPECT_EQ(result->currentCategoryIndex(), -1);
    EXPECT_TRUE(shownTitles().isEmpty());
    result->searchField->clear();
    settle();
    EXPECT_EQ(shownTitles().size(), 4);
    EXPECT_TRUE(result->rightDetailBtn->isEnabled());
    EXPECT_EQ(result->cleanSizeTextField->text(), "Selection " + ByteCount::string(240'000));

    // Sort by size, largest first; then checked ones first.
    pickSort(QStringLiteral("Size"));
    pickSort(QStringLiteral("Descending"));
    EXPECT_EQ(shownTitles(), (QStringList{"installer.iso", "Holiday photos", "Quarterly report.pdf", "notes.txt"}));
    pickSort(QStringLiteral("Selection"));
    const QStringList bySelection = shownTitles();
    EXPECT_EQ(QSet<QString>(bySelection.begin(), bySelection.begin() + 2),
              (QSet<QString>{"Holiday photos", "Quarterly report.pdf"}));

    // The disk image is one only the helper may remove.
    record(QStringLiteral("installer.iso"))->canModify = false;
    clickItem(QStringLiteral("installer.iso"));

    // Clean: the question, then the items go, through the helper where needed.
    const qint64 freed = leaving("Quarterly report.pdf") + leaving("Holiday photos") + leaving("installer.iso");
    dialogTexts.clear();
    ASSERT_TRUE(cleanAndWait());
    EXPECT_EQ(dialogTexts, (QStringList{"Confirmation", "Are you sure to delete the selected files?"}));
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("Quarterly report.pdf"))));
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("Holiday photos"))));
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("installer.iso"))));
    EXPECT_TRUE(QFile::exists(trash(QStringLiteral("notes.txt"))));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(freed));
    EXPECT_EQ(shownTitles(), QStringList{"notes.txt"});
    EXPECT_TRUE(result->cleanProgrss->isHidden());
    EXPECT_TRUE(result->cleanBtn->isEnabled());

    // Back to the scan screen; "View" shows the same results, and the
    // outcome with them: only a scan or a clean ends it.
    result->backBtn->click();
    settle();
    EXPECT_EQ(tabs()->selectedTabViewItemIndex(), 4);
    EXPECT_EQ(tabs()->rootViewController->viewStatus.value(QStringLiteral("Trash Bins")),
              CleanSuperViewController::statusEnum::scan);
    EXPECT_EQ(qobject_cast<QLabel *>(scan->cateArray.value(0).value(2).data())->text(), ByteCount::string(2'000));
    scan->scanBtn->click();
    settle();
    ASSERT_EQ(tabs()->selectedTabViewItemIndex(), 1);
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(freed));
    result->backBtn->click();
    settle();
    // And from the scan screen back to the main window.
    scan->backBtn->click();
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    ASSERT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(RootMainWindowController::rootMainWindowController()->window()->isVisible());
}

// A clean that leaves nothing to list says so in the empty pane.
TEST_F(JunkRoad, ATrashCleanedToTheLastItemSaysNothingIsLeft)
{
    fillTrash();
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->emptyTextField && result->emptyTextField->isVisible());

    ASSERT_TRUE(cleanAndWait());
    EXPECT_TRUE(shownTitles().isEmpty());
    ASSERT_TRUE(result->emptyTextField);
    EXPECT_TRUE(result->emptyTextField->isVisible());
    EXPECT_EQ(result->emptyTextField->text(), "Nothing is left here: everything listed was cleaned.");
}

// An empty Trash scanned and viewed says why the panes are empty, and a
// clean that empties a full one still says that it did.
TEST_F(JunkRoad, AnEmptyTrashViewedSaysNothingWasFound)
{
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(shownTitles().isEmpty());
    ASSERT_TRUE(result->emptyTextField);
    EXPECT_TRUE(result->emptyTextField->isVisible());
    EXPECT_EQ(result->emptyTextField->text(), "Nothing was found here: the scan listed nothing to clean.");
}

TEST_F(JunkRoad, WithoutTheHelperOnlyWhatTheUserMayDeleteGoes)
{
    fillTrash();
    installer->result = 1010; // the helper cannot be put in place
    useHelper(home(QStringLiteral("no-helper.sock")));
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    result->leftCategoryBtn->setState(0);
    result->leftCategoryAction(result->leftCategoryBtn);
    record(QStringLiteral("installer.iso"))->canModify = false;
    clickItem(QStringLiteral("installer.iso"));
    clickItem(QStringLiteral("notes.txt"));
    const qint64 notes = leaving("notes.txt");

    ASSERT_TRUE(cleanAndWait());
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("notes.txt"))));
    EXPECT_TRUE(QFile::exists(trash(QStringLiteral("installer.iso"))));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(notes));
    EXPECT_TRUE(shownTitles().contains("installer.iso"));
    EXPECT_EQ(record(QStringLiteral("installer.iso"))->state, 1);
}

TEST_F(JunkRoad, AFileThatCannotBeDeletedStaysAndCountsNothing)
{
    fillTrash();
    Undeletable locked(trash(QStringLiteral("Holiday photos")));
    if (!locked.ok())
        GTEST_SKIP() << "this file system cannot keep a file from being deleted";
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    result->leftCategoryBtn->setState(0);
    result->leftCategoryAction(result->leftCategoryBtn);
    clickItem(QStringLiteral("Holiday photos"));
    clickItem(QStringLiteral("notes.txt"));
    const qint64 notes = leaving("notes.txt");

    ASSERT_TRUE(cleanAndWait());
    EXPECT_TRUE(QFile::exists(trash(QStringLiteral("Holiday photos/beach.jpg"))));
    EXPECT_TRUE(QFile::exists(trash(QStringLiteral("Holiday photos/sunset.jpg"))));
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("notes.txt"))));
    // The folder stays listed and counts nothing as freed.
    EXPECT_TRUE(shownTitles().contains("Holiday photos"));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(notes));
}

// Trashed again under the same name after the scan: the ticked item is no
// longer the listed one. It stays, stays listed, and the end says so.
TEST_F(JunkRoad, AnItemChangedSinceTheScanStaysAndTheEndSaysSo)
{
    fillTrash();
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    result->leftCategoryBtn->setState(0);
    result->leftCategoryAction(result->leftCategoryBtn);
    clickItem(QStringLiteral("notes.txt"));
    clickItem(QStringLiteral("Quarterly report.pdf"));
    const qint64 report = leaving("Quarterly report.pdf");
    ASSERT_TRUE(QFile::remove(trash(QStringLiteral("notes.txt"))));
    testsupport::writeSized(trash(QStringLiteral("notes.txt")), 3'000);
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());
    EXPECT_EQ(QFileInfo(trash(QStringLiteral("notes.txt"))).size(), 3'000);
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("Quarterly report.pdf"))));
    EXPECT_TRUE(shownTitles().contains("notes.txt"));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(report));
    ASSERT_GE(dialogTexts.size(), 2);
    EXPECT_EQ(dialogTexts.mid(2),
              (QStringList{"Not everything was cleaned", "1 item(s) changed since the scan and were not deleted."}));
}

// A trashed file that keeps another name frees nothing; a sparse disk image
// frees the blocks it holds, not its length. "Cleaned" is what `du` saw leave,
// in process and through the helper alike.
TEST_F(JunkRoad, TheTrashCleanCountsOnlyTheBlocksThatLeftTheDisk)
{
    testsupport::writeFile(home(QStringLiteral("Videos/talk.mkv")), QByteArray(3'000'000, 'v'));
    testsupport::hardLink(home(QStringLiteral("Videos/talk.mkv")), trash(QStringLiteral("talk.mkv")));
    testsupport::writeSparse(trash(QStringLiteral("vm.img")), 200'000'000, 300'000);
    testsupport::writeSparse(trash(QStringLiteral("root.img")), 100'000'000, 50'000);
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    // The registry offers the whole trash ticked; one image is the helper's.
    ASSERT_EQ(result->leftCategoryBtn->state(), 1);
    record(QStringLiteral("root.img"))->canModify = false;
    const qint64 freed = leaving("vm.img") + leaving("root.img");
    ASSERT_EQ(leaving("talk.mkv"), 0);
    const qint64 before = testsupport::usedBytes(home());

    ASSERT_TRUE(cleanAndWait());
    for (const char *gone : {"talk.mkv", "vm.img", "root.img"})
        EXPECT_FALSE(QFile::exists(trash(QLatin1String(gone)))) << gone;
    EXPECT_TRUE(QFile::exists(home(QStringLiteral("Videos/talk.mkv"))));
    EXPECT_EQ(before - testsupport::usedBytes(home()), freed);
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(freed));
}

struct HelperEndCase {
    const char *name;
    enum { InstallRefused, Silent, Refused, Vanished, Removed } kind;
    const char *alert; // empty: no alert
};

class JunkRoadHelperEnd : public JunkRoad, public ::testing::WithParamInterface<HelperEndCase>
{};

// A clean whose helper items stay says why once it has ended; one whose
// helper removed everything says nothing more than "Cleaned".
TEST_P(JunkRoadHelperEnd, TheResultScreenSaysWhyTheHelpersItemsStayed)
{
    fillTrash();
    std::unique_ptr<clienttest::FakeHelper> fake;
    const QString fakeSocket = home(QStringLiteral("fake.sock"));
    switch (GetParam().kind) {
    case HelperEndCase::InstallRefused:
        installer->result = HelperInstaller::AuthorizationCanceled;
        useHelper(home(QStringLiteral("no-helper.sock")));
        break;
    case HelperEndCase::Silent:
        fake = std::make_unique<clienttest::FakeHelper>(fakeSocket, clienttest::FakeHelper::Behaviour{});
        ASSERT_TRUE(fake->isListening());
        useHelper(fakeSocket, std::chrono::milliseconds(200));
        break;
    case HelperEndCase::Refused:
        fake = std::make_unique<clienttest::FakeHelper>(
            fakeSocket, clienttest::FakeHelper::Behaviour{QStringLiteral("1.1"), false, ErrorKind::NotAuthorized});
        ASSERT_TRUE(fake->isListening());
        useHelper(fakeSocket);
        break;
    case HelperEndCase::Vanished:
    case HelperEndCase::Removed:
        ASSERT_TRUE(helper.start());
        useHelper(helper.socketPath());
        break;
    }
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    result->leftCategoryBtn->setState(0);
    result->leftCategoryAction(result->leftCategoryBtn);
    // The disk image is the helper's; the notes go in process.
    record(QStringLiteral("installer.iso"))->canModify = false;
    clickItem(QStringLiteral("installer.iso"));
    clickItem(QStringLiteral("notes.txt"));
    const qint64 notes = leaving("notes.txt"), image = leaving("installer.iso");
    if (GetParam().kind == HelperEndCase::Vanished) {
        ASSERT_TRUE(QFile::remove(trash(QStringLiteral("installer.iso"))));
    }
    dialogTexts.clear();

    ASSERT_TRUE(cleanAndWait());
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("notes.txt"))));
    const bool removed = GetParam().kind == HelperEndCase::Removed;
    EXPECT_EQ(shownTitles().contains("installer.iso"), !removed);
    if (GetParam().kind != HelperEndCase::Vanished) {
        EXPECT_EQ(QFile::exists(trash(QStringLiteral("installer.iso"))), !removed);
    }
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(removed ? notes + image : notes));
    // The confirmation, then the one alert (or none).
    ASSERT_GE(dialogTexts.size(), 2);
    EXPECT_EQ(dialogTexts.first(), "Confirmation");
    const QStringList after = dialogTexts.mid(2);
    if (*GetParam().alert)
        EXPECT_EQ(after, (QStringList{"Not everything was cleaned", QString::fromUtf8(GetParam().alert)}));
    else
        EXPECT_TRUE(after.isEmpty()) << after.join(" | ").toStdString();
    EXPECT_EQ(installer->calls.load(), GetParam().kind == HelperEndCase::InstallRefused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, JunkRoadHelperEnd,
    ::testing::Values(
        HelperEndCase{"InstallRefused", HelperEndCase::InstallRefused,
                      "Some items were not removed: the helper tool is not installed (its installation was refused or "
                      "failed)."},
        HelperEndCase{"Silent", HelperEndCase::Silent,
                      "Some items were not removed: the helper tool is not answering."},
        HelperEndCase{"Refused", HelperEndCase::Refused,
                      "Some items were not removed: you are not authorized to remove them."},
        HelperEndCase{"Vanished", HelperEndCase::Vanished, "Some items could not be removed."},
        HelperEndCase{"Removed", HelperEndCase::Removed, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JunkRoad, CancelDeletesNothingAndCleaningLocksTheLists)
{
    fillTrash();
    useHelper(home(QStringLiteral("no-helper.sock")));
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    result->leftCategoryBtn->setState(1);
    result->leftCategoryAction(result->leftCategoryBtn);

    dialogAnswer = 1; // "Cancel"
    result->cleanBtn->click();
    settle();
    EXPECT_FALSE(result->isCleaning());
    EXPECT_TRUE(result->cleanProgrss->isHidden());
    EXPECT_TRUE(QFile::exists(trash(QStringLiteral("notes.txt"))));
    EXPECT_EQ(shownTitles().size(), 4);

    dialogAnswer = 0;
    result->cleanBtn->click();
    // From "Confirm" until the lists are rebuilt nothing can be checked or cleaned again.
    EXPECT_TRUE(result->isCleaning());
    EXPECT_FALSE(result->cleanBtn->isEnabled());
    EXPECT_FALSE(result->categoryTableView->isEnabled());
    EXPECT_FALSE(result->detailOutlineView->isEnabled());
    EXPECT_FALSE(result->leftCategoryBtn->isEnabled());
    EXPECT_FALSE(result->rightDetailBtn->isEnabled());
    ASSERT_TRUE(testsupport::spinUntil([result] { return !result->isCleaning(); }));
    settle();
    EXPECT_TRUE(result->cleanBtn->isEnabled());
    EXPECT_TRUE(result->detailOutlineView->isEnabled());
    EXPECT_FALSE(QFile::exists(trash(QStringLiteral("notes.txt"))));
    // Every record is gone; the category stays, empty.
    EXPECT_TRUE(shownTitles().isEmpty());
    EXPECT_EQ(result->categoryTableDD->filterCategories.size(), 1);

    // "Back to Home" closes the window and shows the main window.
    result->homeBtn->click();
    settle();
    EXPECT_FALSE(window->window()->isVisible());
    ASSERT_NE(RootMainWindowController::rootMainWindowController(), nullptr);
    EXPECT_TRUE(RootMainWindowController::rootMainWindowController()->window()->isVisible());
}

} // namespace

namespace {

TEST_F(JunkRoad, ALanguageChangeRetitlesTheResultScreenAndItsSortStillWorks)
{
    fillTrash();
    useHelper(home(QStringLiteral("no-helper.sock")));
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    SwitchLanguageService::changeLanguage(QStringLiteral("fr"));
    settle();
    EXPECT_EQ(result->cleanBtn->attributedTitle().string, "Nettoyer");
    EXPECT_EQ(result->homeBtn->toolTip(), QString::fromUtf8("Retour à l'accueil"));
    ASSERT_GE(result->sortBtn->findText(QStringLiteral("Taille")), 0);
    pickSort(QStringLiteral("Taille"));
    pickSort(QString::fromUtf8("Décroissant"));
    EXPECT_EQ(shownTitles().front(), "installer.iso");
    SwitchLanguageService::changeLanguage(QStringLiteral("en"));
    settle();
    EXPECT_EQ(result->cleanBtn->attributedTitle().string, "Clean");
}

} // namespace

namespace {

TEST_F(JunkRoad, TheQuestionNamesTheCheckedItemsASearchHides)
{
    fillTrash();
    useHelper(home(QStringLiteral("no-helper.sock")));
    ASSERT_NE(open(QStringLiteral("Trash Bins")), nullptr);
    SystemJunkDetailViewController *result = scanAndView();
    ASSERT_NE(result, nullptr);
    result->leftCategoryBtn->click(); // nothing checked
    clickItem(QStringLiteral("Quarterly report.pdf"));
    clickItem(QStringLiteral("notes.txt"));
    dialogAnswer = 1; // "Cancel"

    // Nothing hidden: the question alone.
    result->cleanBtn->click();
    settle();
    ASSERT_EQ(dialogTexts.size(), 2);
    EXPECT_EQ(dialogTexts[1], "Are you sure to delete the selected files?");

    // The search shows the report; the checked notes would go unseen.
    result->searchField->setText(QStringLiteral("report"));
    settle();
    dialogTexts.clear();
    result->cleanBtn->click();
    settle();
    ASSERT_EQ(dialogTexts.size(), 2);
    EXPECT_EQ(dialogTexts[1],
              "Are you sure to delete the selected files?\n"
              "Items hidden by the search that will also be deleted: 1 ("
                  + ByteCount::string(2'000) + ")");

    SwitchLanguageService::changeLanguage(QStringLiteral("de"));
    settle();
    dialogTexts.clear();
    result->cleanBtn->click();
    settle();
    ASSERT_EQ(dialogTexts.size(), 2);
    EXPECT_TRUE(
        dialogTexts[1].endsWith(QString::fromUtf8("ebenfalls gelöscht werden: 1 (") + ByteCount::string(2'000) + ")"))
        << dialogTexts[1].toStdString();
    SwitchLanguageService::changeLanguage(QStringLiteral("en"));
    settle();
    EXPECT_TRUE(QFile::exists(trash(QStringLiteral("notes.txt"))));
}

} // namespace
