#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Starts a private dbus-daemon with its socket in the test's temporary
// folder (a killed daemon leaves its socket behind). Its address, or empty
// when it did not come up.
inline QString startPrivateDbus(QProcess &daemon)
{
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath()});
    if (!daemon.waitForStarted(5000))
        return {};
    QString address;
    while (address.isEmpty() && daemon.state() == QProcess::Running && daemon.waitForReadyRead(5000))
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    return address;
}

} // namespace testsupport
