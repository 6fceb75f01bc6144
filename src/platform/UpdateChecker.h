#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The software-update checker: fetches the edition's version document, a
// small JSON object {"version": "1.2.0", "url": "https://..."}, and compares
// its version with the running one.
class UpdateChecker : public QObject
{
    Q_OBJECT
public:
    struct Result {
        enum class Status { UpToDate, UpdateAvailable, Failed };
        Status status = Status::Failed;
        QString latestVersion;
        QUrl downloadURL; // only an http or https address, else empty
        QString error;
    };
    using Completion = std::function<void(const Result &)>;

    explicit UpdateChecker(QObject *parent = nullptr);
    ~UpdateChecker() override;

    // Only http and https documents are fetched; the completion runs once, on
    // this object's thread.
    void check(const QUrl &document, const QString &currentVersion, Completion completion);

    // The verdict for a fetched document.
    static Result evaluate(const QByteArray &document, const QString &currentVersion);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    static constexpr qint64 kMaxDocumentBytes = 64 * 1024;

private:
    QNetworkAccessManager *m_network;
    int m_timeoutMs = 15000;
};
