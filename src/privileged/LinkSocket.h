#pragma once

#include "privileged/MessageFraming.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

// One end of a privileged-link connection over a Unix stream socket, with
// blocking reads and writes of whole messages. One thread reads; any thread
// may send. The descriptor is closed only on destruction, so a late sender
// can never write into a descriptor number reused by another connection.
class LinkSocket
{
public:
    enum class ReadResult { Message, Closed, BadFrame, TimedOut };

    explicit LinkSocket(int descriptor);
    ~LinkSocket();
    LinkSocket(const LinkSocket &) = delete;
    LinkSocket &operator=(const LinkSocket &) = delete;

    // None (with the reason) when nothing listens at `path`.
    static std::unique_ptr<LinkSocket> connectTo(const QString &path, QString *error = nullptr);

    int descriptor() const { return m_fd; }

    // False once the connection is closed or shut down, or when the message
    // exceeds the largest frame.
    bool send(const QJsonObject &message);
    // A frame made by MessageFraming::encode.
    bool sendFrame(const QByteArray &frame);
    // A negative timeout waits for ever.
    ReadResult read(QJsonObject *message, int timeoutMs = -1);
    // Ends both directions; a blocked reader returns Closed.
    void shutdown();
    bool isShutDown() const { return m_shutDown.load(); }

private:
    int m_fd;
    std::mutex m_sendMutex;
    std::atomic<bool> m_shutDown{false};
    FrameDecoder m_decoder;
};
