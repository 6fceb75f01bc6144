#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class DispatchGroup;

enum class DispatchQoS { Background, Utility, Default, UserInitiated, UserInteractive };

// Work queues in the shape the engines and screens are written against.
//  - serial: one worker thread, items run one at a time in submission order;
//  - concurrent: items run in parallel on one shared, elastic thread pool
//    (every concurrent queue shares it, so a waiting item never starves
//    another queue's items);
//  - main: items are posted to the QCoreApplication's thread.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue>
{
public:
    using Work = std::function<void()>;
    enum class Attribute { Serial, Concurrent };

    static std::shared_ptr<DispatchQueue> create(const QString &label, Attribute attribute = Attribute::Serial,
                                                 DispatchQoS qos = DispatchQoS::Default);
    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(DispatchQoS qos = DispatchQoS::Default);
    static bool isMainThread();
    // At the end of the program, before its statics go: waits, running the
    // main queue's items meanwhile, until no item of any serial or concurrent
    // queue runs or waits, for at most `limit`. False when some is left.
    static bool finishBackgroundWork(std::chrono::milliseconds limit);
    // The end of main: returns `exitCode` once the background work is
    // finished; when it is not within `limit`, ends the process at once,
    // without the exit handlers, which would destroy what that work uses.
    static int endProgram(int exitCode, std::chrono::milliseconds limit);

    virtual ~DispatchQueue() = default;

    const QString &label() const { return m_label; }
    DispatchQoS qos() const { return m_qos; }
    virtual bool isSerial() const = 0;

    virtual void async(Work work) = 0;
    void async(DispatchGroup &group, Work work);
    // Runs the item and returns when it has finished. On a concurrent queue it
    // runs on the calling thread; calling it from a serial queue's own item
    // on that same queue runs it inline instead of deadlocking.
    virtual void sync(Work work) = 0;
    void asyncAfter(std::chrono::milliseconds delay, Work work);

protected:
    DispatchQueue(QString label, DispatchQoS qos) : m_label(std::move(label)), m_qos(qos) {}

private:
    QString m_label;
    DispatchQoS m_qos;
};

using DispatchQueueRef = std::shared_ptr<DispatchQueue>;

// Counts outstanding work; wait() blocks until it drops to zero and notify()
// schedules an item for that moment.
class DispatchGroup
{
public:
    DispatchGroup();
    ~DispatchGroup();
    DispatchGroup(const DispatchGroup &) = delete;
    DispatchGroup &operator=(const DispatchGroup &) = delete;

    void enter();
    void leave();
    void wait();
    // False when the time ran out first.
    bool wait(std::chrono::milliseconds timeout);
    void notify(const DispatchQueueRef &queue, DispatchQueue::Work work);

private:
    friend class DispatchQueue;
    struct State;
    static void leave(State &state);
    std::shared_ptr<State> d;
};
