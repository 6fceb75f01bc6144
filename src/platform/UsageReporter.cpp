/*
 * Keeps one process-wide client behind a mutex and appends its events to a local file.
 * UsageReporter's static calls fetch the client and forward to it, and the default client opens
 * the log anew for each event. Failures to write are not reported.
 */
#include "platform/UsageReporter.h"

#include "core/Bundle.h"
#include "platform/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::mutex g_clientMutex;
std::shared_ptr<UsageReportingClient> g_client;

} // namespace

JsonLinesUsageClient::JsonLinesUsageClient(QString path) : m_path(std::move(path)) {}

void JsonLinesUsageClient::start()
{
    std::lock_guard lock(m_mutex);
    const QString dir = QFileInfo(m_path).absolutePath();
    if (QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void JsonLinesUsageClient::logCustomEvent(const QString &name, const QVariantMap &attributes)
{
    QJsonObject line;
    line.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    line.insert(QStringLiteral("event"), name);
    line.insert(QStringLiteral("attributes"), QJsonObject::fromVariantMap(attributes));
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';

    // The line is complete before the lock is taken; the lock keeps threads from interleaving the
    // open and write.
    std::lock_guard lock(m_mutex);
    // Repeated here so that logging works without an earlier start().
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // the caller learns nothing of the outcome
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
}

QString UsageReporter::defaultLogPath()
{
    return Paths::current().applicationData(Bundle::main().bundleIdentifier()) + QStringLiteral("/usage-events.jsonl");
}

std::shared_ptr<UsageReportingClient> UsageReporter::client()
{
    std::lock_guard lock(g_clientMutex);
    // Made on first use, so a setClient() called earlier wins, and setting null brings the default
    // back.
    if (!g_client)
        g_client = std::make_shared<JsonLinesUsageClient>(defaultLogPath());
    return g_client;
}

void UsageReporter::setClient(std::shared_ptr<UsageReportingClient> client)
{
    std::lock_guard lock(g_clientMutex);
    g_client = std::move(client);
}

void UsageReporter::start()
{
    client()->start();
}

void UsageReporter::logCustomEvent(const QString &name, const QVariantMap &attributes)
{
    // client() has released its lock by now, and the returned shared pointer keeps the client
    // alive if setClient() replaces it meanwhile.
    client()->logCustomEvent(name, attributes);
}
