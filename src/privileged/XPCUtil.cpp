#include "privileged/XPCUtil.h"

#include "core/AppModuleService.h"
#include "core/DebugLog.h"
#include "core/DispatchQueue.h"
#include "privileged/HelperInstaller.h"
#include "privileged/HelperMessage.h"
#include "privileged/LinkSocket.h"
#include "privileged/OperationFacts.h"
#include "privileged/PkexecHelperInstaller.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// One request, from operation() to its end.
struct Request {
    qint64 id = 0;
    qint64 moduleIndex = 0;
    qint64 type = 0;
    Folders folders;
    KeyConditions conditions;
    std::weak_ptr<DeleteFilesProgressProtocol> receiver;
    bool hasReceiver = false;
    bool awaitsAnswer = false;
    // Connections the request was handed to without being sent.
    int attempts = 0;
    // When the helper last spoke of it (sent, or a reply), and how many of
    // its items it has reported: the time limit counts from there. Under
    // the state's mutex.
    std::chrono::steady_clock::time_point lastHeard;
    qsizetype reported = 0;
    // Serialises the request's callbacks, so nothing follows its end.
    std::mutex delivery;
    bool done = false;
};
using RequestRef = std::shared_ptr<Request>;

// One link to the helper. Its I/O thread connects (installing the helper
// when needed), sends what is queued and reads the replies until the link
// breaks; a new connection serves the requests that come after.
struct Connection {
    Connection() : wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Connection()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void wake()
    {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    // False once the connection has ended: the caller needs a new one.
    bool enqueue(const RequestRef &request)
    {
        std::lock_guard lock(mutex);
        if (!accepting)
            return false;
        outbox.push_back(request);
        wake();
        return true;
    }
    std::deque<RequestRef> close()
    {
        std::lock_guard lock(mutex);
        accepting = false;
        std::deque<RequestRef> left;
        left.swap(outbox);
        return left;
    }

    int wakeFd;
    std::mutex mutex;
    bool accepting = true;
    std::deque<RequestRef> outbox;
    std::atomic<bool> stopping{false};
};
using ConnectionRef = std::shared_ptr<Connection>;

Folders failedRows(const Folders &folders, ErrorKind kind)
{
    Folders rows;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        rows.insert(it.key(), it.value() + QList<qint64>{HelperProtocol::code(kind)});
    return rows;
}

void printToLog(const QString &line)
{
    DebugLog::line(line);
}

} // namespace

struct XPCUtil::State : std::enable_shared_from_this<XPCUtil::State> {
    explicit State(Configuration configuration)
        : config(std::move(configuration)), hasService(!xpcServiceName(config.serviceName).isEmpty())
    {
        if (!config.print)
            config.print = printToLog;
    }

    Configuration config;
    const bool hasService;

    mutable std::mutex mutex;
    QHash<qint64, std::weak_ptr<DeleteFilesProgressProtocol>> customerProgress;
    std::map<qint64, RequestRef> pending; // requests with a receiver, until they end
    ConnectionRef connection;
    qint64 nextId = 1;
    bool closed = false;

    // The one install attempt of this run, and its failure (0: none).
    std::mutex installMutex;
    bool installTried = false;
    int installFailure = 0;

    void print(const QString &line) const { config.print(line); }

    qint64 newRequestId()
    {
        std::lock_guard lock(mutex);
        return nextId++;
    }

    RequestRef take(qint64 id)
    {
        std::lock_guard lock(mutex);
        const auto it = pending.find(id);
        if (it == pending.end())
            return nullptr;
        RequestRef request = it->second;
        pending.erase(it);
        return request;
    }

    // Runs `call` on the request's receiver unless the request has ended or
    // the receiver is gone; `final` ends the request.
    void deliver(const RequestRef &request, bool final, const std::function<void(DeleteFilesProgressProtocol &)> &call,
                 const QString &unrouted)
    {
        std::lock_guard lock(request->delivery);
        if (request->done)
            return;
        if (final)
            request->done = true;
        if (const auto receiver = request->receiver.lock())
            call(*receiver);
        else
            print(unrouted);
    }

    void finishFailed(const RequestRef &request, ErrorKind kind)
    {
        const Folders rows = failedRows(request->folders, kind);
        const qint64 moduleIndex = request->moduleIndex;
        deliver(
            request, true, [&](DeleteFilesProgressProtocol &p) { p.finishedWithResult(false, rows, moduleIndex); },
            QStringLiteral("false"));
    }

    void installFailed(const RequestRef &request, int code)
    {
        const QString error = QString::number(code);
        if (!request->hasReceiver) {
            print(error);
            return;
        }
        take(request->id);
        const qint64 moduleIndex = request->moduleIndex;
        deliver(
            request, true, [&](DeleteFilesProgressProtocol &p) { p.installFailWithError(error, moduleIndex); }, error);
    }

    // The time left counts from the helper's last reply on the request: a
    // long request whose items keep coming is never cut short, while one the
    // helper went silent on ends. Each item not yet reported has its share.
    std::chrono::steady_clock::time_point deadlineOf(const Request &request) const
    {
        const qsizetype left = qMax<qsizetype>(0, request.folders.size() - request.reported);
        return request.lastHeard + config.timeLimit + config.timeLimitPerItem * left;
    }

    void armTimeLimit(const RequestRef &request)
    {
        std::chrono::steady_clock::time_point deadline;
        {
            std::lock_guard lock(mutex);
            request->lastHeard = std::chrono::steady_clock::now();
            deadline = deadlineOf(*request);
        }
        scheduleExpiry(request->id, deadline);
    }

    void scheduleExpiry(qint64 id, std::chrono::steady_clock::time_point deadline)
    {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        DispatchQueue::global()->asyncAfter(qMax(wait, std::chrono::milliseconds(0)), [weak = weak_from_this(), id] {
            if (const auto self = weak.lock())
                self->expire(id);
        });
    }

    void expire(qint64 id)
    {
        RequestRef request;
        {
            std::lock_guard lock(mutex);
            const auto it = pending.find(id);
            if (it == pending.end())
                return;
            const auto deadline = deadlineOf(*it->second);
            if (std::chrono::steady_clock::now() < deadline) {
                // Heard from since this check was set: wait for the new deadline.
                scheduleExpiry(id, deadline + std::chrono::milliseconds(1));
                return;
            }
            request = it->second;
            pending.erase(it);
        }
        print(QStringLiteral("no answer from the helper in time (request %1)").arg(id));
        finishFailed(request, ErrorKind::OverTime);
    }

    void printUnrouted(const privileged::HelperReply &reply) const
    {
        if (const auto *p = std::get_if<privileged::ProcessedWithUrl>(&reply))
            print(QStringLiteral("Deleted file: ") + p->url);
        else if (const auto *f = std::get_if<privileged::FinishedWithResult>(&reply))
            print(f->result ? QStringLiteral("true") : QStringLiteral("false"));
    }

    // A reply reaches the request it answers, when the module index agrees.
    void route(const privileged::HelperReply &reply)
    {
        const auto *processed = std::get_if<privileged::ProcessedWithUrl>(&reply);
        const auto *finished = std::get_if<privileged::FinishedWithResult>(&reply);
        if (!processed && !finished)
            return;
        const qint64 moduleIndex = processed ? processed->moduleIndex : finished->moduleIndex;
        RequestRef request;
        {
            std::lock_guard lock(mutex);
            const auto it = pending.find(privileged::requestIdOf(reply));
            if (it != pending.end() && it->second->moduleIndex == moduleIndex) {
                request = it->second;
                if (finished) {
                    pending.erase(it);
                } else {
                    request->lastHeard = std::chrono::steady_clock::now();
                    ++request->reported;
                }
            }
        }
        if (!request) {
            printUnrouted(reply);
            return;
        }
        if (processed) {
            deliver(
                request, false,
                [&](DeleteFilesProgressProtocol &p) {
                    p.processedWithUrl(processed->url, processed->size, moduleIndex);
                },
                QStringLiteral("Deleted file: ") + processed->url);
        } else {
            // A request refused as a whole comes back in a few bytes: its
            // rows are made here, from the keys it was sent with.
            const Folders rows = finished->error ? privileged::wholeRequestRows(
                                     request->folders, request->type, static_cast<ErrorKind>(*finished->error))
                                                 : Folders();
            deliver(
                request, true,
                [&](DeleteFilesProgressProtocol &p) {
                    p.finishedWithResult(finished->result, finished->error ? rows : finished->folders, moduleIndex);
                },
                finished->result ? QStringLiteral("true") : QStringLiteral("false"));
        }
    }

    // False once the client is going away.
    bool submit(const RequestRef &request)
    {
        std::lock_guard lock(mutex);
        if (closed)
            return false;
        if (connection && connection->enqueue(request))
            return true;
        // The request is queued before the thread starts, so a connection
        // that fails at once still answers for it.
        connection = std::make_shared<Connection>();
        connection->enqueue(request);
        std::thread([self = shared_from_this(), c = connection] { self->run(c); }).detach();
        return true;
    }

    void forget(const ConnectionRef &c)
    {
        std::lock_guard lock(mutex);
        if (connection == c)
            connection.reset();
    }

    // --- on the connection's thread ---

    std::unique_ptr<LinkSocket> connectSoon() const
    {
        // The service manager opens the socket while the install step runs;
        // give it a moment before calling the helper absent.
        QDeadlineTimer deadline(5000);
        for (;;) {
            if (auto socket = LinkSocket::connectTo(config.socketPath))
                return socket;
            if (deadline.hasExpired())
                return nullptr;
            QThread::msleep(50);
        }
    }

    QString versionOf(LinkSocket &socket)
    {
        const qint64 id = newRequestId();
        if (!socket.send(privileged::toJson(privileged::GetVersion{id})))
            return {};
        QDeadlineTimer deadline(config.versionTimeout);
        while (!deadline.hasExpired()) {
            QJsonObject object;
            if (socket.read(&object, int(qMax<qint64>(1, deadline.remainingTime()))) != LinkSocket::ReadResult::Message)
                return {};
            const auto reply = privileged::helperReplyFromJson(object);
            if (!reply)
                return {};
            if (const auto *v = std::get_if<privileged::GetVersionReply>(&*reply); v && v->requestId == id)
                return v->version;
        }
        return {};
    }

    // A connected socket to a helper of the packaged version, or none; and
    // the version the helper told, asked before anything else goes out.
    std::unique_ptr<LinkSocket> connectCurrent(const QString &bundled, bool wait, QString *version)
    {
        auto socket = wait ? connectSoon() : LinkSocket::connectTo(config.socketPath);
        if (socket)
            *version = versionOf(*socket);
        if (socket && !bundled.isEmpty() && *version != bundled)
            socket.reset();
        return socket;
    }

    // 0 with a connected socket to a helper of the packaged version, else the
    // installation's failure. The install step runs at most once in a run:
    // asking for a password on every request is a prompt loop, and a refused,
    // cancelled or failed install answers every later request at once with
    // the same failure.
    int establish(std::unique_ptr<LinkSocket> *socket, QString *version)
    {
        const QString bundled = config.installer ? config.installer->bundledHelperVersion() : QString();
        if ((*socket = connectCurrent(bundled, false, version)))
            return 0;
        std::lock_guard lock(installMutex);
        if (installFailure)
            return installFailure;
        if (installTried) {
            // Installed earlier in this run (perhaps by another connection
            // while this one waited): no second prompt, whatever is found.
            if ((*socket = connectCurrent(bundled, false, version)))
                return 0;
            return HelperInstaller::InstallFailed;
        }
        installTried = true;
        print(QStringLiteral("the helper is missing or not the packaged version; installing it"));
        int failure = config.installer ? config.installer->installHelperTool() : int(HelperInstaller::BundleMissing);
        if (!failure && !(*socket = connectCurrent(bundled, true, version)))
            failure = HelperInstaller::InstallFailed;
        installFailure = failure;
        return failure;
    }

    void run(const ConnectionRef &c)
    {
        std::unique_ptr<LinkSocket> socket;
        QString version;
        if (const int failure = establish(&socket, &version)) {
            const std::deque<RequestRef> left = c->close();
            forget(c);
            for (const RequestRef &request : left)
                installFailed(request, failure);
            return;
        }
        QList<qint64> sent; // requests of this connection that await an answer
        QList<RequestRef> unsent;
        // The version call that follows the last requests without replies:
        // until it is answered they may still wait for polkit.
        qint64 barrier = 0;
        std::chrono::steady_clock::time_point barrierDeadline;
        bool open = true;
        auto lastTraffic = std::chrono::steady_clock::now();
        while (open && !c->stopping.load()) {
            int timeout = -1;
            dropEnded(&sent);
            const auto now = std::chrono::steady_clock::now();
            if (barrier && now >= barrierDeadline) {
                print(QStringLiteral("the helper did not take up a request without replies in time"));
                barrier = 0;
            }
            if (sent.isEmpty() && !barrier) {
                const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTraffic);
                if (quiet >= config.idleLimit)
                    break; // let go first; what comes later goes out on a new connection
                timeout = int((config.idleLimit - quiet).count()) + 1;
            } else if (barrier) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(barrierDeadline - now);
                timeout = int(qMin<qint64>(left.count(), 1 << 30)) + 1;
            }
            pollfd fds[2] = {{socket->descriptor(), POLLIN, 0}, {c->wakeFd, POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeout);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (ready > 0)
                lastTraffic = std::chrono::steady_clock::now();
            if (fds[1].revents & POLLIN) {
                quint64 count;
                while (::read(c->wakeFd, &count, sizeof count) == sizeof count) {
                }
                std::deque<RequestRef> out;
                {
                    std::lock_guard lock(c->mutex);
                    out.swap(c->outbox);
                }
                bool unanswered = false;
                for (const RequestRef &request : out) {
                    if (!open) {
                        unsent.append(request);
                        continue;
                    }
                    // A helper that would not vouch for them never gets a
                    // request whose deeds rest on conditions: nothing of it goes.
                    if (!request->conditions.isEmpty() && !HelperProtocol::readsConditions(version)) {
                        print(QStringLiteral("the helper does not read the conditions of a request; not sent"));
                        if (take(request->id) && request->awaitsAnswer)
                            finishFailed(request, ErrorKind::Delete);
                        continue;
                    }
                    privileged::OperationWithFolders message;
                    message.requestId = request->id;
                    message.folders = request->folders;
                    message.conditions = request->conditions;
                    message.type = request->type;
                    message.moduleIndex = request->moduleIndex;
                    message.reply = request->hasReceiver;
                    if (!socket->send(privileged::toJson(message))) {
                        open = false;
                        unsent.append(request);
                        continue;
                    }
                    if (request->awaitsAnswer) {
                        armTimeLimit(request);
                        sent.append(request->id);
                    } else {
                        take(request->id); // nothing more comes for it
                        unanswered = true;
                    }
                }
                if (open && unanswered) {
                    const qint64 id = newRequestId();
                    if (socket->send(privileged::toJson(privileged::GetVersion{id}))) {
                        barrier = id;
                        barrierDeadline = std::chrono::steady_clock::now() + config.unansweredLimit;
                    } else {
                        open = false;
                    }
                }
                if (sent.size() > 256)
                    dropEnded(&sent);
            }
            if (open && fds[0].revents) {
                for (;;) {
                    QJsonObject object;
                    const auto result = socket->read(&object, 0);
                    if (result == LinkSocket::ReadResult::TimedOut)
                        break;
                    const auto reply = result == LinkSocket::ReadResult::Message
                        ? privileged::helperReplyFromJson(object)
                        : std::nullopt;
                    if (!reply) {
                        // A closed link or a bad frame: this connection is over.
                        open = false;
                        break;
                    }
                    if (const auto *version = std::get_if<privileged::GetVersionReply>(&*reply);
                        version && version->requestId == barrier)
                        barrier = 0; // the helper is done with what was sent before it
                    route(*reply);
                }
            }
        }
        socket->shutdown();
        for (const RequestRef &request : c->close())
            unsent.append(request);
        forget(c);
        // Whatever was in flight on the link can no longer be answered: the
        // client's own code says the helper could not be reached.
        for (const qint64 id : sent) {
            if (const RequestRef request = take(id))
                finishFailed(request, ErrorKind::GetRoot);
        }
        // What never went out gets one more connection (the helper may have
        // restarted); after that it fails too.
        for (const RequestRef &request : unsent) {
            if (++request->attempts < 2 && submit(request))
                continue;
            if (take(request->id) && request->awaitsAnswer)
                finishFailed(request, ErrorKind::GetRoot);
        }
    }

    void dropEnded(QList<qint64> *ids) const
    {
        std::lock_guard lock(mutex);
        ids->removeIf([&](qint64 id) { return pending.find(id) == pending.end(); });
    }
};

// --- XPCUtil ---

namespace {
std::mutex g_mainMutex;
std::shared_ptr<XPCUtil> g_main;
} // namespace

std::shared_ptr<XPCUtil> XPCUtil::main()
{
    std::lock_guard lock(g_mainMutex);
    if (!g_main)
        g_main = create(defaultConfiguration());
    return g_main;
}

void XPCUtil::setMainForTesting(std::shared_ptr<XPCUtil> instance)
{
    std::lock_guard lock(g_mainMutex);
    g_main = std::move(instance);
}

XPCUtil::Configuration XPCUtil::defaultConfiguration()
{
    Configuration configuration;
    configuration.serviceName = AppModuleService::fileName();
    // Every edition's service reaches the one installed helper.
    configuration.socketPath = HelperProtocol::defaultSocketPath();
    configuration.installer = std::make_shared<PkexecHelperInstaller>();
    return configuration;
}

std::shared_ptr<XPCUtil> XPCUtil::create(Configuration configuration)
{
    return std::shared_ptr<XPCUtil>(new XPCUtil(std::move(configuration)));
}

XPCUtil::XPCUtil(Configuration configuration) : d(std::make_shared<State>(std::move(configuration))) {}

XPCUtil::~XPCUtil()
{
    ConnectionRef connection;
    {
        std::lock_guard lock(d->mutex);
        d->closed = true;
        connection = std::move(d->connection);
    }
    if (connection) {
        connection->stopping.store(true);
        connection->wake();
    }
}

QString XPCUtil::xpcServiceName(const QString &fileName)
{
    if (fileName == QLatin1String("ZentidyPro"))
        return QStringLiteral("com.quorvex.ZentidyPro.XPCService");
    if (fileName == QLatin1String("Sweepdale"))
        return QStringLiteral("com.kestrove.Sweepdale.XPCService");
    if (fileName == QLatin1String("SweepdaleVorn"))
        return QStringLiteral("com.ombrith.Sweepdale.XPCService");
    return {};
}

std::optional<OperationType> XPCUtil::operationTypeFromRaw(qint64 raw)
{
    if (const auto *facts = privileged::factsOf(raw))
        return facts->type;
    return std::nullopt;
}

bool XPCUtil::answers(qint64 type)
{
    const auto *facts = privileged::factsOf(type);
    return facts && facts->answers;
}

QString XPCUtil::key(const QByteArray &path)
{
    if (QByteArrayView(path).isValidUtf8())
        return QString::fromUtf8(path);
    // JSON carries text only; the escapes carry every byte as it is.
    return QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/"));
}

const QString &XPCUtil::serviceName() const
{
    return d->config.serviceName;
}

void XPCUtil::operation(const Folders &folder, const DeleteFilesProgressRef &progress, qint64 type, qint64 moduleIndex,
                        const KeyConditions &conditions)
{
    auto request = std::make_shared<Request>();
    request->moduleIndex = moduleIndex;
    request->type = type;
    request->folders = folder;
    request->conditions = conditions;
    request->receiver = progress;
    request->hasReceiver = progress != nullptr;
    request->awaitsAnswer = request->hasReceiver && answers(type);
    {
        std::lock_guard lock(d->mutex);
        request->id = d->nextId++;
        if (progress)
            d->customerProgress.insert(moduleIndex, progress);
        else
            d->customerProgress.remove(moduleIndex);
        if (request->hasReceiver)
            d->pending.emplace(request->id, request);
    }
    if (!d->hasService) {
        // The edition has no service: the request fails at the connection,
        // and since nothing could ever answer it, it ends as failed at once
        // (on another thread, as every answer comes).
        d->print(QStringLiteral("XPCService Error: "));
        if (!request->awaitsAnswer) {
            d->take(request->id);
            return;
        }
        DispatchQueue::global()->async([state = d, id = request->id] {
            if (const RequestRef lost = state->take(id))
                state->finishFailed(lost, ErrorKind::Nocause);
        });
        return;
    }
    d->submit(request);
}

DeleteFilesProgressRef XPCUtil::receiver(qint64 moduleIndex) const
{
    std::lock_guard lock(d->mutex);
    return d->customerProgress.value(moduleIndex).lock();
}

void XPCUtil::installFailWithError(const QString &error, qint64 moduleIndex)
{
    if (const auto r = receiver(moduleIndex))
        r->installFailWithError(error, moduleIndex);
    else
        d->print(error);
}

void XPCUtil::processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex)
{
    if (const auto r = receiver(moduleIndex))
        r->processedWithUrl(url, size, moduleIndex);
    else
        d->print(QStringLiteral("Deleted file: ") + url);
}

void XPCUtil::finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex)
{
    if (const auto r = receiver(moduleIndex))
        r->finishedWithResult(result, folders, moduleIndex);
    else
        d->print(result ? QStringLiteral("true") : QStringLiteral("false"));
}
