#pragma once

#include "platform/Notifier.h"

#include <QObject>
#include <QPointer>

#include <chrono>

// The Trash notification ("Clean" / "Cancel") and what its buttons do:
// "Clean" opens a new leftovers window on the applications announced since
// the last "Clean"; delivered notifications are withdrawn after five seconds.
class NotificationService : public QObject
{
    Q_OBJECT
public:
    static NotificationService *main();

    // Delivers through the default notification centre and listens to it.
    static void showNotification(const QString &id, const QString &title, const QString &subTitle);

    // Tests shorten the wait before delivered notifications are withdrawn.
    static void setRemovalDelayForTesting(std::chrono::milliseconds delay);

    void userNotificationCenterDidDeliver(const QString &identifier);
    void userNotificationCenterDidActivate(const QString &identifier, Notifier::Activation activation);

private:
    using QObject::QObject;
    void listenTo(Notifier *center);

    QPointer<Notifier> m_center;
};

// Registers the leftovers window's scene and the uninstaller's toolkit
// screens, and makes the Trash watch announce through this service.
void registerUninstallerScenes();
