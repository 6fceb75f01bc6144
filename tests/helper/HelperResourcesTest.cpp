// What one caller can take from the helper: connections, threads, memory,
// and the socket itself.
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <future>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

// Limits of the helper (HelperListener) the tests lean on.
constexpr int kPerUser = 32;
constexpr qint64 kMaxPayload = 16 * 1024 * 1024;
// The helper's own threads, whatever the load: the reader, the workers, the
// watchdog ticker and Qt's.
constexpr qint64 kThreadCeiling = 20;

bool peerClosed(const LinkSocket &socket)
{
    pollfd p{socket.descriptor(), POLLIN, 0};
    char byte;
    return ::poll(&p, 1, 0) == 1 && ::recv(socket.descriptor(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

// A frame of `payload` bytes: a delete request of `keys` keys, padded out
// with one long key.
QByteArray largeFrame(int keys, qint64 payload, qint64 requestId)
{
    QByteArray json = "{\"call\":\"operationWithFolders\",\"requestId\":" + QByteArray::number(requestId)
        + ",\"type\":1,\"moduleIndex\":2,\"reply\":true,\"folders\":{";
    for (int i = 0; i < keys; ++i)
        json += "\"/nonexistent/" + QByteArray::number(i) + "\":[1,2],";
    const QByteArray tail = "\":[1,2]}}";
    json += "\"/nonexistent/pad";
    json += QByteArray(payload - json.size() - tail.size(), 'x');
    json += tail;
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(json.size()), frame.data());
    return frame + json;
}

TEST(HelperResources, HalfSentFramesNeitherStarveAClientNorHoldThreads)
{
    HelperProcess helper;
    HelperProcess::Options options;
    options.extraArguments = {QStringLiteral("--frame-timeout-ms"), QStringLiteral("300")};
    ASSERT_TRUE(helper.start(options));
    std::vector<std::unique_ptr<HelperClient>> stalled;
    for (int i = 0; i < kPerUser - 2; ++i) {
        stalled.push_back(std::make_unique<HelperClient>(helper.socketPath()));
        ASSERT_TRUE(stalled.back()->sendRaw(QByteArray("\0\0", 2)));
    }
    HelperClient client(helper.socketPath());
    EXPECT_TRUE(client.barrier().isEmpty());
    EXPECT_LE(helper.status("Threads"), kThreadCeiling);
    // The time-out closes every half-sent frame, and only those.
    for (const auto &c : stalled)
        EXPECT_TRUE(c->closedWithoutAnswer());
    EXPECT_TRUE(client.barrier().isEmpty());
}

TEST(HelperResources, ConnectionsBeyondTheCapAreRefused)
{
    // Root is counted against no one: as root, the connections are another user's.
    const bool asOther = ::geteuid() == 0;
    HelperProcess helper;
    ASSERT_TRUE(helper.start());
    helper.openToAllUsers();
    constexpr int kExtra = 8;
    // One process's connections: a process forked later would hold copies of them.
    std::unique_ptr<ForeignPeer> crowd;
    if (asOther) {
        crowd = std::make_unique<ForeignPeer>(helper.socketPath(), 61000, kPerUser + kExtra);
        ASSERT_TRUE(crowd->isReady());
    }
    std::unique_ptr<ForeignPeer> latecomer;
    const auto connect = [&](int index) {
        if (!asOther)
            return std::make_unique<HelperClient>(helper.socketPath());
        if (index < kPerUser + kExtra)
            return std::make_unique<HelperClient>(crowd->take(size_t(index)));
        latecomer = std::make_unique<ForeignPeer>(helper.socketPath(), 61000);
        return std::make_unique<HelperClient>(latecomer->take(0));
    };
    std::vector<std::unique_ptr<HelperClient>> clients;
    for (int i = 0; i < kPerUser + kExtra; ++i)
        clients.push_back(connect(i));
    const auto closedCount = [&] {
        return std::count_if(clients.cbegin(), clients.cend(), [](const auto &c) { return peerClosed(*c->socket()); });
    };
    ASSERT_TRUE(testsupport::spinUntil([&] { return closedCount() >= kExtra; }));
    EXPECT_EQ(closedCount(), kExtra);
    EXPECT_LE(helper.status("Threads"), kThreadCeiling);
    // A connection let go makes room for another.
    clients.erase(
        std::remove_if(clients.begin(), clients.end(), [](const auto &c) { return peerClosed(*c->socket()); }),
        clients.end());
    clients.pop_back();
    const auto late = connect(kPerUser + kExtra);
    EXPECT_TRUE(late->barrier().isEmpty());
}

TEST(HelperResources, LargestFramesAreAnsweredWithinBoundedMemory)
{
    HelperProcess helper;
    ASSERT_TRUE(helper.start());
    struct Case {
        int keys;
        qint64 payload;
        bool carriedOut;
    };
    // Far more keys than a request may hold, and as many as it may (with
    // room left for the answer's rows in one frame).
    const Case cases[] = {{400000, kMaxPayload, false}, {99999, kMaxPayload - 1024 * 1024, true}};
    for (const Case &c : cases) {
        const QByteArray frame = largeFrame(c.keys, c.payload, 1);
        constexpr int kAtOnce = 4;
        // The callers send at once, and each reads its own replies as they
        // come, as a client does: the helper closes a connection whose reply
        // waits unread.
        std::vector<std::future<std::optional<HelperClient::Outcome>>> outcomes;
        for (int i = 0; i < kAtOnce; ++i)
            outcomes.push_back(std::async(std::launch::async, [&]() -> std::optional<HelperClient::Outcome> {
                HelperClient client(helper.socketPath());
                if (!client.sendRaw(frame))
                    return std::nullopt;
                return client.waitFinished(1, 60000);
            }));
        for (auto &pending : outcomes) {
            const auto sent = pending.get();
            ASSERT_TRUE(sent) << "a frame of " << c.keys << " keys was not taken";
            const HelperClient::Outcome &outcome = *sent;
            ASSERT_TRUE(outcome.finished) << c.keys << " keys";
            EXPECT_FALSE(outcome.finished->result);
            if (c.carriedOut)
                EXPECT_EQ(outcome.finished->folders.value(QStringLiteral("/nonexistent/0")), (QList<qint64>{1, 2, 3}));
            else
                EXPECT_TRUE(outcome.finished->folders.isEmpty());
        }
    }
    ASSERT_TRUE(helper.isRunning());
    EXPECT_LT(helper.status("VmHWM"), 800 * 1024) << "kB at the peak";
}

TEST(HelperResources, ManyRequestsKeepTheThreadCountFlat)
{
    HelperProcess helper;
    HelperProcess::Options options;
    options.tickMs = 1000; // every watchdog would live on for 20 s
    ASSERT_TRUE(helper.start(options));
    HelperClient client(helper.socketPath());
    const QString missing = helper.folder() + QStringLiteral("/missing");
    for (int i = 0; i < 300; ++i) {
        const auto outcome = client.waitFinished(client.operation({{missing, {1, 2}}}, OperationType::Delete, 0));
        ASSERT_TRUE(outcome.finished);
    }
    EXPECT_LE(helper.status("Threads"), kThreadCeiling);
}

TEST(HelperResources, ASecondHelperOnALiveSocketExitsAndTheFirstServesOn)
{
    HelperProcess first;
    ASSERT_TRUE(first.start());
    HelperProcess second;
    HelperProcess::Options options;
    options.waitForSocket = false;
    options.extraArguments = {QStringLiteral("--socket"), first.socketPath()};
    ASSERT_TRUE(second.start(options));
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_NE(second.process().exitCode(), 0);
    EXPECT_TRUE(second.standardOutput().contains("already listening")
                || second.standardError().contains("already listening"))
        << second.standardError().toStdString();
    HelperClient client(first.socketPath());
    EXPECT_TRUE(client.barrier().isEmpty());
}

TEST(HelperResources, AStaleSocketIsReplaced)
{
    HelperProcess helper;
    // A socket file that nobody listens on any more.
    const QByteArray path = QFile::encodeName(helper.socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(helper.start());
    HelperClient client(helper.socketPath());
    EXPECT_TRUE(client.barrier().isEmpty());
}

} // namespace
