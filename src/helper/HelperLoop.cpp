#include "helper/HelperLoop.h"

#include "helper/Helper.h"
#include "helper/HelperLog.h"
#include "privileged/HelperProtocol.h"
#include "privileged/LinkSocket.h"
#include "privileged/MessageFraming.h"
#include "privileged/OperationFacts.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <limits>
#include <utility>

#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

namespace helperloop {

LoopWake::LoopWake() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_fd < 0)
        std::abort();
}

LoopWake::~LoopWake()
{
    ::close(m_fd);
}

void LoopWake::wake() const
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_fd, &one, sizeof(one));
}

bool LoopWake::take()
{
    quint64 count = 0;
    bool woken = false;
    while (::read(m_fd, &count, sizeof(count)) > 0)
        woken = true;
    return woken;
}

int pollTimeout(Clock::time_point now, std::optional<Clock::time_point> next)
{
    if (!next)
        return -1;
    const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count();
    return int(qBound(qint64(0), left + 1, qint64(60 * 1000)));
}

} // namespace helperloop

using namespace helperloop;

namespace {

std::optional<QString> actionFor(privileged::Gate gate)
{
    switch (gate) {
    case privileged::Gate::Delete: return PolkitAuthority::deleteAction();
    case privileged::Gate::Shred: return PolkitAuthority::shredAction();
    case privileged::Gate::Volumes: return PolkitAuthority::volumeAction();
    case privileged::Gate::Network: return PolkitAuthority::networkAction();
    case privileged::Gate::Already: break;
    }
    return std::nullopt;
}

} // namespace

HelperListener::Loop::Loop(HelperListener &listener) : m_listener(listener)
{
    // An account allowed while frames of it were held as a stranger's holds
    // one share in both.
    m_frames.countAlso(&m_unprovenFrames);
    m_unprovenFrames.countAlso(&m_frames);
    // Newcomers are taken a batch at a time, never waiting for one.
    ::fcntl(m_listener.m_listenFd, F_SETFL, ::fcntl(m_listener.m_listenFd, F_GETFL) | O_NONBLOCK);
}

void HelperListener::Loop::wake()
{
    m_wake.wake();
}

void HelperListener::Loop::tell(Event event)
{
    {
        std::lock_guard lock(m_eventMutex);
        m_events.append(event);
    }
    wake();
}

void HelperListener::Loop::logOften(LogKind kind, const QString &line)
{
    Throttle &t = m_throttles[kind];
    const auto now = Clock::now();
    if (now < t.quietUntil) {
        ++t.leftOut;
        return;
    }
    HelperLog::log(t.leftOut ? line + QStringLiteral(" (and %1 more like it)").arg(t.leftOut) : line);
    t.leftOut = 0;
    t.quietUntil = now + std::chrono::seconds(1);
}

bool HelperListener::Loop::isProven(const Connection &c) const
{
    // Root may do all of this by itself; a process of an account polkit
    // allowed before is read first and never makes room for a crowd.
    return c.proven || c.peer.uid == 0 || accountAllowed(c.peer.account)
        || m_provenPeers.count({c.peer.pid, c.peer.startTime}) > 0;
}

void HelperListener::Loop::release(Connection &c)
{
    // A grant kept for a call's replies ends only once they are taken.
    if (c.budget && !c.heldUntilTaken) {
        c.budget->release(c.id);
        c.budget = nullptr;
    }
    c.roomGranted = c.headerHave >= 4 && c.payloadWant <= kSmallFrame;
}

// Grants kept for replies the peers have now taken, or never will.
void HelperListener::Loop::releaseTakenReplies()
{
    bool released = false;
    for (auto &[id, connection] : m_connections) {
        Connection &c = *connection;
        if (c.heldUntilTaken && (c.replies.closed() || c.replies.taken() >= *c.heldUntilTaken)) {
            c.heldUntilTaken.reset();
            release(c);
            released = true;
        }
    }
    // What the replies took goes back to the system.
    if (released)
        ::malloc_trim(0);
}

void HelperListener::Loop::grantWaiting()
{
    const auto now = Clock::now();
    const auto first = [this](Account account) { return asksFirst(account); };
    for (helpersharing::ByteBudget *budget : {&m_frames, &m_unprovenFrames}) {
        for (const quint64 id : budget->grant(first)) {
            const auto it = m_connections.find(id);
            if (it == m_connections.end())
                continue;
            it->second->roomGranted = true;
            // Its time to arrive starts when it may.
            it->second->frameDeadline = now + std::chrono::milliseconds(m_listener.m_frameTimeoutMs);
        }
    }
}

// A large frame is read only once its whole size fits its budget, in the
// order frames waited; until then it holds nothing.
bool HelperListener::Loop::grantRoom(Connection &c)
{
    if (c.roomGranted || c.headerHave < 4)
        return true;
    if (!c.budget) {
        c.budget = isProven(c) ? &m_frames : &m_unprovenFrames;
        c.budget->wait(c.id, c.peer.account, c.payloadWant);
        grantWaiting();
        if (!c.roomGranted && c.budget->isGranted(c.id)) {
            // Root's, granted at once.
            c.roomGranted = true;
            c.frameDeadline = Clock::now() + std::chrono::milliseconds(m_listener.m_frameTimeoutMs);
        }
    }
    return c.roomGranted;
}

qint64 HelperListener::Loop::outboxOf(Connection &c, Clock::time_point *oldest)
{
    return c.replies.waiting(oldest);
}

// An open polkit question of a connection that goes is withdrawn: nobody
// is left to answer its prompt, and its request is not carried out.
void HelperListener::Loop::withdraw(Connection &c)
{
    std::lock_guard lock(c.mutex);
    if (!c.question.isEmpty() && !c.withdrawn) {
        c.withdrawn = true;
        m_listener.m_authority.cancel(c.question);
    }
}

void HelperListener::Loop::erase(quint64 id)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection &c = *it->second;
    if (c.budget)
        c.budget->release(c.id);
    c.budget = nullptr;
    c.replies.close();
    trimIfSent(c);
    // Replies of a running request may still hold the socket; it closes when the last lets go.
    c.socket->shutdown();
    m_connections.erase(it);
}

// Closes a connection now; one whose call is under way is let go when it ends.
void HelperListener::Loop::drop(Connection &c)
{
    withdraw(c);
    if (!c.busy()) {
        erase(c.id);
        return;
    }
    c.replies.close();
    c.socket->shutdown();
    c.dropped = true;
    c.ended = true;
}

void HelperListener::Loop::endCall(Connection &c)
{
    c.state = State::Idle;
    c.call.reset();
    c.stop.reset();
    // A large call's answer is about the size of its frame: it stays counted
    // in its account's share until the peer has taken it, so an account that
    // reads none of its answers holds no more than its share. Replies up to
    // what a connection may have waiting are counted nowhere, as small frames.
    if (c.budget && !c.heldUntilTaken && c.peer.account != helpersharing::kRoot && c.budget->isGranted(c.id)
        && c.replies.waiting() > kRepliesHeld)
        c.heldUntilTaken = c.replies.posted();
    release(c);
    c.lastActive = Clock::now();
    if (c.dropped)
        erase(c.id);
}

// Hands an authorized call to a worker; one account's calls never take more
// than its share, the rest wait their turn.
void HelperListener::Loop::dispatch(Connection &c)
{
    if (c.state != State::Waiting || !m_workers.take(c.peer.account))
        return;
    c.state = State::Running;
    auto connection = m_connections.at(c.id);
    const bool large = c.call->frame.size() > kSmallFrame;
    c.largeCall = large;
    m_pool.submit([this, connection, call = std::move(*c.call), large, stop = c.stop]() mutable {
        bool bad = false;
        try {
            bad = !m_listener.handle(call, connection, stop.get());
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
}

// A stop ends the caller's own calls, waiting or running, and nothing else.
void HelperListener::Loop::stopAccount(Account account)
{
    for (auto &[id, connection] : m_connections) {
        if (connection->peer.account == account && connection->stop)
            connection->stop->store(true);
    }
}

// Asks polkit about a connection's call; the answer comes as an event.
void HelperListener::Loop::ask(Connection &c, const QStringList &actions, bool interactive)
{
    c.state = State::Asking;
    if (!c.hungUp) {
        // An end already there is taken into account before anyone is asked.
        pollfd p{c.socket->descriptor(), POLLRDHUP, 0};
        c.hungUp = ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    if (c.hungUp) {
        // Nobody is left to answer a prompt: the question is withdrawn before it is asked.
        decided(c, false);
        return;
    }
    const QString id = QStringLiteral("zentidy-helper-%1").arg(m_nextQuestion++);
    {
        std::lock_guard lock(c.mutex);
        c.question = id;
        c.withdrawn = false;
    }
    auto connection = m_connections.at(c.id);
    m_listener.m_authority.ask(c.peer, actions, interactive, id, [connection, this](bool yes) {
        bool withdrawn = false;
        {
            std::lock_guard lock(connection->mutex);
            withdrawn = connection->withdrawn;
            connection->question.clear();
        }
        tell({connection->id, true, yes && !withdrawn, withdrawn});
    });
}

// A call read whole: answered at once, asked about, or given to a worker.
void HelperListener::Loop::begin(Connection &c, Call call)
{
    const privileged::ClientMessage &message = call.message;
    if (const auto *version = std::get_if<privileged::GetVersion>(&message)) {
        c.post(MessageFraming::encode(
            privileged::toJson(privileged::GetVersionReply{version->requestId, m_listener.m_helper.version()})));
        endCall(c);
        return;
    }
    if (const auto *endpoint = std::get_if<privileged::ConnectWithEndpoint>(&message)) {
        c.post(MessageFraming::encode(
            privileged::toJson(privileged::ConnectWithEndpointReply{endpoint->requestId, m_listener.m_endpoint})));
        endCall(c);
        return;
    }
    QStringList actions{PolkitAuthority::deleteAction()};
    bool interactive = true;
    if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
        const auto *facts = privileged::factsOf(operation->type);
        if (!facts) {
            endCall(c); // any other code does nothing
            return;
        }
        if (facts->gate == privileged::Gate::Already) {
            // Only a caller already allowed to delete or shred may stop: nobody
            // is asked a password for it.
            actions.append(PolkitAuthority::shredAction());
            interactive = false;
        } else {
            actions = {*actionFor(facts->gate)};
        }
    }
    c.call = std::move(call);
    // Root may do all of this by itself: its calls need no question, so
    // they are carried out even after it hung up.
    if (!m_listener.m_admission.polkit || c.peer.uid == 0) {
        c.state = State::Asking;
        decided(c, true);
        return;
    }
    // No request runs before polkit's answer; while it waits, a large
    // request holds no more than its text.
    ask(c, actions, interactive);
}

void HelperListener::Loop::decided(Connection &c, bool authorized)
{
    if (c.state != State::Asking || !c.call)
        return;
    if (!authorized) {
        refuse(c);
        return;
    }
    if (m_listener.m_admission.polkit) {
        c.proven = true;
        if (m_provenPeers.size() > 4096)
            m_provenPeers.clear();
        m_provenPeers.insert({c.peer.pid, c.peer.startTime});
        m_allowed.insert(c.peer.account);
    }
    const auto *operation = std::get_if<privileged::OperationWithFolders>(&c.call->message);
    const auto *facts = operation ? privileged::factsOf(operation->type) : nullptr;
    if (facts && !facts->needsWorker) {
        if (facts->type == OperationType::Stop)
            stopAccount(c.peer.account);
        // A start has nothing left to undo: no stop outlives the calls it stopped.
        endCall(c);
        return;
    }
    c.stop = std::make_shared<std::atomic<bool>>(false);
    c.state = State::Waiting;
    dispatch(c);
}

// Refused: answered in a few bytes, its keys never taken apart.
void HelperListener::Loop::refuse(Connection &c)
{
    const privileged::ClientMessage &message = c.call->message;
    if (const auto *operation = std::get_if<privileged::OperationWithFolders>(&message)) {
        logOften(NotAuthorized,
                 QStringLiteral("operation %1 not authorized for %2").arg(operation->type).arg(c.peer.describe()));
        const auto *facts = privileged::factsOf(operation->type);
        if (operation->reply && facts && facts->answers) {
            c.post(MessageFraming::encode(
                privileged::toJson(privileged::FinishedWithResult{operation->requestId,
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
}

// Reads what is there, frame after frame while nothing of the connection
// is under way; false when it is to be closed at once. A share of the
// reading thread per turn, so every connection and every newcomer has its
// turn soon, whatever the others send; and what is left of the turn's
// share of its kind of callers.
bool HelperListener::Loop::readFrom(Connection &c, TurnShare &shared)
{
    TurnReading turn(shared);
    for (;;) {
        if (!turn.mayGoOn())
            return true;
        if (c.busy() || c.ended || outboxOf(c, nullptr) > kRepliesHeld)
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
                c.frameDeadline = Clock::now() + std::chrono::milliseconds(m_listener.m_frameTimeoutMs);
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
        turn.read(n);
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
        QString why;
        auto call = decode(std::move(frame), &why);
        if (!call) {
            logOften(BadFrame, QStringLiteral("bad message (%1); connection closed").arg(why));
            release(c);
            return false;
        }
        turn.readFrame();
        c.state = State::Asking; // until begin() says otherwise
        begin(c, std::move(*call));
    }
}

// Sends what the peer takes now; never waits for it.
void HelperListener::Loop::flush(Connection &c)
{
    const int fd = c.socket->descriptor();
    const qint64 taken = c.replies.send([fd](const char *data, qint64 size) -> qint64 {
        for (;;) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    });
    if (taken > 0)
        c.lastActive = Clock::now();
    trimIfSent(c);
}

void HelperListener::Loop::trimIfSent(Connection &c)
{
    if (c.trimWhenSent && !c.busy() && (c.replies.closed() || c.replies.waiting() == 0)) {
        c.trimWhenSent = false;
        ::malloc_trim(0);
    }
}

// Connections whose peers have gone with nothing left to read no longer count.
void HelperListener::Loop::sweepGone()
{
    std::vector<quint64> gone;
    for (auto &[id, connection] : m_connections) {
        Connection &c = *connection;
        pollfd p{c.socket->descriptor(), POLLRDHUP, 0};
        char byte;
        if (!c.dropped && !c.busy() && c.headerHave == 0 && ::poll(&p, 1, 0) == 1
            && ::recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            gone.push_back(id);
    }
    for (const quint64 id : gone)
        erase(id);
}

std::vector<helpersharing::ConnectionSlots::Holder> HelperListener::Loop::holders()
{
    std::vector<helpersharing::ConnectionSlots::Holder> all;
    all.reserve(m_connections.size() + 1);
    const auto now = Clock::now();
    for (auto &[id, connection] : m_connections) {
        const Connection &c = *connection;
        if (c.dropped)
            continue;
        // One that holds no worker may make room; one polkit allowed never
        // does. A frame waiting for room waits on the helper, not on its
        // peer: its connection is not quiet.
        const bool waitingForRoom = c.headerHave >= 4 && !c.roomGranted;
        all.push_back({id, c.peer.account, isProven(c), c.state == State::Idle || c.state == State::Asking,
                       waitingForRoom ? now : c.lastActive});
    }
    return all;
}

// Takes every newcomer waiting, up to a bound per turn. One that would be
// turned away anyway is closed on its credentials and account alone, before
// anything else of its process is read: a crowd reconnecting as fast as it
// is turned away costs a few calls each and keeps nobody waiting behind it
// in the queue of new connections.
void HelperListener::Loop::acceptNewcomers(std::vector<quint64> &rootNewcomers)
{
    std::vector<helpersharing::ConnectionSlots::Holder> present = holders();
    bool swept = false;
    // A crowd reconnecting is decided once per account while nothing changes.
    std::map<std::pair<Account, bool>, helpersharing::ConnectionSlots::Decision> decided;
    const auto decide = [&](Account account, bool allowed) {
        const auto it = decided.find({account, allowed});
        if (it != decided.end())
            return it->second;
        const auto decision = m_slots.decide(present, account, allowed, Clock::now());
        decided.emplace(std::pair{account, allowed}, decision);
        return decision;
    };
    for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
        const int fd = ::accept4(m_listener.m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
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
        const auto account = PeerProcess::accountOf(credentials.pid, credentials.uid);
        if (!account)
            continue;
        const auto provenPid = [&](pid_t pid) {
            const auto it = m_provenPeers.lower_bound({pid, 0});
            return it != m_provenPeers.end() && it->first == pid;
        };
        const bool allowed = accountAllowed(*account) || provenPid(credentials.pid);
        auto decision = decide(*account, allowed);
        if (!decision.admit && !swept) {
            // Peers gone with nothing left to read may be what fills the slots.
            swept = true;
            sweepGone();
            present = holders();
            decided.clear();
            decision = decide(*account, allowed);
        }
        if (!decision.admit) {
            logOften(Crowded,
                     QStringLiteral("too many connections; refused uid %1 of account %2")
                         .arg(credentials.uid)
                         .arg(*account));
            turnAway(std::move(socket), *account);
            continue;
        }
        const auto peer = PeerProcess::ofSocket(fd);
        QString who = peer ? peer->describe() : QStringLiteral("an unknown peer");
        if (!peer || peer->account != *account || !admits(*peer, m_listener.m_admission, &who)) {
            // Refused without an answer.
            logOften(Refused, QStringLiteral("refused connection from ") + who);
            turnAway(std::move(socket), *account);
            continue;
        }
        if (decision.evict) {
            if (const auto it = m_connections.find(*decision.evict); it != m_connections.end()) {
                logOften(Crowded,
                         QStringLiteral("connection limit reached; closed one of ") + it->second->peer.describe());
                drop(*it->second);
            }
            std::erase_if(present, [&](const auto &h) { return h.id == *decision.evict; });
        }
        decided.clear();
        auto connection = std::make_shared<Connection>();
        connection->id = m_nextId++;
        connection->socket = std::move(socket);
        connection->peer = *peer;
        connection->wakeFd = m_wake.descriptor();
        connection->lastActive = Clock::now();
        present.push_back({connection->id, peer->account, peer->uid == 0 || accountAllowed(peer->account), true,
                           connection->lastActive});
        const bool root = peer->uid == 0;
        if (root)
            rootNewcomers.push_back(connection->id);
        m_connections.emplace(connection->id, std::move(connection));
        // Root's first frame is read now, not after the rest of the queue.
        if (root)
            return;
    }
}

void HelperListener::Loop::turnAway(std::shared_ptr<LinkSocket> socket, Account account)
{
    const quint64 id = m_nextId++;
    const auto closed = m_turnedAway.keep(id, account, Clock::now());
    if (closed == id)
        return;
    m_turnedAwaySockets.emplace(id, std::move(socket));
    if (closed)
        m_turnedAwaySockets.erase(*closed);
}

void HelperListener::Loop::closeTurnedAway(Clock::time_point now)
{
    for (const quint64 id : m_turnedAway.due(now, kTurnedAwayClosedPerTurn))
        m_turnedAwaySockets.erase(id);
}

// What polkit and the workers told.
void HelperListener::Loop::takeEvents()
{
    m_wake.take();
    QList<Event> happened;
    {
        std::lock_guard lock(m_eventMutex);
        happened.swap(m_events);
    }
    for (const Event &event : happened) {
        auto it = m_connections.find(event.id);
        if (it == m_connections.end())
            continue;
        Connection &c = *it->second;
        if (event.decided) {
            if (!event.yes && !event.withdrawn && !accountAllowed(c.peer.account)) {
                if (m_refused.size() > 4096)
                    m_refused.clear();
                m_refused.insert(c.peer.account);
            }
            decided(c, event.yes);
            continue;
        }
        if (c.state == State::Running)
            m_workers.give(c.peer.account);
        c.trimWhenSent = c.trimWhenSent || std::exchange(c.largeCall, false);
        const bool bad = event.yes;
        endCall(c);
        if (!m_connections.count(event.id))
            continue;
        trimIfSent(c);
        if (bad)
            drop(c);
    }
    // A worker's end may let a waiting call of another connection run.
    for (auto &[id, c] : m_connections)
        dispatch(*c);
}

void HelperListener::Loop::hungUp(Connection &c, short revents)
{
    c.hungUp = true;
    if (revents & (POLLHUP | POLLERR)) {
        // Nobody reads its replies any more.
        c.replies.close();
    }
    withdraw(c);
    if (c.headerHave >= 4 && !c.roomGranted) {
        // A frame waiting for room whose sender went.
        c.ended = true;
        release(c);
    }
}

void HelperListener::Loop::run()
{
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
        polled.push_back({m_wake.descriptor(), POLLIN, 0});
        polled.push_back({m_listener.m_listenFd, POLLIN, 0});
        releaseTakenReplies();
        grantWaiting();
        const auto now = Clock::now();
        std::optional<Clock::time_point> nextDeadline;
        const auto until = [&](Clock::time_point t) { nextDeadline = nextDeadline ? std::min(*nextDeadline, t) : t; };
        closeTurnedAway(now);
        if (const auto due = m_turnedAway.next())
            until(*due);
        const int idleMs = m_listener.m_idleTimeoutMs;
        for (auto &[id, connection] : m_connections) {
            Connection &c = *connection;
            if (c.dropped)
                continue;
            Clock::time_point oldest = Clock::time_point::max();
            const qint64 queued = outboxOf(c, &oldest);
            // Root's payloads take what time they take: they hold nothing of anyone's.
            const bool reading = c.headerHave > 0 && (c.headerHave < 4 || (c.roomGranted && c.peer.uid != 0));
            if (!c.busy() && reading && c.frameDeadline <= now) {
                logOften(Slow,
                         QStringLiteral("frame not completed in time; connection of %1 closed").arg(c.peer.describe()));
                closing.push_back(id);
                continue;
            }
            if (queued > 0 && oldest + std::chrono::milliseconds(m_listener.m_replyTimeoutMs) <= now) {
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
                && c.lastActive + std::chrono::milliseconds(idleMs) <= now) {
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
                if (reading)
                    until(c.frameDeadline);
            }
            if (queued > 0) {
                events |= POLLOUT;
                until(oldest + std::chrono::milliseconds(m_listener.m_replyTimeoutMs));
            }
            if (!c.busy() && queued == 0 && c.headerHave == 0)
                until(c.lastActive + std::chrono::milliseconds(idleMs));
            if (events == 0)
                continue;
            polled.push_back({c.socket->descriptor(), events, 0});
            polledIds.push_back(id);
        }
        for (const quint64 id : closing) {
            if (auto it = m_connections.find(id); it != m_connections.end())
                drop(*it->second);
        }
        // Only a deadline or something that happens ends the wait.
        const int timeout = closing.empty() ? pollTimeout(now, nextDeadline) : 0;
        const int ready = ::poll(polled.data(), nfds_t(polled.size()), timeout);
        if (ready < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        if (polled[0].revents & POLLIN)
            takeEvents();
        // Newcomers first: root's first frame, already sent, is read and
        // answered before any other caller's.
        if (polled[1].revents & POLLIN) {
            std::vector<quint64> rootNewcomers;
            acceptNewcomers(rootNewcomers);
            TurnShare share{kFramesPerTurn, kBytesPerTurn};
            for (const quint64 id : rootNewcomers) {
                const auto it = m_connections.find(id);
                if (it != m_connections.end() && !readFrom(*it->second, share))
                    drop(*it->second);
                else if (it != m_connections.end())
                    flush(*it->second);
            }
        }
        // Callers polkit has allowed something are read first, their answers
        // sent at once; the rest share a bounded part of each turn, taking
        // turns at being first.
        const size_t first = polled.size() - polledIds.size();
        const size_t count = polledIds.size();
        ++turn;
        TurnShare provenShare{std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max()};
        TurnShare othersShare{kOthersFramesPerTurn, kOthersBytesPerTurn};
        for (const bool provenPass : {true, false}) {
            TurnShare &share = provenPass ? provenShare : othersShare;
            for (size_t k = 0; k < count; ++k) {
                const size_t i = first + (provenPass ? k : (k + turn) % count);
                const short revents = polled[i].revents;
                if (!revents)
                    continue;
                auto it = m_connections.find(polledIds[i - first]);
                if (it == m_connections.end())
                    continue;
                Connection &c = *it->second;
                if (isProven(c) != provenPass)
                    continue;
                if (revents & POLLOUT)
                    flush(c);
                if (revents & (POLLRDHUP | POLLHUP | POLLERR))
                    hungUp(c, revents);
                // What was sent before an end is still read.
                if ((revents & (POLLIN | POLLRDHUP | POLLHUP)) && !readFrom(c, share))
                    drop(c);
                else if (provenPass)
                    flush(c);
            }
        }
    }
}
