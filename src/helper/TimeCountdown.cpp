#include "helper/TimeCountdown.h"

#include "helper/HelperLog.h"

#include <condition_variable>
#include <list>
#include <thread>

namespace {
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
                m_wake.wait_until(lock, next->due);
                continue;
            }
            Entry entry = std::move(*next);
            m_entries.erase(next);
            // Ticks and handlers run without the lock: a handler may start another watchdog.
            lock.unlock();
            const bool again = entry.countdown->tick(entry.generation, entry.outTime, entry.handle);
            lock.lock();
            if (again) {
                entry.due = Clock::now() + TimeCountdown::tickInterval();
                m_entries.push_back(std::move(entry));
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::list<Entry> m_entries;
};

std::shared_ptr<TimeCountdown> TimeCountdown::create()
{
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
