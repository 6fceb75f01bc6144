// The reading loop's own parts: what wakes it, how long it waits, and what
// one turn reads of a connection and of a kind of callers.
#include "helper/HelperLoop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include <poll.h>

using namespace helperloop;

namespace {

// Whether the wake's descriptor is readable within `timeoutMs`.
bool woken(const LoopWake &wake, int timeoutMs)
{
    pollfd p{wake.descriptor(), POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

TEST(LoopWake, AWakeFromAnotherThreadEndsTheWait)
{
    LoopWake wake;
    EXPECT_FALSE(woken(wake, 0));
    std::thread other([&] { wake.wake(); });
    // Bounded only against a hang: the wake ends the wait at once.
    EXPECT_TRUE(woken(wake, 60000));
    other.join();
    EXPECT_TRUE(wake.take());
    EXPECT_FALSE(woken(wake, 0)) << "a taken wake woke the loop again";
}

TEST(LoopWake, WakesBeforeATakeAreOne)
{
    LoopWake wake;
    EXPECT_FALSE(wake.take());
    for (int i = 0; i < 5; ++i)
        wake.wake();
    EXPECT_TRUE(wake.take());
    EXPECT_FALSE(wake.take());
    EXPECT_FALSE(woken(wake, 0));
}

// A worker queues a reply without waiting for the peer: the first reply of
// an empty queue wakes the loop, later ones find it woken already.
TEST(LoopWake, AReplyQueuedOnAnIdleConnectionWakesTheLoop)
{
    LoopWake wake;
    HelperListener::Connection connection;
    connection.wakeFd = wake.descriptor();
    connection.post("first");
    EXPECT_TRUE(wake.take());
    connection.post("second");
    EXPECT_FALSE(wake.take()) << "the loop, already due to send, was woken again";
    QByteArray got;
    connection.replies.send([&](const char *data, qint64 size) {
        got.append(data, size);
        return size;
    });
    EXPECT_EQ(got, "firstsecond");
    connection.post("third");
    EXPECT_TRUE(wake.take()) << "a reply queued after the queue emptied did not wake the loop";
}

struct TimeoutCase {
    const char *name;
    std::optional<qint64> inMs; // the next deadline from now
    int timeout;
};

void PrintTo(const TimeoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoopTimeout : public ::testing::TestWithParam<TimeoutCase>
{};

TEST_P(LoopTimeout, WaitsUntilTheNextDeadlineOnly)
{
    const TimeoutCase &c = GetParam();
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    if (c.inMs)
        next = now + std::chrono::milliseconds(*c.inMs);
    EXPECT_EQ(pollTimeout(now, next), c.timeout);
}

INSTANTIATE_TEST_SUITE_P(Deadlines, LoopTimeout,
                         ::testing::Values(TimeoutCase{"NoneWaitsForEver", std::nullopt, -1},
                                           TimeoutCase{"PassedWaitsNot", -500, 0}, TimeoutCase{"NowIsOneTick", 0, 1},
                                           TimeoutCase{"RoundedUpSoNotWokenEarly", 10, 11},
                                           TimeoutCase{"AtMostAMinute", 5 * 60 * 1000, 60 * 1000}),
                         [](const auto &info) { return std::string(info.param.name); });

// Reads frames of `bytes` each until the turn says stop; how many.
int framesRead(TurnReading &turn, qint64 bytes)
{
    int frames = 0;
    while (turn.mayGoOn() && frames < 100000) {
        turn.read(bytes);
        turn.readFrame();
        ++frames;
    }
    return frames;
}

struct TurnCase {
    const char *name;
    TurnShare kind;
    qint64 frameBytes;
    int frames; // what one connection reads in the turn
};

void PrintTo(const TurnCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoopTurn : public ::testing::TestWithParam<TurnCase>
{};

TEST_P(LoopTurn, AConnectionReadsItsShareOrWhatIsLeftOfItsKinds)
{
    const TurnCase &c = GetParam();
    TurnShare kind = c.kind;
    TurnReading turn(kind);
    EXPECT_EQ(framesRead(turn, c.frameBytes), c.frames);
}

constexpr int kMany = std::numeric_limits<int>::max();
constexpr qint64 kLots = std::numeric_limits<qint64>::max();

INSTANTIATE_TEST_SUITE_P(Shares, LoopTurn,
                         ::testing::Values(TurnCase{"SmallFramesUpToItsFrames", {kMany, kLots}, 10, kFramesPerTurn},
                                           TurnCase{"LargeFramesUpToItsBytes", {kMany, kLots}, 256 * 1024, 4},
                                           TurnCase{"ItsKindsFramesEndFirst", {5, kLots}, 10, 5},
                                           TurnCase{"ItsKindsBytesEndFirst", {kMany, 100}, 40, 3},
                                           TurnCase{"NothingLeftOfItsKind", {0, kLots}, 10, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Callers polkit allowed nothing share one part of each turn, whatever
// their number: the second connection reads what the first left.
TEST(LoopTurn, ConnectionsOfOneKindShareItsPart)
{
    TurnShare others{kOthersFramesPerTurn, kOthersBytesPerTurn};
    int total = 0;
    for (int connection = 0; connection < 20; ++connection) {
        TurnReading turn(others);
        total += framesRead(turn, 64 * 1024);
    }
    EXPECT_EQ(total, int(kOthersBytesPerTurn / (64 * 1024)));
    EXPECT_TRUE(others.spent());
}

} // namespace
