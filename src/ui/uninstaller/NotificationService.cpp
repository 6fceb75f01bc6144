/*
 * Tells the user about applications whose launchers arrived in the folder monitor's list, and
 * opens the leftovers window when they choose to clean. The monitor calls showNotification(),
 * which drops launchers of installed applications and delivers one notification; the notifier's
 * signals then come back to the single service object. The list is shared with FolderEventMonitor
 * and is emptied only once the window has taken its entries. registerUninstallerScenes() must run
 * first, since it sets the announcer and registers the window.
 */
#include "ui/uninstaller/NotificationService.h"

#include "core/DispatchQueue.h"
#include "core/LogUtil.h"
#include "core/Service.h"
#include "engines/uninstaller/DesktopApps.h"
#include "engines/uninstaller/UninstallerService.h"
#include "platform/Paths.h"
#include "ui/shell/FolderEventMonitor.h"
#include "ui/shell/SceneFactory.h"
#include "ui/uninstaller/UninstallerEjectViewController.h"
#include "ui/uninstaller/UninstallerScenes.h"
#include "ui/uninstaller/UninstallerWindowController.h"

#include <QCoreApplication>
#include <QSet>

namespace {

std::chrono::milliseconds g_removalDelay = std::chrono::seconds(5);

// A launcher in the Trash whose application is still installed (a copy, or
// one of several): nothing of it is to be cleaned.
bool isInstalledApplicationsLauncher(const QUrl &url)
{
    const QString path = Service::localFilePath(url);
    if (!path.endsWith(QLatin1String(".desktop")))
        return false;
    const Paths paths = Paths::current();
    const auto app = DesktopApps::open(path, paths);
    // A launcher that cannot be opened gives false, so its entry stays in the list.
    return app && !DesktopApps::isGone(*app, paths);
}

} // namespace

NotificationService *NotificationService::main()
{
    // The application object owns the service. The guarded pointer turns null when the service is
    // deleted, so a later call makes a new one.
    static QPointer<NotificationService> instance;
    if (!instance)
        instance = new NotificationService(QCoreApplication::instance());
    return instance;
}

void NotificationService::setRemovalDelayForTesting(std::chrono::milliseconds delay)
{
    g_removalDelay = delay;
}

void NotificationService::listenTo(Notifier *center)
{
    // Listening twice to the same notifier would double the connections, and one click would open
    // two windows.
    if (m_center == center)
        return;
    if (m_center)
        disconnect(m_center, nullptr, this, nullptr);
    m_center = center;
    connect(center, &Notifier::didDeliver, this, &NotificationService::userNotificationCenterDidDeliver);
    connect(center, &Notifier::didActivate, this, &NotificationService::userNotificationCenterDidActivate);
}

void NotificationService::showNotification(const QString &id, const QString &title, const QString &subTitle)
{
    QSet<QUrl> &arrived = FolderEventMonitor::newAppList();
    // The loop header has no increment because erase() already returns the next entry. The set is
    // the monitor's own, so removed launchers are gone from it for good.
    for (auto it = arrived.begin(); it != arrived.end();)
        it = isInstalledApplicationsLauncher(*it) ? arrived.erase(it) : std::next(it);
    if (arrived.isEmpty())
        return;
    // The texts and buttons are the system's own English words.
    Notifier *center = Notifier::defaultCenter();
    // The connections are made before delivery, so a signal sent during deliver() is not missed.
    main()->listenTo(center);
    center->deliver({id, title, subTitle, QStringLiteral("Clean"), QStringLiteral("Cancel")});
}

void NotificationService::userNotificationCenterDidDeliver(const QString &)
{
    QPointer<Notifier> center = m_center;
    // The wait runs on the global queue and the removal goes back to the main one. The guarded
    // pointer covers a notifier deleted in the meantime.
    DispatchQueue::global()->asyncAfter(g_removalDelay, [center] {
        DispatchQueue::main()->async([center] {
            if (center)
                center->removeAllDeliveredNotifications();
        });
    });
}

void NotificationService::userNotificationCenterDidActivate(const QString &, Notifier::Activation activation)
{
    // Other answers leave the list as it is, so those applications are still in it at the next
    // notification.
    if (activation != Notifier::Activation::ActionButtonClicked)
        return;
    auto *controller = qobject_cast<UninstallerWindowController *>(SceneFactory::instantiateWindowController(
        QStringLiteral("proToolKitModel"), QStringLiteral("UninstallerWindowController")));
    // Leaving here keeps the arrived list, since it is cleared further down.
    if (!controller) {
        ZENTIDY_LOG(QStringLiteral("the leftovers window is not in the bundle"));
        return;
    }
    QList<QUrl> apps(FolderEventMonitor::newAppList().begin(), FolderEventMonitor::newAppList().end());
    // A set has no fixed order, so sorting by address text gives the window the same order for the
    // same applications.
    std::sort(apps.begin(), apps.end(), [](const QUrl &a, const QUrl &b) { return a.toString() < b.toString(); });
    // The categories are handed over before the window is loaded and before the shared list is
    // cleared.
    controller->setCategories(UninstallerService::getAppList(apps));
    FolderEventMonitor::newAppList().clear();
    if (m_center)
        m_center->removeAllDeliveredNotifications();
    controller->loadWindowIfNeeded();
    controller->showWindow();
}

void registerUninstallerScenes()
{
    // Both names must match those used in userNotificationCenterDidActivate(), or no window is
    // found when the button is clicked.
    SceneFactory::registerScene(
        QStringLiteral("proToolKitModel"), QStringLiteral("UninstallerWindowController"), []() -> QObject * {
            return new UninstallerWindowController([] { return new UninstallerEjectViewController; });
        });
    registerUninstallerScreens();
    FolderEventMonitor::setAnnouncer(&NotificationService::showNotification);
}
