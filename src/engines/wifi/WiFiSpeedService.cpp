/*
 * Times HTTP transfers to measure a connection: one probe reports the gaps between the chunks of a
 * download, the other posts a file and reports the rate at which the response arrives. Each run
 * resets the counters, aborts the transfer before it, makes a new network manager and hands the
 * reply to start(). That helper feeds didReceive() with chunk sizes and calls didComplete() once
 * at the end. Callbacks arrive through the event loop of the probe's thread, so that thread must
 * run one.
 */
#include "engines/wifi/WiFiSpeedService.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

namespace {

double wallSeconds()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// Follows `reply` for `owner`: chunks and the end reach the two callbacks. The time limit covers the whole transfer.
QNetworkReply *start(QObject *owner, QNetworkReply *reply, double timeout, const std::function<void(qint64)> &chunk,
                     const std::function<void(std::optional<SpeedProbeError>)> &end)
{
    // Shared by the two lambdas, so the end handler can tell the time limit from other aborts.
    auto timedOut = std::make_shared<bool>(false);
    // Zero or a negative value means no limit; 2.5 becomes a 2500 ms timer. The timer is the
    // reply's child and goes with it.
    if (timeout > 0) {
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            // The flag has to be set first, because abort() emits finished() before it returns.
            reply->abort();
        });
        timer->start(static_cast<int>(timeout * 1000));
    }
    QObject::connect(reply, &QNetworkReply::readyRead, owner, [reply, chunk] {
        const QByteArray bytes = reply->readAll();
        if (!bytes.isEmpty())
            chunk(bytes.size());
    });
    QObject::connect(reply, &QNetworkReply::finished, owner, [reply, chunk, end, timedOut] {
        // Bytes still buffered at the end are counted before `end` runs, so the totals it reads
        // are complete.
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty())
            chunk(rest.size());
        if (reply->error() == QNetworkReply::NoError)
            end(std::nullopt);
        else
            end(SpeedProbeError{reply->error(), reply->errorString(), *timedOut});
        reply->deleteLater();
    });
    return reply;
}

QNetworkAccessManager *freshManager(QObject *owner, QNetworkAccessManager *old)
{
    // Deleted later rather than now, so a new run can be started from inside a callback of the old
    // reply, which belongs to the old manager.
    if (old)
        old->deleteLater();
    auto *manager = new QNetworkAccessManager(owner);
    manager->setCookieJar(nullptr);
    return manager;
}

} // namespace

WiFiDownloadSpeedService::WiFiDownloadSpeedService(QObject *parent) : QObject(parent), now(wallSeconds) {}

void WiFiDownloadSpeedService::downloadSpeedWithTimout(double timeout, const QUrl &url)
{
    startTime = now();
    stopTime = startTime;
    bytesReceived = 0;
    if (m_reply)
        m_reply->abort();
    m_manager = freshManager(this, m_manager);
    QNetworkReply *reply = m_manager->get(QNetworkRequest(url));
    m_reply = start(
        this, reply, timeout, [this](qint64 n) { didReceive(n); },
        [this](std::optional<SpeedProbeError> e) { didComplete(e); });
}

void WiFiDownloadSpeedService::didReceive(qint64 bytes)
{
    bytesReceived = bytesReceived.value_or(0) + bytes;
    stopTime = now();
    // With no earlier mark there is no gap to report, so this chunk only sets it. Chunks at 10.0,
    // 10.2 and 10.5 s report 0.2 and then 0.3.
    if (!currentTimer) {
        currentTimer = stopTime;
        return;
    }
    if (delayProgress)
        delayProgress(*stopTime - *currentTimer);
    currentTimer = stopTime;
}

void WiFiDownloadSpeedService::didComplete(const std::optional<SpeedProbeError> &)
{
    // Nothing reaches a caller at the end of a download.
}

WiFiUploadSpeedService::WiFiUploadSpeedService(QObject *parent) : QObject(parent), now(wallSeconds) {}

void WiFiUploadSpeedService::uploadSpeedWithTimout(
    double timeout, const QUrl &url, const QString &dataURL, std::function<void(qint64)> progress,
    std::function<void(std::optional<double>, std::optional<SpeedProbeError>)> completionHandler)
{
    startTime = now();
    stopTime = startTime;
    bytesReceived = 0;
    speedCompletionHandler = std::move(completionHandler);
    progressHandler = std::move(progress);

    QByteArray body;
    QFile file(dataURL);
    // A file that cannot be opened leaves the body empty, and the request is still sent.
    if (file.open(QIODevice::ReadOnly))
        body = file.readAll();
    QNetworkRequest request(url);
    request.setRawHeader("X-Requested-With", "XMLHttpRequest");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept-encoding", "gzip");

    if (m_reply)
        m_reply->abort();
    m_manager = freshManager(this, m_manager);
    QNetworkReply *reply = m_manager->post(request, body);
    m_reply = start(
        this, reply, timeout, [this](qint64 n) { didReceive(n); },
        [this](std::optional<SpeedProbeError> e) { didComplete(e); });
}

void WiFiUploadSpeedService::didReceive(qint64 bytes)
{
    if (progressHandler)
        progressHandler(bytes);
    bytesReceived = bytesReceived.value_or(0) + bytes;
    stopTime = now();
}

void WiFiUploadSpeedService::didComplete(const std::optional<SpeedProbeError> &error)
{
    // Runs from the start to the last chunk, not to the end of the reply, and is 0 when no data
    // came. 2097152 bytes over 4 s give 0.5.
    const double elapsed = (stopTime && startTime) ? *stopTime - *startTime : 0;
    if (!speedCompletionHandler)
        return;
    // A transfer cut by the time limit after data arrived still counts.
    if (elapsed != 0 && (!error || error->timedOut)) {
        speedCompletionHandler(double(bytesReceived.value_or(0)) / elapsed / 1024 / 1024, std::nullopt);
        return;
    }
    // Reached on a failure, or when no time was measured. The error is empty too if the reply
    // succeeded without any data.
    speedCompletionHandler(std::nullopt, error);
}
