#pragma once

#include "support/PrivateBusMock.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace helpertest {

// A private bus with a polkit stand-in on it (python-dbusmock with
// tests/fixtures/dbusmock/polkitd.py): it decides by action or by the
// caller's uid, may leave questions open and withdraws them when asked.
class MockPolkit
{
public:
    // False (with the reason) when the bus or the mock is not available here.
    bool start(QString *why)
    {
        return m_bus.start(
            {QStringLiteral("--template"), testsupport::fixture(QStringLiteral("dbusmock/polkitd.py")),
             QStringLiteral("-l"), logPath()},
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

    // Callers of these uids are allowed every action.
    bool allowUids(const QList<uint> &uids)
    {
        return control(QStringLiteral("SetAllowedUids"), {QStringLiteral("array:uint32:") + numbers(uids)});
    }

    // Questions about callers of these uids stay open.
    bool leaveOpenFor(const QList<uint> &uids)
    {
        return control(QStringLiteral("SimulateHangUids"), {QStringLiteral("array:uint32:") + numbers(uids)});
    }

    bool hasOpenQuestions() { return openQuestions() > 0; }
    // Questions left open and not withdrawn; -1 when the stand-in does not answer.
    qint64 openQuestions() { return number(QStringLiteral("OpenQuestions")); }
    // Questions withdrawn by their asker so far; -1 when the stand-in does not answer.
    qint64 cancelledQuestions() { return number(QStringLiteral("CancelledQuestions")); }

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
    static QString numbers(const QList<uint> &values)
    {
        QStringList text;
        for (const uint value : values)
            text.append(QString::number(value));
        return text.join(QLatin1Char(','));
    }

    qint64 number(const QString &method)
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
                   QStringList{QStringLiteral("--bus=") + address(), QStringLiteral("--print-reply=literal"),
                               QStringLiteral("--dest=org.freedesktop.PolicyKit1"),
                               QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                               QStringLiteral("org.freedesktop.DBus.Mock.") + method});
        if (!send.waitForFinished(5000) || send.exitCode() != 0)
            return -1;
        // "   uint32 3"
        const QList<QByteArray> words = send.readAllStandardOutput().simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(words.size() - 1).toLongLong(&ok);
        return ok ? value : -1;
    }

    QTemporaryDir m_dir;
    testsupport::PrivateBusMock m_bus;
};

} // namespace helpertest
