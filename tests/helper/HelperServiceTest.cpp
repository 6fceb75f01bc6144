// The helper as a process: service calls, admission, frames and dispatch.
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

// Starts a helper process for each test and speaks to it over its socket, checking replies,
// output, exit status and files on disk. Bad input is met in two ways. A client that is not
// admitted, or a frame that cannot be understood, gets its connection closed without an answer. A
// readable request with unusable lists is answered with false, and the connection goes on. Calls
// without a reply are followed by barrier(), which returns the messages that came in before it and
// so shows both that the call was handled and that it stayed silent.
class HelperService : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(helper.start()); }
    HelperProcess helper;
};

// The length is four bytes, big-endian, and counts the payload without itself: "[1]" is sent as 00
// 00 00 03 and then its three bytes.
QByteArray frameOf(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

} // namespace

TEST_F(HelperService, AnswersVersionAndEndpoint)
{
    HelperClient client(helper.socketPath());
    ASSERT_TRUE(client.send(GetVersion{11}));
    auto reply = client.next();
    ASSERT_TRUE(reply);
    // Refers into reply, so these checks must be done before reply is assigned the next message. A
    // reply of another kind makes std::get throw, which fails the test.
    const auto &version = std::get<GetVersionReply>(*reply);
    EXPECT_EQ(version.requestId, 11);
    EXPECT_EQ(version.version, QStringLiteral("1.1"));

    ASSERT_TRUE(client.send(ConnectWithEndpoint{12}));
    reply = client.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::get<ConnectWithEndpointReply>(*reply).endpoint, helper.socketPath());
    // The endpoint leads to the same helper.
    HelperClient second(std::get<ConnectWithEndpointReply>(*reply).endpoint);
    EXPECT_TRUE(second.barrier().isEmpty());
}

TEST_F(HelperService, SocketIsReadableAndWritableByOwnerAndGroupOnly)
{
    struct stat st {};
    ASSERT_EQ(::stat(helper.socketPath().toUtf8().constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask takes in the set-id and sticky bits too, so none of those may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST_F(HelperService, ExitWithCodeLogsAndEndsWithThatStatus)
{
    HelperClient client(helper.socketPath());
    ASSERT_TRUE(client.send(ExitWithCode{3}));
    ASSERT_TRUE(helper.process().waitForFinished(5000));
    // Checked along with the code because an exit code means something only after a normal exit,
    // not after a crash.
    EXPECT_EQ(helper.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.process().exitCode(), 3);
    EXPECT_TRUE(helper.standardError().contains("exit with code 3\n"));
}

TEST_F(HelperService, UninstallWithoutInstalledHelperComplainsAndKeepsServing)
{
    // Just the service file is created. The executable is missing, so the removal fails at its
    // first step.
    const QString service =
        helper.root() + QStringLiteral("/etc/systemd/system/com.quorvex.ZentidyPro.HelperTool.service");
    testsupport::writeFile(service, "[Service]\n");
    HelperClient client(helper.socketPath());
    ASSERT_TRUE(client.send(Uninstall{}));
    // Also the wait for the uninstall to be handled: the output and the file are looked at only
    // after it.
    EXPECT_TRUE(client.barrier().isEmpty()) << "uninstall sends no reply";
    EXPECT_EQ(helper.standardOutput(), QByteArray("error in uninstalling helper tool\n"));
    EXPECT_TRUE(QFile::exists(service)) << "the second file is not tried after the first failed";
    EXPECT_TRUE(helper.isRunning());
}

TEST_F(HelperService, UninstallRemovesTheInstalledFiles)
{
    const QString executable = helper.root() + QStringLiteral("/usr/local/libexec/com.quorvex.ZentidyPro.HelperTool");
    // The common stem of both unit files; the suffix is added at each use.
    const QString units = helper.root() + QStringLiteral("/etc/systemd/system/com.quorvex.ZentidyPro.HelperTool");
    testsupport::writeFile(executable, "binary");
    testsupport::writeFile(units + QStringLiteral(".socket"), "[Socket]\n");
    testsupport::writeFile(units + QStringLiteral(".service"), "[Service]\n");
    HelperClient client(helper.socketPath());
    ASSERT_TRUE(client.send(Uninstall{}));
    client.barrier();
    EXPECT_FALSE(QFile::exists(executable));
    EXPECT_FALSE(QFile::exists(units + QStringLiteral(".socket")));
    EXPECT_FALSE(QFile::exists(units + QStringLiteral(".service")));
    // Success prints nothing, in contrast to the error line of the failed uninstall.
    EXPECT_TRUE(helper.standardOutput().isEmpty());
}

struct RefusalCase {
    const char *name;
    QStringList extraArguments;
    // Left empty, the harness keeps its default clients, so that such a case is refused for its
    // arguments alone.
    QStringList clients;
};

// GoogleTest finds this overload by the argument's type and shows the case by name; without it the
// failure output would be a dump of the object's bytes.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperAdmission : public ::testing::TestWithParam<RefusalCase>
{};

TEST_P(HelperAdmission, RefusesWithoutAnAnswer)
{
    HelperProcess helper;
    HelperProcess::Options options;
    if (!GetParam().clients.isEmpty())
        options.authorizedClients = GetParam().clients;
    options.extraArguments = GetParam().extraArguments;
    ASSERT_TRUE(helper.start(options));
    const QString victim = helper.folder() + QStringLiteral("/keep");
    testsupport::writeFile(victim, "data");
    HelperClient client(helper.socketPath());
    OperationWithFolders request;
    request.requestId = 1;
    // A well-formed delete that an admitted client would have carried out, so the file survives
    // only because of the refusal.
    request.folders = {{victim, {0, 0}}};
    request.type = HelperProtocol::code(OperationType::Delete);
    // The helper may have closed already; what matters is that nothing is done.
    client.send(request);
    client.send(GetVersion{99});
    // Waiting for the close first means the helper is done with this connection before the file is
    // checked.
    EXPECT_TRUE(client.closedWithoutAnswer());
    EXPECT_TRUE(QFile::exists(victim)) << "none of a refused client's calls runs";
    EXPECT_TRUE(helper.standardError().contains("refused connection from pid"));
    EXPECT_TRUE(helper.isRunning());
}

// One condition is broken at a time. The first case lists another program than the test's own. The
// second lists another user: run as user 1000, the test names 5242.
INSTANTIATE_TEST_SUITE_P(
    Peers, HelperAdmission,
    ::testing::Values(RefusalCase{"OtherExecutable", {}, {QStringLiteral("/bin/sh")}},
                      RefusalCase{
                          "OtherUser", {QStringLiteral("--authorized-uid"), QString::number(::getuid() + 4242)}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart of the OtherUser case: the same option with the right id admits, so the refusal
// there comes from the number and not from the option being present.
TEST(HelperAdmissionUid, AdmitsTheListedUser)
{
    HelperProcess helper;
    HelperProcess::Options options;
    options.extraArguments = {QStringLiteral("--authorized-uid"), QString::number(::getuid())};
    ASSERT_TRUE(helper.start(options));
    HelperClient client(helper.socketPath());
    EXPECT_TRUE(client.barrier().isEmpty());
}

struct FrameCase {
    const char *name;
    // Sent exactly as it stands, length included, so a case can also announce a wrong length.
    QByteArray bytes;
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperBadFrame : public HelperService, public ::testing::WithParamInterface<FrameCase>
{};

// One client connects before the bad frame and one after it, which shows that neither open
// connections nor the listener suffer from it.
TEST_P(HelperBadFrame, ClosesThatConnectionOnly)
{
    HelperClient other(helper.socketPath());
    HelperClient bad(helper.socketPath());
    ASSERT_TRUE(bad.sendRaw(GetParam().bytes));
    EXPECT_TRUE(bad.closedWithoutAnswer());
    EXPECT_TRUE(other.barrier().isEmpty());
    HelperClient later(helper.socketPath());
    EXPECT_TRUE(later.barrier().isEmpty());
}

// Empty announces a length of zero. Oversized announces 2147483647 bytes and sends two, so the
// helper has to close on the length alone; waiting for the rest would hang. The last three are
// valid JSON, but name an unknown call or lack a field, and that counts as a broken frame too.
INSTANTIATE_TEST_SUITE_P(
    Frames, HelperBadFrame,
    ::testing::Values(
        FrameCase{"NotJson", frameOf("{not json")}, FrameCase{"NotAnObject", frameOf("[1]")},
        FrameCase{"Empty", QByteArray(4, '\0')}, FrameCase{"Oversized", QByteArray::fromHex("7fffffff") + "{}"},
        FrameCase{"UnknownCall", frameOf(R"({"call":"format","requestId":1})")},
        FrameCase{"NoRequestId", frameOf(R"({"call":"getVersion"})")},
        FrameCase{"NoReplyFlag",
                  frameOf(R"({"call":"operationWithFolders","requestId":1,"folders":{},"type":1,"moduleIndex":2})")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperService, UnknownCodesAreSilent)
{
    const QString file = helper.folder() + QStringLiteral("/keep");
    testsupport::writeFile(file, "data");
    HelperClient client(helper.socketPath());
    // 3 is 1 + 2 and 5 is 1 + 4, the sums of valid codes: codes are compared whole and not taken
    // apart as flags. Unlike a known code with bad lists, an unknown one is not even answered with
    // false.
    for (qint64 code : {0, 3, -3, 5, 131, 256})
        client.operation({{file, {0, 0}}}, code, 1);
    EXPECT_TRUE(client.barrier().isEmpty());
    EXPECT_TRUE(QFile::exists(file));
}

struct MalformedCase {
    const char *name;
    qint64 type;
    // Raw JSON, because Folders holds integer lists and could not express text, fractions or a
    // missing list. FILE stands for the path, which is known only once the helper runs.
    QByteArray folders;
};

void PrintTo(const MalformedCase &c, std::ostream *os)
{
    *os << c.name;
}

// More keys than an NTFS copy takes: FILE, then `count` further names of
// `length` bytes each.
QByteArray copyWithKeys(int count, int length)
{
    QByteArray folders = R"({"FILE":[0])";
    // The running number keeps the names distinct, since equal keys would fall together in a JSON
    // object. With a count of 64 the request has 65 keys, FILE among them.
    for (int i = 0; i < count; ++i)
        folders += ",\"/" + QByteArray::number(i) + QByteArray(length, 'k') + "\":[-3]";
    return folders + "}";
}

class HelperMalformedRequest : public HelperService, public ::testing::WithParamInterface<MalformedCase>
{};

TEST_P(HelperMalformedRequest, IsAnsweredFalseAndNothingIsDone)
{
    const QString file = helper.folder() + QStringLiteral("/keep");
    testsupport::writeFile(file, "data");
    QByteArray folders = GetParam().folders;
    // Does nothing in the cases that name no file.
    folders.replace("FILE", file.toUtf8());
    const QByteArray payload = R"({"call":"operationWithFolders","requestId":5,"type":)"
        + QByteArray::number(GetParam().type) + R"(,"moduleIndex":42,"reply":true,"folders":)" + folders + "}";
    HelperClient client(helper.socketPath());
    ASSERT_TRUE(client.sendRaw(frameOf(payload)));
    const auto outcome = client.waitFinished(5);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_TRUE(outcome.finished->folders.isEmpty());
    // The module index comes back even though the request was turned down, so the sender can match
    // the answer.
    EXPECT_EQ(outcome.finished->moduleIndex, 42);
    EXPECT_TRUE(outcome.processed.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(client.barrier().isEmpty()) << "the connection goes on";
}

// Deleting and moving need at least two integers for a key, while shredding, listing and copying
// need one. A fraction is refused and not rounded. The two copy cases have the same 65 keys but
// differ in size, the larger one carrying over 128 KiB of names, so the limit on keys must hold
// for short and long requests alike.
INSTANTIATE_TEST_SUITE_P(
    Requests, HelperMalformedRequest,
    ::testing::Values(
        MalformedCase{"DeleteOneInteger", 1, R"({"FILE":[0]})"}, MalformedCase{"DeleteNoList", 1, R"({"FILE":0})"},
        MalformedCase{"ShredEmptyList", 2, R"({"FILE":[]})"}, MalformedCase{"MoveOneInteger", 4, R"({"FILE":[3]})"},
        MalformedCase{"ListingEmptyList", 64, R"({"FILE":[]})"}, MalformedCase{"CopyEmptyList", 129, R"({"FILE":[]})"},
        MalformedCase{"WifiFoldersNotAMap", 16, R"([1,2])"}, MalformedCase{"DnsTextInList", 32, R"({"x":["a"]})"},
        MalformedCase{"DeleteFractions", 1, R"({"FILE":[0.5,1]})"},
        MalformedCase{"CopyWithMoreKeysThanItTakes", 129, copyWithKeys(64, 8)},
        MalformedCase{"LargeCopyWithMoreKeysThanItTakes", 129, copyWithKeys(64, 2048)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperService, MalformedRequestWithoutReceiverIsIgnored)
{
    const QString file = helper.folder() + QStringLiteral("/keep");
    testsupport::writeFile(file, "data");
    HelperClient client(helper.socketPath());
    // The same short list as in DeleteOneInteger, but with the reply flag off: the false answer
    // has to be left out as well.
    client.operation({{file, {0}}}, OperationType::Delete, 1, false);
    EXPECT_TRUE(client.barrier().isEmpty());
    EXPECT_TRUE(QFile::exists(file));
}

// A stop ends its caller's requests under way; nothing of it is left for later ones.
TEST_F(HelperService, AStopOutlivesNothing)
{
    const QString a = helper.folder() + QStringLiteral("/a");
    const QString b = helper.folder() + QStringLiteral("/b");
    testsupport::writeFile(a, "1");
    testsupport::writeFile(b, "2");
    HelperClient controller(helper.socketPath());
    HelperClient worker(helper.socketPath());

    controller.operation({}, OperationType::Stop, 0);
    // Makes sure the stop has been handled before the other connection sends its delete; otherwise
    // the two could cross and the delete be stopped.
    EXPECT_TRUE(controller.barrier().isEmpty()) << "stop sends no reply";
    const auto outcome = worker.waitFinished(worker.operation({{b, {0, 1}}, {a, {0, 0, 4}}}, OperationType::Delete, 3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    // Success puts 1 after the integers used: {0, 1} becomes {0, 1, 1}, and with a third integer
    // {0, 0, 4} becomes {0, 0, 4, 1}.
    EXPECT_EQ(outcome.finished->folders, (Folders{{a, {0, 0, 4, 1}}, {b, {0, 1, 1}}}));
    EXPECT_FALSE(QFile::exists(a) || QFile::exists(b));
}

TEST_F(HelperService, RepliesCarryTheirOwnRequestsModuleIndex)
{
    HelperClient first(helper.socketPath());
    HelperClient second(helper.socketPath());
    // Both requests are sent before either answer is read, so the helper may have them in hand
    // together. A mixed-up index would show, and -7 checks that a negative one survives the trip.
    const qint64 one = first.operation({}, OperationType::Delete, 101);
    const qint64 two = second.operation({}, OperationType::Shredder, -7);
    const auto a = first.waitFinished(one);
    const auto b = second.waitFinished(two);
    ASSERT_TRUE(a.finished && b.finished);
    EXPECT_EQ(a.finished->moduleIndex, 101);
    EXPECT_EQ(b.finished->moduleIndex, -7);
    EXPECT_TRUE(a.finished->result && b.finished->result) << "an empty request succeeds";
}
