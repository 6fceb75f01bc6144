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
    QUrl url(const QString &path = QStringLiteral("/")) const;
    int requests() const { return m_requests; }
    QByteArray lastRequestLine() const { return m_lastRequestLine; }

private:
    void serve();

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType;
    int m_requests = 0;
    QByteArray m_lastRequestLine;
};

} // namespace testsupport
