/*
 * Pins the behaviour of the queues and groups: order, parallel runs, hops to the main thread,
 * delays, waiting, notices and the end of the program. The posted lambdas mostly capture locals by
 * reference, so a test has to wait for its work before it returns. Where that work needs the main
 * queue, the test must keep the main thread serving it, through spinUntil, processEvents or
 * finishBackgroundWork; a plain blocking wait would stall both sides.
 */
#include "core/DispatchQueue.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(DispatchQueue, SerialQueueRunsItemsOneAtATimeInOrder)
{
    auto queue = DispatchQueue::create(QStringLiteral("Duplicate-AnalysisData1"));
    EXPECT_EQ(queue->label(), QStringLiteral("Duplicate-AnalysisData1"));
    EXPECT_TRUE(queue->isSerial());

    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i)
        queue->async([&, i] {
            // fetch_add returns the value before the addition, so anything but 0 means another
            // item was still running.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        });
    // On a serial queue this empty item runs after the 200 before it, so `order` can be read
    // without a lock once it returns.
    queue->sync([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped);
}

TEST(DispatchQueue, SyncFromTheQueueItselfRunsInline)
{
    auto queue = DispatchQueue::create(QStringLiteral("q"));
    bool inner = false;
    // If the inner call were queued it would wait for the outer item, which is itself waiting for
    // it, and neither would end.
    queue->sync([&] { queue->sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(DispatchQueue, DestroyingASerialQueueStillRunsItsPendingItems)
{
    std::atomic<int> ran{0};
    {
        // The only reference goes at the end of this scope. The count is read right after it, so
        // the pending items must have run by then; the counter is declared outside to outlive
        // them.
        auto queue = DispatchQueue::create(QStringLiteral("q"));
        for (int i = 0; i < 50; ++i)
            queue->async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 50);
}

TEST(DispatchQueue, ConcurrentQueueRunsItemsInParallel)
{
    auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
    EXPECT_FALSE(queue->isSerial());
    // Two items that each wait for the other can only finish if they run at once.
    std::atomic<int> arrived{0};
    DispatchGroup group;
    for (int i = 0; i < 2; ++i)
        queue->async(group, [&] {
            ++arrived;
            while (arrived.load() < 2)
                QThread::usleep(100);
        });
    // The limit lets the wait return false if the items run one after the other, where the first
    // would spin for ever.
    EXPECT_TRUE(group.wait(5s));
}

TEST(DispatchQueue, MainQueueHopRunsOnTheApplicationThread)
{
    auto worker = DispatchQueue::global();
    std::atomic<bool> done{false};
    QThread *ranOn = nullptr;
    // The worker item only starts the second hop, so the test waits for `done`, which the inner
    // item sets last.
    worker->async([&] {
        EXPECT_FALSE(DispatchQueue::isMainThread());
        DispatchQueue::main()->async([&] {
            ranOn = QThread::currentThread();
            done = true;
        });
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done.load(); }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(DispatchQueue, MainQueueSyncFromAWorkerWaitsForTheMainThread)
{
    std::atomic<bool> finished{false};
    int value = 0;
    auto queue = DispatchQueue::create(QStringLiteral("worker"));
    queue->async([&] {
        // The worker is blocked here until the main thread runs the item, which it can do because
        // it is spinning below.
        DispatchQueue::main()->sync([&] { value = 7; });
        EXPECT_EQ(value, 7);
        finished = true;
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished.load(); }));
}

TEST(DispatchQueue, AsyncAfterWaitsAtLeastTheDelay)
{
    auto queue = DispatchQueue::create(QStringLiteral("helperToolTimeCountdown"), DispatchQueue::Attribute::Serial,
                                       DispatchQoS::Background);
    // The clock is read before the item is posted, so the measured time cannot come out shorter
    // than the real delay.
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::chrono::steady_clock::time_point ranAt;
    queue->asyncAfter(50ms, [&] {
        // The time is stored before the atomic flag, so the main thread sees it once it has seen
        // `done`.
        ranAt = std::chrono::steady_clock::now();
        done = true;
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return done.load(); }));
    EXPECT_GE(ranAt - start, 50ms);
}

TEST(DispatchGroup, WaitReturnsWhenAllWorkHasLeft)
{
    auto queue = DispatchQueue::global();
    DispatchGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 32; ++i)
        queue->async(group, [&] {
            QThread::usleep(200);
            ++done;
        });
    group.wait();
    EXPECT_EQ(done.load(), 32);
}

TEST(DispatchGroup, WaitTimesOutWhileWorkIsOutstanding)
{
    DispatchGroup group;
    // An enter without any work keeps the group busy, so the first wait must use up its 20 ms and
    // fail.
    group.enter();
    EXPECT_FALSE(group.wait(20ms));
    group.leave();
    EXPECT_TRUE(group.wait(20ms));
}

TEST(DispatchGroup, NotifyRunsOnceAfterTheLastLeaveOrAtOnceWhenIdle)
{
    DispatchGroup group;
    std::atomic<int> notified{0};
    group.enter();
    group.enter();
    group.notify(DispatchQueue::main(), [&] { ++notified; });
    group.leave();
    // One of two enters is still open. Serving the events gives a notice sent too early the chance
    // to show up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(notified.load(), 0);
    group.leave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return notified.load() == 1; }));

    // The group is idle now, so a new notice needs no further leave, and the count goes from 1 to
    // 2.
    group.notify(DispatchQueue::main(), [&] { ++notified; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return notified.load() == 2; }));
}

TEST(DispatchGroup, GroupMayBeDroppedBeforeItsWorkRuns)
{
    auto queue = DispatchQueue::create(QStringLiteral("q"));
    std::atomic<bool> ran{false};
    std::promise<void> gate;
    // This item blocks the serial queue until the gate opens, so the group's item is certain to be
    // still pending when the group object is destroyed.
    queue->async([opened = gate.get_future().share()] { opened.wait(); });
    {
        DispatchGroup group;
        queue->async(group, [&] { ran = true; });
    }
    gate.set_value();
    queue->sync([] {});
    EXPECT_TRUE(ran.load());
}

// Work still running on another thread when the program ends may post to
// the main queue after every static object has gone: the queues outlive
// them, and the work is dropped, not run on a destroyed queue.
TEST(DispatchQueueDeathTest, TheMainQueueOutlivesTheProgramsEnd)
{
    // In this style GoogleTest starts the test program afresh for the child, which therefore
    // inherits no half-copied threads from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered before the queues exist, so it runs after their
            // static objects would have been destroyed.
            std::atexit([] {
                DispatchQueue::main()->async([] {});
                DispatchQueue::global()->async([] {});
                // Code 7 can only come from here, after both posts have returned; the exit(0)
                // below would otherwise give 0.
                std::_Exit(7);
            });
            DispatchQueue::main();
            DispatchQueue::global();
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}

// At the program's end, the work of every serial and concurrent queue is
// waited for, the main queue's items it waits on run meanwhile, and the wait
// is bounded.
class FinishingBackgroundWork : public ::testing::TestWithParam<DispatchQueue::Attribute>
{};

TEST_P(FinishingBackgroundWork, RunsWhatItWaitsOnAndIsBounded)
{
    const DispatchQueueRef queue = DispatchQueue::create(QStringLiteral("finishing"), GetParam());
    std::atomic<bool> finished{false};
    queue->async([&] {
        std::this_thread::sleep_for(50ms);
        int value = 0;
        DispatchQueue::main()->sync([&] { value = 7; });
        finished = value == 7;
    });
    // The item needs the main thread for its sync, and that thread is inside this call, so the
    // call has to run main-queue items while it waits.
    EXPECT_TRUE(DispatchQueue::finishBackgroundWork(60s));
    EXPECT_TRUE(finished.load());

    std::promise<void> release;
    auto released = release.get_future().share();
    queue->async([released] { released.wait(); });
    // The item cannot end before the release, so the call must give up after 50 ms and say so.
    EXPECT_FALSE(DispatchQueue::finishBackgroundWork(50ms));
    release.set_value();
    // After the release the same queue drains, which shows that a timed-out call can be repeated.
    EXPECT_TRUE(DispatchQueue::finishBackgroundWork(60s));
}

INSTANTIATE_TEST_SUITE_P(DispatchQueue, FinishingBackgroundWork,
                         ::testing::Values(DispatchQueue::Attribute::Serial, DispatchQueue::Attribute::Concurrent),
                         [](const auto &info) {
                             return info.param == DispatchQueue::Attribute::Serial ? "Serial" : "Concurrent";
                         });

// A static serial queue whose item still runs at the end: the program ends
// with its code instead of waiting for ever on the worker as the statics go.
TEST(DispatchQueueDeathTest, AProgramWhoseWorkOutlastsTheLimitEndsWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static const DispatchQueueRef queue = DispatchQueue::create(QStringLiteral("stuck"));
            static std::promise<void> never;
            queue->async([released = never.get_future().share()] { released.wait(); });
            std::exit(DispatchQueue::endProgram(5, 50ms) + 1);
        },
        ::testing::ExitedWithCode(5), "");
}
