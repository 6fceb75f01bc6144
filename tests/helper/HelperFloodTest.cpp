// Another local user floods the helper with the largest frames while polkit
// leaves its questions open, as a password prompt nobody answers: the helper
// keeps its memory, answers everyone else while the flood lasts, and forgets the
// flood when its sender goes.
#include "HelperHarness.h"
#include "MockPolkit.h"

#include "helper/HelperListener.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>
#include <cstring>

#include <grp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

constexpr qint64 kMaxPayload = 16 * 1024 * 1024;
constexpr int kAttackConnections = 32;
const QString kDelete = QStringLiteral("com.quorvex.ZentidyPro.HelperTool.delete");

QByteArray framed(const QByteArray &json)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(json.size()), frame.data());
    return frame + json;
}

const QByteArray kHead =
    "{\"call\":\"operationWithFolders\",\"requestId\":1,\"type\":1,\"moduleIndex\":2,\"reply\":true,\"folders\":{";

// The largest delete frame of as many keys as a request may hold, padded
// with one long key: all of it is taken apart.
QByteArray manyKeys()
{
    QByteArray json = kHead;
    for (int i = 0; i < 99999; ++i)
        json += "\"/nonexistent/" + QByteArray::number(i) + "\":[1,2],";
    const QByteArray tail = "\":[1,2]}}";
    json += "\"/nonexistent/pad";
    json += QByteArray(kMaxPayload - json.size() - tail.size(), 'x');
    return framed(json + tail);
}

// The largest delete frame of one long key: quick to take apart, and it
// takes twice its size as text.
QByteArray oneLongKey()
{
    QByteArray json = kHead + "\"/";
    const QByteArray tail = "\":[1,2]}}";
    json += QByteArray(kMaxPayload - json.size() - tail.size(), 'x');
    return framed(json + tail);
}

// The largest delete frame of one key with millions of integers.
QByteArray manyIntegers()
{
    QByteArray json = kHead + "\"/nonexistent\":[";
    const QByteArray tail = "1]}}";
    const qint64 pairs = (kMaxPayload - json.size() - tail.size()) / 2;
    json += QByteArray("1,").repeated(pairs);
    return framed(json + tail);
}

// A delete of about `bytes` bytes: `item` and keys of nothing.
QByteArray deleteOf(qint64 bytes, const QString &item)
{
    QByteArray json = kHead + "\"" + item.toUtf8() + "\":[1,2]";
    for (int i = 0; json.size() < bytes - 2; ++i)
        json += ",\"/nonexistent/key-number-" + QByteArray::number(i) + "\":[1,2]";
    return framed(json + "}}");
}

constexpr uid_t kAllowedUid = 61000;

// Writes `frame` on every connection again and again, as far as the helper
// takes it, until stopped or until every connection has sent `rounds` frames.
class Flood
{
public:
    Flood(std::vector<int> sockets, QByteArray frame) : m_sockets(std::move(sockets)), m_frame(std::move(frame)) {}
    ~Flood() { stop(); }

    void start(int rounds)
    {
        m_thread = std::thread([this, rounds] {
            std::vector<qint64> sent(m_sockets.size(), 0);
            std::vector<int> done(m_sockets.size(), 0);
            while (!m_stop.load()) {
                bool moved = false;
                bool all = true;
                for (size_t i = 0; i < m_sockets.size(); ++i) {
                    if (done[i] >= rounds)
                        continue;
                    all = false;
                    const ssize_t n = ::send(m_sockets[i], m_frame.constData() + sent[i],
                                             size_t(m_frame.size() - sent[i]), MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n > 0) {
                        moved = true;
                        m_bytes += n;
                        sent[i] += n;
                        if (sent[i] == m_frame.size()) {
                            sent[i] = 0;
                            ++done[i];
                        }
                    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                        done[i] = rounds; // closed by the helper
                    }
                }
                if (all)
                    break;
                if (!moved)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            m_finished = true;
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 bytes() const { return m_bytes.load(); }
    bool finished() const { return m_finished.load(); }

private:
    std::vector<int> m_sockets;
    QByteArray m_frame;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<qint64> m_bytes{0};
};

// Frames of an account polkit never allowed anything may hold 16 MiB: with
// their prompts left open, the helper takes in this many of one attacker's
// and no more.
int framesHeldAtMost(const QByteArray &frame)
{
    return int(HelperListener::kReadBudgetUnprovenPerAccount / (frame.size() - 4));
}

std::vector<int> socketsOf(const ForeignPeer &peer, int count)
{
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i)
        sockets.push_back(peer.descriptor(size_t(i)));
    return sockets;
}

// Whether root's version call is answered. The bound only ends a hang: on a
// busy machine an answer may take seconds, and a helper that makes root wait
// for the flood is caught by the flood still being on when the answer comes.
bool rootAnswered(const QString &socketPath)
{
    HelperClient client(socketPath);
    if (!client.send(GetVersion{7}))
        return false;
    const auto reply = client.next(30000);
    return reply && std::holds_alternative<GetVersionReply>(*reply);
}

class HelperFlood : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        if (!polkit.start(&why))
            GTEST_SKIP() << why.toStdString();
        // Nothing is allowed; a delete's question stays open.
        ASSERT_TRUE(polkit.allow({}));
        ASSERT_TRUE(polkit.leaveOpen({kDelete}));
        HelperProcess::Options options;
        options.polkitBus = polkit.address();
        ASSERT_TRUE(helper.start(options));
        helper.openToAllUsers();
    }

    MockPolkit polkit;
    HelperProcess helper;
};

TEST_F(HelperFlood, AfterAFloodWhoseSenderLeftRootIsAnswered)
{
    ForeignPeer attacker(helper.socketPath(), ForeignPeer::kNobody, kAttackConnections);
    ASSERT_TRUE(attacker.isReady());
    const QByteArray frame = manyIntegers();
    Flood flood(socketsOf(attacker, kAttackConnections), frame);
    flood.start(1);
    // The flood goes on until the helper takes no more of it: it holds all
    // the frames it may while their prompts stay open.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return flood.finished() || polkit.openQuestions() >= framesHeldAtMost(frame); },
                               std::chrono::seconds(60)))
        << "the helper took in no more than " << polkit.openQuestions() << " frames";
    flood.stop();
    ASSERT_GT(flood.bytes(), kMaxPayload) << "the flood never started";
    attacker.exit();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rootAnswered(helper.socketPath())) << "version call " << i;
    EXPECT_TRUE(helper.isRunning());
}

struct FrameCase {
    const char *name;
    QByteArray (*frame)();
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperFloodMemory : public HelperFlood, public ::testing::WithParamInterface<FrameCase>
{};

TEST_P(HelperFloodMemory, LargestFramesWithPromptsLeftOpenKeepTheMemoryBounded)
{
    ForeignPeer attacker(helper.socketPath(), ForeignPeer::kNobody, kAttackConnections);
    ASSERT_TRUE(attacker.isReady());
    const QByteArray frame = GetParam().frame();
    Flood flood(socketsOf(attacker, kAttackConnections), frame);
    flood.start(1);
    // Until every frame is sent or the helper holds all the frames it may.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return flood.finished() || polkit.openQuestions() >= framesHeldAtMost(frame); },
                               std::chrono::seconds(60)))
        << "the helper took in no more than " << polkit.openQuestions() << " frames";
    ASSERT_GT(flood.bytes(), kMaxPayload) << "the flood never started";
    EXPECT_TRUE(testsupport::spinUntil([&] { return polkit.hasOpenQuestions(); }, std::chrono::seconds(3)))
        << "no frame reached polkit";
    EXPECT_LT(helper.status("VmHWM"), 300 * 1024) << "kB at the peak";
    // And the helper still answers while the flood holds its prompts.
    EXPECT_TRUE(rootAnswered(helper.socketPath()));
    EXPECT_TRUE(polkit.hasOpenQuestions()) << "the prompts were let go before root was answered";
    flood.stop();
}

INSTANTIATE_TEST_SUITE_P(Frames, HelperFloodMemory,
                         ::testing::Values(FrameCase{"ManyKeys", &manyKeys}, FrameCase{"OneLongKey", &oneLongKey},
                                           FrameCase{"ManyIntegers", &manyIntegers}),
                         [](const auto &info) { return std::string(info.param.name); });

// Three users flood together, refused at once or with their questions
// left open: the budget holds for all of them together, root is answered
// meanwhile, and the memory goes back once they have gone.
struct ThreeUsersCase {
    const char *name;
    QByteArray (*frame)();
    bool promptsOpen;
};

void PrintTo(const ThreeUsersCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperFloodOfThree : public HelperFlood, public ::testing::WithParamInterface<ThreeUsersCase>
{};

TEST_P(HelperFloodOfThree, ThePeakHoldsAndTheMemoryGoesBack)
{
    if (!GetParam().promptsOpen) {
        ASSERT_TRUE(polkit.leaveOpen({}));
    }
    const qint64 atRest = helper.status("VmRSS");
    ASSERT_GT(atRest, 0);
    const QByteArray frame = GetParam().frame();
    std::vector<std::unique_ptr<ForeignPeer>> attackers;
    std::vector<std::unique_ptr<Flood>> floods;
    for (uid_t uid : {61000u, 61001u, 61002u}) {
        attackers.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), uid, kAttackConnections));
        ASSERT_TRUE(attackers.back()->isReady());
        floods.push_back(std::make_unique<Flood>(socketsOf(*attackers.back(), kAttackConnections), frame));
        floods.back()->start(1);
    }
    const auto sent = [&] {
        qint64 bytes = 0;
        for (const auto &flood : floods)
            bytes += flood->bytes();
        return bytes;
    };
    const auto allFinished = [&] {
        return std::all_of(floods.begin(), floods.end(), [](const auto &flood) { return flood->finished(); });
    };
    // Until more than every user's own budget together is sent (refused
    // frames make room for the next), or, with the prompts left open, the
    // helper holds all the frames it may.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return sent() >= 16 * kMaxPayload || allFinished()
                || (GetParam().promptsOpen && polkit.openQuestions() >= framesHeldAtMost(frame));
        },
        std::chrono::seconds(60)))
        << sent() << " bytes sent, " << polkit.openQuestions() << " frames held";
    ASSERT_GT(sent(), 2 * kMaxPayload) << "the flood never started";
    EXPECT_TRUE(rootAnswered(helper.socketPath())) << "root got no answer";
    EXPECT_LT(helper.status("VmHWM"), 300 * 1024) << "kB at the peak";
    for (const auto &flood : floods)
        flood->stop();
    for (const auto &attacker : attackers)
        attacker->exit();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return helper.status("VmRSS") < atRest + 64 * 1024; }, std::chrono::seconds(20)))
        << helper.status("VmRSS") << " kB kept after the flood, " << atRest << " kB at rest";
    EXPECT_TRUE(rootAnswered(helper.socketPath()));
}

INSTANTIATE_TEST_SUITE_P(Frames, HelperFloodOfThree,
                         ::testing::Values(ThreeUsersCase{"ManyKeysRefused", &manyKeys, false},
                                           ThreeUsersCase{"ManyKeysPromptsOpen", &manyKeys, true},
                                           ThreeUsersCase{"OneLongKeyRefused", &oneLongKey, false},
                                           ThreeUsersCase{"ManyIntegersRefused", &manyIntegers, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperFlood, AnotherUsersCallsAreAnsweredDuringAFlood)
{
    // Refused at once this time, so the flood's frames keep coming.
    ASSERT_TRUE(polkit.leaveOpen({}));
    constexpr int kConnections = 16;
    ForeignPeer attacker(helper.socketPath(), ForeignPeer::kNobody, kConnections);
    ASSERT_TRUE(attacker.isReady());
    Flood flood(socketsOf(attacker, kConnections), manyIntegers());
    flood.start(1000);
    ASSERT_TRUE(testsupport::spinUntil([&] { return flood.bytes() > 4 * kMaxPayload; })) << "the flood never got going";
    // Each answer comes while the flood is still being taken in: a helper that
    // served the flood first would answer only once its sender is through.
    for (int i = 0; i < 5; ++i) {
        const qint64 before = flood.bytes();
        ASSERT_TRUE(rootAnswered(helper.socketPath())) << "call " << i;
        ASSERT_FALSE(flood.finished()) << "call " << i << " was answered only after the flood";
        ASSERT_TRUE(testsupport::spinUntil([&] { return flood.bytes() > before + kMaxPayload; }))
            << "the flood stalled after call " << i;
    }
    // A plain delete of root (which needs no question) still gets a worker
    // and is carried out while the flood goes on.
    const QString item = helper.folder() + QStringLiteral("/item");
    testsupport::writeFile(item, "data");
    HelperClient victim(helper.socketPath());
    const auto outcome = victim.waitFinished(victim.operation({{item, {1, 2}}}, OperationType::Delete, 0), 30000);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(flood.finished()) << "the delete was answered only after the flood";
    EXPECT_EQ(outcome.finished->folders.value(item), (QList<qint64>{1, 2, 1}));
    flood.stop();
    EXPECT_TRUE(helper.isRunning());
}

// Separate accounts, a process each, sending `frame` on `connections`
// connections each and connecting again as soon as the helper closes one:
// a crowd that comes back as fast as it is turned away. Counts the
// connections the helper closed.
class ReconnectingCrowd
{
public:
    ReconnectingCrowd(const QString &socketPath, uid_t firstUid, int accounts, int connections, QByteArray frame)
        : m_frame(std::move(frame))
    {
        m_closed = static_cast<std::atomic<qint64> *>(
            ::mmap(nullptr, sizeof(std::atomic<qint64>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (m_closed) std::atomic<qint64>(0);
        const QByteArray path = QFile::encodeName(socketPath);
        std::memcpy(m_address.sun_path, path.constData(), size_t(path.size()));
        for (int a = 0; a < accounts; ++a) {
            const pid_t pid = ::fork();
            if (pid == 0)
                run(firstUid + uid_t(a), connections);
            m_pids.push_back(pid);
        }
    }
    ~ReconnectingCrowd()
    {
        for (const pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::munmap(m_closed, sizeof(std::atomic<qint64>));
    }
    qint64 closedByHelper() const { return m_closed->load(); }

private:
    // In the child: system calls only.
    [[noreturn]] void run(uid_t uid, int connections)
    {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(1);
        std::vector<std::pair<int, qint64>> sockets(size_t(connections), {-1, 0});
        for (;;) {
            bool moved = false;
            for (auto &[fd, sent] : sockets) {
                if (fd < 0) {
                    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                    sent = 0;
                    if (::connect(fd, reinterpret_cast<const sockaddr *>(&m_address), sizeof(m_address)) != 0) {
                        ::close(fd);
                        fd = -1;
                        continue;
                    }
                }
                const ssize_t n = ::send(fd, m_frame.constData() + sent, size_t(m_frame.size() - sent), MSG_NOSIGNAL);
                if (n > 0) {
                    moved = true;
                    sent = (sent + n) % m_frame.size();
                } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    ::close(fd);
                    fd = -1;
                    m_closed->fetch_add(1);
                }
            }
            if (!moved)
                ::usleep(2000);
        }
    }

    QByteArray m_frame;
    sockaddr_un m_address{AF_UNIX, {}};
    std::atomic<qint64> *m_closed = nullptr;
    std::vector<pid_t> m_pids;
};

// Root's round trips while many accounts, each refused, come back as fast
// as they are turned away. No bound on time: root's version call and
// delete must each be answered before the crowd has been turned away twice
// over (its refused connections each closed twice), which a helper that
// lets root wait behind the crowd's reconnects does not do.
TEST_F(HelperFlood, RootIsAnsweredBeforeACrowdOfAccountsReconnectingComesBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users' processes need root";
    ASSERT_TRUE(polkit.leaveOpen({}));
    constexpr int kAccounts = 24;
    // Of their 768 connections, 512 find no slot.
    constexpr qint64 kTurnedAway = kAccounts * kAttackConnections - HelperListener::kMaxConnections;
    ReconnectingCrowd crowd(helper.socketPath(), 63000, kAccounts, kAttackConnections, oneLongKey());
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return crowd.closedByHelper() > 2 * kTurnedAway; }, std::chrono::seconds(60)))
        << "the crowd was never turned away";
    const QString item = helper.folder() + QStringLiteral("/item");
    qint64 worst = 0;
    for (int i = 0; i < 5; ++i) {
        testsupport::writeFile(item, "data");
        qint64 before = crowd.closedByHelper();
        ASSERT_TRUE(rootAnswered(helper.socketPath())) << "call " << i;
        worst = std::max(worst, crowd.closedByHelper() - before);
        HelperClient root(helper.socketPath());
        ASSERT_TRUE(root.send(GetVersion{1}));
        ASSERT_TRUE(root.next(30000));
        before = crowd.closedByHelper();
        const auto outcome = root.waitFinished(root.operation({{item, {1, 2}}}, OperationType::Delete, 0), 30000);
        ASSERT_TRUE(outcome.finished) << "delete " << i;
        EXPECT_EQ(outcome.finished->folders.value(item), (QList<qint64>{1, 2, 1}));
        worst = std::max(worst, crowd.closedByHelper() - before);
    }
    EXPECT_LT(worst, 2 * kTurnedAway) << "connections of the crowd turned away while root waited";
    // The storm was still on.
    const qint64 after = crowd.closedByHelper();
    EXPECT_TRUE(testsupport::spinUntil([&] { return crowd.closedByHelper() > after; }, std::chrono::seconds(30)));
}

// Accounts polkit refuses, each as many uids, dribble large frames, each
// over about 2 s, so their queue of frames waiting for room never empties:
// an allowed user's first large request (its first clean) passes that queue
// and is answered while the crowd still dribbles. A helper that lets it wait
// its turn answers only once most of the frames queued before it are in.
TEST_F(HelperFlood, AFirstLargeRequestPassesACrowdOfRefusedFrames)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "other users' processes need root";
    // Refused at once: the crowd's frames keep coming.
    ASSERT_TRUE(polkit.leaveOpen({}));
    ASSERT_TRUE(polkit.allowUids({0, kAllowedUid}));
    const QString item = helper.folder() + QStringLiteral("/work/item");
    testsupport::writeFile(item, "data");
    constexpr int kAccounts = 3;
    constexpr int kUids = 9;
    constexpr int kConnections = 4;
    std::vector<std::unique_ptr<ForeignPeer>> crowd;
    std::vector<int> fds;
    for (int a = 0; a < kAccounts; ++a) {
        crowd.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), 62000 + uid_t(a), kConnections,
                                                      ForeignPeer::Namespace{kUids}));
        ASSERT_TRUE(crowd.back()->isReady()) << "no user namespace here";
        for (const int fd : socketsOf(*crowd.back(), kUids * kConnections))
            fds.push_back(fd);
    }
    const QByteArray large = deleteOf(4 * 1024 * 1024, helper.folder() + QStringLiteral("/nothing"));
    constexpr int kSlices = 40;
    const qsizetype slice = large.size() / kSlices + 1;
    std::atomic<bool> done{false};
    std::atomic<int> completed{0}; // frames the crowd sent whole
    std::thread sender([&] {
        std::vector<qsizetype> sent(fds.size(), 0);
        std::vector<bool> gone(fds.size(), false);
        while (!done) {
            for (size_t i = 0; i < fds.size(); ++i) {
                if (gone[i])
                    continue;
                const ssize_t n = ::send(fds[i], large.constData() + sent[i],
                                         size_t(qMin(slice, large.size() - sent[i])), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    gone[i] = true; // closed by the helper
                } else if (n > 0 && (sent[i] += n) == large.size()) {
                    sent[i] = 0;
                    ++completed;
                }
            }
            QThread::msleep(50);
        }
    });
    const auto stopSending = qScopeGuard([&] {
        done = true;
        sender.join();
    });
    // The crowd's first frames are in and refused; the rest wait in line.
    ASSERT_TRUE(testsupport::spinUntil([&] { return completed >= 2 * kAccounts; }, std::chrono::seconds(60)))
        << "the crowd's frames never went in";

    ForeignPeer fresh(helper.socketPath(), kAllowedUid);
    ASSERT_TRUE(fresh.isReady());
    HelperClient client(fresh.take(0));
    ASSERT_TRUE(client.send(GetVersion{1}));
    const auto version = client.next(30000);
    ASSERT_TRUE(version && std::holds_alternative<GetVersionReply>(*version)) << "the allowed user was shut out";
    // A bound only against a hang.
    const timeval bound{120, 0};
    ::setsockopt(client.socket()->descriptor(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
    const int before = completed;
    ASSERT_TRUE(client.sendRaw(deleteOf(1024 * 1024, item))) << "the first large request was never read";
    auto reply = client.next(120000);
    while (reply && !std::holds_alternative<FinishedWithResult>(*reply))
        reply = client.next(120000);
    const int meanwhile = completed - before;
    ASSERT_TRUE(reply) << "the first large request got no answer";
    EXPECT_FALSE(QFileInfo::exists(item)) << "the allowed delete was not carried out";
    EXPECT_LT(meanwhile, kAccounts * HelperListener::kMaxConnectionsPerAccount / 2)
        << "frames of the crowd went in before the first large request was answered";
}

TEST_F(HelperFlood, StopsWhosePolkitQuestionsHangNeverHoldEveryControlWorker)
{
    // A stop asks polkit whether the caller may already delete or shred;
    // those questions stay open here.
    ASSERT_TRUE(polkit.leaveOpen({kDelete, QStringLiteral("com.quorvex.ZentidyPro.HelperTool.shred")}));
    constexpr int kConnections = 4;
    ForeignPeer attacker(helper.socketPath(), ForeignPeer::kNobody, kConnections);
    ASSERT_TRUE(attacker.isReady());
    std::vector<std::unique_ptr<HelperClient>> stoppers;
    for (int i = 0; i < kConnections; ++i) {
        stoppers.push_back(std::make_unique<HelperClient>(attacker.take(size_t(i))));
        stoppers.back()->operation({}, OperationType::Stop, 0, false);
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return polkit.hasOpenQuestions(); }));
    EXPECT_TRUE(rootAnswered(helper.socketPath())) << "root got no answer";
    EXPECT_TRUE(polkit.hasOpenQuestions()) << "the stops' questions ended before root was answered";
}

// A large request of root's (which needs no question), carried out: what
// it took is given back soon after its answer, and the same request again
// takes no more than the first time.
class HelperLargeRequestMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The watchdog ticks as installed: what it holds, it holds that long.
        // Replies wait for their reader however long the load makes a
        // delete that is read only once it is done.
        HelperProcess::Options options;
        options.tickMs = 1000;
        options.extraArguments = {QStringLiteral("--reply-timeout-ms"), QStringLiteral("600000")};
        ASSERT_TRUE(helper.start(options));
    }

    // A delete of nothing, as large as the largest frame: keys of the
    // helper's own folder, padded with one long key.
    QByteArray largeDelete() const
    {
        const QByteArray under = QFile::encodeName(helper.folder()) + "/nothing/";
        QByteArray json = kHead;
        for (int i = 0; i < 99999; ++i)
            json += "\"" + under + QByteArray::number(i) + "\":[1,2],";
        const QByteArray tail = "\":[1,2]}}";
        json += "\"" + under + "pad";
        json += QByteArray(kMaxPayload - json.size() - tail.size(), 'x');
        return framed(json + tail);
    }

    // Sends `frame` and reads until its finish.
    void answered(const QByteArray &frame)
    {
        HelperClient client(helper.socketPath());
        ASSERT_TRUE(client.sendRaw(frame));
        for (;;) {
            const auto reply = client.next(60000);
            ASSERT_TRUE(reply) << "the large request got no answer";
            if (std::holds_alternative<FinishedWithResult>(*reply))
                return;
        }
    }

    // The peak from now on is counted afresh.
    void resetPeak()
    {
        QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(helper.process().processId()));
        ASSERT_TRUE(refs.open(QIODevice::WriteOnly) && refs.write("5") == 1);
    }

    HelperProcess helper;
};

TEST_F(HelperLargeRequestMemory, WhatALargeRequestTookIsGivenBackSoonAfter)
{
    const qint64 atRest = helper.status("VmRSS");
    ASSERT_GT(atRest, 0);
    answered(largeDelete());
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(testsupport::spinUntil([&] { return helper.status("VmRSS") < 2 * atRest; }, std::chrono::seconds(20)))
        << helper.status("VmRSS") << " kB kept, " << atRest << " kB at rest";
}

// A delete of many real files whose replies are read only once it is done:
// they were freed as they went out, after the worker had trimmed.
TEST_F(HelperLargeRequestMemory, WhatTheRepliesOfALargeDeleteTookIsGivenBackOnceTheyAreRead)
{
    const qint64 atRest = helper.status("VmRSS");
    ASSERT_GT(atRest, 0);
    const QString folder = helper.folder() + QStringLiteral("/many");
    ASSERT_TRUE(QDir().mkpath(folder));
    Folders request;
    for (int i = 0; i < 80000; ++i) {
        const QString file = folder + QStringLiteral("/file-with-a-longish-name-%1").arg(i);
        QFile(file).open(QIODevice::WriteOnly);
        request.insert(file, {1, 2});
    }
    HelperClient client(helper.socketPath());
    const qint64 id = client.operation(request, OperationType::Delete, 0);
    // Nothing is read until the last file has gone: the replies wait in the helper.
    ASSERT_TRUE(testsupport::spinUntil([&] { return QDir(folder).isEmpty(); }, std::chrono::seconds(120)));
    const auto outcome = client.waitFinished(id, 60000);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.processed.size(), request.size());
    EXPECT_TRUE(testsupport::spinUntil([&] { return helper.status("VmRSS") < 2 * atRest; }, std::chrono::seconds(20)))
        << helper.status("VmRSS") << " kB kept, " << atRest << " kB at rest";
}

TEST_F(HelperLargeRequestMemory, TheSameLargeRequestAgainTakesNoMoreThanTheFirstTime)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "resetting the helper's peak needs root";
    const QByteArray frame = largeDelete();
    std::vector<qint64> peaks;
    for (int round = 0; round < 3; ++round) {
        resetPeak();
        answered(frame);
        if (HasFatalFailure())
            return;
        peaks.push_back(helper.status("VmHWM"));
    }
    for (size_t round = 1; round < peaks.size(); ++round)
        EXPECT_LT(peaks[round], peaks.front() * 13 / 10)
            << "kB at the peak of round " << round << ", " << peaks.front() << " kB the first time";
}

} // namespace
