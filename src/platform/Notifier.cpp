#include "platform/Notifier.h"

#include "core/LogUtil.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kActionKey = QStringLiteral("action");
const QString kOtherKey = QStringLiteral("other");
const QString kDefaultKey = QStringLiteral("default");

Notifier *g_testing = nullptr;

} // namespace

Notifier *Notifier::defaultCenter()
{
    if (g_testing)
        return g_testing;
    static DBusNotifier *real = new DBusNotifier();
    return real;
}

void Notifier::setDefaultCenterForTesting(Notifier *notifier)
{
    g_testing = notifier;
}

DBusNotifier::DBusNotifier(QDBusConnection bus, QObject *parent) : Notifier(parent), m_bus(std::move(bus))
{
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

void DBusNotifier::deliver(const Notification &notification)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QStringList actions{kDefaultKey, QString(), kActionKey, notification.actionButtonTitle, kOtherKey,
                              notification.otherButtonTitle};
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    call << QStringLiteral("Zentidy") << m_shown.value(notification.identifier, 0u) << QString()
         << notification.title << notification.subtitle << actions << hints << qint32(-1);
    const QDBusReply<uint> reply = m_bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid()) {
        ZENTIDY_LOG(QStringLiteral("notification \"%1\" not shown: %2").arg(notification.title, reply.error().message()));
        return;
    }
    m_shown.insert(notification.identifier, reply.value());
    emit didDeliver(notification.identifier);
}

void DBusNotifier::removeAllDeliveredNotifications()
{
    const QHash<QString, uint> shown = std::exchange(m_shown, {});
    for (const uint id : shown) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << id;
        m_bus.call(call, QDBus::NoBlock);
    }
}

void DBusNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    const QString identifier = m_shown.key(id);
    if (identifier.isEmpty())
        return; // another program's notification
    const Activation activation = actionKey == kActionKey  ? Activation::ActionButtonClicked
                                  : actionKey == kOtherKey ? Activation::OtherButtonClicked
                                                           : Activation::ContentsClicked;
    emit didActivate(identifier, activation);
}

void DBusNotifier::onClosed(uint id, uint)
{
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it.value() == id) {
            m_shown.erase(it);
            return;
        }
    }
}
