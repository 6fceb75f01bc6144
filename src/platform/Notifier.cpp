/*
 * Sends notifications over D-Bus and turns the server's signals back into the caller's
 * identifiers. A delivery goes out at once unless one with the same identifier still awaits its
 * answer, in which case it is parked in `m_pending`. The answer brings the server's number into
 * `m_shown`, which later replacements, clicks and closings are looked up in. A withdrawal counter
 * tells an answer that its notification was withdrawn while under way.
 */
#include "platform/Notifier.h"

#include "core/LogUtil.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
    // Built on the first call without a test notifier, so a test that sets its own beforehand
    // never constructs the D-Bus one.
    static DBusNotifier *real = new DBusNotifier();
    return real;
}

void Notifier::setDefaultCenterForTesting(Notifier *notifier)
{
    g_testing = notifier;
}

DBusNotifier::DBusNotifier(QDBusConnection bus, QObject *parent) : Notifier(parent), m_bus(std::move(bus))
{
    // String-based connections are matched at run time: renaming a slot or changing its parameter
    // types here or in the header breaks them without a compile error.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

void DBusNotifier::deliver(const Notification &notification)
{
    const auto pending = m_pending.find(notification.identifier);
    if (pending != m_pending.end()) {
        pending->next = notification; // only the newest one waiting is worth showing
        return;
    }
    send(notification);
}

void DBusNotifier::send(const Notification &notification)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Actions go as pairs of key and label; the key comes back in `ActionInvoked`.
    const QStringList actions{
        kDefaultKey, QString(), kActionKey, notification.actionButtonTitle, kOtherKey, notification.otherButtonTitle};
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // The number of the one still shown makes the server replace it; 0 asks for a new one. The
    // final -1 leaves the expiry to the server.
    call << QStringLiteral("Zentidy") << m_shown.value(notification.identifier, 0u) << QString() << notification.title
         << notification.subtitle << actions << hints << qint32(-1);
    m_pending.insert(notification.identifier, Pending{m_withdrawals, std::nullopt});
    // Without an answer in 5 seconds the call ends in an error, which also frees the identifier
    // for a parked notification.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = notification.identifier, title = notification.title](QDBusPendingCallWatcher *w) {
                onNotifyAnswered(identifier, title, w);
            });
}

void DBusNotifier::onNotifyAnswered(const QString &identifier, const QString &title, QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    // Taken out before `deliver` below, which would otherwise find the entry and park the
    // notification again. Example: sent at count 0, withdrawn (count 1), answered with 42: 0
    // differs from 1, so 42 is closed and `didDeliver` is not emitted.
    const Pending pending = m_pending.take(identifier);
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        ZENTIDY_LOG(QStringLiteral("notification \"%1\" not shown: %2").arg(title, reply.error().message()));
    } else if (pending.withdrawals != m_withdrawals) {
        // Everything shown was withdrawn while this one was on its way.
        QDBusMessage close =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        close << reply.value();
        m_bus.call(close, QDBus::NoBlock);
    } else {
        m_shown.insert(identifier, reply.value());
        emit didDeliver(identifier);
    }
    if (pending.next)
        deliver(*pending.next);
}

void DBusNotifier::removeAllDeliveredNotifications()
{
    ++m_withdrawals;
    for (Pending &pending : m_pending)
        pending.next.reset(); // asked before the withdrawal: it would have been withdrawn with the rest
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
    // Any other key, `default` included, counts as a click on the contents.
    const Activation activation = actionKey == kActionKey ? Activation::ActionButtonClicked
        : actionKey == kOtherKey                          ? Activation::OtherButtonClicked
                                                          : Activation::ContentsClicked;
    emit didActivate(identifier, activation);
}

void DBusNotifier::onClosed(uint id, uint)
{
    // Forgotten once closed, so the next delivery asks for a new notification; an unknown number
    // changes nothing.
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it.value() == id) {
            m_shown.erase(it);
            return;
        }
    }
}
