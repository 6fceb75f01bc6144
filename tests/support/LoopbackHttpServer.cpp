/*
 * Answers HTTP requests on a loopback port from Qt signals alone, without a thread of its own.
 * Each connection waits in serve() until the request's headers are complete, then gets either one
 * fixed reply or, once respondEndlessly() was called, a body that streamTo() feeds from a timer.
 * The settings and counters are members shared by all connections, so a test sets the answer
 * before it sends the request and reads the counters afterwards.
 */
#include "support/LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system pick a free one, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::serve);
}

void LoopbackHttpServer::respond(int status, QByteArray body, QByteArray contentType)
{
    m_status = status;
    m_body = std::move(body);
    m_contentType = std::move(contentType);
}

void LoopbackHttpServer::respondEndlessly(QByteArray piece, int intervalMs, bool chunked, qint64 limitBytes)
{
    // Nothing clears this again: a later respond() changes only the content type of the endless
    // answers, whose status stays 200.
    m_endless = true;
    m_piece = std::move(piece);
    m_intervalMs = intervalMs;
    m_chunked = chunked;
    m_limitBytes = limitBytes;
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LoopbackHttpServer::serve()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Peeking leaves a partial request in the socket, so the next readyRead sees it again
            // from its start.
            const QByteArray request = socket->peek(64 * 1024);
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            ++m_requests;
            m_lastRequestLine = request.left(request.indexOf("\r\n"));
            if (m_endless) {
                streamTo(socket);
                return;
            }
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n";
            reply += "Content-Type: " + m_contentType + "\r\n";
            reply += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n";
            reply += m_body;
            socket->write(reply);
            // Closes only after the pending reply has been written.
            socket->disconnectFromHost();
        });
    }
}

void LoopbackHttpServer::streamTo(QTcpSocket *socket)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + m_contentType + "\r\n";
    head += m_chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head);
    // As the socket's child, the timer goes when the socket is deleted.
    auto *timer = new QTimer(socket);
    QPointer<QTcpSocket> guard(socket);
    const auto end = [this, socket, timer] {
        // Stopped before disconnecting, so the handler below does not take the server's own ending
        // for a client that hung up.
        timer->stop();
        if (m_chunked)
            socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::disconnected, timer, [this, timer] {
        if (timer->isActive())
            m_clientHungUp = true;
        timer->stop();
    });
    connect(timer, &QTimer::timeout, socket, [this, guard, end] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState)
            return;
        // Only as fast as the client takes it.
        if (guard->bytesToWrite() > 4 * m_piece.size())
            return;
        if (m_bodyBytesSent >= m_limitBytes) {
            end();
            return;
        }
        // The last piece is cut to fit: a limit of 2500 with pieces of 1000 sends 1000, 1000 and
        // 500.
        const QByteArray piece = m_piece.left(m_limitBytes - m_bodyBytesSent);
        if (m_chunked)
            guard->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            guard->write(piece);
        // Counts body bytes only, without the chunk framing, and runs on across connections.
        m_bodyBytesSent += piece.size();
    });
    timer->start(m_intervalMs);
}

} // namespace testsupport
