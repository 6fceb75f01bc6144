#pragma once

#include "helper/HelperListener.h"
#include "helper/HelperSharing.h"

#include <QList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

namespace helperloop {

using Clock = helpersharing::Clock;

// What the reading thread reads of one connection before it turns to the next.
constexpr int kFramesPerTurn = 32;
constexpr qint64 kBytesPerTurn = 1024 * 1024;
// What the reading thread reads per turn of all callers polkit has allowed
// nothing together, whatever their number or uids.
constexpr int kOthersFramesPerTurn = 256;
constexpr qint64 kOthersBytesPerTurn = 2 * 1024 * 1024;
// Newcomers taken per turn: those turned away cost a few calls each.
constexpr int kAcceptsPerTurn = 1024;
// Connections turned away are kept this long, this many in all, and closed
// a few a turn so their peers do not come back all together.
constexpr auto kTurnedAwayFor = std::chrono::seconds(1);
constexpr size_t kTurnedAwayHeld = 1024;
constexpr int kTurnedAwayClosedPerTurn = 32;

// The one descriptor that wakes the reading loop from any thread: a
// worker's end, a polkit answer, a queued reply. Wakes before it is taken
// are one.
class LoopWake
{
public:
    LoopWake();
    ~LoopWake();
    LoopWake(const LoopWake &) = delete;
    LoopWake &operator=(const LoopWake &) = delete;

    int descriptor() const { return m_fd; }
    void wake() const;
    // Whether it was woken since the last take.
    bool take();

private:
    int m_fd = -1;
};

// What is left of a turn's reading for some callers.
struct TurnShare {
    int frames;
    qint64 bytes;
    bool spent() const { return frames <= 0 || bytes <= 0; }
};

// One connection's reading in a turn: its own share, and what is left of
// its kind of callers' share, whichever ends first.
class TurnReading
{
public:
    explicit TurnReading(TurnShare &kind) : m_kind(kind) {}
    bool mayGoOn() const { return !m_own.spent() && !m_kind.spent(); }
    void read(qint64 bytes)
    {
        m_own.bytes -= bytes;
        m_kind.bytes -= bytes;
    }
    void readFrame()
    {
        --m_own.frames;
        --m_kind.frames;
    }

private:
    TurnShare m_own{kFramesPerTurn, kBytesPerTurn};
    TurnShare &m_kind;
};

// How long poll() waits for the next deadline (rounded up, at most a
// minute); for ever without one.
int pollTimeout(Clock::time_point now, std::optional<Clock::time_point> next);

} // namespace helperloop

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
    bool roomGranted = false;                    // the frame may be read: a large one's size is held in a budget
    helpersharing::ByteBudget *budget = nullptr; // ... this one, from its header until its call ends
    // A large call's grant outlives the call until its peer has taken its
    // replies up to here: they are about the size of its frame.
    std::optional<qint64> heldUntilTaken;
    bool largeCall = false; // its call under way is a large one
    // A large call's replies are freed as they go out, after its worker
    // trimmed: what they took is given back once the last is gone.
    bool trimWhenSent = false;
    // Set by a stop of its account: its call ends at its next key.
    std::shared_ptr<std::atomic<bool>> stop;
    helperloop::Clock::time_point frameDeadline;
    helperloop::Clock::time_point lastActive;
    bool hungUp = false;  // the peer sends no more; what it sent before is still read
    bool ended = false;   // nothing more to read: it closes once its call and replies are done
    bool dropped = false; // closed by the helper while a call of it was under way
    bool proven = false;  // polkit allowed this peer something

    bool busy() const { return state != State::Idle; }

    // Shared with the workers and the polkit thread.
    helpersharing::ReplyQueue replies;
    std::mutex mutex;
    QString question;       // the cancellation id of its open polkit question
    bool withdrawn = false; // ... which was cancelled: its answer is a no
    int wakeFd = -1;        // the reading loop's eventfd

    // Queues a reply and returns at once: no worker ever waits for a peer to read.
    void post(QByteArray frame)
    {
        if (replies.post(std::move(frame))) {
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(wakeFd, &one, sizeof(one));
        }
    }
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

// The reading thread: every connection's frames, polkit's answers, the
// workers' ends and the replies, one turn of poll() at a time. Whatever
// happens elsewhere wakes it through one eventfd.
class HelperListener::Loop
{
public:
    explicit Loop(HelperListener &listener);
    [[noreturn]] void run();

private:
    using Clock = helperloop::Clock;
    using State = Connection::State;
    using Account = helpersharing::Account;

    // What the workers and the polkit thread tell the reading thread.
    struct Event {
        quint64 id;
        bool decided; // polkit answered (`yes`), else a worker finished (`yes`: its frame was bad)
        bool yes;
        bool withdrawn = false; // decided: the question was withdrawn, never answered
    };
    // Lines a caller can make the helper write again and again: one a second
    // of each kind, with how many were left out.
    enum LogKind { NotAuthorized, BadFrame, Slow, Refused, Crowded };
    struct Throttle {
        Clock::time_point quietUntil;
        qint64 leftOut = 0;
    };

    void tell(Event event);
    void wake();
    void logOften(LogKind kind, const QString &line);
    bool isProven(const Connection &c) const;
    bool accountAllowed(Account account) const { return account == helpersharing::kRoot || m_allowed.count(account); }
    // Polkit has answered no request of the account yet.
    bool asksFirst(Account account) const { return !accountAllowed(account) && !m_refused.count(account); }

    void release(Connection &c);
    void releaseTakenReplies();
    void grantWaiting();
    bool grantRoom(Connection &c);
    static qint64 outboxOf(Connection &c, Clock::time_point *oldest);
    void withdraw(Connection &c);
    void erase(quint64 id);
    void drop(Connection &c);
    void endCall(Connection &c);
    void dispatch(Connection &c);
    void stopAccount(Account account);
    void ask(Connection &c, const QStringList &actions, bool interactive);
    void begin(Connection &c, Call call);
    void decided(Connection &c, bool authorized);
    void refuse(Connection &c);
    bool readFrom(Connection &c, helperloop::TurnShare &shared);
    void flush(Connection &c);
    void trimIfSent(Connection &c);
    void sweepGone();
    std::vector<helpersharing::ConnectionSlots::Holder> holders();
    // Root's newcomers are listed: their first frame is read at once.
    void acceptNewcomers(std::vector<quint64> &rootNewcomers);
    void takeEvents();
    void hungUp(Connection &c, short revents);
    void turnAway(std::shared_ptr<LinkSocket> socket, Account account);
    void closeTurnedAway(Clock::time_point now);

    HelperListener &m_listener;
    Pool m_pool{kWorkers};
    helperloop::LoopWake m_wake;
    std::mutex m_eventMutex;
    QList<Event> m_events;
    std::map<LogKind, Throttle> m_throttles;
    std::map<quint64, std::shared_ptr<Connection>> m_connections;
    quint64 m_nextId = 1;
    quint64 m_nextQuestion = 1;
    // Processes polkit allowed something, and their accounts.
    std::set<std::pair<pid_t, quint64>> m_provenPeers;
    std::set<Account> m_allowed;
    // Accounts polkit refused something (and allowed nothing).
    std::set<Account> m_refused;
    // Bytes of large frames: of accounts polkit allowed something, and of
    // callers never allowed anything.
    helpersharing::ByteBudget m_frames{kReadBudget, kReadBudgetPerAccount};
    helpersharing::ByteBudget m_unprovenFrames{kReadBudgetUnproven, kReadBudgetUnprovenPerAccount,
                                               kReadBudgetFirstRequests};
    helpersharing::WorkerShares m_workers{kWorkers, kWorkersPerAccount};
    helpersharing::ConnectionSlots m_slots{kMaxConnections, kMaxConnectionsPerAccount};
    helpersharing::TurnedAway m_turnedAway{helperloop::kTurnedAwayHeld, helperloop::kTurnedAwayFor};
    std::map<quint64, std::shared_ptr<LinkSocket>> m_turnedAwaySockets;
};
