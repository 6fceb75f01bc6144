/*
 * Runs closures on serial worker threads, on one shared thread pool or on the application's
 * thread, and tracks when groups of them finish. Items given to async() on serial and concurrent
 * queues pass through counted(), so one process-wide count tells finishBackgroundWork() when they
 * are done. Delayed items wait with a single timer thread that calls their queue's async() when
 * due, and are not counted before that. A group shares its state with its queued items, and the
 * leave() that reaches zero posts the notifications.
 */
#include "core/DispatchQueue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Threads the concurrent queues may use at once. Generous, like the system
// pool it stands in for, because items may block on I/O or on each other.
constexpr int kConcurrentThreads = 64;

// Items of every queue but the main one that are waiting or running. The end
// of the program waits on it: a worker still running as the exit handlers
// destroy the statics it uses crashes or hangs the process.
struct BackgroundWork {
    std::mutex mutex;
    std::condition_variable cv;
    long count = 0;

    static BackgroundWork &instance()
    {
        static auto *work = new BackgroundWork; // lives for the whole run
        return *work;
    }
    void enter()
    {
        std::lock_guard lock(mutex);
        ++count;
    }
    void leave()
    {
        std::lock_guard lock(mutex);
        if (--count == 0)
            cv.notify_all();
    }
    bool waitForNone(std::chrono::milliseconds slice)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, slice, [&] { return count == 0; });
    }
};

// Counts an item from its submission to its end.
DispatchQueue::Work counted(DispatchQueue::Work work)
{
    // Counting happens on the submitting thread, before the item reaches a queue, so a wait that
    // starts right after async() cannot miss it.
    BackgroundWork::instance().enter();
    return [work = std::move(work)]() mutable {
        // Declared before the item and so destroyed after it, since locals go in reverse order:
        // leave() comes last.
        struct Leave {
            ~Leave() { BackgroundWork::instance().leave(); }
        } leave;
        // What the item holds goes before it counts as done.
        const DispatchQueue::Work item = std::move(work);
        item();
    };
}

QThreadPool &sharedPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(kConcurrentThreads);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

class SerialQueue final : public DispatchQueue
{
public:
    SerialQueue(const QString &label, DispatchQoS qos) : DispatchQueue(label, qos), m_state(std::make_shared<State>())
    {
        // The thread holds its own reference to the state, so a detached worker can go on draining
        // items after the queue object is gone.
        m_thread = std::thread([state = m_state] { run(*state); });
        m_state->worker = m_thread.get_id();
    }

    // On another thread this blocks until every pending item has run. When an item itself drops
    // the last reference, the destructor runs on the worker, which cannot join itself, so it is
    // detached and empties the list alone.
    ~SerialQueue() override
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->closed = true;
        }
        m_state->cv.notify_all();
        // Pending items still run; the worker owns the shared state.
        if (std::this_thread::get_id() == m_thread.get_id())
            m_thread.detach();
        else
            m_thread.join();
    }

    bool isSerial() const override { return true; }

    void async(Work work) override
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->items.push_back(counted(std::move(work)));
        }
        m_state->cv.notify_one();
    }

    void sync(Work work) override
    {
        if (std::this_thread::get_id() == m_state->worker) {
            work();
            return;
        }
        std::mutex doneMutex;
        std::condition_variable doneCv;
        bool done = false;
        async([&] {
            work();
            std::lock_guard lock(doneMutex);
            done = true;
            // Notifying under the lock keeps the caller from waking, returning and destroying
            // doneCv while this call still uses it.
            doneCv.notify_one();
        });
        std::unique_lock lock(doneMutex);
        doneCv.wait(lock, [&] { return done; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<Work> items;
        bool closed = false;
        std::thread::id worker;
    };

    static void run(State &state)
    {
        for (;;) {
            // Scoped to one pass, so what an item captured is released before the worker waits for
            // the next one.
            Work work;
            {
                std::unique_lock lock(state.mutex);
                state.cv.wait(lock, [&] { return state.closed || !state.items.empty(); });
                // Empty after the wait means closed, so closing ends the loop only once the
                // remaining items have run.
                if (state.items.empty())
                    return;
                work = std::move(state.items.front());
                state.items.pop_front();
            }
            // Runs without the lock, so an item may call async() on its own queue.
            work();
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

class ConcurrentQueue final : public DispatchQueue
{
public:
    ConcurrentQueue(const QString &label, DispatchQoS qos) : DispatchQueue(label, qos) {}
    bool isSerial() const override { return false; }
    void async(Work work) override { sharedPool().start(counted(std::move(work))); }
    void sync(Work work) override { work(); }
};

class MainQueue final : public DispatchQueue
{
public:
    MainQueue() : DispatchQueue(QStringLiteral("com.apple.main-thread"), DispatchQoS::UserInteractive) {}
    bool isSerial() const override { return true; }

    // Posts an event that the application's thread runs from its event loop. These items are not
    // counted as background work.
    void async(Work work) override
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            qCritical("DispatchQueue: no application object; main-queue work dropped");
            return;
        }
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    }

    void sync(Work work) override
    {
        // A blocking queued call from the main thread to itself would deadlock, so there the work
        // runs inline.
        if (isMainThread()) {
            work();
            return;
        }
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            qCritical("DispatchQueue: no application object; main-queue work dropped");
            return;
        }
        QMetaObject::invokeMethod(app, std::move(work), Qt::BlockingQueuedConnection);
    }
};

// One thread that holds delayed items until they are due.
class DelayTimer
{
public:
    static DelayTimer &instance()
    {
        static DelayTimer *timer = new DelayTimer; // lives for the whole run
        return *timer;
    }

    // Wakes the thread for each new item, because it may be due before the one being waited for:
    // with one due in 500 ms, an item due in 200 ms shortens the wait to 200.
    void schedule(std::chrono::steady_clock::time_point due, DispatchQueueRef queue, DispatchQueue::Work work)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items.emplace(due, Item{std::move(queue), std::move(work)});
        }
        m_cv.notify_one();
    }

private:
    struct Item {
        DispatchQueueRef queue;
        DispatchQueue::Work work;
    };

    DelayTimer()
    {
        std::thread([this] { run(); }).detach();
    }

    // Each wake looks at the earliest item again, so spurious wakes and new arrivals need no
    // special case. Items with equal due times leave in the order they were scheduled, as a
    // multimap keeps it.
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_items.empty()) {
                m_cv.wait(lock);
                continue;
            }
            const auto due = m_items.begin()->first;
            if (std::chrono::steady_clock::now() < due) {
                m_cv.wait_until(lock, due);
                continue;
            }
            Item item = std::move(m_items.begin()->second);
            m_items.erase(m_items.begin());
            lock.unlock();
            item.queue->async(std::move(item.work));
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::multimap<std::chrono::steady_clock::time_point, Item> m_items;
};

} // namespace

DispatchQueueRef DispatchQueue::create(const QString &label, Attribute attribute, DispatchQoS qos)
{
    if (attribute == Attribute::Serial)
        return std::make_shared<SerialQueue>(label, qos);
    return std::make_shared<ConcurrentQueue>(label, qos);
}

DispatchQueueRef DispatchQueue::main()
{
    // Lives for the whole run, never destroyed: work still running on
    // another thread as the program ends may post to it.
    static const auto *queue = new DispatchQueueRef(std::make_shared<MainQueue>());
    return *queue;
}

// The array follows the order of DispatchQoS, whose value is the index: Default is 2, the third
// entry.
DispatchQueueRef DispatchQueue::global(DispatchQoS qos)
{
    // As the main queue, never destroyed.
    static const auto *queues = new std::array<DispatchQueueRef, 5>{
        std::make_shared<ConcurrentQueue>(QStringLiteral("global.background"), DispatchQoS::Background),
        std::make_shared<ConcurrentQueue>(QStringLiteral("global.utility"), DispatchQoS::Utility),
        std::make_shared<ConcurrentQueue>(QStringLiteral("global.default"), DispatchQoS::Default),
        std::make_shared<ConcurrentQueue>(QStringLiteral("global.user-initiated"), DispatchQoS::UserInitiated),
        std::make_shared<ConcurrentQueue>(QStringLiteral("global.user-interactive"), DispatchQoS::UserInteractive),
    };
    return queues->at(size_t(qos));
}

// Waits in 20 ms slices so the main thread can run posted items in between; otherwise a background
// item blocked in the main queue's sync() would never end. The deadline is checked after a slice,
// so a zero limit can still wait 20 ms. The pool gets what is left: with a limit of 1000 ms and
// items done after 300, about 700.
bool DispatchQueue::finishBackgroundWork(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!BackgroundWork::instance().waitForNone(std::chrono::milliseconds(20))) {
        if (deadline.hasExpired())
            return false;
        // An item may be waiting for the main queue.
        if (QCoreApplication::instance() && isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The pool's idle threads go too, before the statics they live on.
    return sharedPool().waitForDone(int(std::max<qint64>(deadline.remainingTime(), 0)));
}

int DispatchQueue::endProgram(int exitCode, std::chrono::milliseconds limit)
{
    if (finishBackgroundWork(limit))
        return exitCode;
    // What still runs would meet the statics as the exit handlers destroy
    // them; the system frees what the process holds.
    qWarning("DispatchQueue: background work still running at the end; leaving without the exit handlers");
    // _Exit() need not flush the stdio buffers, so output still held there could be lost.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

bool DispatchQueue::isMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void DispatchQueue::async(DispatchGroup &group, Work work)
{
    // Entered before queueing, so a wait() or notify() that follows sees the item even if no
    // thread has picked it up.
    group.enter();
    // Holds the group's state, not the group, so the caller may let go of it.
    async([state = group.d, work = std::move(work)] {
        work();
        DispatchGroup::leave(*state);
    });
}

void DispatchQueue::asyncAfter(std::chrono::milliseconds delay, Work work)
{
    // shared_from_this() needs a queue owned by a shared_ptr, as create(), main() and global()
    // return; the reference keeps the queue alive until the item is due.
    DelayTimer::instance().schedule(std::chrono::steady_clock::now() + delay, shared_from_this(), std::move(work));
}

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable cv;
    long count = 0;
    std::vector<std::pair<DispatchQueueRef, DispatchQueue::Work>> notifications;
};

DispatchGroup::DispatchGroup() : d(std::make_shared<State>()) {}
DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter()
{
    std::lock_guard lock(d->mutex);
    ++d->count;
}

void DispatchGroup::leave()
{
    leave(*d);
}

// Only the call that takes the count to zero releases waiters and notifications: after three
// enters, the first two leaves give 2 and 1 and do no more. The swap empties the stored list, so a
// reused group does not post old notifications again.
void DispatchGroup::leave(State &state)
{
    std::vector<std::pair<DispatchQueueRef, DispatchQueue::Work>> due;
    {
        std::lock_guard lock(state.mutex);
        Q_ASSERT(state.count > 0);
        if (state.count > 0 && --state.count == 0) {
            due.swap(state.notifications);
            state.cv.notify_all();
        }
    }
    for (auto &[queue, work] : due)
        queue->async(std::move(work));
}

void DispatchGroup::wait()
{
    std::unique_lock lock(d->mutex);
    d->cv.wait(lock, [&] { return d->count == 0; });
}

bool DispatchGroup::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(d->mutex);
    return d->cv.wait_for(lock, timeout, [&] { return d->count == 0; });
}

// With nothing outstanding the item is posted at once. Otherwise it is stored under the lock that
// leave() also takes, so the drop to zero cannot slip between the check and the store.
void DispatchGroup::notify(const DispatchQueueRef &queue, DispatchQueue::Work work)
{
    {
        std::lock_guard lock(d->mutex);
        if (d->count != 0) {
            d->notifications.emplace_back(queue, std::move(work));
            return;
        }
    }
    queue->async(std::move(work));
}
