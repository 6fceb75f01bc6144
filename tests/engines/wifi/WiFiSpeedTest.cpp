/*
 * Tests the download and upload speed probes, first with a scripted clock and hand-fed byte
 * counts, then over real loopback sockets. A probe reads time through its replaceable now
 * function, adds up bytes in didReceive and, for uploads, gives its verdict through one completion
 * call with either a speed, an error or neither. The upload speed is measured on the bytes of the
 * response, not on those posted. The socket tests run client and server in one thread, so they
 * must keep processing events until the completion handler has run.
 */
#include "engines/wifi/WiFiSpeedService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(WiFiSpeed, DownloadReportsThePausesBetweenChunks)
{
    WiFiDownloadSpeedService probe;
    // One reading for each of the four chunks; a further reading would run past the end of the
    // array.
    const double clock[] = {10.0, 10.5, 11.25, 11.25};
    int tick = 0;
    probe.now = [&] { return clock[tick++]; };
    QList<double> pauses;
    probe.delayProgress = [&](double s) { pauses.append(s); };
    probe.startTime = 0;
    for (qint64 bytes : {100, 200, 300, 400})
        probe.didReceive(bytes);
    // The first chunk has no predecessor, so four chunks give three pauses: 10.5 - 10.0, 11.25 -
    // 10.5 and 11.25 - 11.25. Two chunks at the same instant still report a pause of zero.
    EXPECT_EQ(pauses, (QList<double>{0.5, 0.75, 0.0}));
    EXPECT_EQ(probe.bytesReceived, 1000);
    EXPECT_EQ(probe.currentTimer, 11.25);
    EXPECT_EQ(probe.stopTime, 11.25);
}

TEST(WiFiSpeed, UploadResultOnlyWhenResponseBytesArrived)
{
    struct Case {
        QList<qint64> chunks;
        std::optional<SpeedProbeError> error;
        std::optional<double> want;
    };
    const SpeedProbeError timeout{QNetworkReply::OperationCanceledError, QStringLiteral("cut"), true};
    const SpeedProbeError refused{QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"), false};
    // The elapsed time is 12 - 10 = 2 seconds, so 2 MiB gives 1.0, in MiB per second. Data
    // followed by an error other than the time limit gives no speed, and a response without data
    // gives none even when no error came.
    const Case cases[] = {
        {{2 * 1024 * 1024}, std::nullopt, 1.0},     // one chunk: its size over the time to it
        {{1024 * 1024, 1024 * 1024}, timeout, 1.0}, // cut by the time limit after data: counts
        {{1024 * 1024}, refused, std::nullopt},     {{}, std::nullopt, std::nullopt}, {{}, refused, std::nullopt},
    };
    for (const Case &c : cases) {
        WiFiUploadSpeedService probe;
        probe.now = [] { return 12.0; };
        // uploadSpeedWithTimout is not called here, so the test sets the starting state that
        // didReceive and didComplete work from.
        probe.startTime = 10.0;
        probe.stopTime = 10.0;
        probe.bytesReceived = 0;
        qint64 reported = 0;
        // The handler gets the size of the new chunk, not the running total: two chunks of 1 MiB
        // must add up to 2 MiB here, where totals would add up to 3.
        probe.progressHandler = [&](qint64 n) { reported += n; };
        int calls = 0;
        std::optional<double> got;
        std::optional<SpeedProbeError> gotError;
        probe.speedCompletionHandler = [&](std::optional<double> v, std::optional<SpeedProbeError> e) {
            ++calls;
            got = v;
            gotError = e;
        };
        for (qint64 n : c.chunks)
            probe.didReceive(n);
        probe.didComplete(c.error);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, c.want);
        // An error is passed on only when there is no speed; a time limit that strikes after data
        // arrived is not reported.
        EXPECT_EQ(gotError.has_value(), !c.want && c.error.has_value());
        qint64 sum = 0;
        for (qint64 n : c.chunks)
            sum += n;
        EXPECT_EQ(reported, sum);
    }
}

// A one-shot HTTP server on the loopback that keeps the request it got.
class OneShotServer : public QObject
{
public:
    QByteArray request;
    QByteArray response;
    explicit OneShotServer(QByteArray answer) : response(std::move(answer))
    {
        // Port 0 lets the system pick a free port, which url() then asks the server for.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            // A request may arrive in several pieces, so each readyRead appends to the buffer and
            // checks from the start whether it is complete.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                request += socket->readAll();
                const qsizetype end = request.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qsizetype length = 0;
                // Splitting at the line feed leaves a carriage return on the line, which trimmed()
                // removes. The 15 is the length of "content-length:".
                for (const QByteArray &line : request.left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 counts the blank-line separator found at end. Answering before the whole
                // body is in would let the test look at a cut-off request.
                if (request.size() < end + 4 + length)
                    return;
                socket->write(response);
                // Qt sends the data still waiting to be written before it closes the connection.
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/upload").arg(server.serverPort())); }
    QTcpServer server;
};

TEST(WiFiSpeed, UploadPostsTheFileWithItsHeaders)
{
    QTemporaryDir dir;
    const QString body = dir.filePath(QStringLiteral("body.json"));
    {
        // The inner scope closes the file, so its bytes are on disk before the probe opens it.
        QFile f(body);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"probe\":\"data\"}");
    }
    // The 1000 response bytes differ clearly from the 16 bytes posted, so the counts below show
    // which direction is measured.
    OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n"
                         + QByteArray(1000, 'x'));
    ASSERT_TRUE(server.server.isListening());

    WiFiUploadSpeedService probe;
    double t = 0;
    // Each reading is one second later than the last, so the elapsed time cannot be zero however
    // fast the loopback is.
    probe.now = [&t] { return t += 1; };
    qint64 progress = 0;
    bool done = false;
    std::optional<double> speed;
    std::optional<SpeedProbeError> error;
    probe.uploadSpeedWithTimout(
        20, server.url(), body, [&](qint64 n) { progress += n; },
        [&](std::optional<double> v, std::optional<SpeedProbeError> e) {
            done = true;
            speed = v;
            error = e;
        });
    // The deadline ends the wait if the completion never comes; the assertion after the loop then
    // fails instead of the test hanging.
    const QDeadlineTimer deadline(15000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(done);
    EXPECT_FALSE(error);
    ASSERT_TRUE(speed);
    EXPECT_GT(*speed, 0);
    EXPECT_EQ(progress, 1000);
    EXPECT_EQ(probe.bytesReceived, 1000);
    EXPECT_TRUE(server.request.startsWith("POST /upload "));
    EXPECT_TRUE(server.request.endsWith("{\"probe\":\"data\"}"));
    // Header names are case-insensitive, so the check does not depend on how Qt spells them.
    const QByteArray lower = server.request.toLower();
    EXPECT_TRUE(lower.contains("x-requested-with: xmlhttprequest"));
    EXPECT_TRUE(lower.contains("content-type: application/json"));
    EXPECT_TRUE(lower.contains("accept-encoding: gzip"));
}

TEST(WiFiSpeed, UploadToNoServerGivesTheError)
{
    // Listening and closing again yields a port number on which, in all likelihood, nothing
    // answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    WiFiUploadSpeedService probe;
    bool done = false;
    std::optional<double> speed;
    std::optional<SpeedProbeError> error;
    // Neither the server nor the body file exists, and the progress handler is empty. The
    // completion must still come, with an error that is not marked as a timeout; which of the two
    // failures it names is left open.
    probe.uploadSpeedWithTimout(20, url, QStringLiteral("/nonexistent/file"), {},
                                [&](std::optional<double> v, std::optional<SpeedProbeError> e) {
                                    done = true;
                                    speed = v;
                                    error = e;
                                });
    const QDeadlineTimer deadline(15000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(done);
    EXPECT_FALSE(speed);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->timedOut);
}

} // namespace
