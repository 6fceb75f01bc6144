/*
 * Unmounts a device through udisks2 in two chained asynchronous D-Bus calls: one resolves the
 * device path to object paths, the next sends Unmount to the first of these. The caller's callback
 * is moved along the chain and runs with the result of the step that ends it. No state outlives a
 * request: each pending call's handler holds what the next step needs.
 */
#include "platform/DiskService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");

void answerLater(DiskService::Done done, bool ok, const QString &error)
{
    // A zero timer fires from the event loop, so even an immediate failure reaches the caller
    // after unmount() has returned.
    QTimer::singleShot(0, [done = std::move(done), ok, error] { done(ok, error); });
}

void unmountObject(const QDBusConnection &bus, const QString &object, DiskService::Done done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, object, QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Unmount"));
    // The user may be asked for a password: no short time limit.
    call << QVariantMap{{QStringLiteral("auth.no_user_interaction"), false}};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5 * 60 * 1000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, done = std::move(done)] {
        QDBusPendingReply<> reply = *watcher;
        // The watcher has no parent, so its handler must free it, and later, because it is still
        // emitting finished here.
        watcher->deleteLater();
        done(!reply.isError(), reply.isError() ? reply.error().message() : QString());
    });
}

} // namespace

void DiskService::unmount(const QString &device, Done done)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        answerLater(std::move(done), false, QStringLiteral("no system bus"));
        return;
    }
    QDBusMessage resolve = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                                                          QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                                          QStringLiteral("ResolveDevice"));
    resolve << QVariantMap{{QStringLiteral("path"), device}} << QVariantMap{};
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(resolve, 10 * 1000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, bus, done = std::move(done)]() mutable {
        QDBusPendingReply<QList<QDBusObjectPath>> reply = *watcher;
        watcher->deleteLater();
        // An empty list can come without an error; catching it here keeps first() below valid.
        if (reply.isError() || reply.value().isEmpty()) {
            done(false, reply.isError() ? reply.error().message() : QStringLiteral("device unknown to udisks2"));
            return;
        }
        unmountObject(bus, reply.value().first().path(), std::move(done));
    });
}
