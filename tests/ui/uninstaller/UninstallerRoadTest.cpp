// The uninstaller's roads on a temporary home with fixture applications,
// against the real helper process on a temporary socket: the toolkit
// window's scan, "View", checks and clean; and the leftovers window opened
// from an application moved to the Trash. Every file lives in the test's
// temporary folders.
#include "UninstallerScreenFixture.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "helper/HelperHarness.h"
#include "platform/Notifier.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/shell/FolderEventMonitor.h"
#include "ui/uninstaller/NotificationService.h"
#include "ui/uninstaller/UninstallerDetailViewController.h"
#include "ui/uninstaller/UninstallerEjectViewController.h"
#include "ui/uninstaller/UninstallerScanOverViewController.h"
#include "ui/uninstaller/UninstallerWindowController.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QSplitter>

#include <cstdio>

using namespace uninstallertest;

namespace {

// A notification centre that keeps nothing and shows nothing.
class SilentNotifier : public Notifier
{
public:
    void deliver(const Notification &n) override
    {
        ++delivered;
        emit didDeliver(n.identifier);
    }
    void removeAllDeliveredNotifications() override {}
    int delivered = 0;
};

class UninstallerRoad : public UninstallerScreenTest
{
protected:
    void SetUp() override
    {
        UninstallerScreenTest::SetUp();
        installer = std::make_shared<clienttest::FakeInstaller>();
        // Editor, the user's own, with two leftovers; Maps, the system's,
        // with one.
        makeEntry(home(".local/share/applications/org.example.Editor.desktop"), "Editor");
        makeLeftover(home(".config/Editor"), 12'000);
        makeLeftover(home(".cache/Editor"), 30'000);
        makeEntry(root("usr/share/applications/org.example.Maps.desktop"), "Maps");
        makeLeftover(home(".config/Maps"), 5'000);
    }
    void TearDown() override
    {
        UninstallerScreenTest::TearDown();
        XPCUtil::setMainForTesting(nullptr);
        FolderEventMonitor::resetForTesting();
        Notifier::setDefaultCenterForTesting(nullptr);
    }

    void useHelper(const QString &socket)
    {
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), socket, installer, printed);
        c.timeLimit = std::chrono::milliseconds(3000);
        XPCUtil::setMainForTesting(XPCUtil::create(c));
    }

    static qint64 sizeOf(const QString &path) { return QFileInfo(path).size(); }

    std::shared_ptr<clienttest::FakeInstaller> installer;
    clienttest::PrintedLines printed;
    helpertest::HelperProcess helper;
    SilentNotifier notifier;
};

TEST_F(UninstallerRoad, ScanViewCheckAndCleanThroughTheHelper)
{
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    openUninstaller();
    ASSERT_EQ(selectedTab(), 9);
    UninstallerScanOverViewController *page = scanPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Scan");
    EXPECT_TRUE(page->rescanBtn->isHidden());
    ASSERT_EQ(page->cateArray.value(0).size(), 3);
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(1))->text(), "Found Files");
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(2))->text(), "");

    // The press marks the scan as started at once: a second press stops
    // it rather than starting another, and "Re-scan" starts nothing.
    page->scanBtn->click();
    EXPECT_FALSE(page->canScan());
    EXPECT_TRUE(page->canSuspend());
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "Stop");
    page->rescanAction();
    EXPECT_TRUE(page->canSuspend());
    ASSERT_TRUE(testsupport::spinUntil([page] { return page->scanDoneStatus == 1; }));
    settle();
    EXPECT_EQ(page->scanPercent->text(), "Complete");
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "View");
    EXPECT_FALSE(page->rescanBtn->isHidden());

    const QString editor = home(".local/share/applications/org.example.Editor.desktop");
    const QString maps = root("usr/share/applications/org.example.Maps.desktop");
    const qint64 found = sizeOf(editor) + 12'000 + 30'000 + sizeOf(maps) + 5'000;
    EXPECT_EQ(qobject_cast<QLabel *>(page->cateArray.value(0).at(2))->text(), ByteCount::string(found));

    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    EXPECT_EQ(shownApplications(result), (QStringList{"org.example.Maps.desktop", "org.example.Editor.desktop"}));
    EXPECT_EQ(result->currentCategoryIndex(), 0);
    EXPECT_EQ(shownItems(result), (QStringList{"org.example.Maps.desktop", "Maps"}));
    // The lists take the window's whole height: the top bar makes room.
    QWidget *topBar = toolkittest::ToolKitEnvironment::rootOf(window)->splitView->widget(0);
    EXPECT_TRUE(topBar->isHidden());

    // The whole of Editor (which becomes the current application), and
    // only the leftover of Maps.
    clickApplication(result, "org.example.Editor.desktop");
    EXPECT_EQ(result->currentCategoryIndex(), 1);
    EXPECT_EQ(shownItems(result), (QStringList{"org.example.Editor.desktop", "Editor", "Editor"}));
    EXPECT_EQ(result->rightDetailBtn->state(), 1);
    chooseApplication(result, "org.example.Maps.desktop");
    clickItem(result, "Maps");
    EXPECT_EQ(result->leftCategoryBtn->state(), -1);
    EXPECT_EQ(result->rightDetailBtn->state(), -1);
    const qint64 checked = sizeOf(editor) + 12'000 + 30'000 + 5'000;
    EXPECT_EQ(result->cleanSizeTextField->text(), "Selection " + ByteCount::string(checked));

    // From "Confirm" to the finish nothing can be touched, and a second
    // Clean asks nothing.
    dialogTexts.clear();
    result->cleanBtn->click();
    EXPECT_EQ(dialogTexts, (QStringList{"Confirmation", "Are you sure to delete the selected files?"}));
    EXPECT_TRUE(result->isCleaning());
    for (QWidget *w : {static_cast<QWidget *>(result->cleanBtn), static_cast<QWidget *>(result->categoryTableView),
                       static_cast<QWidget *>(result->detailOutlineView), static_cast<QWidget *>(result->searchField),
                       static_cast<QWidget *>(result->leftCategoryBtn), static_cast<QWidget *>(result->rightDetailBtn),
                       static_cast<QWidget *>(result->backBtn), static_cast<QWidget *>(result->homeBtn),
                       static_cast<QWidget *>(result->sortBtn)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    result->cleanAction();
    EXPECT_EQ(dialogTexts.size(), 2);
    ASSERT_TRUE(testsupport::spinUntil([result] { return !result->isCleaning(); }));
    settle();

    for (const QString &gone : {editor, home(".config/Editor"), home(".cache/Editor"), home(".config/Maps")})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    EXPECT_TRUE(QFileInfo::exists(maps));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(checked));
    EXPECT_EQ(shownApplications(result), QStringList{"org.example.Maps.desktop"});
    EXPECT_EQ(shownItems(result), QStringList{"org.example.Maps.desktop"});
    ASSERT_EQ(feature()->categoryInfo.size(), 1);
    EXPECT_EQ(feature()->categoryInfo.first().finder, 0);
    EXPECT_EQ(feature()->categoryInfo.first().size, sizeOf(maps));
    EXPECT_TRUE(result->cleanProgressIndicator->isHidden());
    EXPECT_TRUE(result->cleanBtn->isEnabled());
    EXPECT_TRUE(result->categoryTableView->isEnabled());

    // Back to the scan page, which still offers "View".
    result->backBtn->click();
    settle();
    EXPECT_EQ(selectedTab(), 9);
    EXPECT_EQ(page->scanBtn->attributedTitle().string, "View");
    EXPECT_FALSE(topBar->isHidden());
}

TEST_F(UninstallerRoad, WithoutTheHelperNothingGoesAndTheFigureSaysSo)
{
    installer->result = 1010; // the helper cannot be put in place
    useHelper(home("no-helper.sock"));
    openUninstaller();
    ASSERT_TRUE(scanToCompletion());
    UninstallerDetailViewController *result = view();
    ASSERT_TRUE(result);
    result->leftCategoryBtn->click();
    settle();
    EXPECT_EQ(result->leftCategoryBtn->state(), 1);
    ASSERT_TRUE(cleanAndWait(result));
    EXPECT_TRUE(QFileInfo::exists(home(".config/Editor")));
    EXPECT_EQ(result->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(0));
    EXPECT_EQ(shownApplications(result).size(), 2);
    // The user hears why, once the clean has ended.
    EXPECT_EQ(dialogTexts.value(2), "Not everything was cleaned");
}

TEST_F(UninstallerRoad, TheLeftoversWindowOfATrashedApplication)
{
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    Notifier::setDefaultCenterForTesting(&notifier);
    const QString trash = home(".local/share/Trash/files");
    testsupport::makeDir(trash);
    const QString entry = home(".local/share/applications/org.example.Editor.desktop");
    const qint64 entrySize = sizeOf(entry);
    {
        FolderEventMonitor monitor(trash);
        ASSERT_EQ(std::rename(QFile::encodeName(entry).constData(),
                              QFile::encodeName(trash + "/org.example.Editor.desktop").constData()),
                  0);
        ASSERT_TRUE(testsupport::spinUntil([&] { return notifier.delivered == 1; }));
        ASSERT_EQ(FolderEventMonitor::newAppList().size(), 1);
        emit notifier.didActivate("New App move to Trash", Notifier::Activation::ActionButtonClicked);
    }
    settle();
    QPointer<UninstallerWindowController> controller = UninstallerWindowController::windowController();
    ASSERT_TRUE(controller);
    auto *screen = qobject_cast<UninstallerEjectViewController *>(controller->contentViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(controller->window()->windowTitle(), "Uninstall Software");
    EXPECT_TRUE(screen->backBtn->isHidden());
    EXPECT_EQ(screen->featureTextField->text(), "");
    EXPECT_EQ(shownApplications(screen), QStringList{"org.example.Editor.desktop"});
    EXPECT_EQ(shownItems(screen), (QStringList{"org.example.Editor.desktop", "Editor", "Editor"}));
    EXPECT_EQ(screen->leftCategorySelectTextField->text(), "Select All");

    screen->rightDetailBtn->click();
    settle();
    EXPECT_EQ(screen->leftCategoryBtn->state(), 1);
    EXPECT_EQ(screen->leftCategorySelectTextField->text(), "Deselect All");
    ASSERT_TRUE(cleanAndWait(screen));
    EXPECT_FALSE(QFileInfo::exists(trash + "/org.example.Editor.desktop"));
    EXPECT_FALSE(QFileInfo::exists(home(".config/Editor")));
    EXPECT_FALSE(QFileInfo::exists(home(".cache/Editor")));
    EXPECT_TRUE(QFileInfo::exists(home(".config/Maps")));
    EXPECT_EQ(screen->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(entrySize + 42'000));
    EXPECT_TRUE(controller->categories().isEmpty());
    EXPECT_TRUE(shownApplications(screen).isEmpty());
    EXPECT_EQ(screen->currentCategoryIndex(), -1);
    EXPECT_EQ(screen->rightDetailBtn->state(), 0);
    EXPECT_EQ(screen->rightDetailSelectTextField->text(), "Select All");

    controller->window()->close();
    EXPECT_TRUE(testsupport::spinUntil([&] { return controller.isNull(); }));
}

// Two leftovers windows clean at once under the same module index: each
// hears the helper's answer to its own request, removes its own files and
// tells its own figure.
TEST_F(UninstallerRoad, TwoLeftoversWindowsCleaningAtOnceEachHearTheirOwnAnswer)
{
    ASSERT_TRUE(helper.start());
    useHelper(helper.socketPath());
    Notifier::setDefaultCenterForTesting(&notifier);
    const QString trash = home(".local/share/Trash/files");
    testsupport::makeDir(trash);
    makeEntry(home(".local/share/applications/org.example.Notes.desktop"), "Notes");
    makeLeftover(home(".config/Notes"), 9'000);
    QList<QPointer<UninstallerWindowController>> windows;
    QList<qint64> expected;
    {
        FolderEventMonitor monitor(trash);
        for (const QString &id : {QStringLiteral("org.example.Editor"), QStringLiteral("org.example.Notes")}) {
            const QString entry = home(".local/share/applications/" + id + ".desktop");
            expected << sizeOf(entry) + (id.endsWith("Editor") ? 42'000 : 9'000);
            const int before = notifier.delivered;
            ASSERT_EQ(std::rename(QFile::encodeName(entry).constData(),
                                  QFile::encodeName(trash + '/' + id + ".desktop").constData()),
                      0);
            ASSERT_TRUE(testsupport::spinUntil([&] { return notifier.delivered == before + 1; }));
            emit notifier.didActivate("New App move to Trash", Notifier::Activation::ActionButtonClicked);
            windows << UninstallerWindowController::windowController();
            ASSERT_TRUE(windows.last());
        }
    }
    settle();
    QList<UninstallerEjectViewController *> screens;
    for (const QPointer<UninstallerWindowController> &w : windows) {
        auto *screen = qobject_cast<UninstallerEjectViewController *>(w->contentViewController());
        ASSERT_TRUE(screen);
        ASSERT_EQ(shownApplications(screen).size(), 1);
        screen->leftCategoryBtn->click();
        screens << screen;
    }
    settle();
    for (UninstallerEjectViewController *screen : screens)
        screen->cleanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !screens[0]->isCleaning() && !screens[1]->isCleaning(); }));
    settle();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(screens[i]->cleanSizeTextField->text(), "Cleaned " + ByteCount::string(expected[i])) << i;
        EXPECT_TRUE(windows[i]->categories().isEmpty()) << i;
    }
    for (const QString &gone : {home(".config/Editor"), home(".cache/Editor"), home(".config/Notes"),
                                trash + "/org.example.Editor.desktop", trash + "/org.example.Notes.desktop"})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    for (const QPointer<UninstallerWindowController> &w : windows)
        delete w.data();
}

} // namespace
