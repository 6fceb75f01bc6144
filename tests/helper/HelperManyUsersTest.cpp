// The helper under several local users at once: those polkit refuses
// cost it little and never delay an allowed caller, whatever uids they
// show, and nothing sent before a hang-up is lost.
#include "HelperHarness.h"
#include "MockPolkit.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QScopeGuard>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

// Unused uids the tests' other users show (each a process forked from the
// test that drops to it).
constexpr uid_t kFirstOtherUid = 61000;

QByteArray framedJson(const QByteArray &json)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(json.size()), frame.data());
    return frame + json;
}

// A delete of `keys` keys, one of them `item`: its full answer would not fit
// in a socket's buffer.
QByteArray manyKeyDelete(int keys, const QString &item)
{
    QByteArray json = "{\"call\":\"operationWithFolders\",\"requestId\":1,\"type\":1,\"moduleIndex\":2,\"reply\":true,"
                      "\"folders\":{\""
        + item.toUtf8() + "\":[1,2]";
    for (int i = 0; i < keys - 1; ++i)
        json += ",\"/nonexistent/key-number-" + QByteArray::number(i) + "\":[1,2]";
    return framedJson(json + "}}");
}

QByteArray versionCalls(int count)
{
    QByteArray frames;
    for (int i = 0; i < count; ++i)
        frames += framedJson("{\"call\":\"getVersion\",\"requestId\":" + QByteArray::number(i) + "}");
    return frames;
}

// Sends as much of `bytes` as the helper takes without waiting; the count sent.
qint64 sendWhatFits(int fd, const QByteArray &bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

// Sends all of `bytes`, waiting as long as the helper takes to read them.
bool sendAll(int fd, const QByteArray &bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// True once the helper has closed its end: nothing more can be sent.
bool closedByHelper(int fd)
{
    return ::send(fd, "", 0, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 || [&] {
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
    }();
}

// Root's version call answered, within `timeoutMs`.
bool versionAnswered(const QString &socketPath, int timeoutMs = 5000)
{
    HelperClient client(socketPath);
    if (!client.send(GetVersion{7}))
        return false;
    const auto reply = client.next(timeoutMs);
    return reply && std::holds_alternative<GetVersionReply>(*reply);
}

qint64 checkCalls(const MockPolkit &polkit)
{
    return polkit.calls().count("CheckAuthorization");
}

// Root is allowed everything (as polkit allows root), every other uid nothing.
class HelperManyUsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "other users' processes need root";
        QString why;
        if (!polkit.start(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(polkit.allow({}));
        ASSERT_TRUE(polkit.allowUids({0}));
        HelperProcess::Options options;
        options.polkitBus = polkit.address();
        options.extraArguments = extraArguments;
        ASSERT_TRUE(helper.start(options));
        helper.openToAllUsers();
        item = helper.folder() + QStringLiteral("/work/item");
        testsupport::writeFile(item, "data");
    }

    // Root deletes a file of its own and gets its answer.
    void rootDeletes(int timeoutMs = 15000)
    {
        const QString mine = helper.folder() + QStringLiteral("/work/root-file");
        testsupport::writeFile(mine, "mine");
        HelperClient root(helper.socketPath());
        const auto outcome = root.waitFinished(root.operation({{mine, {1, 2}}}, OperationType::Delete, 0), timeoutMs);
        ASSERT_TRUE(outcome.finished) << "root's delete got no answer";
        EXPECT_TRUE(outcome.finished->result);
        EXPECT_FALSE(QFileInfo::exists(mine));
    }

    QStringList extraArguments;
    MockPolkit polkit;
    HelperProcess helper;
    QString item;
};

TEST_F(HelperManyUsers, ARefusalIsAFewBytesAndCarriesNothingOut)
{
    ForeignPeer other(helper.socketPath(), kFirstOtherUid);
    ASSERT_TRUE(other.isReady());
    HelperClient client(other.take(0));
    ASSERT_TRUE(client.sendRaw(manyKeyDelete(20000, item)));
    const auto reply = client.next(15000);
    ASSERT_TRUE(reply);
    const auto *finished = std::get_if<FinishedWithResult>(&*reply);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished->result);
    EXPECT_EQ(finished->moduleIndex, 2);
    EXPECT_EQ(finished->error, HelperProtocol::code(ErrorKind::NotAuthorized));
    EXPECT_TRUE(finished->folders.isEmpty()) << finished->folders.size() << " rows sent back";
    EXPECT_TRUE(QFileInfo::exists(item));
}

// Refusals nobody reads, of two users on every connection they may use:
// no worker waits for them, so root is served meanwhile.
TEST_F(HelperManyUsers, UnreadRefusalsOfTwoUsersDelayNobody)
{
    const QByteArray request = manyKeyDelete(20000, item);
    std::vector<std::unique_ptr<ForeignPeer>> others;
    for (uid_t uid : {kFirstOtherUid, kFirstOtherUid + 1}) {
        others.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), uid, 8));
        ASSERT_TRUE(others.back()->isReady());
        for (size_t i = 0; i < 8; ++i)
            ASSERT_TRUE(sendAll(others.back()->descriptor(i), request));
    }
    // Every worker could be taken by now.
    ASSERT_TRUE(testsupport::spinUntil([&] { return checkCalls(polkit) >= 8; }, std::chrono::seconds(20)));
    rootDeletes();
    EXPECT_TRUE(QFileInfo::exists(item));
}

// Sends `bytes` on every one of `fds` as far as the helper takes them, until
// it has taken nothing more for a while (it stopped reading) or all is sent.
void pushUntilTheHelperStopsTaking(const std::vector<int> &fds, const QByteArray &bytes)
{
    std::vector<qint64> sent(fds.size(), 0);
    int still = 0;
    QDeadlineTimer deadline(20000);
    while (still < 50 && !deadline.hasExpired()) {
        bool moved = false;
        for (size_t i = 0; i < fds.size(); ++i) {
            const qint64 n = sendWhatFits(fds[i], bytes.mid(sent[i]));
            sent[i] += n;
            moved = moved || n > 0;
        }
        still = moved ? 0 : still + 1;
        if (!moved)
            QThread::msleep(10);
    }
}

// Version calls sent on and on by two users who read none of the answers.
TEST_F(HelperManyUsers, PipelinedVersionCallsOfOthersNeverHoldRootsVersionCall)
{
    const QByteArray calls = versionCalls(40000);
    std::vector<std::unique_ptr<ForeignPeer>> others;
    std::vector<int> fds;
    for (uid_t uid : {kFirstOtherUid, kFirstOtherUid + 1}) {
        others.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), uid, 2));
        ASSERT_TRUE(others.back()->isReady());
        for (size_t i = 0; i < 2; ++i)
            fds.push_back(others.back()->descriptor(i));
    }
    pushUntilTheHelperStopsTaking(fds, calls);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(versionAnswered(helper.socketPath())) << "call " << i;
    rootDeletes();
}

// A connection that does not take its replies is closed, and the helper
// goes on serving others.
TEST_F(HelperManyUsers, AConnectionThatTakesNoRepliesIsClosed)
{
    ForeignPeer other(helper.socketPath(), kFirstOtherUid);
    ASSERT_TRUE(other.isReady());
    const int fd = other.descriptor(0);
    sendWhatFits(fd, versionCalls(40000));
    EXPECT_TRUE(testsupport::spinUntil([&] { return closedByHelper(fd); }, std::chrono::seconds(30)));
    rootDeletes();
}

// Questions about two users' deletes left open (prompts nobody answers)
// hold no worker.
TEST_F(HelperManyUsers, OpenQuestionsOfOthersHoldNoWorker)
{
    ASSERT_TRUE(polkit.leaveOpenFor({kFirstOtherUid, kFirstOtherUid + 1}));
    std::vector<std::unique_ptr<ForeignPeer>> others;
    std::vector<std::unique_ptr<HelperClient>> clients;
    for (uid_t uid : {kFirstOtherUid, kFirstOtherUid + 1}) {
        others.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), uid, 6));
        ASSERT_TRUE(others.back()->isReady());
        for (size_t i = 0; i < 6; ++i) {
            clients.push_back(std::make_unique<HelperClient>(others.back()->take(i)));
            clients.back()->operation({{item, {1, 2}}}, OperationType::Delete, 0);
        }
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return polkit.openQuestions() == 12; }, std::chrono::seconds(20)));
    rootDeletes();
    EXPECT_TRUE(QFileInfo::exists(item));
}

// A client that leaves while its question is open: the question is
// withdrawn and its request is never carried out, even had polkit said yes.
TEST_F(HelperManyUsers, TheQuestionOfAClientThatLeftIsWithdrawnAndNothingRuns)
{
    ASSERT_TRUE(polkit.allowUids({0, kFirstOtherUid}));
    ASSERT_TRUE(polkit.leaveOpenFor({kFirstOtherUid}));
    auto other = std::make_unique<ForeignPeer>(helper.socketPath(), kFirstOtherUid);
    ASSERT_TRUE(other->isReady());
    {
        HelperClient client(other->take(0));
        client.operation({{item, {1, 2}}}, OperationType::Delete, 0);
        ASSERT_TRUE(testsupport::spinUntil([&] { return polkit.openQuestions() == 1; }));
    }
    other->exit();
    ASSERT_TRUE(testsupport::spinUntil([&] { return polkit.cancelledQuestions() == 1; })) << "the question stayed open";
    EXPECT_EQ(polkit.openQuestions(), 0);
    // Whatever polkit would still say, nothing of it runs.
    ASSERT_TRUE(polkit.control(QStringLiteral("ReleaseHangingCalls"), {}));
    HelperClient root(helper.socketPath());
    root.barrier();
    EXPECT_TRUE(QFileInfo::exists(item));
    EXPECT_TRUE(helper.isRunning());
}

// Eight users each holding every connection they may have, idle: root
// still gets in and is answered.
TEST_F(HelperManyUsers, IdleConnectionsOfManyUidsNeverLockRootOut)
{
    std::vector<std::unique_ptr<ForeignPeer>> others;
    for (uid_t uid = kFirstOtherUid; uid < kFirstOtherUid + 8; ++uid) {
        others.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), uid, 32));
        ASSERT_TRUE(others.back()->isReady()) << "uid " << uid;
    }
    EXPECT_TRUE(versionAnswered(helper.socketPath(), 15000));
    rootDeletes();
}

// A version call on each of `fds` at once, then every answer: false when a
// connection was closed or an answer did not come.
bool versionRoundOn(const std::vector<int> &fds)
{
    const QByteArray call = framedJson("{\"call\":\"getVersion\",\"requestId\":1}");
    for (const int fd : fds) {
        if (!sendAll(fd, call))
            return false;
    }
    // Reads exactly `size` bytes of `fd`, waiting for each part.
    const auto readExactly = [](int fd, char *into, qsizetype size) {
        for (qsizetype have = 0; have < size;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 15000) != 1)
                return false;
            const ssize_t n = ::recv(fd, into + have, size_t(size - have), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                return false;
            have += qMax<ssize_t>(n, 0);
        }
        return true;
    };
    for (const int fd : fds) {
        char header[4];
        if (!readExactly(fd, header, 4))
            return false;
        QByteArray payload(qsizetype(qFromBigEndian<quint32>(header)), Qt::Uninitialized);
        if (payload.size() > 4096 || !readExactly(fd, payload.data(), payload.size()))
            return false;
        if (!payload.contains("getVersion"))
            return false;
    }
    return true;
}

// Connections kept heard from: a version call on each, round after round,
// until it ends.
class KeptBusy
{
public:
    explicit KeptBusy(std::vector<int> fds)
        : m_thread([this, fds = std::move(fds)] {
              while (!m_stop && !m_lost) {
                  if (!versionRoundOn(fds))
                      m_lost = true;
                  ++m_rounds;
              }
          })
    {}
    ~KeptBusy()
    {
        m_stop = true;
        m_thread.join();
    }
    KeptBusy(const KeptBusy &) = delete;
    KeptBusy &operator=(const KeptBusy &) = delete;

    int rounds() const { return m_rounds; }
    // A connection was closed or an answer did not come.
    bool lost() const { return m_lost; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_rounds{0};
    std::thread m_thread; // last: it starts once the rest is made
};

// At the connection limit, a newcomer polkit allowed nothing takes the place
// of a caller quiet for a while only: callers just heard from keep theirs, so
// a crowd reconnecting does not push out whoever is being served.
TEST_F(HelperManyUsers, AtTheLimitOnlyAQuietCallerMakesRoomForANewcomer)
{
    std::vector<std::unique_ptr<ForeignPeer>> others;
    std::vector<int> fds;
    for (uid_t uid = kFirstOtherUid; uid < kFirstOtherUid + 8; ++uid) {
        others.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), uid, 32));
        ASSERT_TRUE(others.back()->isReady()) << "uid " << uid;
        for (size_t i = 0; i < 32; ++i)
            fds.push_back(others.back()->descriptor(i));
    }
    const int quiet = fds.front();
    const std::vector<int> busy(fds.begin() + 1, fds.end());
    ASSERT_TRUE(versionRoundOn(busy)) << "the helper did not take all 256 connections";
    // The busy ones are heard from round after round meanwhile, the quiet
    // one stays quiet for more than the second a quiet caller is given.
    KeptBusy heard(busy);
    const auto quietSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(1500)
                && heard.rounds() > 1;
        },
        std::chrono::seconds(30)));

    ForeignPeer first(helper.socketPath(), kFirstOtherUid + 8);
    ASSERT_TRUE(first.isReady());
    HelperClient firstClient(first.take(0));
    EXPECT_TRUE(firstClient.send(GetVersion{1}));
    const auto answer = firstClient.next(15000);
    ASSERT_TRUE(answer && std::holds_alternative<GetVersionReply>(*answer)) << "the newcomer took no quiet one's place";
    EXPECT_TRUE(testsupport::spinUntil([&] { return closedByHelper(quiet); })) << "the quiet caller was kept";
    KeptBusy firstHeard({firstClient.socket()->descriptor()});

    // Nobody is quiet now: the next newcomer is turned away.
    ForeignPeer second(helper.socketPath(), kFirstOtherUid + 9);
    ASSERT_TRUE(second.isReady());
    HelperClient secondClient(second.take(0));
    secondClient.send(GetVersion{1});
    EXPECT_TRUE(secondClient.closedWithoutAnswer(15000)) << "a caller just heard from made room";
    const int before = heard.rounds();
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return heard.rounds() > before + 1 || heard.lost(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(heard.lost()) << "a caller just heard from was closed";
    EXPECT_FALSE(firstHeard.lost()) << "the newcomer just heard from was closed";
}

// Those of `fds` the helper kept: each answers a version call.
std::vector<int> answering(const std::vector<int> &fds)
{
    std::vector<int> kept;
    for (const int fd : fds) {
        if (versionRoundOn({fd}))
            kept.push_back(fd);
    }
    return kept;
}

std::vector<int> descriptorsOf(const ForeignPeer &peer, int count)
{
    std::vector<int> fds;
    for (int i = 0; i < count; ++i)
        fds.push_back(peer.descriptor(size_t(i)));
    return fds;
}

// A delete of about `bytes` bytes: `item` and keys of nothing.
QByteArray deleteOfSize(qint64 bytes, const QString &item)
{
    return manyKeyDelete(int(bytes / 36), item);
}

constexpr uid_t kCrowdAccount = 62000;

// One account as many uids, every connection it was given kept heard from:
// an allowed user's fresh process still gets in, and its first large
// request is answered while the crowd goes on.
TEST_F(HelperManyUsers, OneAccountOfManyUidsLocksNoAllowedUserOut)
{
    ASSERT_TRUE(polkit.allowUids({0, kFirstOtherUid}));
    constexpr int kUids = 9;
    ForeignPeer crowd(helper.socketPath(), kCrowdAccount, 32, ForeignPeer::Namespace{kUids});
    ASSERT_TRUE(crowd.isReady()) << "no user namespace here";
    const std::vector<int> kept = answering(descriptorsOf(crowd, kUids * 32));
    ASSERT_FALSE(kept.empty());
    KeptBusy heard(kept);
    ASSERT_TRUE(testsupport::spinUntil([&] { return heard.rounds() > 2 || heard.lost(); }, std::chrono::seconds(30)));

    ForeignPeer fresh(helper.socketPath(), kFirstOtherUid);
    ASSERT_TRUE(fresh.isReady());
    HelperClient client(fresh.take(0));
    ASSERT_TRUE(client.send(GetVersion{1}));
    const auto version = client.next(15000);
    ASSERT_TRUE(version && std::holds_alternative<GetVersionReply>(*version)) << "the allowed user was shut out";
    ASSERT_TRUE(client.sendRaw(deleteOfSize(1024 * 1024, item)));
    const auto reply = client.next(30000);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(QFileInfo::exists(item)) << "the allowed delete was not carried out";
    const int rounds = heard.rounds();
    EXPECT_TRUE(testsupport::spinUntil([&] { return heard.rounds() > rounds || heard.lost(); }));
    EXPECT_FALSE(heard.lost()) << "the crowd's connections the helper kept were closed";
    rootDeletes();
}

// One account fills the large-frame budget of callers never allowed, its
// polkit questions left open: a newcomer's first large request is answered
// while they stay open, whether its account was allowed before or never.
struct BudgetCase {
    const char *name;
    bool allowedBefore;
};

class HelperLargeFrameCrowd : public HelperManyUsers, public ::testing::WithParamInterface<BudgetCase>
{};

TEST_P(HelperLargeFrameCrowd, ANewcomersFirstLargeRequestIsAnswered)
{
    constexpr int kUids = 12;
    QList<uint> crowdUids;
    for (int k = 1; k <= kUids; ++k)
        crowdUids.append(ForeignPeer::kNamespaceBase + uint(k));
    ASSERT_TRUE(polkit.leaveOpenFor(crowdUids));
    ASSERT_TRUE(polkit.allowUids({0, kFirstOtherUid}));
    ForeignPeer crowd(helper.socketPath(), kCrowdAccount, 1, ForeignPeer::Namespace{kUids});
    ASSERT_TRUE(crowd.isReady()) << "no user namespace here";
    const QByteArray large = deleteOfSize(3 * 1024 * 1024, helper.folder() + QStringLiteral("/nothing"));
    // Sent as far as the helper takes them, until the test ends.
    std::atomic<bool> done{false};
    std::thread sender([&, fds = descriptorsOf(crowd, kUids)] {
        std::vector<qint64> sent(fds.size(), 0);
        while (!done) {
            bool moved = false;
            for (size_t i = 0; i < fds.size(); ++i) {
                const ssize_t n = sent[i] < large.size()
                    ? ::send(fds[i], large.constData() + sent[i], size_t(large.size() - sent[i]),
                             MSG_DONTWAIT | MSG_NOSIGNAL)
                    : 0;
                sent[i] += qMax<ssize_t>(n, 0);
                moved = moved || n > 0;
            }
            if (!moved)
                QThread::msleep(5);
        }
    });
    const auto stopSending = qScopeGuard([&] {
        done = true;
        sender.join();
    });
    // Its frames hold what it may hold until polkit answers.
    ASSERT_TRUE(testsupport::spinUntil([&] { return polkit.openQuestions() >= 4; }, std::chrono::seconds(30)));

    uid_t uid = kFirstOtherUid;
    if (GetParam().allowedBefore) {
        // An earlier process of the user was allowed something.
        ForeignPeer earlier(helper.socketPath(), uid);
        ASSERT_TRUE(earlier.isReady());
        HelperClient client(earlier.take(0));
        const QString mine = helper.folder() + QStringLiteral("/work/earlier");
        testsupport::writeFile(mine, "x");
        ASSERT_TRUE(client.waitFinished(client.operation({{mine, {1, 2}}}, OperationType::Delete, 0)).finished);
        EXPECT_FALSE(QFileInfo::exists(mine));
    } else {
        uid = kFirstOtherUid + 1;
    }
    const qint64 open = polkit.openQuestions();
    ForeignPeer fresh(helper.socketPath(), uid);
    ASSERT_TRUE(fresh.isReady());
    HelperClient client(fresh.take(0));
    // A bound only against a hang: a helper that never reads the request fails the send.
    const timeval bound{30, 0};
    ::setsockopt(client.socket()->descriptor(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
    ASSERT_TRUE(client.sendRaw(deleteOfSize(1024 * 1024, item))) << "the newcomer's large request waited for the crowd";
    const auto reply = client.next(30000);
    ASSERT_TRUE(reply) << "the newcomer's large request waited for the crowd";
    const auto *finished = std::get_if<FinishedWithResult>(&*reply);
    if (GetParam().allowedBefore) {
        EXPECT_FALSE(QFileInfo::exists(item));
    } else {
        ASSERT_TRUE(finished);
        EXPECT_EQ(finished->error, HelperProtocol::code(ErrorKind::NotAuthorized));
        EXPECT_TRUE(QFileInfo::exists(item));
    }
    EXPECT_GE(polkit.openQuestions(), open) << "the crowd's questions ended before the newcomer was answered";
}

INSTANTIATE_TEST_SUITE_P(Newcomers, HelperLargeFrameCrowd,
                         ::testing::Values(BudgetCase{"OfAnAccountAllowedBefore", true},
                                           BudgetCase{"NeverAllowed", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Two allowed users' calls that run on and on leave root a worker.
class HelperBusyWorkers : public HelperManyUsers
{
protected:
    void SetUp() override
    {
        go = helper.folder() + QStringLiteral("/go");
        testsupport::writeFile(helper.root() + QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"), QByteArray());
        writeScript(helper.program(QStringLiteral("resolvectl")), helper.runLog(QStringLiteral("resolvectl")),
                    QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done").arg(go));
        HelperManyUsers::SetUp();
    }
    void TearDown() override { testsupport::writeFile(go, ""); }

    QString go;
};

TEST_F(HelperBusyWorkers, TwoAllowedUsersLeaveRootAWorker)
{
    ASSERT_TRUE(polkit.allowUids({0, kFirstOtherUid, kFirstOtherUid + 1}));
    std::vector<std::unique_ptr<ForeignPeer>> users;
    std::vector<std::unique_ptr<HelperClient>> clients;
    for (uid_t uid : {kFirstOtherUid, kFirstOtherUid + 1}) {
        users.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), uid, 4));
        ASSERT_TRUE(users.back()->isReady());
        for (size_t i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<HelperClient>(users.back()->take(i)));
            clients.back()->operation({}, OperationType::Dns, 0);
        }
    }
    // As many of them run as may.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return readLines(helper.runLog(QStringLiteral("resolvectl"))).size() >= 6; }, std::chrono::seconds(30)));
    rootDeletes();
    // They were still running meanwhile.
    for (const auto &client : clients)
        EXPECT_FALSE(client->next(0).has_value()) << "a user's call ended before root was answered";
    testsupport::writeFile(go, "");
    for (const auto &client : clients)
        EXPECT_TRUE(client->next(30000).has_value());
}

// A delete of `keys` keys of nothing and one long key that makes the frame
// `bytes` long: its answer echoes every key, so it is as long as the frame.
QByteArray paddedDelete(int keys, qint64 bytes)
{
    QByteArray json = "{\"call\":\"operationWithFolders\",\"requestId\":1,\"type\":1,\"moduleIndex\":2,\"reply\":true,"
                      "\"folders\":{";
    for (int i = 0; i < keys; ++i)
        json += "\"/nonexistent/" + QByteArray::number(i) + "\":[1,2],";
    const QByteArray tail = "\":[1,2]}}";
    json += "\"/nonexistent/pad";
    json += QByteArray(bytes - 4 - json.size() - tail.size(), 'x');
    return framedJson(json + tail);
}

// A large call's answer counts in its account's share until its peer has
// taken it: while it waits, the account's next large frame stays unread,
// and it is read once the helper has given up on the answer. Whether the
// account was allowed before or is allowed with this very call (its first
// frame then held in the share of callers never allowed), it has one share.
struct HeldAnswerCase {
    const char *name;
    bool allowedBefore;
};

void PrintTo(const HeldAnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperHeldAnswer : public HelperManyUsers, public ::testing::WithParamInterface<HeldAnswerCase>
{};

TEST_P(HelperHeldAnswer, TheAccountsNextLargeFrameWaitsUnreadWhileALargeAnswerIsUntaken)
{
    ASSERT_TRUE(polkit.allowUids({0, kFirstOtherUid}));
    if (GetParam().allowedBefore) {
        ForeignPeer earlier(helper.socketPath(), kFirstOtherUid);
        ASSERT_TRUE(earlier.isReady());
        HelperClient client(earlier.take(0));
        ASSERT_TRUE(client.waitFinished(client.operation({{item, {1, 2}}}, OperationType::Delete, 0)).finished);
    }
    ForeignPeer peer(helper.socketPath(), kFirstOtherUid, 2);
    ASSERT_TRUE(peer.isReady());
    const int first = peer.descriptor(0);
    const int second = peer.descriptor(1);
    // With its answer, the first takes 15 of the account's 20 MiB; the second needs 6 more.
    ASSERT_TRUE(sendAll(first, paddedDelete(99999, 15 * 1024 * 1024)));
    if (!GetParam().allowedBefore) {
        // The account is allowed before its second frame comes.
        ASSERT_TRUE(testsupport::spinUntil([&] { return checkCalls(polkit) >= 1; }));
        ASSERT_TRUE(versionAnswered(helper.socketPath(), 30000));
    }
    // The second frame lies whole in the socket, whether the helper reads it or not.
    const int room = 32 * 1024 * 1024;
    ASSERT_EQ(::setsockopt(second, SOL_SOCKET, SO_SNDBUFFORCE, &room, sizeof(room)), 0);
    const QByteArray next = paddedDelete(10, 6 * 1024 * 1024);
    ASSERT_EQ(sendWhatFits(second, next), next.size());
    // The first's peer reads nothing: the helper closes it once its answer is overdue.
    ASSERT_TRUE(testsupport::spinUntil([&] { return unreadByHelper(second) == 0; }, std::chrono::seconds(60)))
        << "the second frame was never read";
    EXPECT_TRUE(closedByHelper(first)) << "the second frame was read while the first's answer waited";
    HelperClient client(peer.take(1));
    const auto reply = client.next(60000);
    ASSERT_TRUE(reply);
    const auto *finished = std::get_if<FinishedWithResult>(&*reply);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->folders.size(), 11);
    rootDeletes();
}

INSTANTIATE_TEST_SUITE_P(Accounts, HelperHeldAnswer,
                         ::testing::Values(HeldAnswerCase{"AllowedBefore", true},
                                           HeldAnswerCase{"AllowedWithItsFirstFrame", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Root's requests need no question: sent whole before a hang-up, they are
// carried out whatever polkit would have done with a question.
TEST_F(HelperManyUsers, RootsRequestsSentBeforeAHangUpAreCarriedOut)
{
    ASSERT_TRUE(polkit.leaveOpenFor({0}));
    std::vector<QString> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(helper.folder() + QStringLiteral("/work/root-item%1").arg(i));
        testsupport::writeFile(items.back(), "data");
        HelperClient root(helper.socketPath());
        root.operation({{items.back(), {1, 2}}}, OperationType::Delete, 0);
    }
    for (const QString &path : items)
        EXPECT_TRUE(testsupport::spinUntil([&] { return !QFileInfo::exists(path); })) << path.toStdString();
    EXPECT_EQ(polkit.openQuestions(), 0);
}

// A stop ends its caller's own operations only: another user's delete and
// root's after it work.
TEST_F(HelperManyUsers, OneUsersStopLeavesEveryoneElsesDeletesWorking)
{
    ASSERT_TRUE(polkit.allowUids({0, kFirstOtherUid, kFirstOtherUid + 1}));
    ForeignPeer stopper(helper.socketPath(), kFirstOtherUid);
    ASSERT_TRUE(stopper.isReady());
    HelperClient stopping(stopper.take(0));
    stopping.operation({}, OperationType::Stop, 0, false);
    stopping.barrier();
    ForeignPeer other(helper.socketPath(), kFirstOtherUid + 1);
    ASSERT_TRUE(other.isReady());
    HelperClient client(other.take(0));
    const auto outcome = client.waitFinished(client.operation({{item, {1, 2}}}, OperationType::Delete, 0));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->folders.value(item), (QList<qint64>{1, 2, 1}));
    EXPECT_FALSE(QFileInfo::exists(item));
    rootDeletes();
}

// An unauthorized caller's small request is refused before any of its keys
// are taken apart: even keys that are not JSON get the refusal, where an
// allowed caller's connection is closed as a bad frame.
struct UnparsedCase {
    const char *name;
    bool allowed;
};

class HelperUnparsedKeys : public HelperManyUsers, public ::testing::WithParamInterface<UnparsedCase>
{};

TEST_P(HelperUnparsedKeys, KeysThatAreNotJsonAreOnlyReadOnceAllowed)
{
    const QByteArray request =
        framedJson("{\"call\":\"operationWithFolders\",\"requestId\":5,\"type\":1,\"moduleIndex\":3,\"reply\":true,"
                   "\"folders\":{\""
                   + item.toUtf8() + "\":[1,2] \"/nonexistent/b\":[1,2]}}");
    std::unique_ptr<ForeignPeer> other;
    std::unique_ptr<HelperClient> client;
    if (GetParam().allowed) {
        client = std::make_unique<HelperClient>(helper.socketPath());
    } else {
        other = std::make_unique<ForeignPeer>(helper.socketPath(), kFirstOtherUid);
        ASSERT_TRUE(other->isReady());
        client = std::make_unique<HelperClient>(other->take(0));
    }
    ASSERT_TRUE(client->sendRaw(request));
    if (GetParam().allowed) {
        EXPECT_TRUE(client->closedWithoutAnswer(15000));
    } else {
        const auto reply = client->next(15000);
        ASSERT_TRUE(reply) << "closed as a bad frame: the keys were taken apart";
        const auto *finished = std::get_if<FinishedWithResult>(&*reply);
        ASSERT_TRUE(finished);
        EXPECT_FALSE(finished->result);
        EXPECT_EQ(finished->requestId, 5);
        EXPECT_EQ(finished->error, HelperProtocol::code(ErrorKind::NotAuthorized));
    }
    EXPECT_TRUE(QFileInfo::exists(item));
    rootDeletes();
}

INSTANTIATE_TEST_SUITE_P(Callers, HelperUnparsedKeys,
                         ::testing::Values(UnparsedCase{"Refused", false}, UnparsedCase{"Allowed", true}),
                         [](const auto &info) { return std::string(info.param.name); });

class HelperIdle : public HelperManyUsers
{
protected:
    void SetUp() override
    {
        extraArguments = {QStringLiteral("--idle-timeout-ms"), QStringLiteral("200")};
        HelperManyUsers::SetUp();
    }
};

TEST_F(HelperIdle, AConnectionThatSendsNothingIsClosedAndAnotherIsServed)
{
    ForeignPeer other(helper.socketPath(), kFirstOtherUid, 2);
    ASSERT_TRUE(other.isReady());
    EXPECT_TRUE(testsupport::spinUntil([&] { return closedByHelper(other.descriptor(0)); }));
    EXPECT_TRUE(testsupport::spinUntil([&] { return closedByHelper(other.descriptor(1)); }));
    rootDeletes();
}

// A request sent whole just before the client closed is read and carried
// out, even while an earlier call of the connection still runs.
struct HangUpCase {
    const char *name;
    bool polkit;
};

class HelperHangUp : public ::testing::TestWithParam<HangUpCase>
{};

TEST_P(HelperHangUp, ARequestSentBeforeTheEndIsCarriedOut)
{
    MockPolkit polkit;
    HelperProcess helper;
    HelperProcess::Options options;
    if (GetParam().polkit) {
        QString why;
        if (!polkit.start(&why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(polkit.allowUids({::geteuid()}));
        options.polkitBus = polkit.address();
    }
    // The DNS flush runs until the test lets it end: the earlier call.
    const QString go = helper.folder() + QStringLiteral("/go");
    testsupport::writeFile(helper.root() + QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"), QByteArray());
    writeScript(helper.program(QStringLiteral("resolvectl")), helper.runLog(QStringLiteral("resolvectl")),
                QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done").arg(go));
    ASSERT_TRUE(helper.start(options));
    std::vector<QString> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(helper.folder() + QStringLiteral("/work/item%1").arg(i));
        testsupport::writeFile(items.back(), "data");
    }
    {
        HelperClient client(helper.socketPath());
        client.operation({}, OperationType::Dns, 0);
        ASSERT_TRUE(testsupport::spinUntil([&] { return QFile::exists(helper.runLog(QStringLiteral("resolvectl"))); }))
            << "the flush never started";
        for (const QString &path : items)
            client.operation({{path, {1, 2}}}, OperationType::Delete, 0);
    }
    testsupport::writeFile(go, "");
    for (const QString &path : items)
        EXPECT_TRUE(testsupport::spinUntil([&] { return !QFileInfo::exists(path); })) << path.toStdString();
    EXPECT_TRUE(helper.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Admission, HelperHangUp,
                         ::testing::Values(HangUpCase{"ExecutableCheck", false}, HangUpCase{"Polkit", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// What root runs: no display, graphics or network library, and no user's
// path from a child's complaints in its log.
TEST(HelperRootProcess, LinksNoDisplayGraphicsOrNetworkLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(ZENTIDY_BUILD_BIN "/zentidy-helper")});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    ASSERT_TRUE(libraries.contains("libQt6Core")) << libraries.toStdString();
    for (const char *library : {"libQt6Gui", "libQt6Network", "libQt6Widgets", "libX11", "libxcb", "libGL", "libEGL",
                                "libOpenGL", "libGLX", "libxkbcommon"})
        EXPECT_FALSE(libraries.contains(library)) << library;
}

TEST(HelperRootProcess, AChildsComplaintsStayOutOfTheLog)
{
    HelperProcess helper;
    testsupport::writeFile(helper.root() + QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"), QByteArray());
    writeScript(helper.program(QStringLiteral("resolvectl")), helper.runLog(QStringLiteral("resolvectl")),
                QStringLiteral("echo 'failed to open \"/home/ann/private/letter.odt\"' >&2; exit 0"));
    ASSERT_TRUE(helper.start());
    HelperClient client(helper.socketPath());
    const auto outcome = client.waitFinished(client.operation({}, OperationType::Dns, 0));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    client.barrier();
    EXPECT_FALSE(helper.standardError().contains("letter.odt")) << helper.standardError().toStdString();
    EXPECT_FALSE(helper.standardOutput().contains("letter.odt")) << helper.standardOutput().toStdString();
}

} // namespace
