/*
 * Carries whole JSON messages over a Unix stream socket. Outgoing messages are framed and written
 * under a mutex; incoming bytes go from recv into the decoder, which hands back one message per
 * read. The decoder has no lock, which is why only one thread may read. An atomic flag lets any
 * thread end the link, while the descriptor itself stays open until destruction.
 */
#include "privileged/LinkSocket.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

LinkSocket::LinkSocket(int descriptor) : m_fd(descriptor) {}

LinkSocket::~LinkSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<LinkSocket> LinkSocket::connectTo(const QString &path, QString *error)
{
    const QByteArray encoded = path.toUtf8();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The length must stay below the array's size so that the zeroed address keeps a terminating
    // NUL: with 108 bytes, the longest path is 107.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address.sun_path)) {
        if (error)
            *error = QStringLiteral("socket path too long or empty");
        return nullptr;
    }
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LinkSocket>(fd);
}

bool LinkSocket::send(const QJsonObject &message)
{
    return sendFrame(MessageFraming::encode(message));
}

bool LinkSocket::sendFrame(const QByteArray &frame)
{
    if (frame.isEmpty())
        return false;
    // Held for the whole frame, since send may take only part of it and another thread's bytes in
    // between would break the framing.
    std::lock_guard lock(m_sendMutex);
    const char *data = frame.constData();
    qsizetype left = frame.size();
    while (left > 0) {
        if (m_shutDown.load())
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(m_fd, data, size_t(left), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

LinkSocket::ReadResult LinkSocket::read(QJsonObject *message, int timeoutMs)
{
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    char chunk[64 * 1024];
    for (;;) {
        // The decoder is asked before the socket, because one recv may have brought several frames
        // and poll would not report those already buffered. A partial frame also stays there after
        // TimedOut, so the next call continues it.
        switch (m_decoder.next(message)) {
        case FrameDecoder::Status::Message: return ReadResult::Message;
        case FrameDecoder::Status::Bad: return ReadResult::BadFrame;
        case FrameDecoder::Status::NeedMore: break;
        }
        if (m_shutDown.load())
            return ReadResult::Closed;
        pollfd p{m_fd, POLLIN, 0};
        const qint64 remaining = deadline.remainingTime();
        const int rc = ::poll(&p, 1, remaining < 0 ? -1 : int(qMin<qint64>(remaining, 1 << 30)));
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Closed;
        }
        if (rc == 0)
            return ReadResult::TimedOut;
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return ReadResult::Closed;
        }
        if (n == 0)
            return ReadResult::Closed;
        m_decoder.feed(chunk, n);
    }
}

void LinkSocket::shutdown()
{
    if (!m_shutDown.exchange(true))
        ::shutdown(m_fd, SHUT_RDWR);
}
