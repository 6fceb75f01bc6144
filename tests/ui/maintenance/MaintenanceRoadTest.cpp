// The maintenance tool's whole road against the real helper process on a
// temporary socket: scan from the landing screen, open the workspace,
// switch a start-up item off and on, check one and delete it. The shipped
// registry's feature is used with its roots moved into the test's folder;
// every file lives there.
#include "ToolKitTestEnvironment.h"

#include "core/ByteCount.h"
#include "core/Service.h"
#include "fs/CheckedReplacement.h"
#include "helper/HelperHarness.h"
#include "platform/Paths.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIUtil.h"
#include "ui/maintenance/MaintenanceCommonViewController.h"
#include "ui/maintenance/MaintenanceDetailDetailDD.h"
#include "ui/maintenance/MaintenanceOverViewViewController.h"
#include "ui/maintenance/MaintenanceRootLeftCategoryDD.h"
#include "ui/maintenance/MaintenanceRootViewController.h"
#include "ui/maintenance/MaintenanceScenes.h"
#include "ui/maintenance/MaintenanceTabViewController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

using namespace toolkittest;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void settleRoad()
{
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

class MaintenanceRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<ToolKitEnvironment>();
        registerMaintenanceScenes();
        Service::ScanStatus::resetForTesting();
        ASSERT_TRUE(helper.start());
        installer = std::make_shared<clienttest::FakeInstaller>();
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), installer, printed);
        c.timeLimit = std::chrono::milliseconds(5000);
        XPCUtil::setMainForTesting(XPCUtil::create(c));

        home = helper.folder() + QStringLiteral("/home");
        autostart = home + QStringLiteral("/.config/autostart");
        testsupport::writeFile(autostart + QStringLiteral("/chat.desktop"), QByteArray(300, 'c'));
        testsupport::writeFile(autostart + QStringLiteral("/sync.desktop"), QByteArray(500, 's'));
        testsupport::writeFile(home + QStringLiteral("/.config/systemd/user/backup.service"), QByteArray(200, 'b'));
        systemAutostart = helper.folder() + QStringLiteral("/root/etc/xdg/autostart");
        testsupport::writeFile(systemAutostart + QStringLiteral("/tracker.desktop"),
                               "[Desktop Entry]\nType=Application\nName=Tracker\nExec=tracker\n");
        testsupport::writeFile(helper.folder() + QStringLiteral("/outside/precious"), "keep me");
        before = listing();
    }
    void TearDown() override
    {
        env.reset();
        settleRoad();
        XPCUtil::setMainForTesting(nullptr);
        Service::ScanStatus::resetForTesting();
    }

    // The shipped feature, each list category's roots moved into the test's
    // home: the user's autostart folder and its twin for the first, the
    // user's services for the last list category, missing folders elsewhere.
    FeatureInfo fixtureFeature() const
    {
        FeatureInfo f = ToolKitEnvironment::tool(QStringLiteral("Maintenance"));
        for (int i = 0; i < f.categoryInfo.size(); ++i) {
            if (f.categoryInfo[i].type != CategoryKind::Clean)
                continue;
            QStringList roots{home + QStringLiteral("/missing%1").arg(i)};
            if (i == 0)
                roots = {autostart + '/', autostart + QStringLiteral(" Display/")};
            else if (i == 1)
                roots = {systemAutostart + '/'};
            else if (i == 6)
                roots = {home + QStringLiteral("/.config/systemd/user/")};
            QList<urlInfo> urls;
            for (const QString &r : roots)
                urls.append(urlInfo(1, QUrl::fromLocalFile(r), QStringLiteral("Folder")));
            f.categoryURL[i].url = urls;
        }
        return f;
    }

    QStringList listing() const
    {
        QStringList all;
        QDirIterator it(helper.folder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(home + '/') && !path.endsWith(QLatin1String(".sock")))
                all << path;
        }
        all.sort();
        return all;
    }

    // Opens the tool, scans, and opens the workspace on the first category.
    void scanAndView()
    {
        window = env->openWindow(fixtureFeature());
        settleRoad();
        tabs = ToolKitEnvironment::tabsOf(window);
        landing = qobject_cast<MaintenanceOverViewViewController *>(tabs->childViewController(6));
        ASSERT_TRUE(landing);
        // Before any scan the one offer is to scan: a workspace now would
        // list every category empty.
        ASSERT_EQ(landing->scanBtn->attributedTitle().string, QStringLiteral("Scan"));
        ASSERT_FALSE(landing->rescanBtn->isVisible());
        landing->scanBtn->click(); // "Scan"
        ASSERT_TRUE(
            testsupport::spinUntil([this] { return landing->look() == ToolKitScanLandingViewController::Look::done; }));
        settleRoad();
        ASSERT_EQ(tabs->selectedTabViewItemIndex(), 6) << "the scan stays on its screen until View";
        ASSERT_EQ(landing->scanBtn->attributedTitle().string, QStringLiteral("View"));
        landing->scanBtn->click(); // "View"
        settleRoad();
        ASSERT_EQ(tabs->selectedTabViewItemIndex(), 7);
        workspace = qobject_cast<MaintenanceRootViewController *>(tabs->childViewController(7));
        ASSERT_TRUE(workspace);
        pane = workspace->paneSwitcher()->commonView();
        ASSERT_TRUE(pane);
    }

    DetailInfoRef record(int category, const QString &name) const
    {
        const std::optional<FeatureInfo> f = window->featureInfo();
        for (const DetailInfoRef &d : f->categoryInfo[category].details)
            if (QFileInfo(Service::handleURLToString(d->url)).fileName() == name)
                return d;
        return nullptr;
    }

    // Clicks a control of the item row showing `name`, as the user does.
    void clickInRow(const QString &name, bool onSwitch)
    {
        OutlineView *outline = pane->tableView;
        for (int r = 0; r < outline->model()->rowCount(); ++r) {
            const QModelIndex index = outline->model()->index(r, 0);
            const DetailInfoRef item = pane->detailDD->itemRefAt(index);
            if (!item || QFileInfo(Service::handleURLToString(item->url)).fileName() != name)
                continue;
            const QRect rect = outline->visualRect(index);
            auto *cell = qobject_cast<MaintenceCommonTableCellView *>(outline->cellHost()->fillCell(index, rect));
            ASSERT_TRUE(cell);
            const QWidget *control = onSwitch ? static_cast<QWidget *>(cell->stateBtn) : cell->checkBtn;
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, rect.topLeft() + control->geometry().center());
            settleRoad();
            return;
        }
        FAIL() << "no row for " << name.toStdString();
    }

    bool shownOn(const QString &name)
    {
        OutlineView *outline = pane->tableView;
        for (int r = 0; r < outline->model()->rowCount(); ++r) {
            const QModelIndex index = outline->model()->index(r, 0);
            const DetailInfoRef item = pane->detailDD->itemRefAt(index);
            if (item && QFileInfo(Service::handleURLToString(item->url)).fileName() == name) {
                auto *cell = qobject_cast<MaintenceCommonTableCellView *>(
                    outline->cellHost()->fillCell(index, outline->visualRect(index)));
                return cell && cell->stateBtn->state() == 1;
            }
        }
        ADD_FAILURE() << "no row for " << name.toStdString();
        return false;
    }

    std::unique_ptr<ToolKitEnvironment> env;
    helpertest::HelperProcess helper;
    std::shared_ptr<clienttest::FakeInstaller> installer;
    clienttest::PrintedLines printed;
    QString home;
    QString autostart;
    QString systemAutostart;
    QStringList before;
    ToolKitMainWindowController *window = nullptr;
    ToolKitBottomViewTabViewController *tabs = nullptr;
    MaintenanceOverViewViewController *landing = nullptr;
    MaintenanceRootViewController *workspace = nullptr;
    MaintenanceCommonViewController *pane = nullptr;
};

} // namespace

TEST_F(MaintenanceRoad, ScanSwitchOffAndOnThenDelete)
{
    scanAndView();
    // The scan filled the window's record: both autostart entries, the service.
    ASSERT_EQ(window->featureInfo()->categoryInfo[0].details.size(), 2);
    ASSERT_EQ(window->featureInfo()->categoryInfo[6].details.size(), 1);
    EXPECT_EQ(window->featureInfo()->categoryInfo[0].size, 800);
    // The landing screen's row ends on the scan's total, after every category's report.
    ASSERT_FALSE(landing->cateArray.value(0).isEmpty());
    auto *found = qobject_cast<QLabel *>(landing->cateArray.value(0).last());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text(), ByteCount::string(1000));
    EXPECT_EQ(pane->currentTabSelectIndex, 0);
    EXPECT_TRUE(shownOn(QStringLiteral("chat.desktop")));

    // Off: the entry says Hidden=true; nothing is moved, nothing asks the helper.
    const QByteArray chat = readAll(autostart + QStringLiteral("/chat.desktop"));
    clickInRow(QStringLiteral("chat.desktop"), true);
    EXPECT_EQ(readAll(autostart + QStringLiteral("/chat.desktop")), "[Desktop Entry]\nHidden=true\n" + chat + "\n");
    EXPECT_FALSE(maintenanceItemIsOn(record(0, "chat.desktop")->url));
    EXPECT_FALSE(QFileInfo::exists(autostart + QStringLiteral(" Display")));
    EXPECT_EQ(Service::handleURLToString(record(0, "chat.desktop")->url), autostart + QStringLiteral("/chat.desktop"));
    EXPECT_FALSE(shownOn(QStringLiteral("chat.desktop")));

    // On again: the key is gone.
    clickInRow(QStringLiteral("chat.desktop"), true);
    EXPECT_TRUE(maintenanceItemIsOn(record(0, "chat.desktop")->url));
    EXPECT_EQ(readAll(autostart + QStringLiteral("/chat.desktop")), "[Desktop Entry]\n" + chat + "\n");
    EXPECT_TRUE(shownOn(QStringLiteral("chat.desktop")));

    // Check one entry and delete it: asked first, with what it covers.
    clickInRow(QStringLiteral("sync.desktop"), false);
    EXPECT_EQ(record(0, "sync.desktop")->state, 1);
    EXPECT_EQ(window->featureInfo()->categoryInfo[0].state, -1);
    env->dialogs.clear();
    workspace->cleanBtn->click();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !QFileInfo::exists(autostart + QStringLiteral("/sync.desktop")); }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !pane->isDelete; }));
    settleRoad();
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Confirmation"));
    EXPECT_TRUE(env->dialogs[0].text.startsWith(QStringLiteral("Are you sure to delete the selected files?")));
    EXPECT_TRUE(env->dialogs[0].text.contains(QStringLiteral("1 (")));

    const CategoryInfo first = window->featureInfo()->categoryInfo[0];
    ASSERT_EQ(first.details.size(), 1);
    EXPECT_EQ(first.details[0]->findex, 0);
    EXPECT_EQ(QFileInfo(Service::handleURLToString(first.details[0]->url)).fileName(), QStringLiteral("chat.desktop"));
    EXPECT_EQ(first.state, 0);
    EXPECT_EQ(first.size, 300);
    EXPECT_EQ(workspace->cleanSizeTextField->text(), QStringLiteral("Clean ") + ByteCount::string(500));
    EXPECT_TRUE(QFileInfo::exists(autostart + QStringLiteral("/chat.desktop")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/.config/systemd/user/backup.service")));
    EXPECT_EQ(listing(), before) << "nothing outside the home changed";
}

// A system entry (which its package owns) is switched by the user's
// override: the system's folder is never touched.
TEST_F(MaintenanceRoad, SystemStartupEntryIsSwitchedByTheUsersOverride)
{
    scanAndView();
    workspace->categoryClickEvent(1);
    settleRoad();
    ASSERT_EQ(pane->currentTabSelectIndex, 1);
    ASSERT_TRUE(record(1, "tracker.desktop"));
    const QString override = Paths::current().home() + QStringLiteral("/.config/autostart/tracker.desktop");
    const QByteArray system = readAll(systemAutostart + QStringLiteral("/tracker.desktop"));
    EXPECT_TRUE(shownOn(QStringLiteral("tracker.desktop")));

    clickInRow(QStringLiteral("tracker.desktop"), true);
    EXPECT_EQ(readAll(override), "[Desktop Entry]\nHidden=true\nType=Application\nName=Tracker\nExec=tracker\n");
    EXPECT_FALSE(shownOn(QStringLiteral("tracker.desktop")));
    clickInRow(QStringLiteral("tracker.desktop"), true);
    EXPECT_FALSE(QFileInfo::exists(override));
    EXPECT_TRUE(shownOn(QStringLiteral("tracker.desktop")));
    EXPECT_EQ(readAll(systemAutostart + QStringLiteral("/tracker.desktop")), system);
    EXPECT_FALSE(QFileInfo::exists(systemAutostart + QStringLiteral(" Display")));
    EXPECT_EQ(listing(), before) << "nothing outside the homes changed";
}

// An entry another program edits while it is switched stays as that
// program left it, and the user hears why nothing was switched.
TEST_F(MaintenanceRoad, AnEntryEditedWhileItIsSwitchedIsLeftAndTold)
{
    scanAndView();
    const QString chat = autostart + QStringLiteral("/chat.desktop");
    const QByteArray edited = readAll(chat) + "\nComment=edited meanwhile\n";
    CheckedReplacement::setHookForTesting([&](CheckedReplacement::Step step, const QByteArray &path) {
        if (step == CheckedReplacement::Step::Written && path.endsWith("/chat.desktop"))
            testsupport::writeFile(chat, edited);
    });
    env->dialogs.clear();
    clickInRow(QStringLiteral("chat.desktop"), true);
    CheckedReplacement::setHookForTesting({});
    EXPECT_EQ(readAll(chat), edited);
    EXPECT_TRUE(maintenanceItemIsOn(record(0, "chat.desktop")->url));
    EXPECT_TRUE(shownOn(QStringLiteral("chat.desktop")));
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("The start-up item was not switched"));
    EXPECT_EQ(env->dialogs[0].text.toStdString(),
              (chat + QStringLiteral(" changed while it was being switched and was left as it is.")).toStdString());
}

// Declining the question sends nothing.
TEST_F(MaintenanceRoad, ACancelledDeletionLeavesEverything)
{
    scanAndView();
    clickInRow(QStringLiteral("sync.desktop"), false);
    UIUtil::setDialogPresenterForTesting([](const UIUtil::Alert &) { return 1; }); // "Cancel"
    workspace->cleanBtn->click();
    settleRoad();
    EXPECT_FALSE(pane->isDelete);
    EXPECT_TRUE(QFileInfo::exists(autostart + QStringLiteral("/sync.desktop")));
    EXPECT_EQ(window->featureInfo()->categoryInfo[0].details.size(), 2);
}

// With nothing checked, Delete asks nothing and sends nothing.
TEST_F(MaintenanceRoad, DeleteWithNothingCheckedDoesNothing)
{
    scanAndView();
    env->dialogs.clear();
    workspace->cleanBtn->click();
    settleRoad();
    EXPECT_TRUE(env->dialogs.isEmpty());
    EXPECT_FALSE(pane->isDelete);
    EXPECT_EQ(window->featureInfo()->categoryInfo[0].details.size(), 2);
    EXPECT_EQ(listing(), before);
}

// One item the helper cannot delete: the others still leave the lists,
// the one that stayed keeps its record, and the user is told.
TEST_F(MaintenanceRoad, APartlyFailedDeletionPrunesWhatWasRemoved)
{
    scanAndView();
    clickInRow(QStringLiteral("chat.desktop"), false);
    clickInRow(QStringLiteral("sync.desktop"), false);
    ASSERT_TRUE(QFile::remove(autostart + QStringLiteral("/chat.desktop"))); // gone behind the tool's back
    env->dialogs.clear();
    workspace->cleanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return env->dialogs.size() == 2; }));
    settleRoad();
    EXPECT_FALSE(QFileInfo::exists(autostart + QStringLiteral("/sync.desktop")));
    const CategoryInfo first = window->featureInfo()->categoryInfo[0];
    ASSERT_EQ(first.details.size(), 1);
    EXPECT_EQ(QFileInfo(Service::handleURLToString(first.details[0]->url)).fileName(), QStringLiteral("chat.desktop"));
    EXPECT_EQ(first.details[0]->findex, 0);
    EXPECT_EQ(first.size, 300);
    EXPECT_EQ(env->dialogs[1].kind, QStringLiteral("Alert"));
    EXPECT_EQ(env->dialogs[1].text, QStringLiteral("1 items could not be deleted."));
    EXPECT_EQ(workspace->cleanSizeTextField->text(), QStringLiteral("Clean ") + ByteCount::string(500));
}

// Without a helper nothing is deleted or moved: the records stay as they
// were, a deletion says why, and a new deletion can be asked for.
TEST_F(MaintenanceRoad, WithoutTheHelperNothingChangesAndTheUserIsTold)
{
    testsupport::writeFile(autostart + QStringLiteral(" Display/old.desktop"), QByteArray(100, 'o'));
    scanAndView();
    installer->result = 1010; // the helper cannot be put in place
    auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), home + QStringLiteral("/no-helper.sock"),
                                       installer, printed);
    XPCUtil::setMainForTesting(XPCUtil::create(c));

    // An entry set aside earlier needs the helper to come back; an autostart
    // entry is switched by the user alone.
    clickInRow(QStringLiteral("old.desktop"), true);
    clickInRow(QStringLiteral("chat.desktop"), true);
    clickInRow(QStringLiteral("sync.desktop"), false);
    env->dialogs.clear();
    workspace->cleanBtn->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !pane->isDelete; }));
    settleRoad();
    ASSERT_EQ(env->dialogs.size(), 2);
    EXPECT_EQ(env->dialogs[1].kind, QStringLiteral("Alert"));
    EXPECT_EQ(env->dialogs[1].title, QStringLiteral("Not everything was cleaned"));
    EXPECT_TRUE(QFileInfo::exists(autostart + QStringLiteral("/sync.desktop")));
    EXPECT_TRUE(QFileInfo::exists(autostart + QStringLiteral("/chat.desktop")));
    EXPECT_EQ(window->featureInfo()->categoryInfo[0].details.size(), 3);
    EXPECT_FALSE(maintenanceItemIsOn(record(0, "old.desktop")->url));
    EXPECT_TRUE(QFileInfo::exists(autostart + QStringLiteral(" Display/old.desktop")));
    EXPECT_FALSE(maintenanceItemIsOn(record(0, "chat.desktop")->url));
    EXPECT_EQ(record(0, "sync.desktop")->state, 1);
}

namespace {

// Another tool's receiver on the same module index (as the file shredder's).
class OtherReceiver final : public DeleteFilesProgressProtocol
{
public:
    void installFailWithError(const QString &, qint64) override {}
    void processedWithUrl(const QString &, qint64, qint64) override {}
    void finishedWithResult(bool, const Folders &folders, qint64) override
    {
        std::lock_guard lock(mutex);
        finished.append(folders);
    }
    std::mutex mutex;
    QList<Folders> finished;
};

} // namespace

// A switch's reply reaches the list pane that asked, even when another
// tool has sent a request under the same module index since.
TEST_F(MaintenanceRoad, ASwitchsReplyIsItsOwnWhoeverSharesItsModuleIndex)
{
    testsupport::writeFile(autostart + QStringLiteral(" Display/old.desktop"), QByteArray(100, 'o'));
    scanAndView();
    auto other = std::make_shared<OtherReceiver>();
    clickInRow(QStringLiteral("old.desktop"), true);
    const QString missing = home + QStringLiteral("/not-there");
    XPCUtil::main()->operation({{missing, {0}}}, other, qint64(OperationType::Shredder), 0);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        std::lock_guard lock(other->mutex);
        return !other->finished.isEmpty();
    }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return maintenanceItemIsOn(record(0, "old.desktop")->url); }));
    settleRoad();
    EXPECT_TRUE(QFileInfo::exists(autostart + QStringLiteral("/old.desktop")));
    std::lock_guard lock(other->mutex);
    ASSERT_EQ(other->finished.size(), 1);
    EXPECT_TRUE(other->finished[0].contains(missing)) << "the shred's reply went to its own receiver";
    EXPECT_EQ(window->featureInfo()->categoryInfo[0].details.size(), 3);
}

namespace {

struct SwitchFailureCase {
    const char *name;
    int installFailure; // 0: the helper runs; else it is missing and its install ends so
    bool entryGone;     // the entry left its folder behind the tool's back
    const char *reason;
};

class MaintenanceSwitchFailure : public MaintenanceRoad, public ::testing::WithParamInterface<SwitchFailureCase>
{};

} // namespace

// A switch that cannot be flipped says why, and the row shows where the
// item really is.
TEST_P(MaintenanceSwitchFailure, TheUserIsToldWhyAndTheSwitchShowsTheTruth)
{
    const SwitchFailureCase &c = GetParam();
    scanAndView();
    // A user service: switched by the helper (autostart entries take the
    // user's own override and need no helper).
    const QString units = home + QStringLiteral("/.config/systemd/user");
    workspace->tableDD->shouldSelectRow(workspace->categoryTableView, 6);
    settleRoad();
    pane = workspace->paneSwitcher()->commonView();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->currentTabSelectIndex, 6);
    if (c.installFailure) {
        installer->result = c.installFailure;
        auto config = clienttest::configuration(QStringLiteral("ZentidyPro"), home + QStringLiteral("/no-helper.sock"),
                                                installer, printed);
        XPCUtil::setMainForTesting(XPCUtil::create(config));
    }
    if (c.entryGone) {
        ASSERT_TRUE(QFile::remove(units + QStringLiteral("/backup.service")));
    }
    env->dialogs.clear();
    clickInRow(QStringLiteral("backup.service"), true);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !env->dialogs.isEmpty(); }));
    settleRoad();
    ASSERT_EQ(env->dialogs.size(), 1);
    EXPECT_EQ(env->dialogs[0].kind, QStringLiteral("Alert"));
    EXPECT_EQ(env->dialogs[0].title, QStringLiteral("Not everything was switched"));
    EXPECT_EQ(env->dialogs[0].text, QString::fromUtf8(c.reason));
    EXPECT_TRUE(maintenanceItemIsOn(record(6, "backup.service")->url));
    EXPECT_TRUE(shownOn(QStringLiteral("backup.service")));
    EXPECT_FALSE(QFileInfo::exists(units + QStringLiteral(" Display/backup.service")));
}

INSTANTIATE_TEST_SUITE_P(
    Helper, MaintenanceSwitchFailure,
    ::testing::Values(
        SwitchFailureCase{"HelperNotInstalled", 1010, false,
                          "The item was not switched: the helper tool is not installed (its installation was refused "
                          "or failed)."},
        SwitchFailureCase{"InstallCancelled", 1021, false,
                          "The item was not switched: the helper tool is not installed (its installation was refused "
                          "or failed)."},
        SwitchFailureCase{"EntryGone", 0, true, "The item could not be switched."}),
    [](const auto &info) { return std::string(info.param.name); });
