// Delete, shred, move and listing through the real helper.
#include "HelperHarness.h"

#include "fs/ComparedTwins.h"
#include "fs/OpenedItem.h"

#include "support/DiskUsage.h"
#include "support/Mounted.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cctype>
#include <functional>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

// Runs file operations through a live helper process and checks both its answers and what is left
// on the disk. A test lays out files under home, sends a map of keys to rows of numbers through a
// HelperClient, and waits for an Outcome: processed holds the items reported on the way, finished
// the closing result with a row for each key. A closing row is built from the sent one, and for
// delete, shred and move it ends in a status code, 1 for success. The parameterised suites derive
// from HelperFiles and so share its process, folders and run(). Sizes and contents have to be
// taken before the request, because afterwards the files may be gone.
constexpr qint64 kBlock = 1024 * 1024;

class HelperFiles : public ::testing::Test
{
protected:
    // The file in outside is the witness for the tests with links and mounts: it must survive
    // whatever is asked for under home. A fatal failure here keeps the test body from running with
    // unset paths.
    void SetUp() override
    {
        ASSERT_TRUE(helper.start());
        home = helper.folder() + QStringLiteral("/home");
        outside = helper.folder() + QStringLiteral("/outside");
        testsupport::makeDir(home);
        testsupport::writeFile(outside + QStringLiteral("/precious"), "keep me");
    }

    // Makes a new connection for each request, so a test that runs twice speaks to the same helper
    // through two clients. Tests that need the client afterwards, or want no reply or extra
    // conditions, build their own instead.
    HelperClient::Outcome run(const Folders &folders, OperationType type, qint64 moduleIndex = 5)
    {
        HelperClient client(helper.socketPath());
        return client.waitFinished(client.operation(folders, type, moduleIndex));
    }

    // The name may hold slashes, as in "dir/inner"; writeFile() is relied on to make the folders
    // in between. Returns the full path, which serves as a key unchanged.
    QString file(const QString &name, const QByteArray &content = "data")
    {
        const QString path = home + QLatin1Char('/') + name;
        testsupport::writeFile(path, content);
        return path;
    }

    // Keeps the order of arrival, so comparing the list checks the order of the reports as well as
    // their names.
    static QStringList urls(const HelperClient::Outcome &outcome)
    {
        QStringList list;
        for (const auto &p : outcome.processed)
            list.append(p.url);
        return list;
    }

    // GoogleTest builds a new fixture for each test, so each one has its own process and folders
    // and sees nothing an earlier test left.
    HelperProcess helper;
    QString home;
    QString outside;
};

} // namespace

TEST_F(HelperFiles, DeleteRemovesItemsInOrderWithRowsOfTheirOwnShape)
{
    const QString folder = home + QStringLiteral("/cache");
    testsupport::writeFile(folder + QStringLiteral("/deep/x.bin"), QByteArray(300, 'x'));
    const QString single = file(QStringLiteral("b.log"), "12345");
    // Both sizes are measured now, as there is nothing left to measure once the helper is done.
    const qint64 singleLeaves = testsupport::leavingBytes(single);
    const qint64 folderLeaves = testsupport::leavingBytes(folder);
    const auto outcome = run({{single, {2, 9}}, {folder, {2, 8, 1}}}, OperationType::Delete, 17);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->moduleIndex, 17);
    // Delete keeps the whole row and appends the code, even where the row already ends in 1: {2,
    // 9} becomes {2, 9, 1} and {2, 8, 1} becomes {2, 8, 1, 1}.
    EXPECT_EQ(outcome.finished->folders, (Folders{{single, {2, 9, 1}}, {folder, {2, 8, 1, 1}}}));
    ASSERT_EQ(outcome.processed.size(), 2);
    EXPECT_EQ(outcome.processed[0].url, single) << "ascending order: \"b.log\" < \"cache\"";
    EXPECT_EQ(outcome.processed[0].size, singleLeaves) << "its blocks, not its 5 bytes";
    EXPECT_EQ(outcome.processed[1].url, folder);
    EXPECT_EQ(outcome.processed[1].size, folderLeaves) << "a folder: the blocks of all it held";
    EXPECT_EQ(outcome.processed[1].moduleIndex, 17);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(single));
}

// A large delete reports its items in groups: every item once, in order,
// and all of them before the finish.
TEST_F(HelperFiles, DeleteReportsEveryItemInOrderBeforeItsFinish)
{
    Folders request;
    QStringList expected;
    // This makes 197 items. Four digits with leading zeros keep the order of the names equal to
    // the order of the numbers; without them "f10" would sort before "f2" and the expected list
    // would be wrong.
    for (int i = 0; i < 3 * 64 + 5; ++i) {
        const QString path = file(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0')), "x");
        request.insert(path, {0, i});
        expected.append(path);
    }
    // The client outlives the request here, because the barrier further down has to look at the
    // same connection for late messages.
    HelperClient client(helper.socketPath());
    const auto outcome = client.waitFinished(client.operation(request, OperationType::Delete, 3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_EQ(urls(outcome), expected);
    EXPECT_TRUE(client.barrier().isEmpty()) << "nothing after the finish";
}

// The size a delete reports is what left the disk: a name whose file has
// another one frees nothing, a sparse file only the blocks it holds, a
// folder what it held but for files named elsewhere too.
TEST_F(HelperFiles, DeleteReportsTheBytesThatLeftTheDisk)
{
    // Its second name lies in outside and is not part of the request, so removing this one frees
    // no blocks and the expected size is 0, not 40000.
    const QString linked = file(QStringLiteral("linked.bin"), QByteArray(40'000, 'l'));
    testsupport::hardLink(linked, outside + QStringLiteral("/linked.bin"));
    const QString sparse = home + QStringLiteral("/sparse.img");
    testsupport::writeSparse(sparse, 64 * kBlock, 3000);
    const QString folder = home + QStringLiteral("/cache");
    testsupport::writeFile(folder + QStringLiteral("/own"), QByteArray(20'000, 'o'));
    // Of the 70000 bytes in the folder, these 50000 stay on the disk under their outside name; the
    // folder's size must count the blocks of "own" without them.
    testsupport::writeFile(folder + QStringLiteral("/sub/shared"), QByteArray(50'000, 's'));
    testsupport::hardLink(folder + QStringLiteral("/sub/shared"), outside + QStringLiteral("/shared"));
    const QHash<QString, qint64> leaving{{linked, testsupport::leavingBytes(linked)},
                                         {sparse, testsupport::leavingBytes(sparse)},
                                         {folder, testsupport::leavingBytes(folder)}};
    // These two check the test's own ground: the link must really share its file, and the file
    // system must really leave holes. Otherwise the sizes below would match without proving
    // anything.
    ASSERT_EQ(leaving.value(linked), 0);
    ASSERT_LT(leaving.value(sparse), kBlock);

    const auto outcome = run({{linked, {1, 0}}, {sparse, {1, 1}}, {folder, {1, 2}}}, OperationType::Delete);

    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    ASSERT_EQ(outcome.processed.size(), 3);
    // The fallback of -1 makes a report for an item that was not asked for fail, where a default
    // of 0 could pass for the linked file's size.
    for (const auto &p : outcome.processed)
        EXPECT_EQ(p.size, leaving.value(p.url, -1)) << p.url.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sparse));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/linked.bin")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/shared")));
}

// One spelling of a key and the file it is about. Where removed is false, onDisk names the file
// that a wrong reading of the key would hit.
struct KeyCase {
    const char *name;
    const char *onDisk; // created under home
    const char *key;    // HOME stands for the home folder
    bool removed;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperDeleteKey : public HelperFiles, public ::testing::WithParamInterface<KeyCase>
{};

TEST_P(HelperDeleteKey, IsDecodedOnlyWhenItIsAFileUrl)
{
    // Both names exist; only the one the key really names may go.
    file(QStringLiteral("a b"));
    // This name is the decoded "a b" with its blank still encoded, so a key decoded once too often
    // or too seldom hits the wrong one of the two.
    file(QStringLiteral("a%20b"));
    file(QStringLiteral("c+d"));
    const QString key = QString::fromUtf8(GetParam().key).replace(QStringLiteral("HOME"), home);
    const auto outcome = run({{key, {0, 0}}}, OperationType::Delete);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->result, GetParam().removed);
    // The client finds its rows by the text it sent, so the decoded path must not take the key's
    // place.
    EXPECT_EQ(outcome.finished->folders.keys(), QStringList{key}) << "the row is filed under the key as sent";
    const QString target = home + QLatin1Char('/') + QString::fromUtf8(GetParam().onDisk);
    EXPECT_EQ(QFileInfo::exists(target), !GetParam().removed);
    if (GetParam().removed) {
        ASSERT_EQ(outcome.processed.size(), 1);
        EXPECT_EQ(outcome.processed[0].url, key);
    }
    // Counts the survivors to catch a wrong file going along with the right one or in its place:
    // one of three removed leaves 2, a refused key leaves 3.
    int left = 0;
    for (const char *name : {"a b", "a%20b", "c+d"})
        left += QFileInfo::exists(home + QLatin1Char('/') + QLatin1String(name));
    EXPECT_EQ(left, GetParam().removed ? 2 : 3);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelperDeleteKey,
                         ::testing::Values(KeyCase{"PlainPathIsLiteral", "a%20b", "HOME/a%20b", true},
                                           KeyCase{"PlainPathWithBlank", "a b", "HOME/a b", true},
                                           KeyCase{"FileUrlDecodedOnce", "a b", "file://HOME/a%20b", true},
                                           KeyCase{"FileUrlPlusSign", "c+d", "file://HOME/c%2Bd", true},
                                           KeyCase{"FileUrlEncodedPercent", "a%20b", "file://HOME/a%2520b", true},
                                           KeyCase{"NulCutsNothingShort", "a b", "file://HOME/a b%00/x", false},
                                           KeyCase{"RelativePathRefused", "a b", "a b", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperFiles, DeleteOfFolderAndItsItemFailsTheInnerKey)
{
    // The folder's path is the beginning of the inner one and sorts before it, so the folder goes
    // first and takes the item along. When the inner key's turn comes nothing is there, and it
    // gets code 3 and no report, although the file is indeed gone.
    const QString folder = home + QStringLiteral("/dir");
    const QString inner = file(QStringLiteral("dir/inner"));
    const auto outcome = run({{inner, {0, 1}}, {folder, {0, 0}}}, OperationType::Delete);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->folders.value(folder), (QList<qint64>{0, 0, 1}));
    EXPECT_EQ(outcome.finished->folders.value(inner), (QList<qint64>{0, 1, 3}));
    EXPECT_EQ(urls(outcome), QStringList{folder});
}

TEST_F(HelperFiles, DeleteNeverFollowsLinks)
{
    const QString folder = home + QStringLiteral("/junk");
    testsupport::makeDir(folder);
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/to-outside")));
    // Two ways to meet a link: as an entry inside a folder being emptied, and as the requested
    // item itself. In both the link goes and its target stays.
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/link")));
    const auto outcome = run({{folder, {0, 0}}, {home + QStringLiteral("/link"), {0, 1}}}, OperationType::Delete);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // exists() looks through a link and would also say no if the link were still there but its
    // target gone; isSymLink() asks about the link itself.
    EXPECT_FALSE(QFileInfo(home + QStringLiteral("/link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious")));
}

// A folder that is a mount of another folder shows that folder's files:
// the helper removes none of them, and nothing beside it is harmed.
TEST_F(HelperFiles, DeleteLeavesTheEntriesOfAFolderMountedFromElsewhere)
{
    const QString shown = home + QStringLiteral("/Trash/files");
    testsupport::makeDir(shown);
    const QString own = file(QStringLiteral("own.log"));
    Mounted mount(outside, shown);
    // Mounting needs rights that an ordinary test run does not have. Without the mount the file
    // would not be there under this path, and the failure would be that of a missing item.
    if (!mount.mounted())
        GTEST_SKIP() << "needs root and a mount";
    const QString borrowed = shown + QStringLiteral("/precious");
    const auto outcome = run({{borrowed, {1, 1}}, {own, {1, 2}}}, OperationType::Delete);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    // One refused key makes the overall result false but does not stop the others: the borrowed
    // file sorts first and gets 3, and own.log is still removed and gets 1.
    EXPECT_EQ(outcome.finished->folders, (Folders{{borrowed, {1, 1, 3}}, {own, {1, 2, 1}}}));
    EXPECT_EQ(urls(outcome), QStringList{own});
    // With the mount gone, the file is read through its own folder, which shows what is really
    // stored there.
    mount.release();
    QFile kept(outside + QStringLiteral("/precious"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
}

TEST_F(HelperFiles, DeleteOfMissingItemIsNotDeletable)
{
    const QString present = file(QStringLiteral("present"));
    // "missing" sorts before "present", so the failure comes first and the test shows that the
    // helper goes on after it.
    const QString missing = home + QStringLiteral("/missing");
    const auto outcome = run({{missing, {1, 1}}, {present, {1, 2}}}, OperationType::Delete);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->folders, (Folders{{missing, {1, 1, 3}}, {present, {1, 2, 1}}}));
    EXPECT_EQ(urls(outcome), QStringList{present});
}

TEST_F(HelperFiles, DeleteWithoutReceiverStillDeletes)
{
    const QString doomed = file(QStringLiteral("doomed"));
    HelperClient client(helper.socketPath());
    // The last argument asks for no reply, so there is no finish to wait for.
    client.operation({{doomed, {0, 0}}}, OperationType::Delete, 1, false);
    // Stands in for the wait: without it the check below could run before the helper has got to
    // the request. Its empty result also shows that no report was sent against the client's wish.
    EXPECT_TRUE(client.barrier().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(doomed));
}

TEST_F(HelperFiles, ShredOverwritesInPlaceThenRemoves)
{
    // Three bytes over a whole block, so that the short piece at the end must be overwritten too.
    const QByteArray original(kBlock + 3, 'A');
    const QString path = file(QStringLiteral("secret"), original);
    // A descriptor kept open shows what became of the old blocks.
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY);
    // The descriptor has to be open before the request. It keeps the file's data readable after
    // the name is removed, which is the only way left to see what was written there.
    ASSERT_GE(fd, 0);
    const auto outcome = run({{path, {4, 99}}}, OperationType::Shredder, 8);
    // The buffer is 10 bytes longer than the file, so a file that has grown would show in the
    // count read as well as one that was cut.
    QByteArray after(original.size() + 10, '\0');
    const ssize_t n = ::pread(fd, after.data(), size_t(after.size()), 0);
    ::close(fd);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    // Shred keeps the first value of the row and puts the code after it: {4, 99} becomes {4, 1},
    // and the 99 is dropped.
    EXPECT_EQ(outcome.finished->folders, (Folders{{path, {4, 1}}}));
    ASSERT_EQ(outcome.processed.size(), 1);
    // Shred reports the file's length, unlike delete, which reports the blocks that were freed.
    EXPECT_EQ(outcome.processed[0].size, original.size());
    EXPECT_EQ(n, original.size()) << "never truncated";
    // New bytes may happen to be an 'A'. Were they random, about 1 in 256 would be, some 4096 of
    // 1048579, well below the limit of 10485; an untouched file would have them all.
    EXPECT_LT(after.left(n).count('A'), original.size() / 100) << "every byte was rewritten";
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(helper.standardOutput().contains("- - - - -\npass_count: 1\n"));
}

TEST_F(HelperFiles, ShredReportsEachFileWithItsLength)
{
    const QString empty = file(QStringLiteral("0"), {});
    const QString block = file(QStringLiteral("1"), QByteArray(kBlock, 'b'));
    const QString tail = file(QStringLiteral("2"), QByteArray(kBlock + 3, 't'));
    // The keys are sent out of order and come back ascending, which is why the reports below can
    // be checked by position. The empty file has nothing to overwrite, yet it gets its report with
    // size 0.
    const auto outcome = run({{tail, {2}}, {empty, {0}}, {block, {1}}}, OperationType::Shredder);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    ASSERT_EQ(outcome.processed.size(), 3);
    EXPECT_EQ(outcome.processed[0].url, empty);
    EXPECT_EQ(outcome.processed[0].size, 0);
    EXPECT_EQ(outcome.processed[1].size, kBlock);
    EXPECT_EQ(outcome.processed[2].size, kBlock + 3);
    // The output is counted over the whole process, so this relies on the helper having served no
    // other shred in this test.
    EXPECT_EQ(helper.standardOutput().count("pass_count: 1\n"), 3);
}

// An item that must not be shredded, together with the file that would suffer if it were.
struct RefusedShred {
    const char *name;
    // Creates the item and returns its key, so calling it changes the disk; it is to be called
    // once.
    std::function<QString(const QString &home, const QString &outside)> make;
    // Only names the file to compare before and after and creates nothing. An empty path means
    // that there is none.
    QString (*survivor)(const QString &home, const QString &outside);
};

void PrintTo(const RefusedShred &c, std::ostream *os)
{
    *os << c.name;
}

class HelperShredRefusal : public HelperFiles, public ::testing::WithParamInterface<RefusedShred>
{};

TEST_P(HelperShredRefusal, LeavesEverythingAsItWas)
{
    // make() comes first because the surviving file may be one it creates, as "dir/in" is in the
    // Folder case; read any earlier, its content would be empty.
    const QString key = GetParam().make(home, outside);
    const QString survivor = GetParam().survivor(home, outside);
    QFile before(survivor);
    // With no survivor the path is empty, the open fails and the content stays empty; the early
    // return below then skips the comparison.
    const QByteArray content = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    const auto outcome = run({{key, {6, 1}}}, OperationType::Shredder);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    // The row {6, 1} becomes {6, 5}: the first value is kept and 5 is the code of a failed shred.
    // Its last value had been 1, so an echoed row would look like a success.
    EXPECT_EQ(outcome.finished->folders, (Folders{{key, {6, 5}}}));
    EXPECT_TRUE(outcome.processed.isEmpty());
    QFile after(survivor);
    if (survivor.isEmpty())
        return;
    ASSERT_TRUE(after.open(QIODevice::ReadOnly)) << survivor.toStdString();
    EXPECT_EQ(after.readAll(), content);
}

// In the first three cases something else would be lost: writing through the symbolic link or the
// second hard link would destroy the outside file's bytes, and the folder holds a file nobody
// asked about. The last case has nothing to open.
INSTANTIATE_TEST_SUITE_P(
    Items, HelperShredRefusal,
    ::testing::Values(
        RefusedShred{"SymbolicLink",
                     [](const QString &home, const QString &outside) {
                         const QString link = home + QStringLiteral("/link");
                         QFile::link(outside + QStringLiteral("/precious"), link);
                         return link;
                     },
                     [](const QString &, const QString &outside) { return outside + QStringLiteral("/precious"); }},
        RefusedShred{"Folder",
                     [](const QString &home, const QString &) {
                         testsupport::writeFile(home + QStringLiteral("/dir/in"), "inside");
                         return home + QStringLiteral("/dir");
                     },
                     [](const QString &home, const QString &) { return home + QStringLiteral("/dir/in"); }},
        RefusedShred{"SecondHardLink",
                     [](const QString &home, const QString &outside) {
                         const QString link = home + QStringLiteral("/hard");
                         ::link((outside + QStringLiteral("/precious")).toUtf8().constData(),
                                link.toUtf8().constData());
                         return link;
                     },
                     [](const QString &, const QString &outside) { return outside + QStringLiteral("/precious"); }},
        RefusedShred{"MissingFile",
                     [](const QString &home, const QString &) { return home + QStringLiteral("/missing"); },
                     [](const QString &, const QString &) { return QString(); }}),
    [](const auto &info) { return std::string(info.param.name); });

// A file the deletion road would leave (here in a folder that shows another
// folder) is judged so before the first write: its bytes stay as they were.
TEST_F(HelperFiles, ShredWritesNothingTheRemoverWouldLeave)
{
    const QString shown = home + QStringLiteral("/view");
    testsupport::makeDir(shown);
    Mounted mount(outside, shown);
    if (!mount.mounted())
        GTEST_SKIP() << "needs root and a mount";
    // Seen from here it is an ordinary file with one name, so neither the link nor the hard link
    // refusal applies; what counts is that its folder shows another one.
    const QString key = shown + QStringLiteral("/precious");
    const auto outcome = run({{key, {6, 1}}}, OperationType::Shredder);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    // The refusal is filed as a failed shred, although its cause lies in the removal. The same
    // place under a delete gives code 3.
    EXPECT_EQ(outcome.finished->folders, (Folders{{key, {6, HelperProtocol::code(ErrorKind::ShredFail)}}}));
    EXPECT_TRUE(outcome.processed.isEmpty());
    mount.release();
    QFile kept(outside + QStringLiteral("/precious"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Equal bytes show that the check came before the writing. Finding the file still there would
    // not be enough, since it could have been overwritten and then left.
    EXPECT_EQ(kept.readAll(), "keep me");
}

TEST_F(HelperFiles, ShredOfMissingFileCreatesNothing)
{
    const QString missing = home + QStringLiteral("/missing");
    // The outcome is not looked at, as the refusal of a missing file has its own case above. What
    // matters here is that opening the file for writing does not bring it into being.
    run({{missing, {0}}}, OperationType::Shredder);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(HelperFiles, MoveSwitchesItemsOffAndOnAgain)
{
    const QString agents = home + QStringLiteral("/Library/LaunchAgents");
    const QString first = file(QStringLiteral("Library/LaunchAgents/one.plist"), "12");
    const QString second = file(QStringLiteral("Library/LaunchAgents/two.plist"), "345");
    // The folder for switched-off items stands beside the original and has its name plus "
    // Display". It does not exist yet; the first move has to make it.
    const QString off = home + QStringLiteral("/Library/LaunchAgents Display");

    auto outcome = run({{second, {3, 2}}, {first, {3, 1}}}, OperationType::Move, 21);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->moduleIndex, 21);
    // A moved item is filed under its new path, so the client learns the key to send for the way
    // back. The reports checked below still carry the old key.
    EXPECT_EQ(
        outcome.finished->folders,
        (Folders{{off + QStringLiteral("/one.plist"), {3, 1, 1}}, {off + QStringLiteral("/two.plist"), {3, 2, 1}}}));
    ASSERT_EQ(outcome.processed.size(), 2);
    EXPECT_EQ(outcome.processed[0].url, first) << "reported under the key as sent";
    // The length of "12": a move frees nothing, so the size is that of the file and not of freed
    // blocks.
    EXPECT_EQ(outcome.processed[0].size, 2);
    EXPECT_TRUE(QFileInfo::exists(off + QStringLiteral("/two.plist")));

    // The same operation goes the other way because the key now lies in the marked folder; nothing
    // else in the request says which way is meant.
    outcome = run({{off + QStringLiteral("/one.plist"), {3, 1}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->folders, (Folders{{first, {3, 1, 1}}}));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo(agents).isDir());
    // The log tells the operation, the user and the result, never the user's paths.
    const QByteArray log = helper.standardError();
    EXPECT_TRUE(log.contains("move for uid " + QByteArray::number(::getuid()) + ": 2 of 2 moved\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("move for uid " + QByteArray::number(::getuid()) + ": 1 of 1 moved\n"))
        << log.toStdString();
    // The folder's name and the home path are searched for separately, as a log line could leak a
    // relative path without the home part.
    EXPECT_FALSE(log.contains("LaunchAgents")) << log.toStdString();
    EXPECT_FALSE(log.contains(home.toUtf8())) << log.toStdString();
}

TEST_F(HelperFiles, AFolderMadeForSwitchedOffItemsBelongsToTheItemsOwner)
{
    // chown() to another account is refused to ordinary users, so the set-up itself could not be
    // done.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another account";
    const QString agents = home + QStringLiteral("/.config/autostart");
    const QString item = file(QStringLiteral(".config/autostart/a.desktop"));
    // Owner and group differ from each other and from root, so a folder left to root, or one with
    // the two mixed up, is noticed.
    ASSERT_EQ(::chown(agents.toUtf8().constData(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(agents.toUtf8().constData(), 0750), 0);

    const auto outcome = run({{item, {3, 0}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    struct stat made {};
    // The folder has just been made by the helper, which runs as root here; unless owner, group
    // and mode are copied over, the user could not manage their own switched-off items.
    ASSERT_EQ(::stat((agents + QStringLiteral(" Display")).toUtf8().constData(), &made), 0);
    EXPECT_EQ(made.st_uid, 4321u);
    EXPECT_EQ(made.st_gid, 4322u);
    // The mask strips the file type from st_mode and leaves the permission bits with set-id and
    // sticky. A plain mkdir() would have its mode cut by the umask, so an exact 0750 has to be set
    // on purpose.
    EXPECT_EQ(made.st_mode & 07777, 0750u);
}

// A move that must be refused. The files are made first; key is the one asked for and need not be
// among them.
struct MoveFailure {
    const char *name;
    QStringList files; // created under home
    const char *key;   // under home
};

void PrintTo(const MoveFailure &c, std::ostream *os)
{
    *os << c.name;
}

class HelperMoveFailure : public HelperFiles, public ::testing::WithParamInterface<MoveFailure>
{};

TEST_P(HelperMoveFailure, KeepsTheItemAndFilesTheRowUnderTheOldKey)
{
    for (const QString &name : GetParam().files)
        file(name, name.toUtf8());
    const QString key = home + QLatin1Char('/') + QLatin1String(GetParam().key);
    const auto outcome = run({{key, {7, 3, 99}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    // Move keeps two values of the row and then puts the code: {7, 3, 99} becomes {7, 3, 6}. As
    // nothing moved, the row stays under the key that was sent.
    EXPECT_EQ(outcome.finished->folders, (Folders{{key, {7, 3, 6}}}));
    EXPECT_TRUE(outcome.processed.isEmpty());
    for (const QString &name : GetParam().files)
        EXPECT_TRUE(QFileInfo::exists(home + QLatin1Char('/') + name)) << name.toStdString();
}

// Switching on needs the plain folder to be there already; it is not made anew. Where the name is
// taken, a rename would replace the other file and make the source vanish, so finding both
// afterwards shows that neither happened. MissingItem makes no files, and its check is the row
// alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperMoveFailure,
    ::testing::Values(
        MoveFailure{
            "SwitchOnWithoutFolder", {QStringLiteral(".config/autostart Display/x")}, ".config/autostart Display/x"},
        MoveFailure{"NameTakenInMarkedFolder",
                    {QStringLiteral(".config/autostart/x"), QStringLiteral(".config/autostart Display/x")},
                    ".config/autostart/x"},
        MoveFailure{"MissingItem", {}, ".config/autostart/none"},
        // only the start-up folders' items are ever moved
        MoveFailure{"NotAStartupFolder", {QStringLiteral("Documents/x")}, "Documents/x"},
        MoveFailure{"NotAStartupFolderSwitchedOn",
                    {QStringLiteral("Documents Display/x"), QStringLiteral("Documents/keep")},
                    "Documents Display/x"},
        // the marker counts only at the end of the folder's name
        MoveFailure{"MarkerInsideTheName", {QStringLiteral("LaunchAgents Displays/x")}, "LaunchAgents Displays/x"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperFiles, MoveRefusesAFolderNameThatIsNotUtf8)
{
    // "Agents\xff": the switched-off twin would be named from a mangled text.
    const QByteArray folderBytes = QFile::encodeName(home) + "/Agents\xff";
    // Made with system calls and raw bytes, because 0xff never occurs in UTF-8 and a QString would
    // not bring it back unchanged.
    ASSERT_EQ(::mkdir(folderBytes.constData(), 0755), 0);
    const QByteArray itemBytes = folderBytes + "/one.plist";
    const int fd = ::open(itemBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Percent-encoding carries the raw byte through the text of the request: 0xff travels as "%FF"
    // and the slashes stay, so the key is plain ASCII and the helper can decode it to the exact
    // bytes.
    const QString key = QStringLiteral("file://") + QString::fromLatin1(itemBytes.toPercentEncoding("/"));
    const auto outcome = run({{key, {3, 1}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_EQ(outcome.finished->folders, (Folders{{key, {3, 1, 6}}}));
    struct stat kept {};
    EXPECT_EQ(::lstat(itemBytes.constData(), &kept), 0) << "the item stays where it was";
    QList<QByteArray> names; // Qt's listing cannot name these bytes
    if (DIR *listing = ::opendir(QFile::encodeName(home).constData())) {
        // Skips the two entries that every folder has and keeps the rest as bytes, so that a twin
        // would be listed whatever its name had turned into.
        while (const dirent *entry = ::readdir(listing))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        ::closedir(listing);
    }
    // Comparing the whole list shows a twin under a mangled name too, which a check for one
    // expected name would miss.
    EXPECT_EQ(names, QList<QByteArray>{"Agents\xff"}) << "no twin folder was made";
    // Nor can the temporary folder's removal.
    ::unlink(itemBytes.constData());
    ::rmdir(folderBytes.constData());
}

// An item and the place it must land in; together they say which way the move goes.
struct MoveDirection {
    const char *name;
    const char *item;   // created under home
    const char *target; // where it lands, under home
};

void PrintTo(const MoveDirection &c, std::ostream *os)
{
    *os << c.name;
}

class HelperMoveDirection : public HelperFiles, public ::testing::WithParamInterface<MoveDirection>
{};

// Switched off means held in the folder whose name ends in " Display"; the
// marker anywhere else in a name does not count.
TEST_P(HelperMoveDirection, TheFolderNamesEndDecidesTheWay)
{
    const QString item = file(QLatin1String(GetParam().item));
    // Switching on does not create the plain folder, so the "On" case needs it made beforehand.
    // For the others it is there already or does not matter.
    testsupport::makeDir(home + QStringLiteral("/.config/autostart"));
    const auto outcome = run({{item, {0, 0}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    const QString target = home + QLatin1Char('/') + QLatin1String(GetParam().target);
    EXPECT_EQ(outcome.finished->folders, (Folders{{target, {0, 0, 1}}}));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(item));
}

// "Off" and "On" are each other's reverse. The last case has dots in the folder's name and shows
// that the marker goes after the full name, not before what looks like an extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperMoveDirection,
    ::testing::Values(MoveDirection{"Off", ".config/autostart/a.desktop", ".config/autostart Display/a.desktop"},
                      MoveDirection{"On", ".config/autostart Display/a.desktop", ".config/autostart/a.desktop"},
                      MoveDirection{"PlainSystemdUnits", ".config/systemd/user/x.service",
                                    ".config/systemd/user Display/x.service"},
                      MoveDirection{"FolderWithADot", ".config/systemd/user/default.target.wants/x.service",
                                    ".config/systemd/user/default.target.wants Display/x.service"}),
    [](const auto &info) { return std::string(info.param.name); });

// Switched off and on again, an item leaves no empty folder of switched-off
// items behind; while another item is still off there, its folder stays.
class HelperSwitchBack : public HelperFiles, public ::testing::WithParamInterface<const char *>
{};

// Runs three moves against one helper, each resting on the state the last one left: both items
// off, then one back, then the other.
TEST_P(HelperSwitchBack, TheLastItemSwitchedOnTakesItsFolderAlong)
{
    const QString folder = home + QLatin1Char('/') + QLatin1String(GetParam());
    const QString off = folder + QStringLiteral(" Display");
    const QString first = file(QLatin1String(GetParam()) + QStringLiteral("/one.unit"), "1");
    const QString second = file(QLatin1String(GetParam()) + QStringLiteral("/two.unit"), "2");
    auto outcome = run({{first, {2, 0}}, {second, {2, 1}}}, OperationType::Move);
    // The && also guards the access: finished is looked into only when it holds a value.
    ASSERT_TRUE(outcome.finished && outcome.finished->result);
    ASSERT_TRUE(QFileInfo(off).isDir());

    outcome = run({{off + QStringLiteral("/one.unit"), {2, 0}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished && outcome.finished->result);
    EXPECT_TRUE(QFileInfo::exists(first));
    // One item is still switched off here, so removing the marked folder now would lose it or need
    // a forced removal.
    EXPECT_TRUE(QFileInfo::exists(off + QStringLiteral("/two.unit")));

    outcome = run({{off + QStringLiteral("/two.unit"), {2, 1}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished && outcome.finished->result);
    EXPECT_TRUE(QFileInfo::exists(second));
    // The last item has left, so the emptied folder goes too, while the plain folder it belonged
    // to must stay.
    EXPECT_FALSE(QFileInfo::exists(off));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The parameters are bare paths without a name of their own, so the test's name is made from their
// letters and digits: ".config/systemd/user" gives "configsystemduser". The cast is needed because
// isalnum() is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Folders, HelperSwitchBack,
                         ::testing::Values("Library/LaunchAgents", ".config/systemd/user/default.target.wants",
                                           ".config/systemd/user"),
                         [](const auto &info) {
                             std::string name;
                             for (const char *c = info.param; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(HelperFiles, MoveNeverFollowsALinkInPlaceOfTheMarkedFolder)
{
    const QString item = file(QStringLiteral("Library/LaunchAgents/x"));
    // The link sits exactly where the marked folder is expected. Taken for a folder, it would have
    // the item land in outside, so the move must fail and leave the item in place.
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/Library/LaunchAgents Display")));
    const auto outcome = run({{item, {0, 0}}}, OperationType::Move);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_TRUE(QFileInfo::exists(item));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/x")));
}

TEST_F(HelperFiles, ListingNamesEverythingBelowEachFolder)
{
    file(QStringLiteral("usb/.hidden"));
    file(QStringLiteral("usb/App.app/Contents/Info.plist"));
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/usb/link")));
    testsupport::makeDir(home + QStringLiteral("/empty"));
    // Listing takes three kinds of key: a filled folder, an empty one and one that is not there.
    // The last two add no rows, and the missing one does not make the result false.
    const auto outcome = run({{home + QStringLiteral("/usb"), {4, 0}},
                              {home + QStringLiteral("/empty"), {5}},
                              {home + QStringLiteral("/missing"), {6}}},
                             OperationType::UsbTrashFile, 2);
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    const QString usb = home + QStringLiteral("/usb");
    // The rows are filed under the paths found, not the folders asked for, and carry the first
    // value of the folder's row: {4, 0} gives {4} for all five. The link is named but not entered,
    // so "precious" does not appear below it.
    EXPECT_EQ(outcome.finished->folders,
              (Folders{{usb + QStringLiteral("/.hidden"), {4}},
                       {usb + QStringLiteral("/App.app"), {4}},
                       {usb + QStringLiteral("/App.app/Contents"), {4}},
                       {usb + QStringLiteral("/App.app/Contents/Info.plist"), {4}},
                       {usb + QStringLiteral("/link"), {4}}}));
}

// --- a key's conditions: what its deed rests on besides the item ---

namespace {

// A duplicate's ticked copy and its kept twin, compared as the clean compares them.
struct Twins {
    QString kept, ticked;
    // Stays empty when the comparison could not be made, which the test checks before it goes on.
    QJsonObject comparison;
};

// Writes two equal files, compares them through open items and returns the record as JSON, ready
// to be sent as a condition. The record describes the files at this moment, so later changes to
// them are what the cases are about.
Twins compared(const QString &home)
{
    Twins twins{home + QStringLiteral("/Music/song"), home + QStringLiteral("/Backup/song"), {}};
    testsupport::writeFile(twins.kept, QByteArray(8192, 's'));
    testsupport::writeFile(twins.ticked, QByteArray(8192, 's'));
    auto kept = OpenedItem::open(QFile::encodeName(twins.kept));
    auto ticked = OpenedItem::open(QFile::encodeName(twins.ticked));
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void; the check below does the leaving.
    EXPECT_TRUE(kept && ticked);
    if (!kept || !ticked)
        return twins;
    QList<OpenedItem::Compared> pairs;
    // Fills pairs, which the record needs, and must run before the items are moved away below. The
    // ticked item comes first here, while ComparedTwins takes the kept one first.
    EXPECT_TRUE(OpenedItem::sameContent(*ticked, *kept, pairs));
    // Takes the item by value and moves it on, so ownership of the opened file passes to the
    // shared Held.
    auto held = [](const QString &path, OpenedItem item) {
        return std::make_shared<const ComparedTwins::Held>(
            ComparedTwins::Held{QFile::encodeName(path), std::move(item)});
    };
    const ComparedTwins both(held(twins.kept, std::move(*kept)), held(twins.ticked, std::move(*ticked)), pairs);
    twins.comparison = both.record().toJson();
    return twins;
}

// Changes the first byte and nothing else: ReadWrite does not truncate, so the file keeps its
// length of 8192 and its identity. A check that looked only at size or existence would miss it.
void overwriteInPlace(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write("#"), 1);
}

// One set of conditions sent with the ticked copy's deletion, what happens to the files before it,
// and the code expected in the row.
struct ConditionCase {
    const char *name;
    // The conditions of the ticked copy's key, made from the comparison; the kept and ticked paths.
    std::function<KeyConditions(const Twins &)> conditions;
    std::function<void(const Twins &)> meanwhile; // after the comparison, before the request
    std::optional<ErrorKind> row;                 // none: the request is not carried out at all
};

void PrintTo(const ConditionCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperConditions : public HelperFiles, public ::testing::WithParamInterface<ConditionCase>
{};

// Files the record under the ticked path, since conditions belong to the key that is to be deleted
// and not to the twin they speak of.
KeyConditions comparedWith(const Twins &twins, const QJsonObject &record)
{
    return {{twins.ticked, QJsonObject{{QStringLiteral("comparedWith"), record}}}};
}

} // namespace

TEST_P(HelperConditions, AKeyGoesOnlyWhileItsConditionsHoldAtItsUnlink)
{
    const Twins twins = compared(home);
    ASSERT_FALSE(twins.comparison.isEmpty());
    // Runs between the comparison and the request; that order makes the record outdated by the
    // time the helper reads it. An empty function means that nothing changes.
    if (GetParam().meanwhile)
        GetParam().meanwhile(twins);

    HelperClient client(helper.socketPath());
    const auto outcome = client.waitFinished(
        client.operation({{twins.ticked, {0, 1, 1}}}, OperationType::Delete, 5, true, GetParam().conditions(twins)));

    ASSERT_TRUE(outcome.finished);
    // Without an expected code the whole request is turned down: a false result, no rows at all,
    // and the file still there.
    if (!GetParam().row) {
        EXPECT_FALSE(outcome.finished->result);
        EXPECT_TRUE(outcome.finished->folders.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(twins.ticked));
        return;
    }
    // The three sent values stay and the code follows, as with a delete that has no conditions.
    EXPECT_EQ(outcome.finished->folders.value(twins.ticked),
              (QList<qint64>{0, 1, 1, HelperProtocol::code(*GetParam().row)}));
    EXPECT_EQ(QFileInfo::exists(twins.ticked), *GetParam().row != ErrorKind::Success);
}

// The code tells which side failed: ConditionChanged for the kept copy, Changed for the ticked
// one, Delete for a condition that cannot be used. A deleted kept copy must stop the deletion, or
// the last copy of the content would go.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperConditions,
    ::testing::Values(
        ConditionCase{
            "BothAsCompared", [](const Twins &t) { return comparedWith(t, t.comparison); }, {}, ErrorKind::Success},
        ConditionCase{"TheKeptCopyOverwritten", [](const Twins &t) { return comparedWith(t, t.comparison); },
                      [](const Twins &t) { overwriteInPlace(t.kept); }, ErrorKind::ConditionChanged},
        ConditionCase{"TheKeptCopyDeleted", [](const Twins &t) { return comparedWith(t, t.comparison); },
                      [](const Twins &t) { ASSERT_TRUE(QFile::remove(t.kept)); }, ErrorKind::ConditionChanged},
        ConditionCase{"TheTickedCopyOverwritten", [](const Twins &t) { return comparedWith(t, t.comparison); },
                      [](const Twins &t) { overwriteInPlace(t.ticked); }, ErrorKind::Changed},
        // What the helper cannot vouch for is never taken on trust.
        ConditionCase{"AConditionNotKnown",
                      [](const Twins &t) {
                          // The condition's name is unknown to the helper. Skipping it and
                          // deleting anyway would ignore something the client had made the
                          // deletion depend on.
                          return KeyConditions{{t.ticked, QJsonObject{{QStringLiteral("notRunning"), QJsonObject{}}}}};
                      },
                      {},
                      ErrorKind::Delete},
        ConditionCase{"AComparisonOfAnotherItem",
                      [](const Twins &t) {
                          QJsonObject record = t.comparison;
                          // The record itself is genuine, but it now names the kept path as its
                          // ticked item, so it says nothing about the key it is sent with.
                          record.insert(QStringLiteral("ticked"), t.kept);
                          return comparedWith(t, record);
                      },
                      {},
                      ErrorKind::Delete},
        ConditionCase{"AComparisonThatIsNone",
                      [](const Twins &t) {
                          // The condition's name is right but its content is not: kept is a
                          // number, and the rest of the record is absent.
                          return comparedWith(t, QJsonObject{{QStringLiteral("kept"), 5}});
                      },
                      {},
                      ErrorKind::Delete},
        ConditionCase{"ConditionsOfAKeyNotAskedFor",
                      [](const Twins &t) {
                          // The request names only the ticked path, so these conditions belong to
                          // no key in it. That rejects the request as a whole instead of a single
                          // row.
                          return KeyConditions{{t.kept, QJsonObject{{QStringLiteral("comparedWith"), t.comparison}}}};
                      },
                      {},
                      std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
