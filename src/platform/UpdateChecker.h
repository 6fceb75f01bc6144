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

    // How long the server may stay silent.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // How long a whole check may take, however the server trickles its answer.
    void setTotalLimitMs(int ms) { m_totalLimitMs = ms; }

    static constexpr qint64 kMaxDocumentBytes = 64 * 1024;
    // The longest version text shown to the user.
    static constexpr qsizetype kMaxVersionLength = 32;

private:
    QNetworkAccessManager *m_network;
    int m_timeoutMs = 15000;
    int m_totalLimitMs = 30000;
};
