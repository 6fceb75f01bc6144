#pragma once

#include "support/PrivateBusMock.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace helpertest {

// A private bus with python-dbusmock's polkitd template on it.
class MockPolkit
{
public:
    // False (with the reason) when the bus or the mock is not available here.
    bool start(QString *why)
    {
        return m_bus.start(
            {QStringLiteral("--template"), QStringLiteral("polkitd"), QStringLiteral("-l"), logPath()},
            [this] { return control(QStringLiteral("AllowUnknown"), {QStringLiteral("boolean:false")}); },
            QStringLiteral("the polkitd mock did not come up (python3-dbusmock missing?)"), why);
    }

    QString address() const { return m_bus.address(); }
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
                   QStringList{QStringLiteral("--bus=") + address(), QStringLiteral("--print-reply"),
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
                   QStringList{QStringLiteral("--bus=") + address(), QStringLiteral("--print-reply"),
                               QStringLiteral("--dest=org.freedesktop.PolicyKit1"),
                               QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                               QStringLiteral("org.freedesktop.DBus.Mock.") + method}
                       + arguments);
        return send.waitForFinished(5000) && send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    testsupport::PrivateBusMock m_bus;
};

} // namespace helpertest
