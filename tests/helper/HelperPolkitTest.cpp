// Polkit as the helper's boundary: the real helper asks a mock polkit
// daemon on a private bus that stands in for the system bus about another
// user's calls (root's need no question).
#include "HelperHarness.h"
#include "MockPolkit.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

// Runs the real helper process and judges it from outside: by the rows it sends back, the file
// left on disk and the calls the mock daemon recorded. The fixture starts the mock, hands its
// address to the helper and writes one file. run() then connects under another user id, sends one
// operation and waits for its end. What is allowed has to be set before the request it should
// govern. The last two groups do without the mock: they give the helper a bus address where
// nothing listens, and test refusal and the list of admitted clients.
const QString kDelete = QStringLiteral("com.quorvex.ZentidyPro.HelperTool.delete");
const QString kShred = QStringLiteral("com.quorvex.ZentidyPro.HelperTool.shred");
const QString kVolumes = QStringLiteral("com.quorvex.ZentidyPro.HelperTool.volumes");
const QString kNetwork = QStringLiteral("com.quorvex.ZentidyPro.HelperTool.network");

class HelperPolkit : public ::testing::Test
{
protected:
    // The order matters: the helper takes the bus address as a start option, so the mock must run
    // first, and the socket must be opened to all users before a foreign peer connects. A skip or
    // a failed assertion here keeps the test body from running.
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "another user's process needs root";
        QString why;
        // A machine where the mock cannot start skips these tests instead of failing them, with
        // the reason in the output.
        if (!polkit.start(&why))
            GTEST_SKIP() << why.toStdString();
        HelperProcess::Options options;
        options.polkitBus = polkit.address();
        ASSERT_TRUE(helper.start(options));
        helper.openToAllUsers();
        item = helper.folder() + QStringLiteral("/work/item");
        testsupport::writeFile(item, "data");
    }

    // A client of another user, its process alive until the test ends.
    HelperClient user()
    {
        peers.push_back(std::make_unique<ForeignPeer>(helper.socketPath(), kUser));
        EXPECT_TRUE(peers.back()->isReady());
        return HelperClient(peers.back()->take(0));
    }

    // Each call makes a new peer, so afterwards peers.back() is the process that sent this
    // request. The 4 is the module index, which the reply must bring back.
    HelperClient::Outcome run(const Folders &folders, OperationType type)
    {
        HelperClient client = user();
        return client.waitFinished(client.operation(folders, type, 4));
    }

    static constexpr uid_t kUser = 61000;
    // Members are destroyed in reverse order: the helper goes before the mock it asks, and the
    // peers go last.
    std::vector<std::unique_ptr<ForeignPeer>> peers;

    MockPolkit polkit;
    HelperProcess helper;
    QString item;
};

// A refused request is carried out in no part and every row ends in 9.
struct PolkitRefusalCase {
    const char *name;
    OperationType type;
    // Points at one of the action constants above. The test takes that one out of the allowed
    // list.
    const QString *action;
    QList<qint64> request;
    QList<qint64> row;
};

class HelperPolkitRefusal : public HelperPolkit, public ::testing::WithParamInterface<PolkitRefusalCase>
{};

// A refusal is a normal reply: result false, the module index kept, no progress reported, and the
// helper still running afterwards.
TEST_P(HelperPolkitRefusal, CarriesNothingOutAndEndsEveryRowInNine)
{
    // Everything but the operation's own action is allowed.
    QStringList others{kDelete, kShred, kVolumes, kNetwork};
    // Because the other three stay allowed, a helper that asked about the wrong action would carry
    // the request out and fail here.
    others.removeAll(*GetParam().action);
    ASSERT_TRUE(polkit.allow(others));
    const auto outcome = run({{item, GetParam().request}}, GetParam().type);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->moduleIndex, 4);
    EXPECT_TRUE(outcome.processed.isEmpty());
    EXPECT_EQ(outcome.finished->folders, (Folders{{item, GetParam().row}}));
    // The contents are read back as well, since a shred could overwrite a file without removing
    // it.
    QFile file(item);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "data");
    EXPECT_TRUE(helper.isRunning());
}

// The row keeps the integers the operation uses, drops the rest and ends in 9. Shredding uses one,
// so {3, 4} becomes {3, 9}. Deleting uses two or three, so {2, 5} becomes {2, 5, 9} and {2, 5, 7,
// 8} becomes {2, 5, 7, 9}. Moving falls under the delete action.
INSTANTIATE_TEST_SUITE_P(
    Operations, HelperPolkitRefusal,
    ::testing::Values(PolkitRefusalCase{"Delete", OperationType::Delete, &kDelete, {2, 5}, {2, 5, 9}},
                      PolkitRefusalCase{"DeleteWithChild", OperationType::Delete, &kDelete, {2, 5, 7, 8}, {2, 5, 7, 9}},
                      PolkitRefusalCase{"Shred", OperationType::Shredder, &kShred, {3, 4}, {3, 9}},
                      PolkitRefusalCase{"Move", OperationType::Move, &kDelete, {1, 2, 3}, {1, 2, 9}},
                      PolkitRefusalCase{"Listing", OperationType::UsbTrashFile, &kVolumes, {6}, {6, 9}},
                      PolkitRefusalCase{"Dns", OperationType::Dns, &kNetwork, {}, {9}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperPolkit, EachActionIsAskedForItsOwnOperation)
{
    ASSERT_TRUE(polkit.allow({kShred}));
    // Allowed to shred, but not to delete.
    const auto deleted = run({{item, {1, 2}}}, OperationType::Delete);
    ASSERT_TRUE(deleted.finished);
    EXPECT_EQ(deleted.finished->folders.value(item), (QList<qint64>{1, 2, 9}));
    EXPECT_TRUE(QFileInfo::exists(item));
    // The refused delete left the file in place, so the shred has something to work on. Success
    // appends 1 where a refusal appends 9: {1} becomes {1, 1}.
    const auto shredded = run({{item, {1}}}, OperationType::Shredder);
    ASSERT_TRUE(shredded.finished);
    EXPECT_TRUE(shredded.finished->result);
    EXPECT_EQ(shredded.finished->folders.value(item), (QList<qint64>{1, 1}));
    EXPECT_FALSE(QFileInfo::exists(item));

    ASSERT_TRUE(polkit.allow({kDelete}));
    // The shred removed the file, so the delete needs a new one.
    testsupport::writeFile(item, "again");
    const auto again = run({{item, {1, 2}}}, OperationType::Delete);
    ASSERT_TRUE(again.finished);
    EXPECT_TRUE(again.finished->result);
    EXPECT_FALSE(QFileInfo::exists(item));
}

TEST_F(HelperPolkit, AsksForTheCallingProcessWithItsStartTime)
{
    ASSERT_TRUE(polkit.allow({kDelete}));
    ASSERT_TRUE(run({{item, {1, 2}}}, OperationType::Delete).finished);
    // Works because the peer outlives run(): its /proc entry is still there to compare with.
    const pid_t pid = peers.back()->pid();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts after the last one. The first piece is then field 3, the state, and index 19
    // is field 22, the start time.
    const QByteArray startTime = text.mid(text.lastIndexOf(')') + 2).split(' ').at(19);
    const QByteArray calls = polkit.calls();
    const QByteArray line = calls.mid(calls.indexOf("CheckAuthorization"));
    ASSERT_FALSE(line.isEmpty()) << calls.toStdString();
    EXPECT_TRUE(line.contains("unix-process")) << line.toStdString();
    EXPECT_TRUE(line.contains(kDelete.toUtf8())) << line.toStdString();
    EXPECT_TRUE(line.contains("pid")) << line.toStdString();
    EXPECT_TRUE(line.contains(QByteArray::number(pid))) << line.toStdString();
    EXPECT_TRUE(line.contains("start-time")) << line.toStdString();
    EXPECT_TRUE(line.contains(startTime)) << line.toStdString();
    EXPECT_TRUE(line.contains("uid")) << line.toStdString();
}

TEST_F(HelperPolkit, StopNeedsAnActionAlreadyAllowed)
{
    // Refused: a stop from a caller who may not delete changes nothing.
    HelperClient client = user();
    client.operation({}, OperationType::Stop, 0, false);
    // Comes before allow(), so that the stop is judged while nothing is allowed yet.
    client.barrier();
    ASSERT_TRUE(polkit.allow({kDelete}));
    const auto outcome = run({{item, {1, 2}}}, OperationType::Delete);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result) << "the refused stop did not stop the next delete";
}

TEST(HelperPolkitAbsent, NoBusRefusesEveryRequest)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's process needs root";
    HelperProcess helper;
    HelperProcess::Options options;
    // The path lies in the helper's own folder and nothing creates it, so connecting to the bus
    // must fail.
    options.polkitBus = QStringLiteral("unix:path=") + helper.folder() + QStringLiteral("/no-bus");
    ASSERT_TRUE(helper.start(options));
    helper.openToAllUsers();
    const QString item = helper.folder() + QStringLiteral("/item");
    testsupport::writeFile(item, "data");
    ForeignPeer other(helper.socketPath(), 61000);
    ASSERT_TRUE(other.isReady());
    HelperClient client(other.take(0));
    const auto outcome = client.waitFinished(client.operation({{item, {1, 2}}}, OperationType::Delete, 0));
    ASSERT_TRUE(outcome.finished);
    // The same row as for a polkit refusal: a caller cannot tell the two apart by it.
    EXPECT_EQ(outcome.finished->folders.value(item), (QList<qint64>{1, 2, 9}));
    EXPECT_TRUE(QFileInfo::exists(item));
}

// Installed, the helper gets no --authorized-client: the install step's list names the clients.
struct ClientListCase {
    const char *name;
    bool write;
    // Applied only when the list is written, so it has no effect in the NoList case.
    QFile::Permissions permissions;
    bool admitted;
};

class HelperClientList : public ::testing::TestWithParam<ClientListCase>
{};

TEST_P(HelperClientList, AdmitsOnlyWhatRootAloneListed)
{
    HelperProcess helper;
    const QString list = helper.root() + QStringLiteral("/etc/zentidy-helper/clients");
    if (GetParam().write) {
        // The test's own executable is on the second line, so the helper has to read past the
        // first entry.
        testsupport::writeFile(list, "/usr/bin/zentidy\n" + selfExecutable().toUtf8() + "\n");
        QFile::setPermissions(list, GetParam().permissions);
    }
    HelperProcess::Options options;
    options.authorizedClients = {};
    options.polkitBus = QStringLiteral("unix:path=") + helper.folder() + QStringLiteral("/no-bus");
    ASSERT_TRUE(helper.start(options));
    HelperClient client(helper.socketPath());
    const bool sent = client.send(GetVersion{1});
    if (GetParam().admitted) {
        ASSERT_TRUE(sent);
        EXPECT_TRUE(client.next().has_value());
    } else {
        // Refused, the client is told by a close: the helper may close before
        // the request is even all sent, and then the send fails.
        EXPECT_TRUE(!sent || client.closedWithoutAnswer());
    }
    // Polkit decides, so the socket is open to every local user.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(helper.socketPath()).constData(), &st), 0);
    // Checked in the refused cases too: the list turns those clients away, not the mode of the
    // socket.
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

// Mode 0644: others may read the list but not write it. The two writable cases below add one write
// bit each, giving 0646 and 0664, and either is enough to have the list ignored.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

INSTANTIATE_TEST_SUITE_P(
    Lists, HelperClientList,
    ::testing::Values(ClientListCase{"Listed", true, kOwnerOnly, true},
                      ClientListCase{"NoList", false, kOwnerOnly, false},
                      ClientListCase{"WritableByOthers", true, kOwnerOnly | QFile::WriteOther, false},
                      ClientListCase{"WritableByGroup", true, kOwnerOnly | QFile::WriteGroup, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
