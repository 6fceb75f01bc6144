#include "helper/HelperListener.h"

#include "helper/Helper.h"
#include "helper/HelperLog.h"
#include "privileged/LinkSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/time.h>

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

} // namespace

struct HelperListener::Connection {
    quint64 id = 0;
    std::shared_ptr<LinkSocket> socket;
    PeerProcess peer;
    // The frame being read: its header, then its payload as it arrives.
    char header[4] = {};
    int headerHave = 0;
    QByteArray payload;
    qsizetype payloadHave = 0;
    qint64 payloadWant = 0;
    std::chrono::steady_clock::time_point frameDeadline;
    bool busy = false; // a call of it waits or runs; nothing more is read meanwhile
    std::optional<privileged::ClientMessage> pending; // the call waiting for a worker
    bool pendingControl = false;
    bool onPool = false; // its call runs on the main pool
};

// A fixed number of threads that run jobs in order of arrival.
struct HelperListener::Pool {
    explicit Pool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            std::thread([this] { work(); }).detach();
    }
    void submit(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }
    [[noreturn]] void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !jobs.empty(); });
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
};

namespace {

// How much a connection's frame buffer grows when it is full.
qint64 growthOf(const HelperListener::Connection &c)
{
    return qMin<qint64>(c.payloadWant, qMax<qint64>(64 * 1024, 2 * c.payload.size())) - c.payload.size();
}

std::optional<QString> actionFor(qint64 type)
{
    switch (static_cast<OperationType>(type)) {
    case OperationType::Delete:
    case OperationType::Move:
        return PolkitAuthority::deleteAction();
    case OperationType::Shredder:
        return PolkitAuthority::shredAction();
    case OperationType::Usb:
    case OperationType::UsbTrashFile:
    case OperationType::AddFileToNTFS:
    case OperationType::MoveFileToNTFS:
    case OperationType::HandleUSB:
        return PolkitAuthority::volumeAction();
    case OperationType::GetWIFIInfo:
    case OperationType::Dns:
        return PolkitAuthority::networkAction();
    case OperationType::Stop:
    case OperationType::Start:
        break;
    }
    return std::nullopt;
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
        // Another helper's live socket is never taken over; only one nobody answers on is stale.
        if (LinkSocket::connectTo(path)) {
            *error = path + QStringLiteral(": another helper is already listening there");
            return false;
        }
        ::unlink(encoded.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errnoText();
        return false;
    }
    // Polkit decides who may do what, so every local user may connect; without
    // it the socket is never reachable by others, not even between bind and chmod.
    const mode_t mode = m_admission.polkit ? 0666 : 0660;
    const mode_t previous = ::umask(0777 & ~mode);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
    ::umask(previous);
    if (bound != 0 || ::chmod(encoded.constData(), mode) != 0 || ::listen(fd, SOMAXCONN) != 0) {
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

QStringList HelperListener::clientsFrom(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    struct stat st{};
    QStringList clients;
    // Whoever can write the list could name any program as the client.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH))
        && st.st_size <= 1024 * 1024 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString client = QString::fromUtf8(line.trimmed());
            if (client.startsWith(QLatin1Char('/')))
                clients.append(client);
        }
        return clients;
    }
    ::close(fd);
    return {};
}

bool HelperListener::admits(const PeerProcess &peer, const Admission &admission, QString *who)
{
    *who = peer.describe();
    if (!admission.uids.isEmpty() && !admission.uids.contains(peer.uid))
        return false;
    if (peer.executable.isEmpty())
        return false;
    return admission.clients.contains(peer.executable)
        || (!admission.clientsFile.isEmpty() && clientsFrom(admission.clientsFile).contains(peer.executable));
}

void HelperListener::run()
{
    using Clock = std::chrono::steady_clock;
    Pool pool(kWorkers);
    Pool controlPool(kControlWorkers);
    int wakePipe[2];
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        std::abort();
    std::mutex doneMutex;
    QList<quint64> done; // connections whose call a worker has finished
    std::map<quint64, std::shared_ptr<Connection>> connections;
    quint64 nextId = 1;
    qint64 buffered = 0; // frame bytes held by all connections

    const auto closeConnection = [&](quint64 id) {
        auto it = connections.find(id);
        if (it == connections.end())
            return;
        buffered -= it->second->payload.size();
        // Replies of a running request may still hold the socket; it closes when the last lets go.
        it->second->socket->shutdown();
        connections.erase(it);
    };

    std::map<uid_t, int> running; // each user's calls on the main pool
    // Hands a connection's call to a worker; one user's calls never take more
    // than their share of the workers, the rest wait their turn.
    const auto dispatch = [&](Connection &c) {
        if (!c.pending || (!c.pendingControl && running[c.peer.uid] >= kWorkersPerUser))
            return;
        c.onPool = !c.pendingControl;
        if (c.onPool)
            ++running[c.peer.uid];
        auto connection = connections.at(c.id);
        Pool &workers = c.pendingControl ? controlPool : pool;
        workers.submit([this, connection, message = std::move(*c.pending), &doneMutex, &done, wakePipe]() {
            try {
                handle(message, connection);
            } catch (const std::exception &e) {
                HelperLog::log(QStringLiteral("request failed: ") + QString::fromLocal8Bit(e.what()));
            } catch (...) {
                HelperLog::log(QStringLiteral("request failed"));
            }
            {
                std::lock_guard lock(doneMutex);
                done.append(connection->id);
            }
            const char byte = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
        });
        c.pending.reset();
    };

    // Reads what is there; false when the connection is to be closed.
    const auto readFrom = [&](Connection &c) -> bool {
        for (;;) {
            if (c.headerHave < 4) {
                const ssize_t n = ::recv(c.socket->descriptor(), c.header + c.headerHave, size_t(4 - c.headerHave),
                                         MSG_DONTWAIT);
                if (n == 0)
                    return false;
                if (n < 0)
                    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
                if (c.headerHave == 0)
                    c.frameDeadline = Clock::now() + std::chrono::milliseconds(m_frameTimeoutMs);
                c.headerHave += int(n);
                if (c.headerHave < 4)
                    continue;
                c.payloadWant = qFromBigEndian<quint32>(c.header);
                if (c.payloadWant == 0 || c.payloadWant > MessageFraming::kMaxPayload) {
                    HelperLog::log(QStringLiteral("bad frame; connection closed"));
                    return false;
                }
                c.payloadHave = 0;
            }
            if (c.payloadHave == c.payload.size()) {
                // Room grows with what arrives, within what all connections may hold together.
                const qint64 more = growthOf(c);
                if (buffered + more > kReadBudget)
                    return true; // read on once others have let go
                buffered += more;
                c.payload.resize(c.payload.size() + qsizetype(more));
            }
            const ssize_t n = ::recv(c.socket->descriptor(), c.payload.data() + c.payloadHave,
                                     size_t(c.payload.size() - c.payloadHave), MSG_DONTWAIT);
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.payloadHave += n;
            if (c.payloadHave < c.payloadWant)
                continue;
            // One whole frame: parsed here, one at a time, and its bytes let go at once.
            QJsonParseError parseError{};
            QJsonDocument document = QJsonDocument::fromJson(c.payload, &parseError);
            buffered -= c.payload.size();
            c.payload = QByteArray();
            c.payloadHave = 0;
            c.headerHave = 0;
            if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
                HelperLog::log(QStringLiteral("bad frame; connection closed"));
                return false;
            }
            QJsonObject object = document.object();
            document = QJsonDocument();
            // More keys than any screen sends is a request not carried out;
            // it is answered without ever being taken apart.
            const QString foldersKey = QStringLiteral("folders");
            const bool tooMany = object.value(foldersKey).isObject() && object.value(foldersKey).toObject().size() > kMaxKeys;
            if (tooMany)
                object.insert(foldersKey, QJsonObject());
            QString why;
            auto message = privileged::clientMessageFromJson(object, &why);
            object = QJsonObject();
            if (!message) {
                HelperLog::log(QStringLiteral("bad message (%1); connection closed").arg(why));
                return false;
            }
            if (auto *operation = std::get_if<privileged::OperationWithFolders>(&*message); operation && tooMany)
                operation->foldersValid = false;
            // Stop, start and the version never wait behind long requests.
            const auto *operation = std::get_if<privileged::OperationWithFolders>(&*message);
            const bool quick = !operation || operation->type == HelperProtocol::code(OperationType::Stop)
                || operation->type == HelperProtocol::code(OperationType::Start);
            c.busy = true;
            c.pendingControl = quick && !std::holds_alternative<privileged::Uninstall>(*message)
                && !std::holds_alternative<privileged::ExitWithCode>(*message);
            c.pending = std::move(*message);
            dispatch(c);
            return true;
        }
    };

    std::vector<pollfd> polled;
    std::vector<quint64> polledIds;
    for (;;) {
        polled.clear();
        polledIds.clear();
        polled.push_back({wakePipe[0], POLLIN, 0});
        if (connections.size() < size_t(kMaxConnections))
            polled.push_back({m_listenFd, POLLIN, 0});
        auto nextDeadline = Clock::time_point::max();
        const auto now = Clock::now();
        for (auto &[id, c] : connections) {
            if (c->busy)
                continue;
            const bool waitingForRoom = c->headerHave == 4 && c->payloadHave == c->payload.size()
                && buffered + growthOf(*c) > kReadBudget;
            if (waitingForRoom) {
                // Its time runs only while it can be read.
                c->frameDeadline = now + std::chrono::milliseconds(m_frameTimeoutMs);
                continue;
            }
            if (c->headerHave > 0)
                nextDeadline = std::min(nextDeadline, c->frameDeadline);
            polled.push_back({c->socket->descriptor(), POLLIN, 0});
            polledIds.push_back(id);
        }
        int timeout = 1000;
        if (nextDeadline != Clock::time_point::max()) {
            const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(nextDeadline - now).count();
            timeout = int(qBound(qint64(0), left + 1, qint64(1000)));
        }
        const int ready = ::poll(polled.data(), nfds_t(polled.size()), timeout);
        if (ready < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        if (polled[0].revents & POLLIN) {
            char drain[256];
            while (::read(wakePipe[0], drain, sizeof(drain)) > 0) {
            }
            QList<quint64> finished;
            {
                std::lock_guard lock(doneMutex);
                finished.swap(done);
            }
            for (const quint64 id : finished) {
                if (auto it = connections.find(id); it != connections.end()) {
                    Connection &c = *it->second;
                    c.busy = false;
                    if (c.onPool && --running[c.peer.uid] <= 0)
                        running.erase(c.peer.uid);
                    c.onPool = false;
                }
            }
            for (auto &[id, c] : connections)
                dispatch(*c);
        }
        const size_t first = polled.size() - polledIds.size();
        for (size_t i = first; i < polled.size(); ++i) {
            if (!polled[i].revents)
                continue;
            auto it = connections.find(polledIds[i - first]);
            if (it != connections.end() && !readFrom(*it->second))
                closeConnection(it->first);
        }
        const auto later = Clock::now();
        for (auto it = connections.begin(); it != connections.end();) {
            const Connection &c = *it->second;
            if (!c.busy && c.headerHave > 0 && c.frameDeadline <= later) {
                HelperLog::log(QStringLiteral("frame not completed in time; connection of %1 closed").arg(c.peer.describe()));
                const quint64 id = (it++)->first;
                closeConnection(id);
            } else {
                ++it;
            }
        }
        if (first > 1 && (polled[1].revents & POLLIN)) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            auto socket = std::make_shared<LinkSocket>(fd);
            const auto peer = PeerProcess::ofSocket(fd);
            QString who = peer ? peer->describe() : QStringLiteral("an unknown peer");
            if (!peer || !admits(*peer, m_admission, &who)) {
                // Refused without an answer.
                HelperLog::log(QStringLiteral("refused connection from ") + who);
                continue;
            }
            const auto sameUser = std::count_if(connections.cbegin(), connections.cend(),
                                                [&](const auto &entry) { return entry.second->peer.uid == peer->uid; });
            if (sameUser >= kMaxConnectionsPerUser) {
                HelperLog::log(QStringLiteral("too many connections; refused ") + who);
                continue;
            }
            // A client that stops reading loses its answers instead of holding a worker.
            const timeval sendLimit{kSendTimeoutMs / 1000, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof(sendLimit));
            auto connection = std::make_shared<Connection>();
            connection->id = nextId++;
            connection->socket = std::move(socket);
            connection->peer = *peer;
            connections.emplace(connection->id, std::move(connection));
        }
    }
}

bool HelperListener::authorizes(const std::shared_ptr<Connection> &connection, qint64 type, bool *known)
{
    *known = true;
    if (!m_admission.polkit)
        return true;
    const PeerProcess &peer = connection->peer;
    if (type == HelperProtocol::code(OperationType::Stop) || type == HelperProtocol::code(OperationType::Start)) {
        // Only a caller already allowed to delete or shred may stop or resume
        // them: nobody is asked a password for it.
        return m_authority.isAuthorized(peer, PolkitAuthority::deleteAction(), false)
            || m_authority.isAuthorized(peer, PolkitAuthority::shredAction(), false);
    }
    const auto action = actionFor(type);
    if (!action) {
        *known = false;
        return false;
    }
    return m_authority.isAuthorized(peer, *action, true);
}

void HelperListener::handle(const privileged::ClientMessage &message, const std::shared_ptr<Connection> &connection)
{
    const auto &socket = connection->socket;
    if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
        DeleteFilesProgressRef progress;
        if (operation->reply)
            progress = std::make_shared<ConnectionReplies>(socket, operation->requestId);
        const bool foldersValid = operation->foldersValid;
        bool known = true;
        // No request runs before polkit's answer.
        if (!authorizes(connection, operation->type, &known)) {
            if (known) {
                HelperLog::log(QStringLiteral("operation %1 not authorized for %2")
                                   .arg(operation->type)
                                   .arg(connection->peer.describe()));
                m_helper.refuse(operation->folders, foldersValid, progress, operation->type, operation->moduleIndex);
            }
            return;
        }
        const Helper::RequesterScope requester(connection->peer.uid);
        m_helper.operation(operation->folders, foldersValid, progress, operation->type, operation->moduleIndex);
    } else if (const auto *version = std::get_if<privileged::GetVersion>(&message)) {
        socket->send(privileged::toJson(privileged::GetVersionReply{version->requestId, m_helper.version()}));
    } else if (std::holds_alternative<privileged::Uninstall>(message)) {
        if (!m_admission.polkit || m_authority.isAuthorized(connection->peer, PolkitAuthority::deleteAction(), true))
            m_helper.uninstall();
        else
            HelperLog::log(QStringLiteral("uninstall not authorized for ") + connection->peer.describe());
    } else if (const auto *exit = std::get_if<privileged::ExitWithCode>(&message)) {
        if (!m_admission.polkit || m_authority.isAuthorized(connection->peer, PolkitAuthority::deleteAction(), true))
            m_helper.exitWithCode(exit->code);
        else
            HelperLog::log(QStringLiteral("exit not authorized for ") + connection->peer.describe());
    } else if (const auto *endpoint = std::get_if<privileged::ConnectWithEndpoint>(&message)) {
        socket->send(privileged::toJson(privileged::ConnectWithEndpointReply{endpoint->requestId, m_endpoint}));
    }
}
