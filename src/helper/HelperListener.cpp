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
#include <limits>
#include <map>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

#include <malloc.h>
#include <poll.h>
#include <sys/time.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

struct HelperListener::Connection {
    quint64 id = 0;
    std::shared_ptr<LinkSocket> socket;
    PeerProcess peer;

    // The reading thread's own.
    enum class State {
        Idle,    // nothing of it runs: its next frame may be read
        Asking,  // its call waits for polkit's answer
        Waiting, // its authorized call waits for a worker
        Running, // ... and runs on one
    };
    State state = State::Idle;
    std::optional<HelperListener::Call> call; // while asking or waiting
    // The frame being read: its header, then its payload as it arrives.
    char header[4] = {};
    int headerHave = 0;
    QByteArray payload;
    qsizetype payloadHave = 0;
    qint64 payloadWant = 0;
    bool roomGranted = false;    // the frame may be read: a large one's size is held against the budgets
    qint64 charge = 0;           // what it holds against them, until its call ends
    bool chargeUnproven = false; // ... in the budget of callers not yet allowed anything
    Clock::time_point frameDeadline;
    Clock::time_point lastActive;
    bool hungUp = false;  // the peer sends no more; what it sent before is still read
    bool ended = false;   // nothing more to read: it closes once its call and replies are done
    bool dropped = false; // closed by the helper while a call of it was under way
    bool proven = false;  // polkit allowed this peer something

    bool busy() const { return state != State::Idle; }

    // Shared with the workers and the polkit thread.
    struct Outgoing {
        QByteArray bytes;
        qsizetype sent = 0;
        Clock::time_point queued;
    };
    std::mutex mutex;
    std::deque<Outgoing> outbox; // replies not yet taken by the peer
    qint64 outBytes = 0;
    bool gone = false;      // nobody takes replies any more: they are dropped
    QString question;       // the cancellation id of its open polkit question
    bool withdrawn = false; // ... which was cancelled: its answer is a no
    int wakeFd = -1;

    // Queues a reply and returns at once: no worker ever waits for a peer to read.
    void post(QByteArray frame)
    {
        if (frame.isEmpty())
            return;
        bool first = false;
        {
            std::lock_guard lock(mutex);
            if (gone)
                return;
            first = outbox.empty();
            outBytes += frame.size();
            outbox.push_back({std::move(frame), 0, Clock::now()});
        }
        if (first) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(wakeFd, &byte, 1);
        }
    }
};

namespace {

// The receiver of one request's replies: frames queued on the request's connection.
class ConnectionReplies final : public DeleteFilesProgressProtocol
{
public:
    ConnectionReplies(std::shared_ptr<HelperListener::Connection> connection, qint64 requestId)
        : m_connection(std::move(connection)), m_requestId(requestId)
    {}

    void installFailWithError(const QString &, qint64) override {}

    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override
    {
        m_connection->post(MessageFraming::encode(
            privileged::toJson(privileged::ProcessedWithUrl{m_requestId, url, size, moduleIndex})));
    }

    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override
    {
        QByteArray frame = MessageFraming::encode(
            privileged::toJson(privileged::FinishedWithResult{m_requestId, result, folders, moduleIndex, {}}));
        if (frame.isEmpty()) {
            // An answer beyond the largest frame still ends the request, as a failure.
            HelperLog::log(QStringLiteral("answer too large for one frame; sent as a failure"));
            frame = MessageFraming::encode(
                privileged::toJson(privileged::FinishedWithResult{m_requestId, false, {}, moduleIndex, {}}));
        }
        m_connection->post(std::move(frame));
    }

private:
    std::shared_ptr<HelperListener::Connection> m_connection;
    qint64 m_requestId;
};

} // namespace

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
    QByteArray frame; // the frame, whose folders stay text in it
    bool split = false;
    if (shape.foldersBegin >= 0) {
        // The scalar fields first; the folders are taken apart only once
        // polkit has answered, and not at all when they would cost many
        // times their size: a question left open holds no more than text.
        QByteArray envelope = payload.left(shape.foldersBegin) + "{}" + payload.mid(shape.foldersEnd);
        if (!tooLarge)
            frame = std::move(payload);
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
            call.frame = std::move(frame);
            call.foldersBegin = shape.foldersBegin;
            call.foldersEnd = shape.foldersEnd;
        }
    }
    call.message = std::move(*message);
    return call;
}

bool HelperListener::takeFolders(Call &call)
{
    auto *operation = std::get_if<privileged::OperationWithFolders>(&call.message);
    if (!operation || call.frame.isEmpty())
        return true;
    const QByteArray frame = std::exchange(call.frame, QByteArray());
    const QByteArray text =
        QByteArray::fromRawData(frame.constData() + call.foldersBegin, call.foldersEnd - call.foldersBegin);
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

namespace {

// The operations that answer a request, and so are told of a refusal.
bool answersRequests(qint64 type)
{
    switch (static_cast<OperationType>(type)) {
    case OperationType::AddFileToNTFS:
    case OperationType::Stop:
    case OperationType::Start: return false;
    default: return true;
    }
}

// What the reading thread reads of one connection before it turns to the next.
constexpr int kFramesPerTurn = 32;
constexpr qint64 kBytesPerTurn = 1024 * 1024;
// What the reading thread reads per turn of all callers polkit has allowed
// nothing together, whatever their number or uids.
constexpr int kOthersFramesPerTurn = 256;
constexpr qint64 kOthersBytesPerTurn = 2 * 1024 * 1024;
// Newcomers taken per turn: those turned away cost a few calls each.
constexpr int kAcceptsPerTurn = 1024;

bool isStopOrStart(qint64 type)
{
    return type == HelperProtocol::code(OperationType::Stop) || type == HelperProtocol::code(OperationType::Start);
}

} // namespace

void HelperListener::run()
{
    using State = Connection::State;
    Pool pool(kWorkers);
    int wakePipe[2];
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        std::abort();
    // What the workers and the polkit thread tell the reading thread.
    struct Event {
        quint64 id;
        bool decided; // polkit answered (`yes`), else a worker finished (`yes`: its frame was bad)
        bool yes;
    };
    std::mutex eventMutex;
    QList<Event> events;
    const auto tell = [&eventMutex, &events, wakePipe](Event event) {
        {
            std::lock_guard lock(eventMutex);
            events.append(event);
        }
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    };
    // Lines a caller can make the helper write again and again: one a second
    // of each kind, with how many were left out.
    struct Throttle {
        Clock::time_point quietUntil;
        qint64 leftOut = 0;
    };
    enum LogKind { NotAuthorized, BadFrame, Slow, Refused, Crowded };
    std::map<LogKind, Throttle> throttles;
    const auto logOften = [&](LogKind kind, const QString &line) {
        Throttle &t = throttles[kind];
        const auto now = Clock::now();
        if (now < t.quietUntil) {
            ++t.leftOut;
            return;
        }
        HelperLog::log(t.leftOut ? line + QStringLiteral(" (and %1 more like it)").arg(t.leftOut) : line);
        t.leftOut = 0;
        t.quietUntil = now + std::chrono::seconds(1);
    };
    // Newcomers are taken a batch at a time, never waiting for one.
    ::fcntl(m_listenFd, F_SETFL, ::fcntl(m_listenFd, F_GETFL) | O_NONBLOCK);
    std::map<quint64, std::shared_ptr<Connection>> connections;
    quint64 nextId = 1;
    quint64 nextQuestion = 1;
    // Processes polkit allowed something: their large frames leave the
    // budget of those not yet allowed anything.
    std::set<std::pair<pid_t, quint64>> provenPeers;
    const auto isProven = [&](const Connection &c) {
        // Root may do all of this by itself.
        return c.proven || c.peer.uid == 0 || provenPeers.count({c.peer.pid, c.peer.startTime}) > 0;
    };

    // Bytes of large frames, from their header until their call ends: in
    // all, per user, and for every caller not yet allowed anything together,
    // so no number of users or uids takes more than that.
    qint64 held = 0;
    qint64 heldUnproven = 0;
    std::map<uid_t, qint64> heldBy;
    const auto release = [&](Connection &c) {
        if (c.charge == 0)
            return;
        held -= c.charge;
        if (c.chargeUnproven)
            heldUnproven -= c.charge;
        if ((heldBy[c.peer.uid] -= c.charge) <= 0)
            heldBy.erase(c.peer.uid);
        c.charge = 0;
        c.chargeUnproven = false;
    };
    // A large frame is read only once its whole size fits; until then it
    // holds nothing, and its time to arrive starts when it may.
    const auto grantRoom = [&](Connection &c) {
        if (c.roomGranted || c.headerHave < 4)
            return true;
        const bool unproven = !isProven(c);
        const auto it = heldBy.find(c.peer.uid);
        const qint64 want = c.payloadWant;
        if (held + want > kReadBudget || (it == heldBy.end() ? 0 : it->second) + want > kReadBudgetPerUser
            || (unproven && heldUnproven + want > kReadBudgetUnproven))
            return false;
        held += want;
        heldBy[c.peer.uid] += want;
        if (unproven)
            heldUnproven += want;
        c.charge = want;
        c.chargeUnproven = unproven;
        c.roomGranted = true;
        c.frameDeadline = Clock::now() + std::chrono::milliseconds(m_frameTimeoutMs);
        return true;
    };
    const auto outboxOf = [](Connection &c, qint64 *bytes, Clock::time_point *oldest) {
        std::lock_guard lock(c.mutex);
        *bytes = c.gone ? 0 : c.outBytes;
        if (oldest && !c.gone && !c.outbox.empty())
            *oldest = c.outbox.front().queued;
    };
    // An open polkit question of a connection that goes is withdrawn:
    // nobody is left to answer its prompt, and its request is not carried out.
    const auto withdraw = [&](Connection &c) {
        std::lock_guard lock(c.mutex);
        if (!c.question.isEmpty() && !c.withdrawn) {
            c.withdrawn = true;
            m_authority.cancel(c.question);
        }
    };
    const auto erase = [&](quint64 id) {
        auto it = connections.find(id);
        if (it == connections.end())
            return;
        release(*it->second);
        {
            std::lock_guard lock(it->second->mutex);
            it->second->gone = true;
            it->second->outbox.clear();
            it->second->outBytes = 0;
        }
        // Replies of a running request may still hold the socket; it closes when the last lets go.
        it->second->socket->shutdown();
        connections.erase(it);
    };
    // Closes a connection now; one whose call is under way is let go when it ends.
    const auto drop = [&](Connection &c) {
        withdraw(c);
        if (!c.busy()) {
            erase(c.id);
            return;
        }
        {
            std::lock_guard lock(c.mutex);
            c.gone = true;
            c.outbox.clear();
            c.outBytes = 0;
        }
        c.socket->shutdown();
        c.dropped = true;
        c.ended = true;
    };
    const auto endCall = [&](Connection &c) {
        c.state = State::Idle;
        c.call.reset();
        release(c);
        c.lastActive = Clock::now();
        if (c.dropped)
            erase(c.id);
    };

    std::map<uid_t, int> running; // each user's calls on the workers
    // Hands authorized calls to the workers; one user's calls never take
    // more than their share, the rest wait their turn.
    const auto dispatch = [&](Connection &c) {
        if (c.state != State::Waiting || running[c.peer.uid] >= kWorkersPerUser)
            return;
        ++running[c.peer.uid];
        c.state = State::Running;
        auto connection = connections.at(c.id);
        const bool large = c.call->frame.size() > kSmallFrame;
        pool.submit([this, connection, call = std::move(*c.call), large, &tell]() mutable {
            bool bad = false;
            try {
                bad = !handle(call, connection);
            } catch (const std::exception &e) {
                HelperLog::log(QStringLiteral("request failed: ") + QString::fromLocal8Bit(e.what()));
            } catch (...) {
                HelperLog::log(QStringLiteral("request failed"));
            }
            call = Call();
            // What a large request took apart goes back to the system.
            if (large)
                ::malloc_trim(0);
            tell({connection->id, false, bad});
        });
        c.call.reset();
    };

    // Asks polkit about a connection's call; the answer comes as an event.
    const auto ask = [&](Connection &c, const QStringList &actions, bool interactive) {
        c.state = State::Asking;
        if (!c.hungUp) {
            // An end already there is taken into account before anyone is prompted.
            pollfd p{c.socket->descriptor(), POLLRDHUP, 0};
            c.hungUp = ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        }
        const QString id = QStringLiteral("zentidy-helper-%1").arg(nextQuestion++);
        {
            std::lock_guard lock(c.mutex);
            c.question = id;
            c.withdrawn = false;
        }
        auto connection = connections.at(c.id);
        // A peer that has stopped sending is asked about without a prompt.
        m_authority.ask(c.peer, actions, interactive && !c.hungUp, id, [connection, &tell](bool yes) {
            bool withdrawn = false;
            {
                std::lock_guard lock(connection->mutex);
                withdrawn = connection->withdrawn;
                connection->question.clear();
            }
            tell({connection->id, true, yes && !withdrawn});
        });
    };

    // A call read whole: answered at once, asked about, or given to a worker.
    const auto begin = [&](Connection &c, Call call) {
        const privileged::ClientMessage &message = call.message;
        if (const auto *version = std::get_if<privileged::GetVersion>(&message)) {
            c.post(MessageFraming::encode(
                privileged::toJson(privileged::GetVersionReply{version->requestId, m_helper.version()})));
            endCall(c);
            return;
        }
        if (const auto *endpoint = std::get_if<privileged::ConnectWithEndpoint>(&message)) {
            c.post(MessageFraming::encode(
                privileged::toJson(privileged::ConnectWithEndpointReply{endpoint->requestId, m_endpoint})));
            endCall(c);
            return;
        }
        QStringList actions{PolkitAuthority::deleteAction()};
        bool interactive = true;
        if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
            if (isStopOrStart(operation->type)) {
                // Only a caller already allowed to delete or shred may stop
                // or resume them: nobody is asked a password for it.
                if (!m_admission.polkit) {
                    m_helper.operation({}, true, nullptr, operation->type, 0);
                    endCall(c);
                    return;
                }
                actions.append(PolkitAuthority::shredAction());
                interactive = false;
            } else if (const auto action = actionFor(operation->type)) {
                actions = {*action};
            } else {
                endCall(c); // any other code does nothing
                return;
            }
        }
        c.call = std::move(call);
        if (!m_admission.polkit) {
            c.state = State::Waiting;
            dispatch(c);
            return;
        }
        // No request runs before polkit's answer; while it waits, a large
        // request holds no more than its text.
        ask(c, actions, interactive);
    };

    const auto decided = [&](Connection &c, bool authorized) {
        if (c.state != State::Asking || !c.call)
            return;
        const privileged::ClientMessage &message = c.call->message;
        const auto *operation = std::get_if<privileged::OperationWithFolders>(&message);
        if (authorized) {
            c.proven = true;
            if (provenPeers.size() > 4096)
                provenPeers.clear();
            provenPeers.insert({c.peer.pid, c.peer.startTime});
            if (operation && isStopOrStart(operation->type)) {
                m_helper.operation({}, true, nullptr, operation->type, 0);
                endCall(c);
                return;
            }
            c.state = State::Waiting;
            dispatch(c);
            return;
        }
        // Refused: answered in a few bytes, its keys never taken apart.
        if (operation) {
            logOften(NotAuthorized,
                     QStringLiteral("operation %1 not authorized for %2").arg(operation->type).arg(c.peer.describe()));
            if (operation->reply && answersRequests(operation->type)) {
                c.post(MessageFraming::encode(privileged::toJson(
                    privileged::FinishedWithResult{operation->requestId,
                                                   false,
                                                   {},
                                                   operation->moduleIndex,
                                                   HelperProtocol::code(ErrorKind::NotAuthorized)})));
            }
        } else if (std::holds_alternative<privileged::Uninstall>(message)) {
            logOften(NotAuthorized, QStringLiteral("uninstall not authorized for ") + c.peer.describe());
        } else {
            logOften(NotAuthorized, QStringLiteral("exit not authorized for ") + c.peer.describe());
        }
        endCall(c);
    };

    // Reads what is there, frame after frame while nothing of the
    // connection is under way; false when it is to be closed at once.
    struct Share {
        int frames;
        qint64 bytes;
    };
    const auto readFrom = [&](Connection &c, Share &shared) -> bool {
        // A share of the reading thread per turn, so every connection and
        // every newcomer has its turn soon, whatever the others send; and
        // what is left of the turn's share of its kind of callers.
        int frames = 0;
        qint64 bytes = 0;
        for (;;) {
            if (frames >= kFramesPerTurn || bytes >= kBytesPerTurn || shared.frames <= 0 || shared.bytes <= 0)
                return true;
            qint64 queued = 0;
            outboxOf(c, &queued, nullptr);
            if (c.busy() || c.ended || queued > kRepliesHeld)
                return true;
            if (c.headerHave < 4) {
                const ssize_t n =
                    ::recv(c.socket->descriptor(), c.header + c.headerHave, size_t(4 - c.headerHave), MSG_DONTWAIT);
                if (n == 0) {
                    // Whatever was sent before the end has been read; a frame
                    // it began will never end.
                    c.ended = true;
                    c.headerHave = 0;
                    return true;
                }
                if (n < 0)
                    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
                if (c.headerHave == 0) {
                    c.frameDeadline = Clock::now() + std::chrono::milliseconds(m_frameTimeoutMs);
                    c.lastActive = Clock::now();
                }
                c.headerHave += int(n);
                if (c.headerHave < 4)
                    continue;
                c.payloadWant = qFromBigEndian<quint32>(c.header);
                if (c.payloadWant == 0 || c.payloadWant > MessageFraming::kMaxPayload) {
                    logOften(BadFrame, QStringLiteral("bad frame; connection closed"));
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
            if (n == 0) {
                c.ended = true;
                c.headerHave = 0;
                c.payload = QByteArray();
                release(c);
                return true;
            }
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            bytes += n;
            shared.bytes -= n;
            c.payloadHave += n;
            c.lastActive = Clock::now();
            if (c.payloadHave < c.payloadWant)
                continue;
            QByteArray frame = std::move(c.payload);
            c.payload = QByteArray();
            c.payloadHave = 0;
            c.headerHave = 0;
            c.roomGranted = false;
            c.lastActive = Clock::now();
            // Only the scalar fields are taken apart here; a large frame's
            // folders wait for polkit's yes.
            QString why;
            auto call = decode(std::move(frame), &why);
            if (!call) {
                logOften(BadFrame, QStringLiteral("bad message (%1); connection closed").arg(why));
                release(c);
                return false;
            }
            ++frames;
            --shared.frames;
            c.state = State::Asking; // until begin() says otherwise
            begin(c, std::move(*call));
        }
    };

    // Sends what the peer takes now; never waits for it.
    const auto flush = [&](Connection &c) {
        std::lock_guard lock(c.mutex);
        while (!c.gone && !c.outbox.empty()) {
            Connection::Outgoing &out = c.outbox.front();
            const ssize_t n = ::send(c.socket->descriptor(), out.bytes.constData() + out.sent,
                                     size_t(out.bytes.size() - out.sent), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    c.gone = true;
                    c.outbox.clear();
                    c.outBytes = 0;
                }
                return;
            }
            out.sent += n;
            if (out.sent == out.bytes.size()) {
                c.outBytes -= out.bytes.size();
                c.outbox.pop_front();
                c.lastActive = Clock::now();
            }
        }
    };

    // Connections at the door: how many there are, each user's, and the one
    // that makes room at the limit. Taken once per batch of newcomers.
    struct Census {
        qsizetype live = 0;
        std::map<uid_t, qsizetype> perUser;
        Connection *victim = nullptr;
    };
    const auto census = [&] {
        Census counted;
        for (auto &[id, connection] : connections) {
            Connection &c = *connection;
            if (c.dropped)
                continue;
            ++counted.live;
            ++counted.perUser[c.peer.uid];
            // At the limit, the caller least recently heard from among
            // those polkit allowed nothing and that hold no worker makes
            // room: idle connections, whatever their uids, never lock
            // anyone out.
            if (!isProven(c) && (c.state == State::Idle || c.state == State::Asking)
                && (!counted.victim || c.lastActive < counted.victim->lastActive))
                counted.victim = &c;
        }
        return counted;
    };
    // Connections whose peers have gone with nothing left to read no longer count.
    const auto sweepGone = [&] {
        std::vector<quint64> gone;
        for (auto &[id, connection] : connections) {
            Connection &c = *connection;
            pollfd p{c.socket->descriptor(), POLLRDHUP, 0};
            char byte;
            if (!c.dropped && !c.busy() && c.headerHave == 0 && ::poll(&p, 1, 0) == 1
                && ::recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                gone.push_back(id);
        }
        for (const quint64 id : gone)
            erase(id);
    };
    // Takes every newcomer waiting, up to a bound per turn. One that would
    // be turned away anyway is closed on its credentials alone, before
    // anything of its process is read: a crowd reconnecting as fast as it
    // is turned away costs a few calls each and keeps nobody waiting behind
    // it in the queue of new connections.
    const auto acceptNewcomers = [&] {
        Census counted = census();
        bool swept = false;
        const auto quietEnough = [&](bool newcomerProven) {
            // A newcomer polkit allowed nothing yet takes the place only of
            // one quiet for a while, so crowds do not merely churn.
            return counted.victim
                && (newcomerProven || Clock::now() - counted.victim->lastActive >= std::chrono::seconds(1));
        };
        const auto crowded = [&](uid_t uid, bool newcomerProven) {
            if (counted.perUser[uid] < kMaxConnectionsPerUser && counted.live < kMaxConnections)
                return false;
            if (!swept) {
                swept = true;
                sweepGone();
                counted = census();
            }
            return counted.perUser[uid] >= kMaxConnectionsPerUser
                || (counted.live >= kMaxConnections && !quietEnough(newcomerProven));
        };
        for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            auto socket = std::make_shared<LinkSocket>(fd);
            ucred credentials{};
            socklen_t size = sizeof(credentials);
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
                continue;
            const auto provenPid = [&](pid_t pid) {
                const auto it = provenPeers.lower_bound({pid, 0});
                return it != provenPeers.end() && it->first == pid;
            };
            if (crowded(credentials.uid, credentials.uid == 0 || provenPid(credentials.pid))) {
                logOften(Crowded, QStringLiteral("too many connections; refused uid %1").arg(credentials.uid));
                continue;
            }
            const auto peer = PeerProcess::ofSocket(fd);
            QString who = peer ? peer->describe() : QStringLiteral("an unknown peer");
            if (!peer || !admits(*peer, m_admission, &who)) {
                // Refused without an answer.
                logOften(Refused, QStringLiteral("refused connection from ") + who);
                continue;
            }
            const bool newcomerProven = peer->uid == 0 || provenPeers.count({peer->pid, peer->startTime}) > 0;
            if (crowded(peer->uid, newcomerProven)) {
                logOften(Crowded, QStringLiteral("too many connections; refused ") + who);
                continue;
            }
            if (counted.live >= kMaxConnections) {
                logOften(Crowded,
                         QStringLiteral("connection limit reached; closed the least recent of ")
                             + counted.victim->peer.describe());
                drop(*counted.victim);
                counted = census();
            }
            auto connection = std::make_shared<Connection>();
            connection->id = nextId++;
            connection->socket = std::move(socket);
            connection->peer = *peer;
            connection->wakeFd = wakePipe[1];
            connection->lastActive = Clock::now();
            ++counted.live;
            ++counted.perUser[peer->uid];
            connections.emplace(connection->id, std::move(connection));
        }
    };

    std::vector<pollfd> polled;
    std::vector<quint64> polledIds;
    std::vector<quint64> closing;
    quint64 turn = 0;
    for (;;) {
        // What each connection waits for, and those whose time is up: each
        // connection's replies are looked at once per turn.
        polled.clear();
        polledIds.clear();
        closing.clear();
        polled.push_back({wakePipe[0], POLLIN, 0});
        polled.push_back({m_listenFd, POLLIN, 0});
        const auto now = Clock::now();
        auto nextDeadline = now + std::chrono::seconds(1);
        for (auto &[id, connection] : connections) {
            Connection &c = *connection;
            if (c.dropped)
                continue;
            qint64 queued = 0;
            Clock::time_point oldest = Clock::time_point::max();
            outboxOf(c, &queued, &oldest);
            const bool reading = c.headerHave > 0 && (c.headerHave < 4 || c.roomGranted);
            if (!c.busy() && reading && c.frameDeadline <= now) {
                logOften(Slow,
                         QStringLiteral("frame not completed in time; connection of %1 closed").arg(c.peer.describe()));
                closing.push_back(id);
                continue;
            }
            if (queued > 0 && oldest + std::chrono::milliseconds(kReplyTimeoutMs) <= now) {
                // A reply not taken whole in time: the connection goes, so
                // no worker and no reply waits on its peer.
                logOften(Slow,
                         QStringLiteral("replies not taken in time; connection of %1 closed").arg(c.peer.describe()));
                closing.push_back(id);
                continue;
            }
            if (c.ended && !c.busy() && queued == 0) {
                closing.push_back(id);
                continue;
            }
            if (!c.busy() && queued == 0 && c.headerHave == 0
                && c.lastActive + std::chrono::milliseconds(m_idleTimeoutMs) <= now) {
                // Idle: a client connects again when it needs to. One whose
                // next frame has just arrived stays.
                char byte;
                if (::recv(c.socket->descriptor(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
                    closing.push_back(id);
                    continue;
                }
            }
            short events = 0;
            if (!c.hungUp)
                events |= POLLRDHUP; // every connection is watched for its end, whatever it waits for
            if (!c.busy() && !c.ended && queued <= kRepliesHeld && grantRoom(c)) {
                events |= POLLIN;
                if (c.headerHave > 0)
                    nextDeadline = std::min(nextDeadline, c.frameDeadline);
            }
            if (queued > 0) {
                events |= POLLOUT;
                nextDeadline = std::min(nextDeadline, oldest + std::chrono::milliseconds(kReplyTimeoutMs));
            }
            if (!c.busy() && queued == 0)
                nextDeadline = std::min(nextDeadline, c.lastActive + std::chrono::milliseconds(m_idleTimeoutMs));
            if (events == 0)
                continue;
            polled.push_back({c.socket->descriptor(), events, 0});
            polledIds.push_back(id);
        }
        for (const quint64 id : closing) {
            if (auto it = connections.find(id); it != connections.end())
                drop(*it->second);
        }
        const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(nextDeadline - now).count();
        const int ready = ::poll(polled.data(), nfds_t(polled.size()), int(qBound(qint64(0), left + 1, qint64(1000))));
        if (ready < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        if (polled[0].revents & POLLIN) {
            char drain[256];
            while (::read(wakePipe[0], drain, sizeof(drain)) > 0) {
            }
            QList<Event> happened;
            {
                std::lock_guard lock(eventMutex);
                happened.swap(events);
            }
            for (const Event &event : happened) {
                auto it = connections.find(event.id);
                if (it == connections.end())
                    continue;
                Connection &c = *it->second;
                if (event.decided) {
                    decided(c, event.yes);
                    continue;
                }
                if (c.state == State::Running && --running[c.peer.uid] <= 0)
                    running.erase(c.peer.uid);
                const bool bad = event.yes;
                endCall(c);
                if (bad && connections.count(event.id))
                    drop(c);
            }
            for (auto &[id, c] : connections)
                dispatch(*c);
        }
        // Callers polkit allowed something are read first, their answers
        // sent at once; the rest share a bounded part of each turn, taking
        // turns at being first.
        const size_t first = polled.size() - polledIds.size();
        const size_t count = polledIds.size();
        ++turn;
        Share provenShare{std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max()};
        Share othersShare{kOthersFramesPerTurn, kOthersBytesPerTurn};
        for (const bool provenPass : {true, false}) {
            Share &share = provenPass ? provenShare : othersShare;
            for (size_t k = 0; k < count; ++k) {
                const size_t i = first + (provenPass ? k : (k + turn) % count);
                const short revents = polled[i].revents;
                if (!revents)
                    continue;
                auto it = connections.find(polledIds[i - first]);
                if (it == connections.end())
                    continue;
                Connection &c = *it->second;
                if (isProven(c) != provenPass)
                    continue;
                if (revents & POLLOUT)
                    flush(c);
                if (revents & (POLLRDHUP | POLLHUP | POLLERR)) {
                    c.hungUp = true;
                    if (revents & (POLLHUP | POLLERR)) {
                        // Nobody reads its replies any more.
                        std::lock_guard lock(c.mutex);
                        c.gone = true;
                        c.outbox.clear();
                        c.outBytes = 0;
                    }
                    withdraw(c);
                    if (c.headerHave >= 4 && !c.roomGranted)
                        c.ended = true; // a frame waiting for room whose sender went
                }
                // What was sent before an end is still read.
                if ((revents & (POLLIN | POLLRDHUP | POLLHUP)) && !readFrom(c, share))
                    drop(c);
                else if (provenPass)
                    flush(c);
            }
        }
        if (polled[1].revents & POLLIN)
            acceptNewcomers();
    }
}

bool HelperListener::handle(Call &call, const std::shared_ptr<Connection> &connection)
{
    const privileged::ClientMessage &message = call.message;
    if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
        // Authorized: only now are a large request's keys taken apart.
        if (!takeFolders(call)) {
            HelperLog::log(QStringLiteral("bad frame (folders not JSON); connection closed"));
            return false;
        }
        DeleteFilesProgressRef progress;
        if (operation->reply)
            progress = std::make_shared<ConnectionReplies>(connection, operation->requestId);
        const Helper::RequesterScope requester(connection->peer.uid);
        m_helper.operation(operation->folders, operation->foldersValid, progress, operation->type,
                           operation->moduleIndex);
    } else if (std::holds_alternative<privileged::Uninstall>(message)) {
        m_helper.uninstall();
    } else if (const auto *exit = std::get_if<privileged::ExitWithCode>(&message)) {
        m_helper.exitWithCode(exit->code);
    }
    return true;
}
