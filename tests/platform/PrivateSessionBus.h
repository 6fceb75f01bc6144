/*
 * Gives a test a D-Bus session bus separate from the desktop's. Construction starts the daemon and
 * opens a named Qt connection to it; mocks then run as child processes pointed at the same
 * address, and methods are added to them by calls over that connection. Check isUp() first, since
 * mock(), addMethod() and bus() all dereference the connection. Destruction goes backwards: mocks,
 * then the connection, then the daemon.
 */
#pragma once

#include "support/PrivateDbus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>
#include <QUuid>

#include <memory>
#include <vector>

// A session bus of the test's own (a private dbus-daemon) and services
// mocked on it with python-dbusmock; everything started is stopped with it.
class PrivateSessionBus
{
public:
    PrivateSessionBus()
    {
        m_address = testsupport::startPrivateDbus(m_daemon);
        // An empty address means there is no bus to connect to: m_bus stays null and isUp()
        // reports false.
        if (m_address.isEmpty())
            return;
        // Qt keeps its connections in a process-wide table by name, so a fresh UUID keeps two
        // buses in one process apart.
        m_name = QStringLiteral("private-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_name));
    }
    ~PrivateSessionBus()
    {
        for (auto &mock : m_mocks) {
            mock->terminate();
            if (!mock->waitForFinished(3000))
                mock->kill();
        }
        // Our reference is dropped before the name is disconnected, as Qt closes a connection only
        // once no QDBusConnection refers to it.
        m_bus.reset();
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool isUp() const { return m_bus && m_bus->isConnected(); }
    QString address() const { return m_address; }
    QDBusConnection &bus() { return *m_bus; }

    // Starts a mock object for `service` at `path` with `interface`, and
    // waits until the service owns its name on the bus.
    bool mock(const QString &service, const QString &path, const QString &interface)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-m"), QStringLiteral("dbusmock"), service, path, interface});
        if (!process->waitForStarted(5000))
            return false;
        // Stored before the wait below, so a mock that never gets its name is still stopped by the
        // destructor.
        m_mocks.push_back(std::move(process));
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (m_bus->interface()->isServiceRegistered(service))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Adds a method to a mock object: `code` is the Python the mock runs.
    bool addMethod(const QString &service, const QString &path, const QString &interface, const QString &name,
                   const QString &inSignature, const QString &outSignature, const QString &code)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("AddMethod"));
        call << interface << name << inSignature << outSignature << code;
        // An error, a timed-out call included, comes back as another message type and gives false.
        return m_bus->call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
    std::vector<std::unique_ptr<QProcess>> m_mocks;
};
