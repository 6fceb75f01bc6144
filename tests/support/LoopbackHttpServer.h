#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace testsupport {

// A one-route HTTP server on 127.0.0.1 for tests that fetch something:
// every request gets the same status and body. Served from the thread's
// event loop, so the test spins it while it waits.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackHttpServer(QObject *parent = nullptr);

    void respond(int status, QByteArray body, QByteArray contentType = "application/json");
    // Answers 200 with a body that never ends on its own: `piece` is sent
    // every `intervalMs`, with no length (chunked when asked), until the
    // client goes away or `limitBytes` of body have gone out.
    void respondEndlessly(QByteArray piece, int intervalMs, bool chunked, qint64 limitBytes);
    QUrl url(const QString &path = QStringLiteral("/")) const;
    int requests() const { return m_requests; }
    QByteArray lastRequestLine() const { return m_lastRequestLine; }
    // Body bytes handed to the connection so far (endless answers).
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    // Whether the client hung up before the endless body reached its limit.
    bool clientHungUp() const { return m_clientHungUp; }

private:
    void serve();
    void streamTo(class QTcpSocket *socket);

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType;
    int m_requests = 0;
    QByteArray m_lastRequestLine;
    bool m_endless = false;
    QByteArray m_piece;
    int m_intervalMs = 0;
    bool m_chunked = false;
    qint64 m_limitBytes = 0;
    qint64 m_bodyBytesSent = 0;
    bool m_clientHungUp = false;
};

} // namespace testsupport
