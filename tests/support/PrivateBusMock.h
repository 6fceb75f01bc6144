#pragma once

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include "support/PrivateDbus.h"

#include <functional>

namespace testsupport {

// A private D-Bus daemon standing for the system bus, with one
// python-dbusmock process on it; both end with the object.
class PrivateBusMock
{
public:
    PrivateBusMock() = default;
    PrivateBusMock(const PrivateBusMock &) = delete;
    PrivateBusMock &operator=(const PrivateBusMock &) = delete;
    ~PrivateBusMock()
    {
        for (QProcess *process : {&m_mock, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Starts the bus and `python3 -m dbusmock ARGUMENTS`, then waits up to
    // 15 s for `ready`. False (with the reason) when something is missing
    // here or the mock does not come up; `notUp` names the last case.
    bool start(const QStringList &arguments, const std::function<bool()> &ready, const QString &notUp, QString *why)
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
            *why = QStringLiteral("dbus-daemon is not installed");
            return false;
        }
        m_address = startPrivateDbus(m_bus);
        if (m_address.isEmpty()) {
            *why = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(environment);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's interpreter: the one that has python3-dbusmock.
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
        if (!m_mock.waitForStarted(5000)) {
            *why = QStringLiteral("python3-dbusmock is not installed");
            return false;
        }
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (ready())
                return true;
            if (m_mock.state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        *why = notUp;
        return false;
    }

    QString address() const { return m_address; }

private:
    QProcess m_bus;
    QProcess m_mock;
    QString m_address;
};

} // namespace testsupport
