/*
 * Runs the application's shell: the main menu and its commands, launch, reopening, files handed
 * over, and the status item with its popover. The constructor builds the menus and listens for
 * language changes; applicationDidFinishLaunching then fills the dock menu, equips the tray button
 * and opens the edition's first window. The flag showMainWindow links these calls:
 * applicationOpenFiles clears it, so the launch that follows leaves the main window out once and
 * sets the flag again. m_titled pairs menus and actions with their language keys, and retitleMenus
 * walks it after a language change.
 */
#include "ui/shell/AppDelegate.h"

#include "core/DebugLog.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/DispatchQueue.h"
#include "core/SettingInfo.h"
#include "core/UserDefaults.h"
#include "engines/metrics/System.h"
#include "engines/usage/TelvaneController.h"
#include "engines/usage/TelvaneEvent.h"
#include "platform/Appearance.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/UpdateChecker.h"
#include "platform/UsageReporter.h"
#include "platform/Workspace.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/EventMonitor.h"
#include "ui/shell/FolderEventMonitor.h"
#include "ui/shell/MainMenu.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/AppearancePalette.h"
#include "ui/shell/StatusItem.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace {

QString tr_(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

void centre(QWidget *window)
{
    // A window that reports no screen is placed on the primary one; with no screen at all it stays
    // where it is.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is centred, title bar included, and QWidget::move takes the frame's corner too. On
    // a free area of 1920 by 1040 at the origin, a frame of 800 by 600 lands at (560, 220).
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), m_statusItem(new StatusItem(30, this)), m_popover(new Popover(this)),
      m_dockMenu(std::make_unique<QMenu>(QStringLiteral("MyMenu"))),
      // The user's Trash from the locations table, not "/Users/" plus the login name.
      m_trashMon(std::make_unique<FolderEventMonitor>(Paths::current().path(Paths::Location::Trash))),
      m_rarService(std::make_unique<RARService>()), m_updateChecker(new UpdateChecker(this))
{
    // Qt's own widgets follow the desktop's dark request as the screens do.
    new AppearancePalette(this);
    // No window chooses the screens' scheme yet, and an alert may come first
    // (a file given at launch that is no archive).
    UIInfo::setColorModel(UIInfo::modelForAppearance(Appearance::shared().currentName()));
    // Fills m_titled, which the observer added below works through.
    buildMainMenu();
    QPointer<AppDelegate> self(this);
    // The token is kept so that the destructor can remove the observer, and the callback holds a
    // QPointer, not a bare this.
    m_languageToken = NotificationCenter::defaultCenter().addObserver(
        SwitchLanguageService::changeLanguageNotificationName(), [self](const QVariantMap &) {
            if (self)
                self->retitleMenus();
        });
}

AppDelegate::~AppDelegate()
{
    // The button belongs to m_statusItem, a child object that is deleted after the members, while
    // its menu is the member m_dockMenu. The button lets go of the menu before that menu is
    // destroyed.
    if (StatusBarButton *button = m_statusItem->button())
        button->setMenu(nullptr);
    NotificationCenter::defaultCenter().removeObserver(m_languageToken);
    // The bar was made without a parent. If a window has taken it in since, that parent deletes
    // it, so only a bar still on its own is deleted here.
    if (m_mainMenu && !m_mainMenu->parent())
        delete m_mainMenu.data();
    if (MainMenu::shared() == m_mainMenu)
        MainMenu::setShared(nullptr);
}

// The maker's test comes first, so a company that passed both tests would count as Maker. The
// launch, the reopening and showEditionMainWindow all branch on this answer.
AppDelegate::EditionGroup AppDelegate::editionGroup()
{
    const QString company = AppModuleService::companyName();
    if (AppModuleService::isMakerCompany(company))
        return EditionGroup::Maker;
    if (AppModuleService::isPartnerCompany(company))
        return EditionGroup::Partner;
    return EditionGroup::Neither;
}

const QList<SwitchLanguageService::Language> &AppDelegate::languageMenu()
{
    // The service's eleven languages in the order of the language submenu.
    static const QList<SwitchLanguageService::Language> menu = [] {
        // The outer loop walks the codes, so their order wins over the service's, and a code the
        // service does not know adds nothing. changeLanguage uses a position in this list as a
        // position in the submenu, so both must be built from the same list.
        QList<SwitchLanguageService::Language> ordered;
        for (const char *code : {"en", "ja", "es", "fr", "de", "zh-Hant", "it", "ko", "nl", "pl", "ru"})
            for (const auto &language : SwitchLanguageService::languages())
                if (language.code == QLatin1String(code))
                    ordered << language;
        return ordered;
    }();
    return menu;
}

// Adds an entry that calls a member command with the action itself as sender. The key is stored,
// not the translated text, so that the title can be looked up again in another language.
QAction *AppDelegate::addCommand(QMenu *menu, const QString &key, void (AppDelegate::*command)(QObject *))
{
    QAction *action = menu->addAction(tr_(key));
    m_titled.append({action, key});
    connect(action, &QAction::triggered, this, [this, action, command] { (this->*command)(action); });
    return action;
}

void AppDelegate::buildMainMenu()
{
    // Positions that the commands rely on: the language submenu is item 0 of
    // top-level item 2; items 2 and 3 of top-level item 5 are the maker's own.
    m_mainMenu = new QMenuBar;
    m_mainMenu->setObjectName(QStringLiteral("MainMenu"));
    auto addMenu = [this](const QString &key) {
        QMenu *menu = m_mainMenu->addMenu(tr_(key));
        m_titled.append({menu, key});
        return menu;
    };

    // The application menu carries the edition's product name, untranslated.
    QMenu *app = m_mainMenu->addMenu(SettingInfo::valueOf(QStringLiteral("product_name")));
    QAction *update = app->addAction(tr_(QStringLiteral("Check for Updates...")));
    m_titled.append({update, QStringLiteral("Check for Updates...")});
    connect(update, &QAction::triggered, this, &AppDelegate::checkForUpdates);
    app->addSeparator();
    QAction *quit = app->addAction(tr_(QStringLiteral("Quit")));
    // Kept because the dock menu shows this same action later.
    m_quitItem = quit;
    m_titled.append({quit, QStringLiteral("Quit")});
    quit->setShortcut(QKeySequence::Quit);
    // Queued, so quit is called from the event loop once the menu has finished handling the click.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu *file = addMenu(QStringLiteral("File"));
    QAction *close = file->addAction(tr_(QStringLiteral("Close Window")));
    m_titled.append({close, QStringLiteral("Close Window")});
    close->setShortcut(QKeySequence::Close);
    connect(close, &QAction::triggered, this, [] {
        if (QWidget *w = QApplication::activeWindow())
            w->close();
    });

    QMenu *settings = addMenu(QStringLiteral("Settings"));
    QMenu *language = settings->addMenu(tr_(QStringLiteral("Language")));
    m_titled.append({language, QStringLiteral("Language")});
    for (const auto &entry : languageMenu()) {
        // Each language is named in itself, never translated.
        QAction *item = language->addAction(entry.title);
        // No action group keeps these exclusive; languageAction clears the previous tick through
        // m_lastMenuItem.
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { languageAction(item); });
    }
    addCommand(settings, QStringLiteral("Duplicate Finder Configuration"), &AppDelegate::duplicateConfigureAction);
    addCommand(settings, QStringLiteral("Similar Image Finder Configuration"), &AppDelegate::similarConfigureAction);

    QMenu *edit = addMenu(QStringLiteral("Edit"));
    // The first string names a slot that invokeMethod looks up at run time, the second is the
    // title's key. A focused widget without such a slot is left unchanged.
    static const std::pair<const char *, const char *> editCommands[] = {
        {"cut", "Cut"}, {"copy", "Copy"}, {"paste", "Paste"}, {"selectAll", "Select All"}};
    // The capture further down copies slot by an initialiser, since C++17 does not let a lambda
    // capture a structured binding by name.
    for (const auto &[slot, title] : editCommands) {
        const QString key = QLatin1String(title);
        QAction *item = edit->addAction(tr_(key));
        m_titled.append({item, key});
        // The focused text field does the work; its own keys work as well.
        connect(item, &QAction::triggered, this, [slot = slot] {
            if (QWidget *focus = QApplication::focusWidget())
                QMetaObject::invokeMethod(focus, slot);
        });
    }

    QMenu *window = addMenu(QStringLiteral("Window"));
    QAction *minimise = window->addAction(tr_(QStringLiteral("Minimize")));
    m_titled.append({minimise, QStringLiteral("Minimize")});
    connect(minimise, &QAction::triggered, this, [] {
        if (QWidget *w = QApplication::activeWindow())
            w->showMinimized();
    });
    QAction *main = window->addAction(tr_(QStringLiteral("Main Window")));
    m_titled.append({main, QStringLiteral("Main Window")});
    connect(main, &QAction::triggered, this, [] { showEditionMainWindow(); });

    // The order counts: items 2 and 3, Home Page and Facebook, are hidden by position in a partner
    // edition, so a new entry belongs after them.
    QMenu *help = addMenu(QStringLiteral("Help"));
    addCommand(help, QStringLiteral("Online Help"), &AppDelegate::helpAction);
    addCommand(help, QStringLiteral("Support"), &AppDelegate::supportAction);
    addCommand(help, QStringLiteral("Home Page"), &AppDelegate::homeAction);
    addCommand(help, QStringLiteral("Facebook"), &AppDelegate::fackbookAction);
    addCommand(help, QStringLiteral("Send Feedback"), &AppDelegate::feedbackAction);
    addCommand(help, QStringLiteral("Product Page"), &AppDelegate::productAction);

    // The other windows have no main menu; they offer its application,
    // settings and help menus (Quit, Language, Help).
    MainMenu::setShared(m_mainMenu, {0, kSettingsMenu, kHelpMenu});
}

void AppDelegate::retitleMenus()
{
    // A menu or action deleted in the meantime yields a null pointer, fails both casts and is
    // skipped. Language names and the product's own menu are not in the list and keep their text.
    for (const auto &[object, key] : std::as_const(m_titled)) {
        if (auto *menu = qobject_cast<QMenu *>(object.data()))
            menu->setTitle(tr_(key));
        else if (auto *action = qobject_cast<QAction *>(object.data()))
            action->setText(tr_(key));
    }
    // This title takes the product name as an argument, which a plain key cannot carry, so it is
    // rebuilt here. The item does not exist until the launch has filled the dock menu.
    if (m_openItem)
        m_openItem->setText(tr_(QStringLiteral("Open %1")).arg(WindowController::productName()));
}

// ---- launch ----

void AppDelegate::applicationDidFinishLaunching()
{
    // Set before anything else: applicationOpenFiles uses it to tell an archive given at launch
    // from one opened in a running application.
    m_launched = true;
    UsageReporter::start();
    checkFirstTimeLaunch();
    // The archive tool's Services entry: Linux has no Services menu to refresh.
    Q_UNUSED(m_rarService);
    // Linux has no dock: the dock menu is the status item's context menu,
    // the one way back to a closed main window besides launching again.
    if (QMenu *dock = applicationDockMenu(qApp); dock && dock->isEmpty()) {
        m_openItem = dock->addAction(tr_(QStringLiteral("Open %1")).arg(WindowController::productName()));
        connect(m_openItem, &QAction::triggered, this, [] { showEditionMainWindow(); });
        dock->addSeparator();
        // The same action as in the main menu, so retitleMenus renames it in both places at once.
        if (m_quitItem)
            dock->addAction(m_quitItem);
    }
    // Without a tray there is no button yet, and the connection below sets it up once one appears.
    // UniqueConnection keeps a second call of this method from connecting twice.
    if (StatusBarButton *button = m_statusItem->button())
        setUpStatusButton(button);
    // A tray that starts after us gets the same button.
    connect(m_statusItem, &StatusItem::buttonAppeared, this, &AppDelegate::setUpStatusButton, Qt::UniqueConnection);
    m_popover->setContentViewController(SceneFactory::loadNib(QStringLiteral("StatusViewController")));

    QPointer<AppDelegate> self(this);
    delete m_eventMonitor;
    // A mouse press reported by the monitor closes an open popover. A monitor left from an earlier
    // call has just been deleted, so a press is not handled twice.
    m_eventMonitor = new EventMonitor(
        EventMonitor::kLeftMouseDown | EventMonitor::kRightMouseDown,
        [self](QObject *event) {
            if (self && self->m_popover->isShown())
                self->closePopover(event);
        },
        this);
    m_eventMonitor->start();

    // Maker and partner editions open the main window unless applicationOpenFiles came first and
    // cleared the flag; the flag is then set again and the archive's window stands alone. An
    // edition in neither group opens nothing here.
    switch (editionGroup()) {
    case EditionGroup::Maker:
        if (showMainWindow)
            RootMainWindowController::showEditionMainWindow();
        else
            showMainWindow = true;
        if (AppModuleService::fileName() == QLatin1String("Zentidy"))
            m_trashMon->stopWatchStream();
        break;
    case EditionGroup::Partner:
        // Item 2 is Home Page; kestrove hides its neighbour, item 3. The lookup can come back
        // null, hence the test.
        if (QAction *item = MainMenu::item(kHelpMenu, 2))
            item->setVisible(false);
        kestrove();
        if (showMainWindow)
            RootMainWindowController::showEditionMainWindow();
        else
            showMainWindow = true;
        break;
    case EditionGroup::Neither: break;
    }
    changeLanguage();
}

void AppDelegate::checkFirstTimeLaunch()
{
    const QString company = AppModuleService::companyName();
    // The company name is part of the key, so editions of different companies count their first
    // launches separately: "Abc" gives "AbcHasLaunchedOnce".
    const QString key = company + QStringLiteral("HasLaunchedOnce");
    auto defaults = UserDefaults::standard();
    if (defaults->value(key).toBool())
        return;
    // Stored and synced before the page is opened, so a link that fails or a crash on the way does
    // not make the next start a first launch again.
    defaults->setValue(key, true);
    defaults->sync();

    const QString link = SettingInfo::valueOf(company + QStringLiteral("install_link"));
    if (Workspace::openWebLink(link))
        DebugLog::line(QStringLiteral("successfully opened"));
    // Logged whether or not the page could be opened.
    UsageReporter::logCustomEvent(QStringLiteral("First Launch"), {{QStringLiteral("model"), System::model()}});
}

// Opens nothing for an edition in neither group. The Window menu, the dock menu and an archive
// that failed at launch all come through here.
void AppDelegate::showEditionMainWindow()
{
    if (editionGroup() != EditionGroup::Neither)
        RootMainWindowController::showEditionMainWindow();
}

void AppDelegate::applicationOpenFiles(const QStringList &files)
{
    // A file that is no archive is refused before any window shows: the one
    // alert, and a first launch goes on to the main window.
    if (!files.isEmpty() && DecompressionSignleViewController::refuse(files.first()))
        return;
    // Only the first file is taken. An empty list clears the stored file, yet the archive window
    // is still opened.
    DecompressionSignleViewController::decompressionFiles =
        files.isEmpty() ? std::nullopt : std::optional<QString>(files.first());
    // An archive given at launch that cannot be unpacked ends where a refused
    // file does: in the main window, once the alert has said why.
    DecompressionSignleViewController::whenDone = nullptr;
    // The callback belongs to the class, not to one window, so it was cleared above: one left from
    // an earlier archive must not run for this file. It is set again only when the launch has not
    // finished yet.
    if (!m_launched)
        DecompressionSignleViewController::whenDone = [](bool unpacked) {
            if (!unpacked)
                showEditionMainWindow();
        };
    // Keeps the launch, if it is still to come, from opening the main window as well.
    showMainWindow = false;
    WindowController *window = SceneFactory::instantiateWindowController(
        QStringLiteral("proToolKitModel"), QStringLiteral("DecompressionWindowController"));
    // The delegate becomes the parent, so the controller is deleted with it at the latest.
    window->setParent(this);
    window->showWindow();
}

bool AppDelegate::applicationHasVisibleWindows()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Qt counts menus, tooltips and the desktop among the top-level widgets; an open menu
        // alone must not pass for a visible window.
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            return true;
    }
    return false;
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    const EditionGroup group = editionGroup();
    if (group == EditionGroup::Neither)
        return true;
    // Looks for a main window that exists but is hidden before a new one is asked for, and finds
    // it by object name. With some other window visible the search is skipped and the edition's
    // main window is opened directly. The method returns true on every path.
    bool found = false;
    if (!hasVisibleWindows) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (w->objectName() != QLatin1String("RootMainWindowController"))
                continue;
            w->show();
            w->raise();
            w->activateWindow();
            found = true;
        }
    }
    if (found)
        return true;
    // A partner edition opened with an archive first waits for one more reopen.
    if (group == EditionGroup::Maker || showMainWindow)
        RootMainWindowController::showEditionMainWindow();
    else
        showMainWindow = true;
    return true;
}

void AppDelegate::attach(SingleInstance *guard)
{
    // A message without files is a plain request to come back, one with files is handled as files
    // given at launch. The delegate is the context object, so the connection ends with it.
    connect(guard, &SingleInstance::messageReceived, this, [this](const QStringList &files) {
        if (files.isEmpty())
            applicationShouldHandleReopen(applicationHasVisibleWindows());
        else
            applicationOpenFiles(files);
    });
}

// Called for the first button and for one that appears later, so whatever a button needs must be
// set here. The menu is the shared m_dockMenu, not a copy.
void AppDelegate::setUpStatusButton(StatusBarButton *button)
{
    button->setImage(QStringLiteral("Status"));
    button->setAction([this](QObject *sender) { togglePopover(sender); });
    button->setMenu(applicationDockMenu(qApp));
}

// ---- popover ----

void AppDelegate::showPopover(QObject *sender)
{
    Q_UNUSED(sender);
    // The popover is placed against the button's bounds on the screen, so without a button nothing
    // is shown.
    if (StatusBarButton *button = m_statusItem->button())
        m_popover->show(button->globalBounds(), 1);
}

void AppDelegate::closePopover(QObject *sender)
{
    m_popover->performClose(sender);
}

void AppDelegate::togglePopover(QObject *sender)
{
    if (m_popover->isShown())
        closePopover(sender);
    else
        showPopover(sender);
}

// ---- menu commands ----

void AppDelegate::openLink(const QString &suffix)
{
    // For company "Abc" and suffix "help_link" the key is "Abchelp_link". The setting's value
    // passes through the language table, so a translation can lead to another page, and it is
    // trimmed because a stray space would make strict parsing reject the link.
    const QString key = AppModuleService::companyName() + suffix;
    const QString link = SwitchLanguageService::getLocalString(SettingInfo::valueOf(key)).trimmed();
    UIUtil::openLink(QUrl(link, QUrl::StrictMode));
}

// The six link commands ignore their sender and differ only in the suffix they give to openLink.
void AppDelegate::supportAction(QObject *)
{
    openLink(QStringLiteral("support_link"));
}
void AppDelegate::homeAction(QObject *)
{
    openLink(QStringLiteral("home_link"));
}
void AppDelegate::productAction(QObject *)
{
    openLink(QStringLiteral("product_link"));
}
void AppDelegate::helpAction(QObject *)
{
    openLink(QStringLiteral("help_link"));
}
void AppDelegate::feedbackAction(QObject *)
{
    openLink(QStringLiteral("feedback_link"));
}
void AppDelegate::fackbookAction(QObject *)
{
    openLink(QStringLiteral("facebook_link"));
}

void AppDelegate::languageAction(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    if (!item)
        return;
    // The tick is moved by hand: the old entry is cleared here and the new one set further down.
    if (m_lastMenuItem)
        m_lastMenuItem->setChecked(false);
    m_lastMenuItem = item;
    const QString title = item->text();
    // Entries are matched by title, which works in any interface language because retitleMenus
    // leaves the language names alone.
    for (const auto &entry : languageMenu()) {
        if (entry.title == title) {
            SwitchLanguageService::changeLanguage(entry.code);
            break;
        }
    }
    // Needed even when the current language is chosen again: the click has then toggled its tick
    // off, and this puts it back.
    item->setChecked(true);
    // The title is read here, on the main thread, not by the queued work.
    DispatchQueue::global(DispatchQoS::Default)->async([title] {
        TelvaneController::telvane(TelvaneEvent::languageButton, TelvaneEvent::getLanguageButtonName(title));
    });
}

// Switches nothing: it ticks the entry of the language in use and remembers it in m_lastMenuItem,
// so that the first languageAction can clear it.
void AppDelegate::changeLanguage()
{
    const QString code = SwitchLanguageService::getCurrentLanguage();
    const auto &menu = languageMenu();
    // Stays -1 when the current language is not in the list, and no entry is ticked. With all
    // eleven languages present, "fr" gives 3, the fourth entry of the submenu.
    int position = -1;
    for (int i = 0; i < menu.size(); ++i)
        if (menu[i].code == code)
            position = i;
    if (position < 0)
        return;
    QAction *languageItem = MainMenu::item(kSettingsMenu, kLanguageItem);
    QMenu *languages = languageItem ? languageItem->menu() : nullptr;
    const auto items = languages ? languages->actions() : QList<QAction *>();
    // A missing or shorter submenu has no entry to tick, so no item is remembered either.
    if (position >= items.size()) {
        m_lastMenuItem = nullptr;
        return;
    }
    items[position]->setChecked(true);
    m_lastMenuItem = items[position];
}

// Hides Facebook, item 3 of the help menu; the launch calls it for a partner edition.
void AppDelegate::kestrove()
{
    if (QAction *item = MainMenu::item(kHelpMenu, 3))
        item->setVisible(false);
}

// Lends the menu out while m_dockMenu keeps owning it, so a caller must not delete it.
QMenu *AppDelegate::applicationDockMenu(QObject *sender)
{
    Q_UNUSED(sender);
    return m_dockMenu.get();
}

// Brings back the window of a living controller and makes a new one only when shared is null,
// which a QPointer also becomes once its controller is deleted. This method reads shared but does
// not fill it.
void AppDelegate::showSettingsWindow(QPointer<WindowController> &shared, const QString &scene)
{
    if (!shared) {
        WindowController *controller = SceneFactory::instantiateWindowController(QStringLiteral("Main"), scene);
        if (QWidget *window = controller->window()) {
            // Placed before it is shown, so it does not jump across the screen.
            centre(window);
            window->show();
            window->raise();
            window->activateWindow();
        }
        return;
    }
    if (QWidget *window = shared->window()) {
        window->show();
        window->raise();
        window->activateWindow();
        // A window shown again returns to the middle, wherever the user had moved it.
        centre(window);
    }
}

void AppDelegate::duplicateConfigureAction(QObject *)
{
    showSettingsWindow(DuplicateConfigureWindowController::windowController,
                       QStringLiteral("DuplicateConfigureWindowController"));
}

void AppDelegate::similarConfigureAction(QObject *)
{
    showSettingsWindow(SimilarConfigureWindowController::windowController,
                       QStringLiteral("SimilarConfigureWindowController"));
}

void AppDelegate::checkForUpdates()
{
    const QString link = SettingInfo::valueOf(AppModuleService::companyName() + QStringLiteral("update_link"));
    // Stays empty when the bundle has no info dictionary; the check is made all the same.
    QString version;
    if (const auto info = Bundle::main().infoDictionary())
        version = info->value(QStringLiteral("CFBundleShortVersionString")).toString();
    QPointer<AppDelegate> self(this);
    m_updateChecker->check(QUrl(link, QUrl::StrictMode), version, [self](const UpdateChecker::Result &result) {
        // The answer arrives later, when the delegate may be gone.
        if (!self)
            return;
        const QString title = tr_(QStringLiteral("Software Update"));
        QString message;
        switch (result.status) {
        case UpdateChecker::Result::Status::UpToDate:
            message = tr_(QStringLiteral("You are using the latest version."));
            break;
        case UpdateChecker::Result::Status::UpdateAvailable:
            // A latest version of "2.1" gives "Version 2.1 is available." in English, with the
            // download address on a second line if there is one.
            message = tr_(QStringLiteral("Version %1 is available.")).arg(result.latestVersion);
            if (!result.downloadURL.isEmpty())
                message += QLatin1Char('\n') + result.downloadURL.toString();
            break;
        case UpdateChecker::Result::Status::Failed: message = tr_(QStringLiteral("The update check failed.")); break;
        }
        // Sent before the alert, because runModal holds this function until the user has closed it
        // and listeners would otherwise wait as long.
        emit self->updateCheckFinished(title, message);
        // An answer to read, so its one button is the alert's plain "OK".
        UIUtil::Alert alert;
        alert.style = UIUtil::Alert::Style::Informational;
        alert.messageText = title;
        alert.informativeText = message;
        alert.buttons = {tr_(QStringLiteral("OK"))};
        UIUtil::runModal(alert);
    });
}
