/*
 * Builds and tears down the world the junk screen tests run in, and gives them short routes into
 * the window's screens. SetUp replaces process-wide state (home folder, volumes, scan status,
 * registry, disk access probe, dialogs) before it registers the scenes. A test then calls open(),
 * which stores the window that the lookup helpers start from, and may run a scan through it.
 * Screens sit at fixed tab positions, and the lookups give null while no window is open. TearDown
 * destroys the window first, while the state it was built on is still in place.
 */
#include "JunkScreenFixture.h"

#include "core/FolderInfo.h"
#include "core/Modules.h"
#include "core/Service.h"
#include "platform/FullDiskAccess.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanScenes.h"
#include "ui/clean/MainWindowController.h"
#include "ui/junk/ConcisionScanViewController.h"
#include "ui/junk/JunkScenes.h"
#include "ui/junk/SystemJunkDetailViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/SceneFactory.h"

#include <QApplication>

namespace junktest {

void JunkScreenTest::SetUp()
{
    env = std::make_unique<shelltest::ShellEnvironment>();
    const QString h = Paths::current().home();
    testsupport::makeDir(h);
    // The lambda holds its own copy of the path, so it does not depend on this function's local.
    FolderInfo::setUserHomeDirectoryProvider([h] { return h; });
    // Only the root file system is mounted: no other volume's trash.
    testsupport::writeFile(volumeRoot.filePath(QStringLiteral("proc/self/mountinfo")),
                           "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n");
    volumes = std::make_unique<Volumes>(volumeRoot.path());
    // Only a raw pointer is handed over and the fixture keeps ownership, which is why TearDown
    // sets it back to null before the member is destroyed.
    Volumes::setCurrentForTesting(volumes.get());
    Service::ScanStatus::resetForTesting();
    Modules::resetForTesting();
    FullDiskAccess::setProbeForTesting([](const QStringList &) { return true; });
    // Each dialog adds two strings, message first and then details, so the first dialog's details
    // are dialogTexts[1]. The answer is read when the dialog is presented, so a test can change it
    // between two clicks.
    UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
        dialogTexts << alert.messageText << alert.informativeText;
        return dialogAnswer;
    });
    CleanBottomTabViewController::clearScreensForTesting();
    registerCleanScenes();
    registerJunkScenes();
}

void JunkScreenTest::TearDown()
{
    if (window)
        window->close();
    delete window;
    window = nullptr;
    // Work queued by closing the window runs here, before the hooks and the environment go.
    settle();
    CleanBottomTabViewController::clearScreensForTesting();
    FullDiskAccess::setProbeForTesting({});
    Volumes::setCurrentForTesting(nullptr);
    FolderInfo::setUserHomeDirectoryProvider({});
    Service::ScanStatus::resetForTesting();
    env.reset();
}

QString JunkScreenTest::home(const QString &relative) const
{
    const QString h = Paths::current().home();
    return relative.isEmpty() ? h : h + QLatin1Char('/') + relative;
}

QString JunkScreenTest::trash(const QString &relative) const
{
    const QString t = Paths::current().path(Paths::Location::Trash);
    return relative.isEmpty() ? t : t + QLatin1Char('/') + relative;
}

// Takes the first feature with this title across the modules. The fixture owns the window it
// returns, and a test must not delete it without clearing the member.
MainWindowController *JunkScreenTest::open(const QString &title)
{
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    for (const ModuleInfoRef &module : modules) {
        for (const FeatureInfo &f : module->featureInfo) {
            if (f.title != title)
                continue;
            window = qobject_cast<MainWindowController *>(SceneFactory::instantiateWindowController(
                QStringLiteral("proCleanModel"), QStringLiteral("MainWindowController")));
            if (!window)
                return nullptr;
            window->setFeatureInfo(f);
            window->setModelInfo(module);
            window->showWindow();
            settle();
            return window;
        }
    }
    return nullptr;
}

CleanBottomTabViewController *JunkScreenTest::tabs() const
{
    // The tab controller is the root's second child; a child of another class gives null through
    // the cast.
    ViewController *root = window ? window->contentViewController() : nullptr;
    return root ? qobject_cast<CleanBottomTabViewController *>(root->childViewController(1)) : nullptr;
}

ViewController *JunkScreenTest::tab(int index) const
{
    CleanBottomTabViewController *t = tabs();
    return t ? t->childViewController(index) : nullptr;
}

ConcisionScanViewController *JunkScreenTest::scanScreen() const
{
    return qobject_cast<ConcisionScanViewController *>(tab(4));
}

SystemJunkDetailViewController *JunkScreenTest::resultScreen() const
{
    return qobject_cast<SystemJunkDetailViewController *>(tab(1));
}

std::optional<FeatureInfo> JunkScreenTest::feature() const
{
    return window ? window->featureInfo() : std::nullopt;
}

DetailInfoRef JunkScreenTest::record(const QString &title) const
{
    const std::optional<FeatureInfo> f = feature();
    if (!f)
        return nullptr;
    for (const CategoryInfo &c : f->categoryInfo)
        for (const DetailInfoRef &d : c.details)
            if (d->title == title)
                return d;
    return nullptr;
}

void JunkScreenTest::settle()
{
    // Handling one event can queue another, so a single pass could leave follow-up work waiting.
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

bool JunkScreenTest::scanToCompletion()
{
    ConcisionScanViewController *screen = scanScreen();
    if (!screen)
        return false;
    // False means either that tab 4 held no scan screen or that the wait ended without the done
    // status.
    screen->scanBtn->click();
    const bool done = testsupport::spinUntil([screen] { return screen->scanDoneStatus == 1; });
    settle();
    return done;
}

} // namespace junktest
