#pragma once

#include "support/PrivateBusMock.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace testsupport {

// A private bus with a PackageKit stand-in on it (python-dbusmock with
// tests/fixtures/dbusmock/packagekit.py): `installed` packages can be
// removed, those in `fail` are refused.
class MockPackageKit
{
public:
    // With `root`, a removal takes the package's list and files out of that tree.
    bool start(const QStringList &installed, const QStringList &fail, QString *why, const QString &root = {})
    {
        const QJsonObject parameters{{QStringLiteral("installed"), QJsonArray::fromStringList(installed)},
                                     {QStringLiteral("fail"), QJsonArray::fromStringList(fail)},
                                     {QStringLiteral("root"), root}};
        return m_bus.start(
            {QStringLiteral("--template"), testsupport::fixture(QStringLiteral("dbusmock/packagekit.py")),
             QStringLiteral("-p"), QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))},
            [this] { return removed().has_value(); }, QStringLiteral("the PackageKit stand-in did not come up"), why);
    }

    QString address() const { return m_bus.address(); }

    // The packages removed so far; none when the stand-in does not answer.
    std::optional<QStringList> removed()
    {
        QProcess send;
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--bus=") + address(), QStringLiteral("--print-reply=literal"),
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
    PrivateBusMock m_bus;
};

} // namespace testsupport
