#pragma once

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <optional>

namespace testsupport {

// A private bus with a PackageKit stand-in on it (python-dbusmock with
// tests/fixtures/dbusmock/packagekit.py): `installed` packages can be
// removed, those in `fail` are refused.
class MockPackageKit
{
public:
    ~MockPackageKit()
    {
        for (QProcess *process : {&m_mock, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    bool start(const QStringList &installed, const QStringList &fail, QString *why)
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
        const QJsonObject parameters{{QStringLiteral("installed"), QJsonArray::fromStringList(installed)},
                                     {QStringLiteral("fail"), QJsonArray::fromStringList(fail)}};
        m_mock.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                      testsupport::fixture(QStringLiteral("dbusmock/packagekit.py")), QStringLiteral("-p"),
                      QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        if (!m_mock.waitForStarted(5000)) {
            *why = QStringLiteral("python3-dbusmock is not installed");
            return false;
        }
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (removed())
                return true;
            if (m_mock.state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        *why = QStringLiteral("the PackageKit stand-in did not come up");
        return false;
    }

    QString address() const { return m_address; }

    // The packages removed so far; none when the stand-in does not answer.
    std::optional<QStringList> removed()
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--bus=") + m_address, QStringLiteral("--print-reply=literal"),
                    QStringLiteral("--dest=org.freedesktop.PackageKit"), QStringLiteral("/org/freedesktop/PackageKit"),
                    QStringLiteral("org.freedesktop.DBus.Mock.Removed")});
        if (!send.waitForFinished(5000) || send.exitStatus() != QProcess::NormalExit || send.exitCode() != 0)
            return std::nullopt;
        // "   array [\n      vim   ]": the words between the brackets.
        QStringList names;
        const QStringList words = QString::fromUtf8(send.readAllStandardOutput())
                                      .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &word : words)
            if (word != QLatin1String("array") && word != QLatin1String("[") && word != QLatin1String("]"))
                names.append(word);
        return names;
    }

private:
    QProcess m_bus;
    QProcess m_mock;
    QString m_address;
};

} // namespace testsupport
