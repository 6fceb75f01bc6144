#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/types.h>

// What the helper shares among the accounts that call it. An account is the
// uid that owns the caller's user namespace, so one person with many
// subordinate uids is one account. Root (account 0) comes first and is
// counted against no one.
namespace helpersharing {

using Clock = std::chrono::steady_clock;
using Account = uid_t;
constexpr Account kRoot = 0;

// Connection slots: a fixed number in all, a share per account.
class ConnectionSlots
{
public:
    struct Holder {
        quint64 id = 0;
        Account account = 0;
        bool allowed = false;   // polkit allowed its process something
        bool evictable = false; // holds no worker and no running call
        Clock::time_point lastActive;
    };
    struct Decision {
        bool admit = false;
        std::optional<quint64> evict; // to close first
    };

    ConnectionSlots(qsizetype total, qsizetype perAccount) : m_total(total), m_perAccount(perAccount) {}

    // Whether a newcomer of `account` gets a slot among `holders`.
    // `accountAllowed`: polkit allowed a process of its account before.
    Decision decide(const std::vector<Holder> &holders, Account account, bool accountAllowed,
                    Clock::time_point now) const;

    // A newcomer of an account never allowed takes the place only of a
    // connection quiet this long, so crowds of many accounts do not churn.
    static constexpr std::chrono::seconds kQuiet{1};

private:
    qsizetype m_total;
    qsizetype m_perAccount;
};

// Bytes of large frames held from their header to the end of their call:
// a total and a share per account. Room goes in the order requests waited;
// one beyond its account's share waits without holding up other accounts.
// A part of the total may be kept for first requests: those of an account
// that holds nothing and that the caller of grant() says is asking for the
// first time. They pass the line, so a crowd's queue never makes them wait.
class ByteBudget
{
public:
    ByteBudget(qint64 total, qint64 perAccount, qint64 keptForFirst = 0)
        : m_total(total), m_perAccount(perAccount), m_kept(keptForFirst)
    {}
    // What an account holds in `other` counts in its share here too.
    void countAlso(const ByteBudget *other) { m_other = other; }

    // Queues a request (root's is granted at once and counted nowhere).
    void wait(quint64 id, Account account, qint64 bytes);
    // Grants what fits, in waiting order, first requests first; the ids
    // granted now. `asksFirst` tells the accounts whose requests are first
    // ones (none without it).
    std::vector<quint64> grant(const std::function<bool(Account)> &asksFirst = {});
    bool isGranted(quint64 id) const { return m_granted.count(id) > 0; }
    // Ends a request, waiting or granted.
    void release(quint64 id);

    qint64 held() const { return m_held; }
    qint64 heldBy(Account account) const;

private:
    struct Request {
        quint64 id;
        Account account;
        qint64 bytes;
    };
    qint64 m_total;
    qint64 m_perAccount;
    qint64 m_kept;
    const ByteBudget *m_other = nullptr;
    qint64 m_held = 0;
    std::deque<Request> m_waiting;
    std::map<quint64, Request> m_granted;
    std::map<Account, qint64> m_heldBy;
};

// Workers: one account takes at most its share, one worker is always left
// for root, and root leaves one for the others.
class WorkerShares
{
public:
    WorkerShares(int workers, int perAccount) : m_workers(workers), m_perAccount(perAccount) {}

    bool take(Account account);
    void give(Account account);
    int running(Account account) const;

private:
    int m_workers;
    int m_perAccount;
    int m_busy = 0;
    std::map<Account, int> m_running;
};

// Connections turned away, kept open and unread for a while before they
// are closed: closed at once, a crowd comes back at once, as fast as it is
// turned away, and every newcomer waits behind it in the queue of new
// connections. A fixed number in all; when full, the account keeping the
// most gives up its oldest.
class TurnedAway
{
public:
    TurnedAway(size_t total, Clock::duration keptFor) : m_total(total), m_keptFor(keptFor) {}

    // Keeps connection `id` of `account` until `now` plus the time kept;
    // the connection to close at once instead: another's, or this one when
    // no account keeps more than its own would.
    std::optional<quint64> keep(quint64 id, Account account, Clock::time_point now);
    // Up to `most` connections whose time is up, oldest first, let go.
    std::vector<quint64> due(Clock::time_point now, int most);
    // When the next one is due.
    std::optional<Clock::time_point> next() const;
    size_t size() const { return m_kept.size(); }
    int keptBy(Account account) const;

private:
    struct Kept {
        quint64 id;
        Account account;
        Clock::time_point until;
    };
    size_t m_total;
    Clock::duration m_keptFor;
    std::deque<Kept> m_kept; // in the order they were turned away
    std::map<Account, int> m_keptBy;
};

// One connection's replies not yet taken by its peer: queued by the workers
// and the polkit thread, sent by the reading loop, none of them ever waiting
// for the peer. What was ever queued and taken is counted, so the bytes of a
// request's replies can be held in its account's share until its peer has
// taken them whole.
class ReplyQueue
{
public:
    // Queues a frame; true when the queue was empty before (the loop is to
    // be woken). Dropped once the queue is closed.
    bool post(QByteArray frame, Clock::time_point now = Clock::now());
    // Gives the peer what it takes now, oldest first. `send` returns the
    // bytes taken, 0 when the peer takes no more for now, -1 when it is gone
    // (the queue closes). The bytes taken by this call.
    qint64 send(const std::function<qint64(const char *, qint64)> &send);
    // Nobody takes replies any more: they are dropped, and so is whatever comes.
    void close();

    bool closed() const;
    // Bytes waiting, and when the oldest of them was queued.
    qint64 waiting(Clock::time_point *oldest = nullptr) const;
    qint64 posted() const;
    qint64 taken() const;

private:
    struct Frame {
        QByteArray bytes;
        qsizetype sent = 0;
        Clock::time_point queued;
    };
    mutable std::mutex m_mutex;
    std::deque<Frame> m_frames;
    qint64 m_posted = 0;
    qint64 m_taken = 0;
    bool m_closed = false;
};

} // namespace helpersharing
