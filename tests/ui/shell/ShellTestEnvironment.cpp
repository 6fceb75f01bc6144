/*
 * Sets up and takes down the global state the shell reads, and builds the modules, pages and
 * windows the tests use. The ShellEnvironment constructor swaps in temporary folders, recorders
 * and fixed settings, then registers the scenes; its destructor removes the windows first and
 * resets the globals after that. makeModules() output feeds both the registry and makePages(),
 * whose recording pages append to a log owned by the test.
 */
#include "ShellTestEnvironment.h"

#include "core/Modules.h"
#include "core/UserDefaults.h"
#include "platform/Appearance.h"
#include "platform/Workspace.h"
#include "support/NoHelper.h"
#include "support/TestSupport.h"
#include "ui/kit/AnimationSettings.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/BottomCommontTabViewController.h"
#include "ui/shell/BottomTabViewController.h"
#include "ui/shell/MainMenu.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/ShellScenes.h"
#include "ui/shell/StatusItem.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace shelltest {

void RecordingUsageClient::start()
{
    std::lock_guard lock(m_mutex);
    ++m_starts;
}

void RecordingUsageClient::logCustomEvent(const QString &name, const QVariantMap &attributes)
{
    // The thread is that of the caller, so it is taken here, when the event arrives, and stored
    // with it.
    const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
    std::lock_guard lock(m_mutex);
    m_events.append({name, attributes, main});
}

int RecordingUsageClient::starts() const
{
    std::lock_guard lock(m_mutex);
    return m_starts;
}

QList<RecordingUsageClient::Event> RecordingUsageClient::events() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so a test can walk through it while further events come
    // in.
    return m_events;
}

bool RecordingUsageClient::waitFor(int count) const
{
    // Each poll goes through events() and takes the lock only briefly, which lets a reporting
    // thread add events between polls. More than count events also satisfy the wait.
    return testsupport::spinUntil([&] { return events().size() >= count; }, std::chrono::seconds(5));
}

ShellEnvironment::ShellEnvironment()
{
    UserDefaults::setDirectoryForTesting(temp.filePath(QStringLiteral("defaults")));
    m_paths = std::make_unique<Paths>(Paths::forRoot(temp.filePath(QStringLiteral("root")), Paths::Table::Linux));
    // Only a raw pointer is handed over; m_paths keeps the object alive until the destructor has
    // unset it.
    Paths::setCurrentForTesting(m_paths.get());
    // The opener reads browserOpens on every call, so a test can change the outcome midway. It
    // captures this, and therefore has to be removed in the destructor.
    Workspace::setOpenerForTesting([this](const QUrl &url) {
        opened << url;
        return browserOpens;
    });
    UsageReporter::setClient(usage);
    // A screen under test that reaches for the helper finds none and never runs pkexec.
    XPCUtil::setMainForTesting(testsupport::absentHelper(temp.filePath(QStringLiteral("no-helper.sock"))));
    // Records each dialog and answers 0 at once, so nothing waits for a user. An informational
    // alert is noted as "Alert", any other style as "OKCancel".
    UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
        const QString kind =
            alert.style == UIUtil::Alert::Style::Informational ? QStringLiteral("Alert") : QStringLiteral("OKCancel");
        dialogs << Dialog{kind, alert.messageText, alert.informativeText, alert.buttons};
        return 0;
    });
    AnimationSettings::setZeroDurationsForTesting(true);
    Appearance::shared().setForcedName(std::nullopt);
    UIInfo::resetForTesting();
    UIInfo::setColorModel(QStringLiteral("Light"));
    SwitchLanguageService::resetForTesting();
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{QStringLiteral("en-US")});
    StatusItem::setSystemTrayAvailableForTesting(false);
    Modules::resetForTesting();
    AppDelegate::showMainWindow = true;
    // Clearing before registering drops scenes that an earlier test added or replaced.
    SceneFactory::clearForTesting();
    registerShellScenes();
}

ShellEnvironment::~ShellEnvironment()
{
    // Windows and controllers go first, while the paths, defaults and scenes they were built with
    // are still in place.
    RootMainWindowController::resetForTesting();
    XPCUtil::setMainForTesting(nullptr);
    KestroveRootMainWindowController::resetForTesting();
    delete DuplicateConfigureWindowController::windowController.data();
    delete SimilarConfigureWindowController::windowController.data();
    DecompressionSignleViewController::decompressionFiles.reset();
    // A menu bar with a parent is deleted by that parent; deleting it here as well would free it
    // twice.
    if (QMenuBar *bar = MainMenu::shared(); bar && !bar->parent())
        delete bar;
    MainMenu::setShared(nullptr);
    // Remaining top-level widgets are hidden, not deleted, as they may belong to someone else.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    // processEvents() does not carry out deleteLater() requests made outside a running event loop,
    // so they are flushed explicitly, before the globals below are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    SceneFactory::clearForTesting();
    Modules::resetForTesting();
    AppDelegate::showMainWindow = true;
    StatusItem::setSystemTrayAvailableForTesting(std::nullopt);
    SwitchLanguageService::setPreferredLanguagesForTesting(std::nullopt);
    SwitchLanguageService::resetForTesting();
    UIInfo::resetForTesting();
    UIInfo::setAppearanceSource({});
    Appearance::shared().setForcedName(std::nullopt);
    AnimationSettings::setZeroDurationsForTesting(false);
    UIUtil::setDialogPresenterForTesting({});
    // The callbacks and raw pointers installed by the constructor are taken out before the members
    // behind them are destroyed.
    UsageReporter::setClient(nullptr);
    Workspace::setOpenerForTesting({});
    Paths::setCurrentForTesting(nullptr);
}

void ShellEnvironment::writeSettings(const QVariantMap &settings)
{
    bundle.writePlist(QStringLiteral("ZentidyProSetting.plist"), settings);
}

// The index doubles as the finder. A count of 4 gives the titles "Status", "Clean", "ToolKit" and
// "Extra 3"; the last keeps the toolkit's type and image. A count of 0 gives an empty list.
QList<ModuleInfoRef> makeModules(int count, const QString &version)
{
    QList<ModuleInfoRef> modules;
    for (int i = 0; i < count; ++i) {
        ModuleKind kind = ModuleKind::Feature;
        QString type = QStringLiteral("ToolKit"), title = QStringLiteral("ToolKit"), image = QStringLiteral("ToolKit");
        if (i == 0) {
            kind = ModuleKind::Status;
            type = title = image = QStringLiteral("Status");
        } else if (i == 1) {
            kind = ModuleKind::SizeAndCapacity;
            type = QStringLiteral("Cleaner");
            title = image = QStringLiteral("Clean");
        } else if (i > 2) {
            title = QStringLiteral("Extra %1").arg(i);
        }
        modules << std::make_shared<ModuleInfo>(i, kind, type, title, image, QString(), version, QList<FeatureInfo>{});
    }
    return modules;
}

// The log may be null, in which case the page records no text. Otherwise it must outlive the
// page's last call.
RecordingPage::RecordingPage(QString name, QStringList *log, bool hasUpdateView)
    : m_log(log), m_hasUpdateView(hasUpdateView)
{
    setObjectName(std::move(name));
}

void RecordingPage::viewWillAppear()
{
    // The base class adds the language registration that PageBaseTest counts, so this call has to
    // stay.
    SuperViewController::viewWillAppear();
    if (m_log)
        *m_log << objectName() + QStringLiteral(":appear");
}

void RecordingPage::setDrakTopShadowView()
{
    if (m_log)
        *m_log << objectName() + QStringLiteral(":shadow");
}

void RecordingPage::updateView()
{
    if (m_log)
        *m_log << objectName() + QStringLiteral(":update");
}

void RecordingPage::SwitchLanguage()
{
    // Counted even without a log, so a page made with a null log can still be checked.
    ++languageCalls;
    if (m_log)
        *m_log << objectName() + QStringLiteral(":language");
}

TabViewController *makePages(const QList<ModuleInfoRef> &modules, QStringList *log)
{
    auto *tabs = new BottomTabViewController;
    for (const ModuleInfoRef &m : modules) {
        if (m->kind == ModuleKind::Status) {
            tabs->addTabViewItem(new RecordingPage(QStringLiteral("status"), log));
            continue;
        }
        auto *page = new BottomCleanMainTabView;
        page->setObjectName(QStringLiteral("page%1").arg(m->finder));
        // The regular layout goes in first and the pro one second, matching the indexes 0 and 1 in
        // SuperViewController::versionDict().
        page->addTabViewItem(new RecordingPage(QStringLiteral("page%1-regular").arg(m->finder), log));
        page->addTabViewItem(new RecordingPage(QStringLiteral("page%1-pro").arg(m->finder), log));
        tabs->addTabViewItem(page);
    }
    return tabs;
}

WindowController *showEditionMainWindow(ShellEnvironment &env, const EditionCase &c)
{
    // Edition and registry are set before the scene is made, so the window is built for this
    // edition.
    env.bundle.setEdition(c.fileName, c.company);
    Modules::setModelInfo(makeModules(3, "regular"));
    WindowController *main = SceneFactory::instantiateWindowController(c.storyboard, "RootMainWindowController");
    if (main)
        main->showWindow();
    return main;
}

} // namespace shelltest
