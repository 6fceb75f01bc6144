/*
 * Counts ticks for any number of watchdogs on one detached thread. startTimeOut hands the ticker
 * an entry with the watchdog, its generation, its limit and its handler; the thread takes the
 * entry due first, calls tick on it without the ticker's lock and queues it again while tick
 * returns true. Each watchdog keeps its count under a lock of its own, and a changed generation
 * makes an entry still queued end at its next tick. While the clock is held, due times are ignored
 * and advance gives whole rounds instead.
 */
#include "helper/TimeCountdown.h"

#include "helper/HelperLog.h"

#include <condition_variable>
#include <iterator>
#include <list>
#include <thread>

namespace {
// Read each time an entry is queued again, so a new interval reaches a running watchdog only after
// the due time it already has.
std::atomic<qint64> g_tickMs{1000};
std::atomic<bool> g_logTicks{false};
} // namespace

// The one thread that ticks every running watchdog, so that a request costs
// no thread of its own however many there are.
class TimeCountdownTicker
{
public:
    static TimeCountdownTicker &instance()
    {
        // Never destroyed: the thread runs until the process ends.
        static auto *ticker = new TimeCountdownTicker;
        return *ticker;
    }

    void add(std::shared_ptr<TimeCountdown> countdown, quint64 generation, qint64 outTime,
             TimeCountdown::OverTimeHandle handle)
    {
        {
            std::lock_guard lock(m_mutex);
            // The first tick comes at once.
            m_entries.push_back({std::move(countdown), generation, outTime, std::move(handle), Clock::now()});
        }
        m_wake.notify_one();
    }

    void hold(bool held)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = held;
            // Rounds not given by then lapse: the clock gives time again.
            if (!held)
                m_done = m_asked;
        }
        // Both kinds of sleeper must look again: callers of advance whose rounds have just lapsed,
        // and the ticker, which may be asleep until a due time.
        m_given.notify_all();
        m_wake.notify_one();
    }

    void advance(qint64 ticks)
    {
        std::unique_lock lock(m_mutex);
        // The target is the running total after this call's own rounds: with 5 asked and 5 done,
        // advance(3) waits until m_done is 8. A negative count adds nothing.
        const quint64 target = m_asked += quint64(qMax<qint64>(0, ticks));
        m_wake.notify_one();
        // The wait gives up the lock so that the ticker thread can run the rounds; a handler
        // calling this on that thread would wait for itself.
        m_given.wait(lock, [&] { return m_done >= target; });
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::shared_ptr<TimeCountdown> countdown;
        quint64 generation;
        qint64 outTime;
        TimeCountdown::OverTimeHandle handle;
        Clock::time_point due;
    };

    TimeCountdownTicker()
    {
        std::thread([this] { run(); }).detach();
    }

    [[noreturn]] void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_held) {
                if (m_done >= m_asked)
                    m_wake.wait(lock);
                else
                    tickRound(lock);
                continue;
            }
            if (m_entries.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto next = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->due < next->due)
                    next = it;
            }
            if (next->due > Clock::now()) {
                // An entry added meanwhile is due at once, so its notify cuts this sleep short and
                // the search for the earliest starts over.
                m_wake.wait_until(lock, next->due);
                continue;
            }
            // Taken out before unlocking, since the list may change meanwhile; the local entry
            // keeps the watchdog and its handler alive during the tick.
            Entry entry = std::move(*next);
            m_entries.erase(next);
            // Ticks and handlers run without the lock: a handler may start another watchdog.
            lock.unlock();
            const bool again = entry.countdown->tick(entry.generation, entry.outTime, entry.handle);
            lock.lock();
            if (again) {
                // Counted from the end of the tick, so a slow handler delays later ticks instead
                // of making them come in a burst.
                entry.due = Clock::now() + TimeCountdown::tickInterval();
                m_entries.push_back(std::move(entry));
            }
        }
    }

    // One tick of every watchdog running now, as advance() asked.
    void tickRound(std::unique_lock<std::mutex> &lock)
    {
        std::list<Entry> round;
        // Watchdogs started during the round land in the emptied list and wait for the next one;
        // the splice puts the survivors back ahead of them.
        round.swap(m_entries);
        lock.unlock();
        for (auto it = round.begin(); it != round.end();)
            it = it->countdown->tick(it->generation, it->outTime, it->handle) ? std::next(it) : round.erase(it);
        lock.lock();
        m_entries.splice(m_entries.begin(), round);
        ++m_done;
        m_given.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Entry> m_entries;
    bool m_held = false;
    quint64 m_asked = 0; // rounds advance() asked for while the clock is held
    quint64 m_done = 0;
    std::condition_variable m_given;
};

std::shared_ptr<TimeCountdown> TimeCountdown::create()
{
    // make_shared cannot reach the private constructor. The shared owner made here is what
    // shared_from_this in startTimeOut relies on.
    return std::shared_ptr<TimeCountdown>(new TimeCountdown);
}

std::chrono::milliseconds TimeCountdown::tickInterval()
{
    return std::chrono::milliseconds(g_tickMs.load());
}

void TimeCountdown::setTickInterval(std::chrono::milliseconds interval)
{
    g_tickMs.store(qMax<qint64>(1, interval.count()));
}

void TimeCountdown::setLogTicks(bool on)
{
    g_logTicks.store(on);
}

void TimeCountdown::holdClock(bool held)
{
    TimeCountdownTicker::instance().hold(held);
}

void TimeCountdown::advance(qint64 ticks)
{
    TimeCountdownTicker::instance().advance(ticks);
}

void TimeCountdown::startTimeOut(qint64 outTime, OverTimeHandle overTimeHandle)
{
    quint64 generation;
    {
        std::lock_guard lock(m_mutex);
        m_currentTime = 0;
        generation = ++m_generation;
        m_running = true;
    }
    TimeCountdownTicker::instance().add(shared_from_this(), generation, outTime, std::move(overTimeHandle));
}

void TimeCountdown::beginItem(qint64 position)
{
    std::lock_guard lock(m_mutex);
    m_currentFinder.store(position);
    m_currentTime = 0;
}

void TimeCountdown::cancel()
{
    std::lock_guard lock(m_mutex);
    m_running = false;
    ++m_generation;
}

bool TimeCountdown::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool TimeCountdown::tick(quint64 generation, qint64 outTime, const OverTimeHandle &handle)
{
    qint64 count;
    bool expired;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation || !m_running)
            return false;
        count = ++m_currentTime;
        // With a limit of 3 and no new item, ticks come at about 0, 1 and 2 seconds at the default
        // interval, and the third expires. A limit of 0 or less expires at the first tick.
        expired = count >= outTime;
        if (expired) {
            m_currentTime = 0;
            m_running = false;
            ++m_generation;
        }
    }
    if (g_logTicks.load())
        HelperLog::log(QStringLiteral("helpTool") + QString::number(count));
    else if (expired)
        HelperLog::log(QStringLiteral("an item ran out of time after %1 ticks").arg(count));
    if (expired && handle)
        handle(m_currentFinder.load());
    return !expired;
}
