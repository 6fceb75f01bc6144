#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>

// The crash- and usage-reporting client: started once at launch, then logs
// named events with text attributes. On this machine nothing leaves it: the
// backend appends one JSON object per line to a log under the application's
// data folder.
class UsageReportingClient
{
public:
    virtual ~UsageReportingClient() = default;
    virtual void start() = 0;
    virtual void logCustomEvent(const QString &name, const QVariantMap &attributes) = 0;
};

class JsonLinesUsageClient final : public UsageReportingClient
{
public:
    explicit JsonLinesUsageClient(QString path);

    void start() override;
    // {"time": ISO 8601 UTC, "event": name, "attributes": {...}}, one line.
    void logCustomEvent(const QString &name, const QVariantMap &attributes) override;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::mutex m_mutex;
};

// The process's client; any thread may log.
class UsageReporter
{
public:
    UsageReporter() = delete;

    static void start();
    static void logCustomEvent(const QString &name, const QVariantMap &attributes);

    // "usage-events.jsonl" in the application's data folder.
    static QString defaultLogPath();
    static std::shared_ptr<UsageReportingClient> client();
    static void setClient(std::shared_ptr<UsageReportingClient> client);
};
