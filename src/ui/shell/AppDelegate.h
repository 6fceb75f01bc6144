#pragma once

#include "core/NotificationCenter.h"
#include "core/SwitchLanguageService.h"

#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class EventMonitor;
class FolderEventMonitor;
class Popover;
class QAction;
class QMenu;
class RARService;
class SingleInstance;
class StatusBarButton;
class StatusItem;
class UpdateChecker;

// The application delegate: the start-up sequence, files opened with the
// application, re-opening, the status item with its popover, and the main
// menu's application-wide commands.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // False: the next main-window step shows no main window.
    static inline bool showMainWindow = true;

    enum class EditionGroup { Maker, Partner, Neither };
    static EditionGroup editionGroup();

    StatusItem *statusItem() const { return m_statusItem; }
    Popover *popover() const { return m_popover; }
    EventMonitor *eventMonitor() const { return m_eventMonitor; }
    // The dock menu, which Linux shows as the status item's context menu.
    QMenu *dockMenu() const { return m_dockMenu.get(); }
    QAction *lastMenuItem() const { return m_lastMenuItem; }
    FolderEventMonitor *trashMon() const { return m_trashMon.get(); }
    QMenuBar *mainMenu() const { return m_mainMenu; }

    void applicationDidFinishLaunching();
    void applicationOpenFiles(const QStringList &files);
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillTerminate() {}
    void checkFirstTimeLaunch();

    void togglePopover(QObject *sender);
    void showPopover(QObject *sender);
    void closePopover(QObject *sender);

    // Menu commands.
    void supportAction(QObject *sender);
    void homeAction(QObject *sender);
    void productAction(QObject *sender);
    void helpAction(QObject *sender);
    void feedbackAction(QObject *sender);
    void fackbookAction(QObject *sender);
    void languageAction(QObject *sender);
    void duplicateConfigureAction(QObject *sender);
    void similarConfigureAction(QObject *sender);
    void checkForUpdateAction(QObject *sender) { Q_UNUSED(sender); }
    void closeApp(QObject *sender) { Q_UNUSED(sender); }
    // The menu's update command, driving the software-update checker.
    void checkForUpdates();

    void changeLanguage();
    void kestrove();
    QMenu *applicationDockMenu(QObject *sender);

    // The language items, in the order of the language submenu.
    static const QList<SwitchLanguageService::Language> &languageMenu();

    // Later launches hand their files, or a re-open, to this one.
    void attach(SingleInstance *guard);
    static bool applicationHasVisibleWindows();

    UpdateChecker *updateChecker() const { return m_updateChecker; }

    // Main-menu positions the commands rely on.
    static constexpr int kSettingsMenu = 2;
    static constexpr int kLanguageItem = 0;
    static constexpr int kHelpMenu = 5;

signals:
    // The update checker's finding, as shown to the user.
    void updateCheckFinished(const QString &title, const QString &message);

private:
    void setUpStatusButton(StatusBarButton *button);
    void buildMainMenu();
    void retitleMenus();
    void openLink(const QString &suffix);
    QAction *addCommand(QMenu *menu, const QString &key, void (AppDelegate::*command)(QObject *));
    // The edition's main window; nothing for a company of neither kind.
    static void showEditionMainWindow();
    static void showSettingsWindow(QPointer<class WindowController> &shared, const QString &scene);

    StatusItem *m_statusItem;
    Popover *m_popover;
    EventMonitor *m_eventMonitor = nullptr;
    std::unique_ptr<QMenu> m_dockMenu;
    QPointer<QAction> m_lastMenuItem;
    std::unique_ptr<FolderEventMonitor> m_trashMon;
    std::unique_ptr<RARService> m_rarService;

    bool m_launched = false; // applicationDidFinishLaunching has run
    QPointer<QMenuBar> m_mainMenu;
    QPointer<QAction> m_quitItem;
    QPointer<QAction> m_openItem;                      // the dock menu's way back to the main window
    QList<QPair<QPointer<QObject>, QString>> m_titled; // menus and items with their text keys
    NotificationCenter::Token m_languageToken = 0;
    UpdateChecker *m_updateChecker;
};
