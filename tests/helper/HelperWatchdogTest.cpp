// The watchdog and slow requests. A file under a read lease makes the
// helper's open for writing wait until the test lets the lease go: a
// deterministic way to make one item hang.
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <memory>
#include <vector>

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

class Lease
{
public:
    explicit Lease(const QString &path)
    {
        // The breaker's signal is of no use here.
        std::signal(SIGIO, SIG_IGN);
        m_fd = ::open(path.toUtf8().constData(), O_RDONLY);
        m_held = m_fd >= 0 && ::fcntl(m_fd, F_SETLEASE, F_RDLCK) == 0;
    }
    ~Lease()
    {
        release();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_held; }
    // True once someone waits to open the file for writing.
    bool waitForBreaker(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (::fcntl(m_fd, F_GETLEASE) != F_RDLCK)
                return true;
            QThread::msleep(2);
        }
        return false;
    }
    void release()
    {
        if (m_held)
            ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        m_held = false;
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

class HelperWatchdog : public ::testing::Test
{
protected:
    // `tickMs` 0: the clock is held and the test ticks it, so that an item
    // takes exactly the ticks the test gives it, however busy the machine.
    // `logTicks`: a log line per tick, which shows when a tick has happened.
    void start(int tickMs = 0, bool logTicks = true)
    {
        HelperProcess::Options options;
        options.tickMs = tickMs;
        if (logTicks)
            options.extraArguments = {QStringLiteral("--log-ticks")};
        ASSERT_TRUE(helper.start(options));
        home = helper.folder() + QStringLiteral("/home");
    }
    // Ticks until the helper has logged `line` (a tick's count) `times` times in all.
    bool tickUntilLogged(int ticks, const QByteArray &line, int times = 1)
    {
        return helper.tick(ticks)
            && testsupport::spinUntil([&] { return helper.standardError().count(line) >= times; });
    }
    QString file(const QString &name)
    {
        const QString path = home + QLatin1Char('/') + name;
        testsupport::writeFile(path, "content");
        return path;
    }

    HelperProcess helper;
    QString home;
};

} // namespace

TEST_F(HelperWatchdog, HangingItemIsAnsweredOverTimeAndTheWorkGoesOn)
{
    start();
    const QString a = file(QStringLiteral("a"));
    const QString b = file(QStringLiteral("b"));
    const QString c = file(QStringLiteral("c"));
    Lease lease(b);
    if (!lease.held())
        GTEST_SKIP() << "file leases are not available here";

    HelperClient client(helper.socketPath());
    const qint64 id = client.operation({{c, {2}}, {a, {0}}, {b, {1}}}, OperationType::Shredder, 9);
    // a is done and b under way: every tick of the allowance is b's, and
    // the last answers (the log shows it was the 20th).
    ASSERT_TRUE(lease.waitForBreaker());
    ASSERT_TRUE(helper.tick(20));
    const auto answered = client.waitFinished(id);
    ASSERT_TRUE(answered.finished);
    EXPECT_FALSE(answered.finished->result);
    EXPECT_EQ(answered.finished->moduleIndex, 9);
    EXPECT_EQ(answered.finished->folders, (Folders{{a, {0, 1}}, {b, {1, 2}}, {c, {2, 2}}}));
    ASSERT_EQ(answered.processed.size(), 1);
    EXPECT_EQ(answered.processed[0].url, a);

    lease.release();
    const QList<HelperReply> later = client.barrier();
    ASSERT_EQ(later.size(), 2) << "the late items are reported, but no second finish follows";
    EXPECT_EQ(std::get<ProcessedWithUrl>(later[0]).url, b);
    EXPECT_EQ(std::get<ProcessedWithUrl>(later[1]).url, c);
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(helper.standardError().contains("helpTool20\n"));
}

TEST_F(HelperWatchdog, EachItemHasTheWholeAllowance)
{
    start();
    std::vector<std::unique_ptr<Lease>> leases;
    Folders request;
    for (int i = 0; i < 6; ++i) {
        const QString path = file(QString::number(i));
        request.insert(path, {i});
        leases.push_back(std::make_unique<Lease>(path));
        if (!leases.back()->held())
            GTEST_SKIP() << "file leases are not available here";
    }
    HelperClient client(helper.socketPath());
    const qint64 id = client.operation(request, OperationType::Shredder, 1);
    // Each item is held for all but the last tick of its allowance: six
    // allowances' worth in all, which no count kept across items survives.
    for (std::size_t i = 0; i < leases.size(); ++i) {
        ASSERT_TRUE(leases[i]->waitForBreaker());
        ASSERT_TRUE(tickUntilLogged(19, "helpTool19\n", int(i) + 1));
        leases[i]->release();
    }
    const auto outcome = client.waitFinished(id);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_EQ(outcome.processed.size(), 6);
    for (auto it = outcome.finished->folders.cbegin(); it != outcome.finished->folders.cend(); ++it)
        EXPECT_EQ(it.value().last(), 1) << it.key().toStdString();
}

TEST_F(HelperWatchdog, ClientLeavingMidRequestTakesNothingDown)
{
    start();
    const QString slow = file(QStringLiteral("slow"));
    Lease lease(slow);
    if (!lease.held())
        GTEST_SKIP() << "file leases are not available here";
    {
        HelperClient leaving(helper.socketPath());
        leaving.operation({{slow, {0}}}, OperationType::Shredder, 1);
        ASSERT_TRUE(lease.waitForBreaker());
    } // disconnects while its request hangs
    // It runs out with nobody left to answer.
    ASSERT_TRUE(tickUntilLogged(20, "helpTool20\n"));

    HelperClient other(helper.socketPath());
    EXPECT_TRUE(other.barrier().isEmpty());
    const QString quick = file(QStringLiteral("quick"));
    const auto outcome = other.waitFinished(other.operation({{quick, {0, 0}}}, OperationType::Delete, 2));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);

    lease.release();
    EXPECT_TRUE(testsupport::spinUntil([&] { return !QFileInfo::exists(slow); }));
    // Past the orphaned request's watchdog: a later request that hangs runs
    // out on the same ticker.
    const QString hanging = file(QStringLiteral("hanging"));
    Lease held(hanging);
    ASSERT_TRUE(held.held());
    HelperClient last(helper.socketPath());
    const qint64 lastId = last.operation({{hanging, {0}}}, OperationType::Shredder, 3);
    ASSERT_TRUE(held.waitForBreaker());
    ASSERT_TRUE(helper.tick(20));
    const auto overTime = last.waitFinished(lastId);
    ASSERT_TRUE(overTime.finished);
    EXPECT_FALSE(overTime.finished->result);
    held.release();
    last.barrier();
    EXPECT_TRUE(last.barrier().isEmpty());
    EXPECT_TRUE(helper.isRunning());
}

TEST_F(HelperWatchdog, StopFromAnotherConnectionEndsARunningRequestAtItsNextKey)
{
    start(); // no tick, no expiry
    const QString a = file(QStringLiteral("a"));
    const QString b = file(QStringLiteral("b"));
    Lease lease(a);
    if (!lease.held())
        GTEST_SKIP() << "file leases are not available here";
    HelperClient worker(helper.socketPath());
    HelperClient controller(helper.socketPath());
    const qint64 id = worker.operation({{a, {0, 0}}, {b, {0, 1}}}, OperationType::Shredder, 4);
    ASSERT_TRUE(lease.waitForBreaker());
    controller.operation({}, OperationType::Stop, 0);
    controller.barrier();
    lease.release();
    const auto outcome = worker.waitFinished(id);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->folders, (Folders{{a, {0, 1}}, {b, {0, 7}}}));
    EXPECT_TRUE(QFileInfo::exists(b));
}

namespace {

TEST_F(HelperWatchdog, StopReachesTheHelperWhileEveryWorkerIsBusy)
{
    start(); // no tick, no expiry
    const QString hanging = file(QStringLiteral("hanging"));
    Lease lease(hanging);
    if (!lease.held())
        GTEST_SKIP() << "file leases are not available here";
    // More shred requests than workers: the first hangs on the lease, the
    // others wait for it (shredding is one at a time).
    constexpr int kRequests = 10;
    std::vector<std::unique_ptr<HelperClient>> clients;
    std::vector<qint64> ids;
    for (int i = 0; i < kRequests; ++i) {
        clients.push_back(std::make_unique<HelperClient>(helper.socketPath()));
        const QString own = file(QStringLiteral("own%1").arg(i));
        ids.push_back(clients.back()->operation({{hanging, {0}}, {own, {1}}}, OperationType::Shredder, 4));
    }
    ASSERT_TRUE(lease.waitForBreaker());
    // A stop ends the calls the helper has; one still unread when it comes is not stopped.
    for (const auto &client : clients)
        ASSERT_TRUE(testsupport::spinUntil([&] { return unreadByHelper(client->socket()->descriptor()) == 0; }));
    HelperClient controller(helper.socketPath());
    controller.operation({}, OperationType::Stop, 0);
    EXPECT_TRUE(controller.barrier().isEmpty());
    lease.release();
    int stopped = 0;
    for (int i = 0; i < kRequests; ++i) {
        const auto outcome = clients[size_t(i)]->waitFinished(ids[size_t(i)]);
        ASSERT_TRUE(outcome.finished);
        stopped += outcome.finished->folders.value(home + QStringLiteral("/own%1").arg(i)).last() == 7 ? 1 : 0;
    }
    EXPECT_EQ(stopped, kRequests) << "every request was stopped at its next key";
    controller.operation({}, OperationType::Start, 0);
    controller.barrier();
}

} // namespace

namespace {

TEST_F(HelperWatchdog, OneUsersHangingRequestsLeaveWorkersForAnother)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";
    start(); // no tick, no expiry
    const QString hanging = file(QStringLiteral("hanging"));
    Lease lease(hanging);
    if (!lease.held())
        GTEST_SKIP() << "file leases are not available here";
    // This user's shred requests, more than there are workers: one hangs on
    // the lease and the others wait for it.
    std::vector<std::unique_ptr<HelperClient>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<HelperClient>(helper.socketPath()));
        clients.back()->operation({{hanging, {0}}}, OperationType::Shredder, 4);
    }
    ASSERT_TRUE(lease.waitForBreaker());

    // Another user (nobody) may reach the socket for this test, and asks for a delete.
    ::chmod(QFile::encodeName(helper.folder()).constData(), 0711);
    ::chmod(QFile::encodeName(helper.socketPath()).constData(), 0666);
    OperationWithFolders request;
    request.requestId = 1;
    request.folders = {{home + QStringLiteral("/missing"), {1, 2}}};
    request.type = HelperProtocol::code(OperationType::Delete);
    const QByteArray frame = MessageFraming::encode(toJson(ClientMessage{request}));
    const QByteArray socketPath = QFile::encodeName(helper.socketPath());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
            ::_exit(3);
        if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size())
            ::_exit(4);
        pollfd p{fd, POLLIN, 0};
        char header[4];
        ::_exit(::poll(&p, 1, 10000) == 1 && ::read(fd, header, sizeof(header)) == 4 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    lease.release();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "5: no answer while the first user's requests hang";
}

} // namespace

TEST_F(HelperWatchdog, TicksLeaveNoLineInTheLogButAnItemOutOfTimeDoes)
{
    start(10, false);
    const QString a = file(QStringLiteral("a"));
    Lease lease(a);
    if (!lease.held())
        GTEST_SKIP() << "file leases are not available here";
    HelperClient client(helper.socketPath());
    const qint64 id = client.operation({{a, {0}}}, OperationType::Shredder, 3);
    // Answered over time: every one of the item's 20 ticks has passed.
    const auto answered = client.waitFinished(id);
    ASSERT_TRUE(answered.finished);
    EXPECT_EQ(answered.finished->folders.value(a), (QList<qint64>{0, 2}));
    lease.release();
    client.barrier();
    const QByteArray log = helper.standardError();
    EXPECT_FALSE(log.contains("helpTool")) << log.toStdString();
    EXPECT_EQ(log.count("ran out of time"), 1) << log.toStdString();
}
