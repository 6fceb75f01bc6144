#include "helper/HelperListener.h"

#include "helper/Helper.h"
#include "helper/HelperLog.h"
#include "privileged/LinkSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The receiver of one request's replies: frames on the request's connection.
class ConnectionReplies final : public DeleteFilesProgressProtocol
{
public:
    ConnectionReplies(std::shared_ptr<LinkSocket> socket, qint64 requestId)
        : m_socket(std::move(socket)), m_requestId(requestId)
    {
    }

    void installFailWithError(const QString &, qint64) override {}

    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override
    {
        m_socket->send(privileged::toJson(privileged::ProcessedWithUrl{m_requestId, url, size, moduleIndex}));
    }

    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override
    {
        const QByteArray frame = MessageFraming::encode(
            privileged::toJson(privileged::FinishedWithResult{m_requestId, result, folders, moduleIndex}));
        if (frame.isEmpty()) {
            // An answer beyond the largest frame still ends the request, as a failure.
            HelperLog::log(QStringLiteral("answer too large for one frame; sent as a failure"));
            m_socket->send(privileged::toJson(privileged::FinishedWithResult{m_requestId, false, {}, moduleIndex}));
            return;
        }
        m_socket->sendFrame(frame);
    }

private:
    std::shared_ptr<LinkSocket> m_socket;
    qint64 m_requestId;
};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString executableOf(pid_t pid)
{
    char target[PATH_MAX + 1];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), target, PATH_MAX);
    if (n <= 0)
        return {};
    return QString::fromUtf8(target, n);
}

} // namespace

HelperListener::HelperListener(Helper &helper, Admission admission) : m_helper(helper), m_admission(std::move(admission))
{
    for (QString &client : m_admission.clients) {
        const QString canonical = QFileInfo(client).canonicalFilePath();
        client = canonical.isEmpty() ? QDir::cleanPath(client) : canonical;
    }
}

HelperListener::~HelperListener()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool HelperListener::listen(const QString &path, QString *error)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof(address.sun_path)) {
        *error = path + QStringLiteral(": socket path too long or empty");
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    struct stat st{};
    if (::lstat(encoded.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + QStringLiteral(": exists and is not a socket");
            return false;
        }
        ::unlink(encoded.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    // Never reachable by others, not even between bind and chmod.
    const mode_t previous = ::umask(0117);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::umask(previous);
    if (bound != 0 || ::chmod(encoded.constData(), 0660) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        *error = path + QStringLiteral(": ") + errnoText();
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_endpoint = path;
    return true;
}

bool HelperListener::adoptActivatedSocket(QString *error)
{
    // The service manager's convention: LISTEN_PID is ours, LISTEN_FDS counts from descriptor 3.
    const QByteArray pid = qgetenv("LISTEN_PID");
    const QByteArray fds = qgetenv("LISTEN_FDS");
    if (pid.isEmpty() || fds.isEmpty() || pid.toLongLong() != ::getpid() || fds.toInt() < 1)
        return false;
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    constexpr int fd = 3;
    int type = 0;
    int listening = 0;
    socklen_t size = sizeof(type);
    sockaddr_un address{};
    socklen_t addressSize = sizeof(address);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM
        || (size = sizeof(listening), ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size)) != 0
        || !listening || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &addressSize) != 0
        || address.sun_family != AF_UNIX) {
        *error = QStringLiteral("the passed socket is not a listening Unix stream socket");
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_listenFd = fd;
    m_endpoint = QFile::decodeName(address.sun_path);
    return true;
}

bool HelperListener::admits(int descriptor, const Admission &admission, QString *who)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
        *who = QStringLiteral("an unknown peer");
        return false;
    }
    const QString executable = executableOf(peer.pid);
    *who = QStringLiteral("pid %1 uid %2 (%3)").arg(peer.pid).arg(peer.uid).arg(executable);
    if (!admission.uids.isEmpty() && !admission.uids.contains(peer.uid))
        return false;
    return !executable.isEmpty() && admission.clients.contains(executable);
}

void HelperListener::run()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        auto socket = std::make_shared<LinkSocket>(fd);
        QString who;
        if (!admits(fd, m_admission, &who)) {
            // Refused without an answer.
            HelperLog::log(QStringLiteral("refused connection from ") + who);
            continue;
        }
        try {
            std::thread([this, socket] { serve(socket); }).detach();
        } catch (const std::exception &e) {
            HelperLog::log(QStringLiteral("connection not served: ") + QString::fromLocal8Bit(e.what()));
        }
    }
}

void HelperListener::serve(const std::shared_ptr<LinkSocket> &socket)
{
    for (;;) {
        QJsonObject object;
        const LinkSocket::ReadResult read = socket->read(&object);
        if (read != LinkSocket::ReadResult::Message) {
            if (read == LinkSocket::ReadResult::BadFrame)
                HelperLog::log(QStringLiteral("bad frame; connection closed"));
            break;
        }
        QString why;
        const auto message = privileged::clientMessageFromJson(object, &why);
        if (!message) {
            HelperLog::log(QStringLiteral("bad message (%1); connection closed").arg(why));
            break;
        }
        try {
            handle(*message, socket);
        } catch (const std::exception &e) {
            HelperLog::log(QStringLiteral("request failed: ") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
            HelperLog::log(QStringLiteral("request failed"));
        }
    }
    // Watchdogs may still hold the socket to answer; it closes when the last lets go.
    socket->shutdown();
}

void HelperListener::handle(const privileged::ClientMessage &message, const std::shared_ptr<LinkSocket> &socket)
{
    if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
        DeleteFilesProgressRef progress;
        if (operation->reply)
            progress = std::make_shared<ConnectionReplies>(socket, operation->requestId);
        m_helper.operation(operation->folders, operation->foldersValid, progress, operation->type,
                           operation->moduleIndex);
    } else if (const auto *version = std::get_if<privileged::GetVersion>(&message)) {
        socket->send(privileged::toJson(privileged::GetVersionReply{version->requestId, m_helper.version()}));
    } else if (std::holds_alternative<privileged::Uninstall>(message)) {
        m_helper.uninstall();
    } else if (const auto *exit = std::get_if<privileged::ExitWithCode>(&message)) {
        m_helper.exitWithCode(exit->code);
    } else if (const auto *endpoint = std::get_if<privileged::ConnectWithEndpoint>(&message)) {
        socket->send(privileged::toJson(privileged::ConnectWithEndpointReply{endpoint->requestId, m_endpoint}));
    }
}
