/*
 * Divides limited resources among accounts, so that a crowd from one does not use up what the
 * others need. Answers are flags and ids: closing a connection or starting work is left to the
 * caller, who pairs each successful take() with a give() and each wait() with a release().
 * ReplyQueue carries reply bytes from the posting threads to the sending one and locks in its
 * calls; ByteBudget, WorkerShares and TurnedAway change their counts without a lock, so calls on
 * one object must not overlap.
 */
#include "helper/HelperSharing.h"

#include <algorithm>

namespace helpersharing {

ConnectionSlots::Decision ConnectionSlots::decide(const std::vector<Holder> &holders, Account account,
                                                  bool accountAllowed, Clock::time_point now) const
{
    if (account == kRoot)
        return {true, std::nullopt};
    qsizetype live = 0;
    std::map<Account, qsizetype> count;
    for (const Holder &h : holders) {
        if (h.account == kRoot)
            continue;
        ++live;
        ++count[h.account];
    }
    // operator[] adds a zero entry when the newcomer's account holds nothing; the oneAccount test
    // below counts on it.
    if (count[account] >= m_perAccount)
        return {};
    if (live < m_total)
        return {true, std::nullopt};
    // Full: the crowd is the account holding the most slots it could give up.
    std::map<Account, const Holder *> oldest;
    const Holder *quietest = nullptr;
    for (const Holder &h : holders) {
        if (h.account == kRoot || h.allowed || !h.evictable)
            continue;
        // Refers to the map's own entry, null when new and filled at once, so `oldest` never keeps
        // a null.
        const Holder *&o = oldest[h.account];
        if (!o || h.lastActive < o->lastActive)
            o = &h;
        if (!quietest || h.lastActive < quietest->lastActive)
            quietest = &h;
    }
    if (!quietest)
        return {};
    const Holder *crowd = nullptr;
    for (const auto &[a, h] : oldest) {
        // Compares all live slots of an account, not just the evictable ones; on a tie the lower
        // account number stays.
        if (!crowd || count[a] > count[crowd->account])
            crowd = h;
    }
    // True when one account holds all live slots: the newcomer's own, or another one beside the
    // newcomer's zero entry.
    const bool oneAccount = count.size() == 1 || (count.size() == 2 && count.count(account) && count[account] == 0);
    if (accountAllowed || oneAccount)
        return {true, crowd->id};
    if (now - quietest->lastActive >= kQuiet)
        return {true, quietest->id};
    return {};
}

void ByteBudget::wait(quint64 id, Account account, qint64 bytes)
{
    if (m_granted.count(id))
        return;
    if (account == kRoot) {
        // Recorded with zero bytes, so isGranted() says yes and release() subtracts nothing.
        m_granted.emplace(id, Request{id, account, 0});
        return;
    }
    m_waiting.push_back({id, account, bytes});
}

std::vector<quint64> ByteBudget::grant(const std::function<bool(Account)> &asksFirst)
{
    std::vector<quint64> granted;
    std::map<Account, bool> passed; // accounts with an earlier request still waiting
    bool full = false;              // the first in line waits for room, and so does everyone after it
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        const Request r = *it;
        const qint64 held = heldBy(r.account) + (m_other ? m_other->heldBy(r.account) : 0);
        // With a share of 100 and 70 held, a request for 40 waits, and a later one for 10 from
        // that account waits behind it.
        if (passed[r.account] || held + r.bytes > m_perAccount) {
            passed[r.account] = true; // its own earlier request first
            ++it;
            continue;
        }
        // ... but a first request, which may take what is kept for those.
        const bool first = m_kept > 0 && held == 0 && asksFirst && asksFirst(r.account);
        // With a total of 100 and 20 kept, ordinary requests fill up to 80, first ones up to 100.
        if ((full && !first) || m_held + r.bytes > (first ? m_total : m_total - m_kept)) {
            // A first request without room does not set `full`, so smaller ordinary ones behind it
            // may still fit.
            full = full || !first;
            passed[r.account] = true;
            ++it;
            continue;
        }
        m_held += r.bytes;
        m_heldBy[r.account] += r.bytes;
        m_granted.emplace(r.id, r);
        granted.push_back(r.id);
        it = m_waiting.erase(it);
    }
    return granted;
}

void ByteBudget::release(quint64 id)
{
    if (const auto it = m_granted.find(id); it != m_granted.end()) {
        m_held -= it->second.bytes;
        if ((m_heldBy[it->second.account] -= it->second.bytes) <= 0)
            m_heldBy.erase(it->second.account);
        m_granted.erase(it);
        return;
    }
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const Request &r) { return r.id == id; });
    if (it != m_waiting.end())
        m_waiting.erase(it);
}

qint64 ByteBudget::heldBy(Account account) const
{
    const auto it = m_heldBy.find(account);
    return it == m_heldBy.end() ? 0 : it->second;
}

bool WorkerShares::take(Account account)
{
    // The limits below do not cover this: of 4 workers, root with 2 and the others with 2 are each
    // under their limit of 3.
    if (m_busy >= m_workers)
        return false;
    // Root may take all but one, so no account is ever shut out by it;
    // the others together leave one for root.
    if (account == kRoot ? running(kRoot) >= m_workers - 1
                         : m_busy - running(kRoot) >= m_workers - 1 || running(account) >= m_perAccount)
        return false;
    ++m_busy;
    ++m_running[account];
    return true;
}

void WorkerShares::give(Account account)
{
    const auto it = m_running.find(account);
    // An account running nothing must not lower m_busy.
    if (it == m_running.end())
        return;
    --m_busy;
    if (--it->second <= 0)
        m_running.erase(it);
}

int WorkerShares::running(Account account) const
{
    const auto it = m_running.find(account);
    return it == m_running.end() ? 0 : it->second;
}

std::optional<quint64> TurnedAway::keep(quint64 id, Account account, Clock::time_point now)
{
    std::optional<quint64> closed;
    if (m_kept.size() >= m_total) {
        const auto most = std::max_element(m_keptBy.begin(), m_keptBy.end(),
                                           [](const auto &a, const auto &b) { return a.second < b.second; });
        // Against 3 kept by the crowd, an account keeping 2 is closed itself; one keeping 1 takes
        // a place, leaving 2 and 2.
        if (most == m_keptBy.end() || most->second <= keptBy(account) + 1)
            return id;
        const Account crowd = most->first;
        const auto oldest =
            std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.account == crowd; });
        closed = oldest->id;
        m_kept.erase(oldest);
        if (--most->second <= 0)
            m_keptBy.erase(most);
    }
    ++m_keptBy[account];
    // The time kept is the same for each, so while `now` never goes back the front is due first,
    // and due() and next() look only there.
    m_kept.push_back({id, account, now + m_keptFor});
    return closed;
}

std::vector<quint64> TurnedAway::due(Clock::time_point now, int most)
{
    std::vector<quint64> ids;
    while (int(ids.size()) < most && !m_kept.empty() && m_kept.front().until <= now) {
        const Kept &k = m_kept.front();
        ids.push_back(k.id);
        if (const auto it = m_keptBy.find(k.account); it != m_keptBy.end() && --it->second <= 0)
            m_keptBy.erase(it);
        // Popped last, as `k` refers to this element.
        m_kept.pop_front();
    }
    return ids;
}

std::optional<Clock::time_point> TurnedAway::next() const
{
    return m_kept.empty() ? std::nullopt : std::optional(m_kept.front().until);
}

int TurnedAway::keptBy(Account account) const
{
    const auto it = m_keptBy.find(account);
    return it == m_keptBy.end() ? 0 : it->second;
}

bool ReplyQueue::post(QByteArray frame, Clock::time_point now)
{
    // An empty frame could only be answered with 0, which send() reads as a peer taking no more,
    // holding up the frames behind it.
    if (frame.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    const bool first = m_frames.empty();
    m_posted += frame.size();
    m_frames.push_back({std::move(frame), 0, now});
    return first;
}

qint64 ReplyQueue::send(const std::function<qint64(const char *, qint64)> &send)
{
    std::lock_guard lock(m_mutex);
    qint64 total = 0;
    while (!m_closed && !m_frames.empty()) {
        Frame &out = m_frames.front();
        // Called with the mutex held, so the callback must not call into this queue. After 4 of 10
        // bytes are taken, the next call offers the other 6.
        const qint64 n = send(out.bytes.constData() + out.sent, out.bytes.size() - out.sent);
        if (n < 0) {
            m_closed = true;
            m_frames.clear();
            break;
        }
        if (n == 0)
            break;
        out.sent += n;
        m_taken += n;
        total += n;
        if (out.sent == out.bytes.size())
            m_frames.pop_front();
    }
    return total;
}

void ReplyQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_frames.clear();
}

bool ReplyQueue::closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

qint64 ReplyQueue::waiting(Clock::time_point *oldest) const
{
    std::lock_guard lock(m_mutex);
    // Dropped frames stay in m_posted but never reach m_taken, so the difference means nothing
    // once closed.
    if (m_closed)
        return 0;
    if (oldest && !m_frames.empty())
        *oldest = m_frames.front().queued;
    return m_posted - m_taken;
}

qint64 ReplyQueue::posted() const
{
    std::lock_guard lock(m_mutex);
    return m_posted;
}

qint64 ReplyQueue::taken() const
{
    std::lock_guard lock(m_mutex);
    return m_taken;
}

} // namespace helpersharing
