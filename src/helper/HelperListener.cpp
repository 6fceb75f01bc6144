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
    {}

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
    bool roomGranted = false; // the frame may be read: a large one's size is held against the budgets
    qint64 charge = 0;        // what it holds against them, until its call ends
    std::chrono::steady_clock::time_point frameDeadline;
    bool busy = false;                           // a call of it waits or runs; nothing more is read meanwhile
    bool hungUp = false;                         // the peer went away while a call of it waited or ran
    std::optional<HelperListener::Call> pending; // a small frame's call waiting for a worker
    QByteArray pendingFrame;                     // a large frame, taken apart by its worker
    bool pendingControl = false;
    bool onPool = false;    // its call runs on the main pool
    bool onControl = false; // ... or on the control pool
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

// What a frame is made of, found without building anything: how many JSON
// values it holds, and where its top-level "folders" value lies.
struct FrameShape {
    qsizetype values = 0;
    qsizetype foldersBegin = -1;
    qsizetype foldersEnd = -1;
    qsizetype foldersKeys = 0; // keys of the folders map
};

FrameShape shapeOf(const QByteArray &json)
{
    FrameShape shape;
    const char *p = json.constData();
    const qsizetype n = json.size();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto skipSpace = [&](qsizetype at) {
        while (at < n && isSpace(p[at]))
            ++at;
        return at;
    };
    int depth = 0;
    bool inFolders = false; // from the start of the folders value to its end
    bool twice = false;
    const auto endFolders = [&](qsizetype at) {
        while (at > shape.foldersBegin && isSpace(p[at - 1]))
            --at;
        shape.foldersEnd = at;
        inFolders = false;
    };
    qsizetype i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '"') {
            const qsizetype start = ++i;
            while (i < n && p[i] != '"')
                i += p[i] == '\\' ? 2 : 1;
            const qsizetype end = qMin(i, n);
            ++i;
            ++shape.values;
            if (depth == 2 && inFolders && p[shape.foldersBegin] == '{') {
                const qsizetype colon = skipSpace(i);
                shape.foldersKeys += colon < n && p[colon] == ':' ? 1 : 0;
            } else if (depth == 1) {
                const qsizetype colon = skipSpace(i);
                if (colon < n && p[colon] == ':' && end - start == 7 && std::memcmp(p + start, "folders", 7) == 0) {
                    twice = twice || shape.foldersBegin >= 0;
                    shape.foldersBegin = skipSpace(colon + 1);
                    shape.foldersKeys = 0;
                    inFolders = true;
                }
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            ++shape.values;
            ++i;
        } else if (c == '}' || c == ']') {
            if (depth == 1 && inFolders)
                endFolders(i);
            --depth;
            ++i;
        } else if (c == ',') {
            if (depth == 1 && inFolders)
                endFolders(i);
            ++i;
        } else if ((c >= '0' && c <= '9') || c == '-' || (c >= 'a' && c <= 'z')) {
            while (i < n && !isSpace(p[i]) && p[i] != ',' && p[i] != ']' && p[i] != '}' && p[i] != '"')
                ++i;
            ++shape.values;
        } else {
            ++i;
        }
    }
    if (inFolders || twice)
        shape.foldersBegin = shape.foldersEnd = -1;
    return shape;
}

// The most keys a request of an operation may hold: the file operations
// take a key per item, the others a few at most.
qsizetype maxKeysFor(qint64 type)
{
    switch (static_cast<OperationType>(type)) {
    case OperationType::Delete:
    case OperationType::Shredder:
    case OperationType::Move:
    case OperationType::UsbTrashFile: return HelperListener::kMaxKeys;
    default: return HelperListener::kMaxKeysOfOthers;
    }
}

std::optional<QString> actionFor(qint64 type)
{
    switch (static_cast<OperationType>(type)) {
    case OperationType::Delete:
    case OperationType::Move: return PolkitAuthority::deleteAction();
    case OperationType::Shredder: return PolkitAuthority::shredAction();
    case OperationType::Usb:
    case OperationType::UsbTrashFile:
    case OperationType::AddFileToNTFS:
    case OperationType::MoveFileToNTFS:
    case OperationType::HandleUSB: return PolkitAuthority::volumeAction();
    case OperationType::GetWIFIInfo:
    case OperationType::Dns: return PolkitAuthority::networkAction();
    case OperationType::Stop:
    case OperationType::Start: break;
    }
    return std::nullopt;
}

} // namespace

HelperListener::HelperListener(Helper &helper, Admission admission)
    : m_helper(helper), m_admission(std::move(admission))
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
    struct stat st {};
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
        || (size = sizeof(listening), ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size)) != 0 || !listening
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &addressSize) != 0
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
    struct stat st {};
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

std::optional<HelperListener::Call> HelperListener::decode(QByteArray payload, QString *why)
{
    Call call;
    const FrameShape shape = shapeOf(payload);
    const bool tooLarge = shape.values > kMaxValues;
    QByteArray folders; // a large frame's folders, as text
    bool split = false;
    if (shape.foldersBegin >= 0 && (tooLarge || payload.size() > kSmallFrame)) {
        // The scalar fields first; the folders are taken apart only once
        // polkit has answered, and not at all when they would cost many
        // times their size.
        QByteArray envelope = payload.left(shape.foldersBegin) + "{}" + payload.mid(shape.foldersEnd);
        if (!tooLarge)
            folders = payload.mid(shape.foldersBegin, shape.foldersEnd - shape.foldersBegin);
        payload = std::move(envelope);
        split = true;
    }
    if (tooLarge && (!split || payload.size() > kSmallFrame)) {
        *why = QStringLiteral("too large for any call");
        return std::nullopt;
    }
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    payload = QByteArray();
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    QJsonObject object = document.object();
    document = QJsonDocument();
    // More keys than any screen sends is a request not carried out; it is
    // answered without ever being taken apart.
    const QString foldersKey = QStringLiteral("folders");
    const bool tooMany = object.value(foldersKey).isObject() && object.value(foldersKey).toObject().size() > kMaxKeys;
    if (tooMany)
        object.insert(foldersKey, QJsonObject());
    auto message = privileged::clientMessageFromJson(object, why);
    object = QJsonObject();
    if (!message)
        return std::nullopt;
    if (auto *operation = std::get_if<privileged::OperationWithFolders>(&*message)) {
        const qsizetype keys = split ? shape.foldersKeys : operation->folders.size();
        if (tooLarge || tooMany || keys > maxKeysFor(operation->type)) {
            operation->foldersValid = false;
            operation->folders.clear();
        } else if (split) {
            call.folders = std::move(folders);
        }
    }
    call.message = std::move(*message);
    return call;
}

bool HelperListener::takeFolders(Call &call)
{
    auto *operation = std::get_if<privileged::OperationWithFolders>(&call.message);
    if (!operation || call.folders.isEmpty())
        return true;
    const QByteArray text = std::exchange(call.folders, QByteArray());
    QJsonParseError parseError{};
    QJsonValue value;
    if (text.startsWith('{')) {
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        value = document.object();
    } else {
        // Not a map: only whether it is JSON at all matters.
        const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &parseError);
        value = document.array().first();
    }
    if (parseError.error != QJsonParseError::NoError)
        return false;
    auto folders =
        value.isObject() && value.toObject().size() <= kMaxKeys ? privileged::foldersFromJson(value) : std::nullopt;
    operation->foldersValid = folders.has_value();
    operation->folders = folders ? std::move(*folders) : Folders();
    return true;
}

void HelperListener::run()
{
    using Clock = std::chrono::steady_clock;
    Pool pool(kWorkers);
    Pool controlPool(kControlWorkers);
    int wakePipe[2];
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        std::abort();
    struct Finished {
        quint64 id;
        bool bad;
    };
    std::mutex doneMutex;
    QList<Finished> done; // connections whose call a worker has finished
    std::map<quint64, std::shared_ptr<Connection>> connections;
    quint64 nextId = 1;

    // Bytes of large frames, from their header until their call ends, across
    // all users and per user: one user can never take all of it.
    qint64 held = 0;
    std::map<uid_t, qint64> heldBy;
    const auto fits = [&](uid_t uid, qint64 bytes) {
        const auto it = heldBy.find(uid);
        return held + bytes <= kReadBudget && (it == heldBy.end() ? 0 : it->second) + bytes <= kReadBudgetPerUser;
    };
    const auto release = [&](Connection &c) {
        if (c.charge == 0)
            return;
        held -= c.charge;
        if ((heldBy[c.peer.uid] -= c.charge) <= 0)
            heldBy.erase(c.peer.uid);
        c.charge = 0;
    };
    // A large frame is read only once its whole size fits; until then it
    // holds nothing, and its time to arrive starts when it may.
    const auto grantRoom = [&](Connection &c) {
        if (c.roomGranted || c.headerHave < 4)
            return true;
        if (!fits(c.peer.uid, c.payloadWant))
            return false;
        held += c.payloadWant;
        heldBy[c.peer.uid] += c.payloadWant;
        c.charge = c.payloadWant;
        c.roomGranted = true;
        c.frameDeadline = Clock::now() + std::chrono::milliseconds(m_frameTimeoutMs);
        return true;
    };

    // Only a connection with no call running is closed: a running one is
    // let go when its call ends.
    const auto closeConnection = [&](quint64 id) {
        auto it = connections.find(id);
        if (it == connections.end())
            return;
        release(*it->second);
        // Replies of a running request may still hold the socket; it closes when the last lets go.
        it->second->socket->shutdown();
        connections.erase(it);
    };

    std::map<uid_t, int> running;        // each user's calls on the main pool
    std::map<uid_t, int> runningControl; // ... and on the control pool
    // Hands a connection's call to a worker; one user's calls never take more
    // than their share of the workers, the rest wait their turn.
    const auto dispatch = [&](Connection &c) {
        const bool waiting = c.pending || !c.pendingFrame.isEmpty();
        if (!waiting)
            return;
        const uid_t uid = c.peer.uid;
        if (c.pendingControl ? runningControl[uid] >= kControlWorkersPerUser : running[uid] >= kWorkersPerUser)
            return;
        c.onControl = c.pendingControl;
        c.onPool = !c.pendingControl;
        ++(c.onControl ? runningControl : running)[uid];
        auto connection = connections.at(c.id);
        Pool &workers = c.pendingControl ? controlPool : pool;
        std::optional<Call> message = std::move(c.pending);
        QByteArray frame = std::move(c.pendingFrame);
        c.pending.reset();
        c.pendingFrame = QByteArray();
        workers.submit([this, connection, message = std::move(message), frame = std::move(frame), &doneMutex, &done,
                        wakePipe]() mutable {
            bool bad = false;
            try {
                // A large frame is taken apart here, on its user's share of
                // the workers, never on the thread that reads everyone's.
                if (!message) {
                    QString why;
                    message = decode(std::move(frame), &why);
                    if (!message) {
                        HelperLog::log(QStringLiteral("bad frame (%1); connection closed").arg(why));
                        bad = true;
                    }
                }
                if (message)
                    bad = !handle(*message, connection);
            } catch (const std::exception &e) {
                HelperLog::log(QStringLiteral("request failed: ") + QString::fromLocal8Bit(e.what()));
            } catch (...) {
                HelperLog::log(QStringLiteral("request failed"));
            }
            message.reset();
            {
                std::lock_guard lock(doneMutex);
                done.append({connection->id, bad});
            }
            const char byte = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
        });
    };

    // Reads what is there; false when the connection is to be closed.
    const auto readFrom = [&](Connection &c) -> bool {
        for (;;) {
            if (c.headerHave < 4) {
                const ssize_t n =
                    ::recv(c.socket->descriptor(), c.header + c.headerHave, size_t(4 - c.headerHave), MSG_DONTWAIT);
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
                c.roomGranted = c.payloadWant <= kSmallFrame;
            }
            if (!grantRoom(c))
                return true; // read on once there is room
            if (c.payloadHave == c.payload.size()) {
                // Memory grows with what arrives, within what was granted.
                const qint64 size = qMin<qint64>(c.payloadWant, qMax<qint64>(64 * 1024, 2 * c.payload.size()));
                c.payload.resize(qsizetype(size));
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
            QByteArray frame = std::move(c.payload);
            c.payload = QByteArray();
            c.payloadHave = 0;
            c.headerHave = 0;
            c.roomGranted = false;
            c.busy = true;
            if (frame.size() > kSmallFrame) {
                // Its kind is known only once it is taken apart: it goes to
                // the main pool, within its user's share.
                c.pendingControl = false;
                c.pendingFrame = std::move(frame);
                dispatch(c);
                return true;
            }
            // A small frame is taken apart here at once.
            QString why;
            auto message = decode(std::move(frame), &why);
            if (!message) {
                HelperLog::log(QStringLiteral("bad message (%1); connection closed").arg(why));
                c.busy = false;
                return false;
            }
            // Stop, start and the version never wait behind long requests.
            const auto *operation = std::get_if<privileged::OperationWithFolders>(&message->message);
            const bool quick = !operation || operation->type == HelperProtocol::code(OperationType::Stop)
                || operation->type == HelperProtocol::code(OperationType::Start);
            c.pendingControl = quick && !std::holds_alternative<privileged::Uninstall>(message->message)
                && !std::holds_alternative<privileged::ExitWithCode>(message->message);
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
        for (auto &[id, c] : connections) {
            if (c->hungUp)
                continue; // nothing more to learn from it; it closes when its call ends
            // Every connection is watched for its end, whatever it waits for.
            short events = POLLRDHUP;
            if (!c->busy && grantRoom(*c)) {
                events |= POLLIN;
                if (c->headerHave > 0)
                    nextDeadline = std::min(nextDeadline, c->frameDeadline);
            }
            polled.push_back({c->socket->descriptor(), events, 0});
            polledIds.push_back(id);
        }
        int timeout = 1000;
        if (nextDeadline != Clock::time_point::max()) {
            const qint64 left =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextDeadline - Clock::now()).count();
            timeout = int(qBound(qint64(0), left + 1, qint64(1000)));
        }
        const int ready = ::poll(polled.data(), nfds_t(polled.size()), timeout);
        if (ready < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        if (polled[0].revents & POLLIN) {
            char drain[256];
            while (::read(wakePipe[0], drain, sizeof(drain)) > 0) {
            }
            QList<Finished> finished;
            {
                std::lock_guard lock(doneMutex);
                finished.swap(done);
            }
            for (const Finished &f : finished) {
                auto it = connections.find(f.id);
                if (it == connections.end())
                    continue;
                Connection &c = *it->second;
                c.busy = false;
                auto &counts = c.onControl ? runningControl : running;
                if ((c.onPool || c.onControl) && --counts[c.peer.uid] <= 0)
                    counts.erase(c.peer.uid);
                c.onPool = c.onControl = false;
                release(c);
                if (f.bad || c.hungUp)
                    closeConnection(f.id);
            }
            for (auto &[id, c] : connections)
                dispatch(*c);
        }
        const size_t first = polled.size() - polledIds.size();
        for (size_t i = first; i < polled.size(); ++i) {
            const short revents = polled[i].revents;
            if (!revents)
                continue;
            auto it = connections.find(polledIds[i - first]);
            if (it == connections.end())
                continue;
            Connection &c = *it->second;
            if ((revents & POLLIN) && !c.busy) {
                // What was sent before an end is still read.
                if (!readFrom(c))
                    closeConnection(it->first);
            } else if (revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                // Gone: a frame it began will never end, so it goes now;
                // a call of it still runs to its end.
                if (c.busy)
                    c.hungUp = true;
                else
                    closeConnection(it->first);
            }
        }
        const auto later = Clock::now();
        for (auto it = connections.begin(); it != connections.end();) {
            const Connection &c = *it->second;
            const bool reading = c.headerHave > 0 && (c.headerHave < 4 || c.roomGranted);
            if (!c.busy && reading && c.frameDeadline <= later) {
                HelperLog::log(
                    QStringLiteral("frame not completed in time; connection of %1 closed").arg(c.peer.describe()));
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

bool HelperListener::handle(Call &call, const std::shared_ptr<Connection> &connection)
{
    const privileged::ClientMessage &message = call.message;
    const auto &socket = connection->socket;
    if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
        DeleteFilesProgressRef progress;
        if (operation->reply)
            progress = std::make_shared<ConnectionReplies>(socket, operation->requestId);
        bool known = true;
        // No request runs before polkit's answer; while it waits, a large
        // request holds no more than its text.
        const bool authorized = authorizes(connection, operation->type, &known);
        if (!takeFolders(call)) {
            HelperLog::log(QStringLiteral("bad frame (folders not JSON); connection closed"));
            return false;
        }
        const bool foldersValid = operation->foldersValid;
        if (!authorized) {
            if (known) {
                HelperLog::log(QStringLiteral("operation %1 not authorized for %2")
                                   .arg(operation->type)
                                   .arg(connection->peer.describe()));
                m_helper.refuse(operation->folders, foldersValid, progress, operation->type, operation->moduleIndex);
            }
            return true;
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
    return true;
}
