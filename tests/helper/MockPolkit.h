#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace helpertest {

// A private bus with python-dbusmock's polkitd template on it.
class MockPolkit
{
public:
    ~MockPolkit()
    {
        for (QProcess *process : {&m_mock, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // False (with the reason) when the bus or the mock is not available here.
    bool start(QString *why)
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/dbus-daemon"))) {
            *why = QStringLiteral("dbus-daemon is not installed");
            return false;
        }
        m_bus.start(QStringLiteral("/usr/bin/dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000)) {
            *why = QStringLiteral("dbus-daemon did not start");
            return false;
        }
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(environment);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's interpreter: the one that has python3-dbusmock.
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      QStringLiteral("polkitd"), QStringLiteral("-l"), logPath()});
        if (!m_mock.waitForStarted(5000)) {
            *why = QStringLiteral("python3-dbusmock is not installed");
            return false;
        }
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (control(QStringLiteral("AllowUnknown"), {QStringLiteral("boolean:false")}))
                return true;
            if (m_mock.state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        *why = QStringLiteral("the polkitd mock did not come up (python3-dbusmock missing?)");
        return false;
    }

    QString address() const { return m_address; }
    QString logPath() const { return m_dir.path() + QStringLiteral("/calls.log"); }

    bool allow(const QStringList &actions)
    {
        return control(QStringLiteral("SetAllowed"),
                       {QStringLiteral("array:string:") + actions.join(QLatin1Char(','))});
    }

    // Questions about these actions stay unanswered, as a password prompt nobody answers.
    bool leaveOpen(const QStringList &actions)
    {
        return control(QStringLiteral("SimulateHangActions"),
                       {QStringLiteral("array:string:") + actions.join(QLatin1Char(','))});
    }

    bool hasOpenQuestions()
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
                   QStringList{QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
                               QStringLiteral("--dest=org.freedesktop.PolicyKit1"),
                               QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                               QStringLiteral("org.freedesktop.DBus.Mock.HaveHangingCalls")});
        return send.waitForFinished(5000) && send.exitCode() == 0 && send.readAllStandardOutput().contains("true");
    }

    QByteArray calls() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool control(const QString &method, const QStringList &arguments)
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
                   QStringList{QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply"),
                               QStringLiteral("--dest=org.freedesktop.PolicyKit1"),
                               QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                               QStringLiteral("org.freedesktop.DBus.Mock.") + method}
                       + arguments);
        return send.waitForFinished(5000) && send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_mock;
    QString m_address;
};

} // namespace helpertest
