#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

// User notifications with two buttons (the desktop's notification service).
// A newer notification with the same identifier replaces an older one still
// shown. The application's notifications go through `defaultCenter()`;
// tests put a fake in its place.
class Notifier : public QObject
{
    Q_OBJECT
public:
    struct Notification {
        QString identifier;
        QString title;
        QString subtitle;
        QString actionButtonTitle;
        QString otherButtonTitle;
    };
    enum class Activation { ContentsClicked = 1, ActionButtonClicked = 2, OtherButtonClicked = 3 };

    using QObject::QObject;

    virtual void deliver(const Notification &notification) = 0;
    virtual void removeAllDeliveredNotifications() = 0;

    static Notifier *defaultCenter();
    // Tests: a notifier of their own (not owned); nullptr goes back to the real one.
    static void setDefaultCenterForTesting(Notifier *notifier);

signals:
    void didDeliver(const QString &identifier);
    void didActivate(const QString &identifier, Notifier::Activation activation);
};

// org.freedesktop.Notifications. Without a server on the bus nothing is
// shown and the attempt is logged. `deliver` never waits for the server:
// `didDeliver` follows its answer.
class DBusNotifier : public Notifier
{
    Q_OBJECT
public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void deliver(const Notification &notification) override;
    void removeAllDeliveredNotifications() override;

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    struct Pending {
        quint64 withdrawals = 0; // m_withdrawals when it was sent
        std::optional<Notification> next;
    };
    void send(const Notification &notification);
    void onNotifyAnswered(const QString &identifier, const QString &title, QDBusPendingCallWatcher *watcher);

    QDBusConnection m_bus;
    // Our identifier -> the server's number of the notification shown for it.
    QHash<QString, uint> m_shown;
    // Identifiers whose notification the server has not numbered yet. A newer
    // one with the same identifier waits for that number so it can replace it.
    QHash<QString, Pending> m_pending;
    quint64 m_withdrawals = 0;
};
