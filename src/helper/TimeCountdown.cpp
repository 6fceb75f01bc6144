#include "helper/TimeCountdown.h"

#include "helper/HelperLog.h"

namespace {
std::atomic<qint64> g_tickMs{1000};
}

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

void TimeCountdown::startTimeOut(qint64 outTime, OverTimeHandle overTimeHandle)
{
    quint64 generation;
    DispatchQueueRef queue;
    {
        std::lock_guard lock(m_mutex);
        m_currentTime = 0;
        generation = ++m_generation;
        m_running = true;
        if (!m_currentQueue)
            m_currentQueue = DispatchQueue::create(QStringLiteral("helperToolTimeCountdown"),
                                                   DispatchQueue::Attribute::Serial, DispatchQoS::Background);
        queue = m_currentQueue;
    }
    // The first tick comes at once.
    queue->async([self = shared_from_this(), generation, outTime, handle = std::move(overTimeHandle)] {
        self->tick(generation, outTime, handle);
    });
}

void TimeCountdown::beginItem(qint64 position)
{
    std::lock_guard lock(m_mutex);
    m_currentFinder.store(position);
    m_currentTime = 0;
}

bool TimeCountdown::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void TimeCountdown::tick(quint64 generation, qint64 outTime, const OverTimeHandle &handle)
{
    qint64 count;
    bool expired;
    DispatchQueueRef queue;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation || !m_running)
            return;
        count = ++m_currentTime;
        expired = count >= outTime;
        if (expired) {
            m_currentTime = 0;
            m_running = false;
            ++m_generation;
        }
        queue = m_currentQueue;
    }
    HelperLog::log(QStringLiteral("helpTool") + QString::number(count));
    if (expired) {
        if (handle)
            handle(m_currentFinder.load());
        return;
    }
    queue->asyncAfter(tickInterval(), [self = shared_from_this(), generation, outTime, handle] {
        self->tick(generation, outTime, handle);
    });
}
