/*
 * Tests the client end to end: a request goes in through XPCUtil::operation, and its outcome is
 * read from a RecordingReceiver, from the files on disk or from the printed lines. The other end
 * is a real helper process, a FakeHelper with scripted behaviour, or nothing at all on the socket.
 * The installer is a FakeInstaller whose call count tells how often a user would have been asked.
 * Replies arrive on other threads, so a test waits for the end of a request before it reads the
 * results. Later tests also count open sockets to see when connections are dropped.
 */
#include "ClientTestSupport.h"

#include "helper/HelperHarness.h"
#include "helper/MockPolkit.h"
#include "core/DispatchQueue.h"
#include "privileged/XPCUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace clienttest;
using namespace std::chrono_literals;

namespace {

// The raw code that operation takes for a delete. The other operation types below go through
// HelperProtocol::code.
constexpr qint64 kDelete = 1;

struct EditionCase {
    const char *fileName;
    const char *service;
};

class XPCServiceNameTest : public ::testing::TestWithParam<EditionCase>
{};

TEST_P(XPCServiceNameTest, EachEditionHasItsService)
{
    EXPECT_EQ(XPCUtil::xpcServiceName(QString::fromUtf8(GetParam().fileName)), QString::fromUtf8(GetParam().service));
}

// The name is matched exactly, case included: zentidypro gives no service although ZentidyPro has
// one. An edition without a service gives the same empty name as an unknown one.
INSTANTIATE_TEST_SUITE_P(Editions, XPCServiceNameTest,
                         ::testing::Values(EditionCase{"ZentidyPro", "com.quorvex.ZentidyPro.XPCService"},
                                           EditionCase{"Sweepdale", "com.kestrove.Sweepdale.XPCService"},
                                           EditionCase{"SweepdaleVorn", "com.ombrith.Sweepdale.XPCService"},
                                           EditionCase{"Zentidy", ""}, EditionCase{"zentidypro", ""},
                                           EditionCase{"", ""}));

// The table is a list of cases and not a set of flags to combine: 3 is refused although 1 and 2
// are accepted, while 129 and 130 are cases of their own.
TEST(XPCUtilCodesTest, RawValuesOutsideTheTableGiveNoCase)
{
    for (qint64 raw : {1, 2, 4, 8, 16, 32, 64, 128, 129, 130, -1, -2})
        EXPECT_EQ(XPCUtil::operationTypeFromRaw(raw).has_value(), true) << raw;
    for (qint64 raw : {0, 3, 5, 127, 131, -3})
        EXPECT_FALSE(XPCUtil::operationTypeFromRaw(raw).has_value()) << raw;
}

struct FailureCase {
    const char *error;
    const char *message;
};

class InstallFailureMessageTest : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(InstallFailureMessageTest, CodeTextGivesItsMessage)
{
    EXPECT_EQ(HelperInstaller::failureMessage(QString::fromUtf8(GetParam().error)),
              QString::fromUtf8(GetParam().message));
}

// A number outside the table, text that is not a number and an empty text all fall back to the
// same message.
INSTANTIATE_TEST_SUITE_P(
    Codes, InstallFailureMessageTest,
    ::testing::Values(FailureCase{"1000", "A failure when referencing a bundle that doesn't exist"},
                      FailureCase{"1010", "Failure when calling SMJobBless"},
                      FailureCase{"1020",
                                  "Authorization was denied by the system when asking a user for authorization"},
                      FailureCase{"1021", "The user canceled a prompt for authorization"},
                      FailureCase{"1022", "Unable to prompt the user (interaction disallowed)"},
                      FailureCase{"1023", "Unknown failure when prompting the user for authorization"},
                      FailureCase{"1004", "Unkown Error!"}, FailureCase{"abc", "Unkown Error!"},
                      FailureCase{"", "Unkown Error!"}));

// A client on a temporary socket, with a fake installer.
class XPCUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_files = m_dir.path() + QStringLiteral("/files");
        testsupport::makeDir(m_files);
    }

    // Nothing listens here until a test creates a FakeHelper on this path, so a client used
    // without one meets a missing helper. HelperProcess has a socket path of its own.
    QString socketPath() const { return m_dir.path() + QStringLiteral("/helper.sock"); }
    // Suits tests with a FakeHelper or with no helper. Tests with a real helper build their
    // configuration from helper.socketPath() instead.
    std::shared_ptr<XPCUtil> client(const QString &edition = QStringLiteral("ZentidyPro"))
    {
        return XPCUtil::create(configuration(edition, socketPath(), m_installer, m_printed));
    }
    QString file(const QString &name, const QByteArray &content = "data")
    {
        const QString path = m_files + QLatin1Char('/') + name;
        testsupport::writeFile(path, content);
        return path;
    }

    QTemporaryDir m_dir;
    QString m_files;
    // Shared with the client, so a test can set the result before a request and read the call
    // count after it.
    std::shared_ptr<FakeInstaller> m_installer = std::make_shared<FakeInstaller>();
    PrintedLines m_printed;
};

TEST_F(XPCUtilTest, DeleteReachesTheRealHelperAndItsRepliesTheReceiver)
{
    helpertest::HelperProcess helper;
    ASSERT_TRUE(helper.start());
    auto xpc =
        XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed));
    const QString a = file(QStringLiteral("a b.log"), "12345");
    const QString b = file(QStringLiteral("b.log"));
    auto receiver = std::make_shared<RecordingReceiver>();

    // The numbers of a row come back with a result code appended: {0, 1} returns as {0, 1, 1} and
    // {2, 3, 4} as {2, 3, 4, 1}, where 1 means success.
    xpc->operation({{a, {0, 1}}, {b, {2, 3, 4}}}, receiver, kDelete, 7);

    ASSERT_TRUE(receiver->waitForEnd());
    ASSERT_EQ(receiver->finishes().size(), 1);
    const auto finish = receiver->finishes().first();
    EXPECT_TRUE(finish.result);
    EXPECT_EQ(finish.folders.value(a), (QList<qint64>{0, 1, 1}));
    EXPECT_EQ(finish.folders.value(b), (QList<qint64>{2, 3, 4, 1}));
    // Items are reported in the order of their keys, and "a b.log" sorts before "b.log".
    EXPECT_EQ(receiver->processed(), (QStringList{a, b}));
    for (qint64 index : receiver->moduleIndices())
        EXPECT_EQ(index, 7);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    // The helper was found and its version accepted, so the installer had no part in this request.
    EXPECT_EQ(m_installer->calls.load(), 0);
    // The end of a request does not clear the slot of its module index, provided the receiver is
    // still alive.
    EXPECT_EQ(xpc->receiver(7), receiver);
}

TEST_F(XPCUtilTest, TwoFeaturesSharingAModuleIndexGetTheirOwnReplies)
{
    helpertest::HelperProcess helper;
    ASSERT_TRUE(helper.start());
    auto xpc =
        XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed));
    const QString maintenance = file(QStringLiteral("maintenance.plist"));
    const QString other = file(QStringLiteral("other.plist"));
    auto first = std::make_shared<RecordingReceiver>();
    auto second = std::make_shared<RecordingReceiver>();

    // Both requests use index 0 and may be under way at the same time, so replies have to be
    // matched by request. Matching by index would send the first file's replies to the second
    // receiver.
    xpc->operation({{maintenance, {0, 0}}}, first, kDelete, 0);
    xpc->operation({{other, {1, 0}}}, second, kDelete, 0);

    ASSERT_TRUE(first->waitForEnd());
    ASSERT_TRUE(second->waitForEnd());
    ASSERT_EQ(first->finishes().size(), 1);
    ASSERT_EQ(second->finishes().size(), 1);
    EXPECT_EQ(first->finishes().first().folders.keys(), QStringList{maintenance});
    EXPECT_EQ(second->finishes().first().folders.keys(), QStringList{other});
    EXPECT_EQ(first->processed(), QStringList{maintenance});
    EXPECT_EQ(second->processed(), QStringList{other});
    // The slot of the index holds the last one registered.
    EXPECT_EQ(xpc->receiver(0), second);
}

TEST_F(XPCUtilTest, AReceiverThatIsGoneIsNotCalledAndTheReplyIsPrinted)
{
    helpertest::HelperProcess helper;
    ASSERT_TRUE(helper.start());
    auto xpc =
        XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed));
    auto receiver = std::make_shared<RecordingReceiver>();
    // Watches the receiver without keeping it alive, to tell whether the client holds a strong
    // reference.
    std::weak_ptr<RecordingReceiver> watch = receiver;
    const QString a = file(QStringLiteral("a"));

    xpc->operation({{a, {0, 0}}}, receiver, kDelete, 3);
    receiver.reset();

    // This holds straight after the reset, whether or not the request has been answered: the
    // client keeps a weak reference, so ownership stays with the caller.
    EXPECT_TRUE(watch.expired());
    // With nobody to tell, the result of the finish is printed as the word true.
    EXPECT_TRUE(m_printed.waitFor(QStringLiteral("true")));
    EXPECT_EQ(xpc->receiver(3), nullptr);
}

TEST_F(XPCUtilTest, ARequestWithoutReceiverRemovesTheSlotAndAsksForNoReplies)
{
    FakeHelper fake(socketPath(), {});
    ASSERT_TRUE(fake.isListening());
    auto xpc = client();
    auto receiver = std::make_shared<RecordingReceiver>();
    // This call fills the slot of index -1, and the next one, with a null receiver, empties it
    // again.
    xpc->operation({}, receiver, HelperProtocol::code(OperationType::Dns), -1);
    xpc->operation({}, nullptr, HelperProtocol::code(OperationType::Dns), -1);

    // The fake answers no operation and the second request has no receiver, so the test waits for
    // arrivals on the helper's side.
    ASSERT_TRUE(fake.waitForOperations(2));
    const auto operations = fake.operations();
    // The reply flag on the wire follows from whether a receiver was passed, so the helper knows
    // not to answer the second request.
    EXPECT_TRUE(operations.at(0).reply);
    EXPECT_FALSE(operations.at(1).reply);
    EXPECT_EQ(xpc->receiver(-1), nullptr);
}

TEST_F(XPCUtilTest, AnEmptyRequestReachesTheHelperAsAnEmptyDictionary)
{
    FakeHelper fake(socketPath(), {});
    ASSERT_TRUE(fake.isListening());
    auto xpc = client();
    xpc->operation({}, std::make_shared<RecordingReceiver>(), HelperProtocol::code(OperationType::GetWIFIInfo), -1);

    ASSERT_TRUE(fake.waitForOperations(1));
    const auto operation = fake.operations().first();
    EXPECT_TRUE(operation.folders.isEmpty());
    // An empty request is sent as an empty map, which the reader accepts, and not as a missing or
    // null value, which it would flag as invalid.
    EXPECT_TRUE(operation.foldersValid);
    EXPECT_EQ(operation.type, 16);
    EXPECT_EQ(operation.moduleIndex, -1);
}

TEST_F(XPCUtilTest, AHelperThatAnswersNothingIsFinishedAsFailedAtTheTimeLimit)
{
    // With default behaviour the fake tells its version and then stays silent, so connecting
    // succeeds and the time limit is what ends the request.
    FakeHelper fake(socketPath(), {});
    ASSERT_TRUE(fake.isListening());
    auto xpc = client();
    auto receiver = std::make_shared<RecordingReceiver>();

    xpc->operation({{QStringLiteral("/nowhere/a"), {1, 2}}, {QStringLiteral("/nowhere/b"), {1, 3, 0}}}, receiver,
                   kDelete, 4);

    ASSERT_TRUE(receiver->waitForEnd());
    ASSERT_EQ(receiver->finishes().size(), 1);
    const auto finish = receiver->finishes().first();
    EXPECT_FALSE(finish.result);
    EXPECT_EQ(finish.moduleIndex, 4);
    // The client makes up the answer itself by appending 2 to the rows it was asked for: {1, 2}
    // becomes {1, 2, 2} and {1, 3, 0} becomes {1, 3, 0, 2}.
    EXPECT_EQ(finish.folders.value(QStringLiteral("/nowhere/a")), (QList<qint64>{1, 2, 2}));
    EXPECT_EQ(finish.folders.value(QStringLiteral("/nowhere/b")), (QList<qint64>{1, 3, 0, 2}));
    // The helper was reached, so silence is reported as a failed finish and not as a failed
    // installation.
    EXPECT_TRUE(receiver->installFailures().isEmpty());
}

TEST_F(XPCUtilTest, EachItemOfARequestLengthensItsTimeLimit)
{
    FakeHelper fake(socketPath(), {});
    ASSERT_TRUE(fake.isListening());
    auto c = configuration(QStringLiteral("ZentidyPro"), socketPath(), m_installer, m_printed);
    // With these values a request without items may take 100 ms, and one with a single item 100 ms
    // plus 10 minutes.
    c.timeLimit = std::chrono::milliseconds(100);
    c.timeLimitPerItem = std::chrono::minutes(10);
    auto xpc = XPCUtil::create(c);
    auto withItem = std::make_shared<RecordingReceiver>();
    auto empty = std::make_shared<RecordingReceiver>();

    xpc->operation({{QStringLiteral("/nowhere/a"), {0, 0}}}, withItem, kDelete, 1);
    xpc->operation({}, empty, kDelete, 2);

    ASSERT_TRUE(empty->waitForEnd());
    ASSERT_EQ(empty->finishes().size(), 1);
    EXPECT_FALSE(empty->finishes().first().result);
    // Sent first, still waiting: its item has a share of its own.
    EXPECT_FALSE(withItem->waitForEnd(std::chrono::milliseconds(300)));
    EXPECT_TRUE(withItem->finishes().isEmpty());
}

// The time limit counts from the helper's last reply: a request whose items
// keep coming, each well within its share, waits for the helper's own finish
// however long the whole takes.
TEST_F(XPCUtilTest, ATimeLimitCountsFromTheLastReply)
{
    FakeHelper::Behaviour slow;
    slow.pace = std::chrono::milliseconds(150);
    FakeHelper fake(socketPath(), slow);
    ASSERT_TRUE(fake.isListening());
    auto c = configuration(QStringLiteral("ZentidyPro"), socketPath(), m_installer, m_printed);
    c.timeLimit = std::chrono::milliseconds(200);
    c.timeLimitPerItem = std::chrono::milliseconds(50);
    auto xpc = XPCUtil::create(c);
    auto receiver = std::make_shared<RecordingReceiver>();
    Folders request;
    for (int i = 0; i < 6; ++i)
        request.insert(QStringLiteral("/nowhere/%1").arg(i), {0, 2});

    // Six items a 150 ms apart: 900 ms in all, past the 500 ms a limit
    // counted from the sending would allow.
    xpc->operation(request, receiver, kDelete, 3);

    ASSERT_TRUE(receiver->waitForEnd());
    ASSERT_EQ(receiver->finishes().size(), 1);
    // A finish made up at the time limit carries false, so true shows that this one came from the
    // helper.
    EXPECT_TRUE(receiver->finishes().first().result);
    EXPECT_EQ(receiver->processed().size(), 6);
    const Folders rows = receiver->finishes().first().folders;
    EXPECT_EQ(rows.size(), 6);
    for (const QList<qint64> &row : rows)
        EXPECT_EQ(row.last(), HelperProtocol::code(ErrorKind::Success));
}

TEST_F(XPCUtilTest, AConnectionThatBreaksFinishesItsRequestsAsFailed)
{
    // The fake tells an acceptable version and then drops the connection on the first operation,
    // so the break comes after the request was sent and not while connecting.
    FakeHelper fake(socketPath(), {QStringLiteral("1.1"), /*closeOnOperation=*/true, std::nullopt, {}});
    ASSERT_TRUE(fake.isListening());
    auto xpc = client();
    auto receiver = std::make_shared<RecordingReceiver>();

    xpc->operation({{QStringLiteral("/nowhere/a"), {0, 0}}}, receiver, kDelete, 1);

    ASSERT_TRUE(receiver->waitForEnd());
    ASSERT_EQ(receiver->finishes().size(), 1);
    // The sent row is kept and GetRoot is appended to it, so the receiver still learns about the
    // item although no reply came.
    EXPECT_EQ(receiver->finishes().first().folders.value(QStringLiteral("/nowhere/a")),
              (QList<qint64>{0, 0, HelperProtocol::code(ErrorKind::GetRoot)}));
}

TEST_F(XPCUtilTest, TheEditionWithoutServiceFailsAtConnectionAndTheRequestEndsAsFailed)
{
    auto xpc = client(QStringLiteral("Zentidy"));
    auto receiver = std::make_shared<RecordingReceiver>();
    const QString a = file(QStringLiteral("kept"));

    xpc->operation({{a, {0, 0}}}, receiver, kDelete, 2);
    xpc->operation({}, nullptr, HelperProtocol::code(OperationType::Dns), -1);

    // Read without waiting: connecting fails inside the call to operation. Both requests print the
    // line, the one without a receiver included.
    EXPECT_EQ(m_printed.count(QStringLiteral("XPCService Error: ")), 2);
    ASSERT_TRUE(receiver->waitForEnd());
    ASSERT_EQ(receiver->finishes().size(), 1);
    EXPECT_FALSE(receiver->finishes().first().result);
    // The receiver gets an ordinary failed finish with 4 appended to the row {0, 0}.
    EXPECT_EQ(receiver->finishes().first().folders.value(a), (QList<qint64>{0, 0, 4}));
    EXPECT_TRUE(receiver->processed().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(a));
    // Without a service name there is nothing to connect to, and the client does not try to
    // install a helper for it.
    EXPECT_EQ(m_installer->calls.load(), 0);
}

TEST_F(XPCUtilTest, AMissingHelperThatCannotBeInstalledReachesTheReceiverAsInstallFailure)
{
    m_installer->result = HelperInstaller::AuthorizationCanceled;
    auto c = configuration(QStringLiteral("ZentidyPro"), socketPath(), m_installer, m_printed);
    // The limit is 20 ms in all, since an item adds nothing. It passes soon after the install
    // failure, so a request that was not yet marked as ended would get a second ending.
    c.timeLimit = 20ms;
    c.timeLimitPerItem = 0ms;
    auto xpc = XPCUtil::create(c);
    auto receiver = std::make_shared<RecordingReceiver>();

    xpc->operation({{QStringLiteral("/nowhere/a"), {0, 0}}}, receiver, kDelete, 9);

    ASSERT_TRUE(receiver->waitForEnd());
    // The receiver gets the installer's code as text, which HelperInstaller::failureMessage can
    // turn into a message.
    EXPECT_EQ(receiver->installFailures(), QStringList{QStringLiteral("1021")});
    EXPECT_EQ(receiver->moduleIndices(), QList<qint64>{9});
    EXPECT_TRUE(receiver->finishes().isEmpty());
    EXPECT_EQ(m_installer->calls.load(), 1);
    // The time limit that follows adds nothing: a mark queued past it, on the
    // queue the time limit ends requests on, comes after it.
    const auto pastTheLimit = std::make_shared<std::atomic<bool>>(false);
    // Runs after 80 ms against a limit of 20 ms. The flag is shared because the queued function
    // may still run after the test has given up waiting and returned.
    DispatchQueue::global()->asyncAfter(4 * c.timeLimit, [pastTheLimit] { *pastTheLimit = true; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return pastTheLimit->load(); }));
    EXPECT_TRUE(receiver->finishes().isEmpty());
    EXPECT_EQ(receiver->installFailures().size(), 1);
}

TEST_F(XPCUtilTest, AMissingHelperIsInstalledAndThenServesTheRequest)
{
    helpertest::HelperProcess helper;
    // Runs while the client is installing. The client already knows the socket path, so the helper
    // can be started as late as this and still be found.
    m_installer->onInstall = [&] {
        // Stands in for the install step: the helper comes up on the socket.
        return helper.start() ? 0 : int(HelperInstaller::InstallFailed);
    };
    auto xpc = XPCUtil::create(configuration(QStringLiteral("Sweepdale"), helper.socketPath(), m_installer, m_printed));
    auto receiver = std::make_shared<RecordingReceiver>();
    const QString a = file(QStringLiteral("a"));

    xpc->operation({{a, {0, 0}}}, receiver, kDelete, 1);

    ASSERT_TRUE(receiver->waitForEnd());
    // One install was enough: the client connected again afterwards and sent the same request,
    // which then ended normally.
    EXPECT_EQ(m_installer->calls.load(), 1);
    ASSERT_EQ(receiver->finishes().size(), 1);
    EXPECT_EQ(receiver->finishes().first().folders.value(a), (QList<qint64>{0, 0, 1}));
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST_F(XPCUtilTest, AHelperOfAnotherVersionIsReinstalledAndFailsWhenItStaysSo)
{
    // The installer carries version 1.1. The client finds 0.9, installs, finds 0.9 again and gives
    // up, because the fake stays as it is.
    FakeHelper fake(socketPath(), {QStringLiteral("0.9"), false, std::nullopt, {}});
    ASSERT_TRUE(fake.isListening());
    auto xpc = client();
    auto receiver = std::make_shared<RecordingReceiver>();

    xpc->operation({{QStringLiteral("/nowhere/a"), {0, 0}}}, receiver, kDelete, 1);

    ASSERT_TRUE(receiver->waitForEnd());
    EXPECT_EQ(m_installer->calls.load(), 1);
    // The install step itself returned 0. The failure comes from the version check made after it.
    EXPECT_EQ(receiver->installFailures(), QStringList{QStringLiteral("1010")});
    // The version is checked before the operation is sent, so a helper of the wrong version does
    // not get to see the request.
    EXPECT_TRUE(fake.operations().isEmpty());
}

TEST_F(XPCUtilTest, AnInstallRefusedOnceFailsEveryLaterRequestWithoutAskingAgain)
{
    for (const int refusal : {int(HelperInstaller::AuthorizationCanceled), int(HelperInstaller::AuthorizationDenied),
                              int(HelperInstaller::InstallFailed)}) {
        // A new installer and a new client for each refusal: the refusal is remembered by the
        // client, and sharing one would let the first code answer for the others.
        auto installer = std::make_shared<FakeInstaller>();
        installer->result = refusal;
        auto xpc = XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), socketPath(), installer, m_printed));
        // The first request prompts and is refused. The second and third get the same code from
        // memory, so three failures go with one call.
        for (int request = 0; request < 3; ++request) {
            auto receiver = std::make_shared<RecordingReceiver>();
            xpc->operation({{QStringLiteral("/nowhere/a"), {0, request}}}, receiver, kDelete, 9);
            ASSERT_TRUE(receiver->waitForEnd()) << refusal << " " << request;
            EXPECT_EQ(receiver->installFailures(), QStringList{QString::number(refusal)}) << request;
            EXPECT_TRUE(receiver->finishes().isEmpty());
        }
        EXPECT_EQ(installer->calls.load(), 1) << refusal << ": one prompt in a run";
    }
}

TEST_F(XPCUtilTest, AHelperThatTurnsTheClientAwayIsInstalledOnceAndThenFailsAtOnce)
{
    // The installed helper admits another executable: it closes each
    // connection of this one without telling its version.
    helpertest::HelperProcess helper;
    helpertest::HelperProcess::Options options;
    // A path that is not this test's executable, so the real helper turns the connection away.
    options.authorizedClients = {QStringLiteral("/nonexistent/zentidy")};
    ASSERT_TRUE(helper.start(options));
    m_installer->result = 0; // the install step runs and says it worked
    auto xpc =
        XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed));
    for (int request = 0; request < 3; ++request) {
        auto receiver = std::make_shared<RecordingReceiver>();
        xpc->operation({{file(QStringLiteral("kept")), {0, 0}}}, receiver, kDelete, 1);
        ASSERT_TRUE(receiver->waitForEnd()) << request;
        // Being turned away looks like a helper that needs installing. After an install that
        // reports success the client is still turned away, and this becomes 1010. Later requests
        // get the same code without another install.
        EXPECT_EQ(receiver->installFailures(), QStringList{QStringLiteral("1010")}) << request;
    }
    EXPECT_EQ(m_installer->calls.load(), 1);
    EXPECT_TRUE(QFileInfo::exists(m_files + QStringLiteral("/kept")));
}

TEST_F(XPCUtilTest, TwoRequestsMeetingAMissingHelperShareOneInstall)
{
    helpertest::HelperProcess helper;
    std::atomic<bool> first{true};
    m_installer->onInstall = [&] {
        // exchange returns the old value, so the first call passes and a later one is refused. The
        // flag is atomic because the installer may be called from the client's threads.
        if (!first.exchange(false))
            return int(HelperInstaller::AuthorizationCanceled); // a second prompt would be refused
        return helper.start() ? 0 : int(HelperInstaller::InstallFailed);
    };
    auto xpc =
        XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed));
    const QString a = file(QStringLiteral("a"));
    const QString b = file(QStringLiteral("b"));
    auto one = std::make_shared<RecordingReceiver>();
    auto two = std::make_shared<RecordingReceiver>();
    xpc->operation({{a, {0, 0}}}, one, kDelete, 1);
    // Sent without waiting for the first, so the second request can meet the same missing helper
    // or an install already running.
    xpc->operation({{b, {0, 1}}}, two, kDelete, 2);
    ASSERT_TRUE(one->waitForEnd());
    ASSERT_TRUE(two->waitForEnd());
    // Both requests wait for the outcome of one install. A second call would have returned
    // AuthorizationCanceled and failed one of them.
    EXPECT_EQ(m_installer->calls.load(), 1);
    ASSERT_EQ(one->finishes().size(), 1);
    ASSERT_EQ(two->finishes().size(), 1);
    EXPECT_EQ(one->finishes().first().folders.value(a), (QList<qint64>{0, 0, 1}));
    EXPECT_EQ(two->finishes().first().folders.value(b), (QList<qint64>{0, 1, 1}));
}

// A key whose deed rests on conditions goes only to a helper that vouches
// for them: one from before them would remove the item on its own say.
TEST_F(XPCUtilTest, ARequestWithConditionsGoesOnlyToAHelperThatReadsThem)
{
    const QString a = QStringLiteral("/nowhere/a");
    const QString b = QStringLiteral("/nowhere/b");
    // Conditions belong to single keys. The request for b is sent without them and so shows what
    // an older helper may still be given.
    const KeyConditions conditions{{a, QJsonObject{{QStringLiteral("comparedWith"), QJsonObject{}}}}};
    // No packaged version to compare with: the helper found is used as it is.
    m_installer->version.clear();
    for (const char *version : {"1.0", "1.1"}) {
        SCOPED_TRACE(version);
        const bool reads = QLatin1String(version) == QLatin1String("1.1");
        // Each version gets a socket of its own, so a client cannot reach the fake of the other
        // round.
        const QString socket = m_dir.path() + QStringLiteral("/helper-%1.sock").arg(QLatin1String(version));
        // Answers each row with success, so a request that is sent ends at once and a failure must
        // have been decided by the client.
        FakeHelper fake(socket, {QLatin1String(version), false, ErrorKind::Success});
        ASSERT_TRUE(fake.isListening());
        auto xpc = XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), socket, m_installer, m_printed));
        auto conditioned = std::make_shared<RecordingReceiver>();
        auto plain = std::make_shared<RecordingReceiver>();

        xpc->operation({{a, {0, 0}}}, conditioned, kDelete, 1, conditions);
        xpc->operation({{b, {0, 1}}}, plain, kDelete, 1);

        ASSERT_TRUE(conditioned->waitForEnd());
        ASSERT_TRUE(plain->waitForEnd());
        // Version 1.0 is sent one request and 1.1 is sent both. Waiting for two in the first round
        // would run into the timeout.
        ASSERT_TRUE(fake.waitForOperations(reads ? 2 : 1));
        QStringList keys;
        for (const privileged::OperationWithFolders &sent : fake.operations())
            keys << sent.folders.keys();
        EXPECT_EQ(keys, reads ? (QStringList{a, b}) : (QStringList{b}));
        if (reads) {
            EXPECT_EQ(fake.operations().first().conditions, conditions);
        }
        ASSERT_EQ(conditioned->finishes().size(), 1);
        // For the older helper the client ends the request itself: the row {0, 0} gets the code of
        // ErrorKind::Delete, and the item is not sent at all.
        EXPECT_EQ(conditioned->finishes().first().folders.value(a),
                  (QList<qint64>{0, 0, HelperProtocol::code(reads ? ErrorKind::Success : ErrorKind::Delete)}));
        EXPECT_EQ(plain->finishes().first().folders.value(b),
                  (QList<qint64>{0, 1, HelperProtocol::code(ErrorKind::Success)}));
    }
    EXPECT_EQ(m_installer->calls.load(), 0);
}

TEST_F(XPCUtilTest, ARefusalAnswersTheRequestAndNeverInstalls)
{
    FakeHelper fake(socketPath(), {QStringLiteral("1.1"), false, ErrorKind::NotAuthorized});
    ASSERT_TRUE(fake.isListening());
    auto xpc = client();
    // The second round shows that a refusal is not remembered, unlike a refused install: the
    // request goes to the helper again and gets an answer of its own.
    for (int request = 0; request < 2; ++request) {
        auto receiver = std::make_shared<RecordingReceiver>();
        xpc->operation({{QStringLiteral("/root/a"), {0, request}}}, receiver, kDelete, 5);
        ASSERT_TRUE(receiver->waitForEnd());
        ASSERT_EQ(receiver->finishes().size(), 1);
        EXPECT_FALSE(receiver->finishes().first().result);
        // NotAuthorized concerns this one request. It arrives as an ordinary failed finish, so the
        // client has no reason to think the helper is missing or outdated.
        EXPECT_EQ(receiver->finishes().first().folders.value(QStringLiteral("/root/a")),
                  (QList<qint64>{0, request, HelperProtocol::code(ErrorKind::NotAuthorized)}));
        EXPECT_TRUE(receiver->installFailures().isEmpty());
    }
    EXPECT_EQ(m_installer->calls.load(), 0);
}

TEST_F(XPCUtilTest, TheClientReconnectsAfterTheHelperRestarts)
{
    helpertest::HelperProcess helper;
    ASSERT_TRUE(helper.start());
    auto xpc =
        XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed));
    auto first = std::make_shared<RecordingReceiver>();
    xpc->operation({{file(QStringLiteral("one")), {0, 0}}}, first, kDelete, 1);
    ASSERT_TRUE(first->waitForEnd());
    ASSERT_TRUE(first->finishes().first().result);

    // The helper is killed and has no chance to say goodbye, so the client finds out from its
    // broken connection.
    helper.process().kill();
    // Waits until the old process is gone before the new one starts on the same socket path.
    ASSERT_TRUE(helper.process().waitForFinished(5000));
    ASSERT_TRUE(helper.start());

    auto second = std::make_shared<RecordingReceiver>();
    const QString two = file(QStringLiteral("two"));
    xpc->operation({{two, {0, 1}}}, second, kDelete, 1);
    ASSERT_TRUE(second->waitForEnd());
    ASSERT_EQ(second->finishes().size(), 1);
    EXPECT_TRUE(second->finishes().first().result);
    EXPECT_FALSE(QFileInfo::exists(two));
    // The client found the new helper by connecting again. A lost connection alone does not lead
    // to an install.
    EXPECT_EQ(m_installer->calls.load(), 0);
}

// The helper answers a refusal in a few bytes; the receiver still sees
// every key it asked for, each row in the operation's shape ending in 9.
TEST_F(XPCUtilTest, ARefusalOfTheRealHelperGivesEveryKeyItsRow)
{
    helpertest::MockPolkit polkit;
    QString why;
    if (!polkit.start(&why))
        GTEST_SKIP() << why.toStdString();
    // An empty list allows no action, so polkit answers the delete with a refusal.
    ASSERT_TRUE(polkit.allow({}));
    helpertest::HelperProcess helper;
    helpertest::HelperProcess::Options options;
    options.polkitBus = polkit.address();
    ASSERT_TRUE(helper.start(options));
    auto xpc =
        XPCUtil::create(configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed));
    const QString a = file(QStringLiteral("a"));
    const QString b = file(QStringLiteral("b"));
    auto receiver = std::make_shared<RecordingReceiver>();
    // Polkit is asked about users other than root: the client connects as one.
    if (::geteuid() == 0) {
        helper.openToAllUsers();
        // Changes just the effective user, so the process can become root again later. glibc
        // applies the change to all threads, which makes the client's own thread connect as this
        // user too.
        ASSERT_EQ(::seteuid(61000), 0);
    }
    // Restores root on each way out, a failed assertion included. For a test not started as root
    // the call may fail, and the result is ignored.
    const auto asRoot = qScopeGuard([] { [[maybe_unused]] const int ignored = ::seteuid(0); });
    xpc->operation({{a, {0, 1}}, {b, {2, 3, 4, 5}}}, receiver, kDelete, 6);
    ASSERT_TRUE(receiver->waitForEnd());
    ASSERT_EQ(receiver->finishes().size(), 1);
    EXPECT_FALSE(receiver->finishes().first().result);
    EXPECT_EQ(receiver->finishes().first().moduleIndex, 6);
    // The error code follows at most the first three numbers: {0, 1} becomes {0, 1, 9}, and {2, 3,
    // 4, 5} loses its 5 and becomes {2, 3, 4, 9}.
    EXPECT_EQ(receiver->finishes().first().folders, (Folders{{a, {0, 1, 9}}, {b, {2, 3, 4, 9}}}));
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(m_installer->calls.load(), 0);
}

// The sockets a process holds open.
int socketsOf(qint64 pid)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // The entries are links to targets such as socket:[123], which do not exist as files.
    // QDir::System is needed for them to be listed.
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // Qt may put the folder's path in front of the link target, so the text is searched for
        // and not expected at the start.
        if (QFileInfo(fds.filePath(name)).symLinkTarget().contains(QLatin1String("socket:")))
            ++count;
    }
    return count;
}

// This process's sockets connected to a peer.
int ownConnections()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        sockaddr_storage peer{};
        // getpeername reads the buffer size from here and overwrites it, so it has to be set anew
        // for each descriptor.
        socklen_t size = sizeof peer;
        // getpeername fails for a socket without a peer, which leaves out listening and
        // unconnected sockets. The address itself is not used.
        if (QFileInfo(fds.filePath(name)).symLinkTarget().contains(QLatin1String("socket:"))
            && ::getpeername(name.toInt(), reinterpret_cast<sockaddr *>(&peer), &size) == 0)
            ++count;
    }
    return count;
}

// The helper closes a connection left idle; the client's next request
// connects again, whichever side let go first.
struct IdleCase {
    const char *name;
    int helperIdleMs;
    std::chrono::milliseconds clientIdle;
};

class XPCUtilIdleTest : public XPCUtilTest, public ::testing::WithParamInterface<IdleCase>
{};

TEST_P(XPCUtilIdleTest, ARequestAfterAQuietSpellIsServed)
{
    helpertest::HelperProcess helper;
    helpertest::HelperProcess::Options options;
    // Sets the helper's side of the race. The client's side is set through idleLimit below.
    options.extraArguments = {QStringLiteral("--idle-timeout-ms"), QString::number(GetParam().helperIdleMs)};
    ASSERT_TRUE(helper.start(options));
    // The listening socket and whatever else the helper holds of its own.
    ASSERT_TRUE(testsupport::spinUntil([&] { return socketsOf(helper.process().processId()) == 1; }));
    auto c = configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed);
    c.idleLimit = GetParam().clientIdle;
    auto xpc = XPCUtil::create(c);
    // The round ends when the helper is back to one socket, so the second and third rounds start
    // without a connection and have to make a new one.
    for (int round = 0; round < 3; ++round) {
        const QString item = file(QStringLiteral("item%1").arg(round));
        auto receiver = std::make_shared<RecordingReceiver>();
        xpc->operation({{item, {0, round}}}, receiver, kDelete, 2);
        ASSERT_TRUE(receiver->waitForEnd()) << "round " << round;
        ASSERT_EQ(receiver->finishes().size(), 1);
        EXPECT_TRUE(receiver->finishes().first().result) << "round " << round;
        EXPECT_FALSE(QFileInfo::exists(item));
        // The connection is gone from the helper before the next request.
        ASSERT_TRUE(testsupport::spinUntil([&] { return socketsOf(helper.process().processId()) == 1; },
                                           std::chrono::seconds(20)))
            << "round " << round;
    }
    EXPECT_EQ(m_installer->calls.load(), 0);
}

// The sides are far enough apart to know who closes: 200 ms against an hour, and 100 ms against 60
// seconds. The wait in the test is 20 seconds, so in the second case the helper's own limit cannot
// be what ends the connection.
INSTANTIATE_TEST_SUITE_P(Sides, XPCUtilIdleTest,
                         ::testing::Values(IdleCase{"HelperFirst", 200, std::chrono::hours(1)},
                                           IdleCase{"ClientFirst", 60000, std::chrono::milliseconds(100)}),
                         [](const auto &info) { return std::string(info.param.name); });

// A request without replies, and what shows that the helper carried it out.
struct UnansweredRequest {
    Folders folders;
    qint64 type = 0;
    bool withReceiver = false;
    // Polled until it returns true, since no reply announces the end of such a request.
    std::function<bool()> carriedOut;
};

// The NTFS mount, with a stand-in ntfs-3g that logs its arguments; none
// where no device node can be made.
std::optional<UnansweredRequest> ntfsMount(helpertest::HelperProcess &helper)
{
    const QString device = helper.root() + QStringLiteral("/dev/sdz1");
    testsupport::makeDir(helper.root() + QStringLiteral("/dev"));
    // Making a device node needs privileges. Without them the function returns nothing and the
    // test is skipped.
    if (::mknod(device.toUtf8().constData(), S_IFBLK | 0600, makedev(240, 77)) != 0)
        return std::nullopt;
    const QString volume = helper.folder() + QStringLiteral("/volumes/Disk");
    testsupport::makeDir(volume);
    // Two lines in the format of /proc/self/mountinfo: the root file system, and the volume
    // mounted as ntfs3 from the device made above. Here the helper finds which device belongs to
    // the folder.
    testsupport::writeFile(helper.mountInfo(),
                           "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                           "98 22 8:33 / "
                               + volume.toUtf8() + " rw,relatime shared:50 - ntfs3 " + device.toUtf8() + " rw\n");
    // Replaces the three programs the helper would run with scripts that just log their arguments,
    // so nothing is really mounted or unmounted.
    for (const QString &tool : {QStringLiteral("umount"), QStringLiteral("mount"), QStringLiteral("ntfs-3g")})
        helpertest::writeScript(helper.program(tool), helper.runLog(tool));
    const QString log = helper.runLog(QStringLiteral("ntfs-3g"));
    // The request names the device, the volume's folder with a trailing slash, and a file. It
    // counts as carried out once the ntfs-3g log holds three lines, one per argument. The check
    // copies the log's path because it is called after this function has returned.
    return UnansweredRequest{{{QStringLiteral("sdz1"), {-2, 0}},
                              {volume + QLatin1Char('/'), {-3, 0}},
                              {helper.folder() + QStringLiteral("/file.txt"), {0}}},
                             HelperProtocol::code(OperationType::AddFileToNTFS),
                             true,
                             [log] { return helpertest::readLines(log).size() == 3; }};
}

// A delete sent without a receiver.
std::optional<UnansweredRequest> deleteWithoutReceiver(helpertest::HelperProcess &helper)
{
    // Placed in the helper's own folder, since this function has no access to the fixture's
    // file().
    const QString item = helper.folder() + QStringLiteral("/files/item.log");
    testsupport::writeFile(item, "data");
    return UnansweredRequest{{{item, {0, 1}}}, kDelete, false, [item] { return !QFileInfo::exists(item); }};
}

struct UnansweredCase {
    const char *name;
    const char *action;
    // A function and not a finished request, because the paths depend on the helper that the test
    // creates while it runs.
    std::optional<UnansweredRequest> (*prepare)(helpertest::HelperProcess &);
};

class XPCUtilUnansweredTest : public XPCUtilTest, public ::testing::WithParamInterface<UnansweredCase>
{};

// The administrator takes longer to answer than the client's idle time: the
// client holds its connection until the helper has taken the request up, so
// the question is never withdrawn and the late yes is carried out; then it
// lets go as it does of any idle connection.
TEST_P(XPCUtilUnansweredTest, ALateYesIsCarriedOut)
{
    helpertest::MockPolkit polkit;
    QString why;
    if (!polkit.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString action = QString::fromLatin1(GetParam().action);
    ASSERT_TRUE(polkit.allow({action}));
    // The action is allowed, but its answer is held back until ReleaseHangingCalls. That separates
    // the late yes from the moment of the question.
    ASSERT_TRUE(polkit.leaveOpen({action}));
    helpertest::HelperProcess helper;
    // Must come before the helper starts, so that the files, the mount table and the replaced
    // programs are in place when it runs.
    const std::optional<UnansweredRequest> request = GetParam().prepare(helper);
    if (!request)
        GTEST_SKIP() << "device nodes cannot be made here";
    helpertest::HelperProcess::Options options;
    options.polkitBus = polkit.address();
    ASSERT_TRUE(helper.start(options));
    auto c = configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), m_installer, m_printed);
    // Much shorter than the time the question stays open, so a client that counted the unanswered
    // request as idle would drop its connection during the prompt.
    c.idleLimit = 20ms;
    auto xpc = XPCUtil::create(c);
    auto receiver = request->withReceiver ? std::make_shared<RecordingReceiver>() : nullptr;

    // Root is never asked: the client connects as another user, and the
    // test is root again once that connection stands.
    const int connected = ownConnections();
    if (::geteuid() == 0) {
        helper.openToAllUsers();
        // A user the password database knows: a mount belongs to its asker.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    auto asRoot = qScopeGuard([] { [[maybe_unused]] const int ignored = ::seteuid(0); });
    xpc->operation(request->folders, receiver, request->type, 4);
    // Root may be taken back only after this: a Unix socket records the peer's user when it
    // connects, and a later change no longer affects it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return ownConnections() > connected; })) << "no connection";
    // The guard covers the early exits above. From here root is taken back openly, so that a
    // failure is noticed.
    asRoot.dismiss();
    ASSERT_EQ(::seteuid(0), 0);

    ASSERT_TRUE(testsupport::spinUntil([&] { return polkit.openQuestions() == 1; })) << "no prompt";
    // The helper's sockets, the client's connection among them.
    const int held = socketsOf(helper.process().processId());
    // The user types a password: many of the client's idle spells go by,
    // as a second client of the same idle time shows by serving requests
    // of its own and letting go of each connection once it is idle.
    auto witness = XPCUtil::create(c);
    for (int round = 0; round < 5; ++round) {
        const QString item = file(QStringLiteral("witness%1").arg(round));
        auto served = std::make_shared<RecordingReceiver>();
        witness->operation({{item, {0, round}}}, served, kDelete, 5);
        ASSERT_TRUE(served->waitForEnd()) << "round " << round;
        ASSERT_FALSE(QFileInfo::exists(item));
        // The count returns to held when the witness has dropped its connection and the first
        // client has kept its own. Each round therefore proves that at least one idle spell has
        // passed.
        ASSERT_TRUE(testsupport::spinUntil([&] { return socketsOf(helper.process().processId()) == held; }, 20s))
            << "round " << round << ": the witness kept its connection, or the client let go of its own";
    }
    EXPECT_EQ(polkit.openQuestions(), 1) << "the prompt was withdrawn";
    // Lets polkit give the answer it was holding back, which is yes for this action.
    ASSERT_TRUE(polkit.control(QStringLiteral("ReleaseHangingCalls"), {}));
    EXPECT_TRUE(testsupport::spinUntil(request->carriedOut, 20s));
    // Dropping the connection would have made the helper withdraw its question, so a count of zero
    // confirms that the client held on throughout.
    EXPECT_EQ(polkit.cancelledQuestions(), 0);
    // One socket fewer than during the prompt: the client's connection is gone too, now that the
    // helper has taken the request up and the idle limit applies again.
    EXPECT_TRUE(testsupport::spinUntil([&] { return socketsOf(helper.process().processId()) == held - 1; }, 20s))
        << "the connection was held after the request was done";
    EXPECT_EQ(m_installer->calls.load(), 0);
}

// The two cases differ in the polkit action and in whether a receiver is passed. Neither gets a
// reply, so the client cannot tell from an answer when it may let go.
INSTANTIATE_TEST_SUITE_P(
    Requests, XPCUtilUnansweredTest,
    ::testing::Values(UnansweredCase{"NtfsMount", "com.quorvex.ZentidyPro.HelperTool.volumes", &ntfsMount},
                      UnansweredCase{"DeleteWithoutReceiver", "com.quorvex.ZentidyPro.HelperTool.delete",
                                     &deleteWithoutReceiver}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(XPCUtilTest, CallbacksOfNoRequestGoToTheSlotOrArePrinted)
{
    // This edition has no service, so no helper can add callbacks of its own to the ones made
    // here.
    auto xpc = client(QStringLiteral("Zentidy"));
    xpc->processedWithUrl(QStringLiteral("/x"), 3, 11);
    xpc->finishedWithResult(false, {}, 11);
    xpc->installFailWithError(QStringLiteral("1021"), 11);
    // The whole list is compared, so nothing else may be printed. An install failure prints its
    // code and not the message for it.
    EXPECT_EQ(m_printed.lines(),
              (QStringList{QStringLiteral("Deleted file: /x"), QStringLiteral("false"), QStringLiteral("1021")}));

    auto receiver = std::make_shared<RecordingReceiver>();
    // The request cannot connect, but it still puts the receiver into the slot of index 11, which
    // is what the next call relies on.
    xpc->operation({}, receiver, HelperProtocol::code(OperationType::Usb), 11);
    xpc->processedWithUrl(QStringLiteral("/y"), 3, 11);
    // Read without waiting, because processedWithUrl calls the receiver before it returns.
    EXPECT_EQ(receiver->processed(), QStringList{QStringLiteral("/y")});
}

} // namespace
