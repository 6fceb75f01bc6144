#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// The watchdog of a delete or shred request: ticks on the one timer thread
// that all watchdogs of the process share and, when the allowed number of ticks is reached, calls the expiry
// handler with the position of the item being worked on. The count starts
// again at every item, so only an item that really hangs runs out of time.
// A running timer holds the instance, which therefore outlives its request
// unless the request cancels it when it ends.
class TimeCountdown : public std::enable_shared_from_this<TimeCountdown>
{
public:
    using OverTimeHandle = std::function<void(qint64 position)>;

    static std::shared_ptr<TimeCountdown> create();

    // Starts (or restarts from 0, dropping the previous handler) and returns at once.
    void startTimeOut(qint64 outTime, OverTimeHandle overTimeHandle);
    // The operation has reached the item at `position`: the count restarts.
    void beginItem(qint64 position);
    // Stops the count; the handler is never called afterwards.
    void cancel();
    qint64 currentFinder() const { return m_currentFinder.load(); }
    bool isRunning() const;

    // One second; development and test runs may shorten it for the whole process.
    static std::chrono::milliseconds tickInterval();
    static void setTickInterval(std::chrono::milliseconds interval);
    // A log line per tick (development): the log otherwise gets one line when an item runs out of time.
    static void setLogTicks(bool on);
    // Tests: while the clock is held, watchdogs tick only by advance(), so
    // that how long an item takes is the test's to say, whatever the load.
    static void holdClock(bool held);
    // With the clock held: `ticks` rounds in which every running watchdog
    // ticks once (one started meanwhile joins at the next round); returns
    // once they are done. Never from an expiry handler.
    static void advance(qint64 ticks);

private:
    friend class TimeCountdownTicker;
    TimeCountdown() = default;
    // One tick; false once the count has ended (expired or cancelled).
    bool tick(quint64 generation, qint64 outTime, const OverTimeHandle &handle);

    mutable std::mutex m_mutex;
    qint64 m_currentTime = 0;
    quint64 m_generation = 0; // a tick of an older generation belongs to a cancelled timer
    bool m_running = false;
    std::atomic<qint64> m_currentFinder{0};
};
