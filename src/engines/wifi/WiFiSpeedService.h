#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;

// The error a probe's transfer ended with; `timedOut` when it was the
// probe's own time limit that ended it.
struct SpeedProbeError {
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    QString text;
    bool timedOut = false;
};

// Both probes run one transfer at a time on a network manager of their own
// (no cache, no cookies kept beyond it) and call back on the thread the
// probe lives in. The session callbacks are public so their arithmetic can
// be driven directly; `now` (seconds) can be replaced for that.
class WiFiDownloadSpeedService : public QObject
{
    Q_OBJECT
public:
    explicit WiFiDownloadSpeedService(QObject *parent = nullptr);

    std::optional<double> startTime;
    std::optional<double> stopTime;
    std::optional<qint64> bytesReceived;
    std::function<void(double)> delayProgress; // seconds since the chunk before
    std::optional<double> currentTimer;
    std::function<double()> now;

    void downloadSpeedWithTimout(double timeout, const QUrl &url);

    void didReceive(qint64 bytes);
    void didComplete(const std::optional<SpeedProbeError> &error);

private:
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
};

class WiFiUploadSpeedService : public QObject
{
    Q_OBJECT
public:
    explicit WiFiUploadSpeedService(QObject *parent = nullptr);

    std::optional<double> startTime;
    std::optional<double> stopTime;
    std::optional<qint64> bytesReceived;
    // Megabytes (1024 x 1024 bytes) of response per second, or an error.
    std::function<void(std::optional<double>, std::optional<SpeedProbeError>)> speedCompletionHandler;
    std::function<void(qint64)> progressHandler;
    std::function<double()> now;

    void
    uploadSpeedWithTimout(double timeout, const QUrl &url, const QString &dataURL, std::function<void(qint64)> progress,
                          std::function<void(std::optional<double>, std::optional<SpeedProbeError>)> completionHandler);

    void didReceive(qint64 bytes);
    void didComplete(const std::optional<SpeedProbeError> &error);

private:
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
};
