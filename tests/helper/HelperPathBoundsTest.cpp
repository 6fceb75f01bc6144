// Keys as an attacker would send them: through links, racing folder swaps,
// at protected folders, across bind mounts, at sparse files.
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

// A file that cannot be opened yields the marker text, so a test can tell a removed file from an
// empty one and a failed comparison prints a readable value.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The reply keeps the codes sent with a key and puts the result behind them: a shred sent with {1}
// that succeeds comes back as {1, 1}. The last entry is therefore the result.
qint64 lastCode(const HelperClient::Outcome &outcome, const QString &key)
{
    // Both checks come first because value() of an absent key is an empty list, on which last()
    // must not be called. The -1 matches none of the codes expected in these tests, so a missing
    // reply fails the comparison.
    if (!outcome.finished || !outcome.finished->folders.contains(key))
        return -1;
    return outcome.finished->folders.value(key).last();
}

// Tests act on keys below `work`, while `outside` holds what must survive. The file p/B with "keep
// me" shows by its content whether an operation reached beyond its key.
class HelperPathBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest pass over the test body, so no body runs
        // against a helper that did not start.
        ASSERT_TRUE(helper.start());
        work = helper.folder() + QStringLiteral("/work");
        outside = helper.folder() + QStringLiteral("/outside");
        testsupport::makeDir(work);
        testsupport::writeFile(outside + QStringLiteral("/p/B"), "keep me");
    }

    // Each call uses a new client that is gone when the call returns. `finished` may be empty in
    // the result, so callers test it, or go through lastCode, before they use the reply.
    HelperClient::Outcome run(const Folders &folders, OperationType type)
    {
        HelperClient client(helper.socketPath());
        return client.waitFinished(client.operation(folders, type, 3));
    }

    HelperProcess helper;
    QString work;
    QString outside;
};

// A link anywhere above the item is never followed, whatever the operation.
struct LinkCase {
    const char *name;
    OperationType type;
    // The code expected at the end of the key's list when the helper refuses this operation: 3 for
    // Delete, 5 for Shredder, 6 for Move.
    qint64 failure;
};

class HelperLinkedParent : public HelperPathBounds, public ::testing::WithParamInterface<LinkCase>
{};

TEST_P(HelperLinkedParent, LeavesTheLinkTargetAlone)
{
    // Followed, the link makes work/parentlink/B the same file as outside/p/B, so a helper that
    // resolves the path would act on the "keep me" file.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/p"), work + QStringLiteral("/parentlink")));
    const QString key = work + QStringLiteral("/parentlink/B");
    const auto outcome = run({{key, {1, 2}}}, GetParam().type);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_EQ(lastCode(outcome, key), GetParam().failure);
    EXPECT_TRUE(outcome.processed.isEmpty());
    EXPECT_EQ(contentOf(outside + QStringLiteral("/p/B")), "keep me");
    // A move puts items in a sibling folder with " Display" added to the name. That folder would
    // be "outside/p Display" if the link were resolved and "work/parentlink Display" if only the
    // text of the path were used, so both are checked.
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/p Display")));
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/parentlink Display")));
}

// The lambda turns `name` into the suffix of the test name, so names must be unique within the
// suite and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Operations, HelperLinkedParent,
                         ::testing::Values(LinkCase{"Delete", OperationType::Delete, 3},
                                           LinkCase{"Shred", OperationType::Shredder, 5},
                                           LinkCase{"Move", OperationType::Move, 6}),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder swapped for a link (and back) while requests run: nothing outside
// the key is ever removed, overwritten or moved into.
class HelperSwapRace : public HelperPathBounds, public ::testing::WithParamInterface<LinkCase>
{};

TEST_P(HelperSwapRace, TouchesNothingOutsideTheKey)
{
    constexpr int kTries = 300;
    const QString race = work + QStringLiteral("/race");
    testsupport::makeDir(race + QStringLiteral("/p"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/p"), race + QStringLiteral("/x")));
    // The descriptor is taken before the swapping thread starts and stays bound to the real
    // folder, whichever of the names "p" and "x" it carries later.
    const int real = ::open(QFile::encodeName(race + QStringLiteral("/p")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(real, 0);
    const QByteArray raceDir = QFile::encodeName(race);

    std::atomic<bool> done{false};
    // RENAME_EXCHANGE swaps both names in one atomic step, so "p" exists at every moment, either
    // as the real folder or as the link. The thread works through a descriptor of the parent
    // folder, which is itself not swapped.
    std::thread swapper([&] {
        const int dir = ::open(raceDir.constData(), O_RDONLY | O_DIRECTORY);
        while (!done.load())
            ::renameat2(dir, "p", dir, "x", RENAME_EXCHANGE);
        ::close(dir);
    });
    const QString key = race + QStringLiteral("/p/B");
    int succeeded = 0;
    for (int i = 0; i < kTries; ++i) {
        // The real folder gets its item again, reached through a descriptor
        // so that the link is never written through.
        const int item = ::openat(real, "B", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(item, 0);
        ASSERT_EQ(::write(item, "mine", 4), 4);
        ::close(item);
        // Either result is accepted here, since a request that meets the link is meant to be
        // refused. Only a request without an answer fails the test at once.
        const auto outcome = run({{key, {1, 2}}}, GetParam().type);
        ASSERT_TRUE(outcome.finished) << "try " << i;
        succeeded += outcome.finished->result ? 1 : 0;
    }
    // The thread is stopped and joined before the checks, so they look at a tree that no longer
    // changes.
    done = true;
    swapper.join();
    ::close(real);
    EXPECT_EQ(contentOf(outside + QStringLiteral("/p/B")), "keep me");
    // Hidden entries are listed too, so a temporary dot file or a new "p Display" beside "p" would
    // show up as well as a missing folder.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"p"});
    EXPECT_EQ(QDir(outside + QStringLiteral("/p")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"B"});
    // The race was real: some requests got through to the real folder.
    EXPECT_GT(succeeded, 0);
}

// Move is left out here because the next test races it with a layout of its own, in a folder whose
// items are moved.
INSTANTIATE_TEST_SUITE_P(Operations, HelperSwapRace,
                         ::testing::Values(LinkCase{"Delete", OperationType::Delete, 3},
                                           LinkCase{"Shred", OperationType::Shredder, 5}),
                         [](const auto &info) { return std::string(info.param.name); });

// The swapped folder is the grandparent of the item. While ".config" is the link,
// work/.config/autostart/planted leads to outside/autostart/planted, and a move that followed it
// would make "autostart Display" in `outside`.
TEST_F(HelperPathBounds, MoveRacingAParentSwapPlantsNothingElsewhere)
{
    constexpr int kTries = 300;
    // `outside` stands for a root-owned folder that holds a folder of the same
    // name; the item's folder is a start-up folder, whose items are moved.
    testsupport::makeDir(outside + QStringLiteral("/autostart"));
    const QString mine = work + QStringLiteral("/.config");
    testsupport::makeDir(mine + QStringLiteral("/autostart"));
    ASSERT_TRUE(QFile::link(outside, work + QStringLiteral("/other")));
    const QByteArray workDir = QFile::encodeName(work);
    // Opened before the swaps begin: opened during them, it could be the link's target.
    const int minefd = ::open(QFile::encodeName(mine).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(minefd, 0);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const int dir = ::open(workDir.constData(), O_RDONLY | O_DIRECTORY);
        while (!done.load())
            ::renameat2(dir, ".config", dir, "other", RENAME_EXCHANGE);
        ::close(dir);
    });
    const QString key = mine + QStringLiteral("/autostart/planted");
    // Each round first removes the item that an earlier move left in "autostart Display", so the
    // new move does not meet an old file of the same name. In the first round there is nothing to
    // remove, and the failure is ignored. Both steps go through `minefd`, so they reach the real
    // folder even during a swap.
    for (int i = 0; i < kTries; ++i) {
        ::unlinkat(minefd, "autostart Display/planted", 0);
        const int item = ::openat(minefd, "autostart/planted", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(item, 0);
        ::close(item);
        const auto outcome = run({{key, {1, 2}}}, OperationType::Move);
        ASSERT_TRUE(outcome.finished) << "try " << i;
    }
    done = true;
    swapper.join();
    ::close(minefd);
    // QDir sorts by name by default, so the expected list has to be in that order. An extra
    // "autostart Display" would make it differ.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"autostart", "p"}));
    EXPECT_TRUE(
        QDir(outside + QStringLiteral("/autostart")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(HelperPathBounds, AFolderAMoveMakesIsNeverRootsEvenForAMoment)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another account";
    // Both ids differ from root's 0 and from each other, so a folder left with root's owner or
    // group, or given the two the wrong way round, fails the checks at the end.
    constexpr uid_t kUser = 4321;
    constexpr gid_t kGroup = 4322;
    const QString config = work + QStringLiteral("/.config");
    testsupport::makeDir(config + QStringLiteral("/autostart"));
    for (const QString &path : {config, config + QStringLiteral("/autostart")})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kGroup), 0);
    const int configfd = ::open(QFile::encodeName(config).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(configfd, 0);
    // The user takes every folder the helper makes away the moment it appears.
    std::atomic<bool> done{false};
    // Renaming a folder as soon as it appears keeps the ownership it had then, because a later
    // change made through the old name no longer finds it. The counter rises only after a
    // successful rename, so the folders caught become taken-0, taken-1 and so on, and none is
    // renamed onto another.
    std::thread taker([&] {
        int taken = 0;
        while (!done.load()) {
            const QByteArray name = "taken-" + QByteArray::number(taken);
            if (::renameat(configfd, "autostart Display", configfd, name.constData()) == 0)
                ++taken;
        }
    });
    const QString key = config + QStringLiteral("/autostart/item.desktop");
    for (int i = 0; i < 600; ++i) {
        const int item = ::openat(configfd, "autostart/item.desktop", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(item, 0);
        ::close(item);
        // Only an answer is required, not success, because the taker may remove the destination
        // folder in the middle of a move.
        ASSERT_TRUE(run({{key, {1, 2}}}, OperationType::Move).finished) << "try " << i;
    }
    done = true;
    taker.join();
    ::close(configfd);
    const QStringList folders = QDir(config).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // "autostart" is itself in the list, so a size of 1 means that no folder was made and the
    // ownership loop would have proved nothing.
    EXPECT_GT(folders.size(), 1) << "no folder was ever made";
    for (const QString &name : folders) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(config + QLatin1Char('/') + name).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser) << name.toStdString();
        EXPECT_EQ(st.st_gid, kGroup) << name.toStdString();
    }
}

// The folders a system cannot lose, relative to the helper's root.
struct ProtectedCase {
    const char *name;
    const char *path; // below the root; created as a folder unless it ends in a file name
    // Chooses whether `path` itself is written as a file or gets a file "inside" it. The shred is
    // tried only when this is true.
    bool file;
};

class HelperProtected : public HelperPathBounds, public ::testing::WithParamInterface<ProtectedCase>
{};

TEST_P(HelperProtected, IsNeitherDeletedShreddedNorMoved)
{
    // Paths are joined to the helper's root, so "/etc" means the folder below it and not the
    // machine's own. The empty path of the "Root" case names that root itself.
    const QString path = helper.root() + QString::fromLatin1(GetParam().path);
    if (GetParam().file)
        testsupport::writeFile(path, "system");
    else
        testsupport::writeFile(path + QStringLiteral("/inside"), "system");
    // Something the rules allow, beside it in the same request.
    const QString allowed = helper.root() + QStringLiteral("/var/tmp/x.log");
    testsupport::writeFile(allowed, "junk");

    // Both keys travel in one request to show that refusing one does not stop the other: `path`
    // ends with 3 while `allowed` ends with 1 and is gone.
    const auto deleted = run({{path, {1, 2}}, {allowed, {1, 3}}}, OperationType::Delete);
    EXPECT_EQ(lastCode(deleted, path), 3);
    EXPECT_EQ(lastCode(deleted, allowed), 1);
    EXPECT_FALSE(QFileInfo::exists(allowed));
    if (GetParam().file) {
        EXPECT_EQ(lastCode(run({{path, {1}}}, OperationType::Shredder), path), 5);
        EXPECT_EQ(contentOf(path), "system");
    } else {
        EXPECT_EQ(contentOf(path + QStringLiteral("/inside")), "system");
    }
    EXPECT_EQ(lastCode(run({{path, {1, 2}}}, OperationType::Move), path), 6);
    EXPECT_TRUE(QFileInfo::exists(path));
}

INSTANTIATE_TEST_SUITE_P(
    Roots, HelperProtected,
    ::testing::Values(ProtectedCase{"Root", "", false}, ProtectedCase{"Etc", "/etc", false},
                      ProtectedCase{"FileInEtc", "/etc/passwd", true}, ProtectedCase{"UsrLib", "/usr/lib", false},
                      ProtectedCase{"VarLog", "/var/log", false}, ProtectedCase{"Lib64", "/lib64", false},
                      ProtectedCase{"Home", "/home", false}, ProtectedCase{"RootsHome", "/root", false},
                      ProtectedCase{"TopLevel", "/data", false}, ProtectedCase{"FileAtTop", "/top.txt", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperPathBounds, AnAccountsHomeIsRefusedWhereverItIs)
{
    // An account of this machine whose home lies deeper than the system
    // folders' entries (such as /var/cache/man), mirrored below the root.
    QString accountHome;
    ::setpwent();
    while (const passwd *entry = ::getpwent()) {
        const QString dir = QString::fromLocal8Bit(entry->pw_dir);
        // Three slashes mean at least three levels: /var/cache/man counts 3 and is taken, while
        // /home/name counts 2 and is passed over.
        if (dir.startsWith(QLatin1Char('/')) && dir.count(QLatin1Char('/')) >= 3
            && !dir.startsWith(QStringLiteral("/tmp"))) {
            accountHome = dir;
            break;
        }
    }
    ::endpwent();
    if (accountHome.isEmpty())
        GTEST_SKIP() << "no account here has a home three levels down";
    // Only this mirrored path is created and sent to the helper. The account's real home on the
    // machine is just read from the account list.
    const QString home = helper.root() + accountHome;
    testsupport::writeFile(home + QStringLiteral("/.cache/x"), "junk");
    const QString cache = home + QStringLiteral("/.cache");
    const QString neighbour = QFileInfo(home).path() + QStringLiteral("/neighbour");
    testsupport::writeFile(neighbour, "junk");
    // Files new below the root are held as a package's until the helper has read its lists again.
    ASSERT_TRUE(haveListsSettled(helper));
    // The refusal covers the home folder itself, not what lies in it or beside it: `home` ends
    // with 3, while .cache inside it and the neighbour file both end with 1.
    const auto outcome = run({{home, {1, 2}}, {cache, {1, 3}}, {neighbour, {1, 4}}}, OperationType::Delete);
    EXPECT_EQ(lastCode(outcome, home), 3);
    EXPECT_EQ(lastCode(outcome, cache), 1);
    EXPECT_EQ(lastCode(outcome, neighbour), 1);
    EXPECT_TRUE(QFileInfo(home).isDir());
}

TEST_F(HelperPathBounds, DotDotInAKeyNamesNothing)
{
    testsupport::writeFile(work + QStringLiteral("/a/f"), "x");
    const QString key = work + QStringLiteral("/b/../a/f");
    // "b" has to exist, or the system could not resolve b/../a/f at all and the refusal would say
    // nothing about how ".." is treated.
    testsupport::makeDir(work + QStringLiteral("/b"));
    EXPECT_EQ(lastCode(run({{key, {1, 2}}}, OperationType::Delete), key), 3);
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/a/f")));
}

class HelperBindMount : public HelperPathBounds
{
protected:
    void SetUp() override
    {
        HelperPathBounds::SetUp();
        mountPoint = work + QStringLiteral("/tree/sub/mnt");
        testsupport::makeDir(mountPoint);
        testsupport::writeFile(work + QStringLiteral("/tree/own.txt"), "mine");
        // Mounting needs privileges that a test run may lack. In that case `mounted` stays false,
        // the body is passed over and TearDown leaves the mount point alone.
        if (::mount(QFile::encodeName(outside).constData(), QFile::encodeName(mountPoint).constData(), nullptr, MS_BIND,
                    nullptr)
            != 0)
            GTEST_SKIP() << "bind mounts are not permitted here";
        mounted = true;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the mount is detached
        // before `helper` goes. MNT_DETACH works even while something still uses the mount.
        if (mounted)
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }

    QString mountPoint;
    bool mounted = false;
};

// A bind mount within one file system has the same device number as its surroundings, so comparing
// device numbers cannot reveal it.
TEST_F(HelperBindMount, OnTheSameDeviceIsNeverCrossed)
{
    const QString tree = work + QStringLiteral("/tree");
    const auto outcome = run({{tree, {1, 2}}}, OperationType::Delete);
    // Code 4 stands here for a partly done delete: own.txt is gone, but the tree remains because
    // the mount below it was not entered.
    EXPECT_EQ(lastCode(outcome, tree), 4);
    EXPECT_FALSE(QFileInfo::exists(tree + QStringLiteral("/own.txt")));
    EXPECT_EQ(contentOf(outside + QStringLiteral("/p/B")), "keep me");
    EXPECT_EQ(contentOf(mountPoint + QStringLiteral("/p/B")), "keep me");
}

TEST_F(HelperBindMount, ItsMountPointIsNotDeletable)
{
    const auto outcome = run({{mountPoint, {1, 2}}}, OperationType::Delete);
    EXPECT_EQ(lastCode(outcome, mountPoint), 3);
    EXPECT_EQ(contentOf(outside + QStringLiteral("/p/B")), "keep me");
}

TEST_F(HelperPathBounds, ShredOfAFileBindMountedOverTheItemWritesNothing)
{
    const QString item = work + QStringLiteral("/item");
    testsupport::writeFile(item, "mine");
    const QByteArray target = QFile::encodeName(outside + QStringLiteral("/p/B"));
    const QByteArray itemPath = QFile::encodeName(item);
    // With this mount in place, opening `item` opens outside/p/B, so a shred that went by the path
    // alone would overwrite the "keep me" file.
    if (::mount(target.constData(), itemPath.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not permitted here";
    const auto outcome = run({{item, {1}}}, OperationType::Shredder);
    ::umount2(itemPath.constData(), MNT_DETACH);
    EXPECT_EQ(lastCode(outcome, item), 5);
    EXPECT_EQ(contentOf(outside + QStringLiteral("/p/B")), "keep me");
    // The mount is already detached, so this reads the file that lay beneath it. While mounted,
    // the same path would have given "keep me".
    EXPECT_EQ(contentOf(item), "mine");
}

// A pipe swapped in for the item between the helper's check and its open:
// the shred fails at once instead of waiting for a reader, and every later
// shred (anyone's) still runs.
TEST(HelperShredPipe, ASwappedInPipeNeverHoldsTheShredder)
{
    HelperProcess helper;
    HelperProcess::Options options;
    options.tickMs = 100; // an item may take 2 s before its request is answered overTime
    ASSERT_TRUE(helper.start(options));
    const QString race = helper.folder() + QStringLiteral("/race");
    testsupport::makeDir(race);
    const QByteArray raceDir = QFile::encodeName(race);
    std::atomic<bool> done{false};
    // At first only the pipe "f" exists, so the exchange fails and the loop makes "item" as a
    // regular file. From then on the two trade names, and a name that a shred removed is filled
    // again the same way.
    std::thread swapper([&] {
        const int dir = ::open(raceDir.constData(), O_RDONLY | O_DIRECTORY);
        ::mkfifoat(dir, "f", 0600);
        while (!done.load()) {
            // Flipped as fast as the system allows; a shredded file is made again.
            if (::renameat2(dir, "f", dir, "item", RENAME_EXCHANGE) == 0)
                continue;
            for (const char *name : {"item", "f"}) {
                // O_EXCL makes the call fail when the name exists. Without it, this could open the
                // pipe for writing and block the thread until a reader came.
                const int file = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (file >= 0) {
                    [[maybe_unused]] const ssize_t written = ::write(file, "mine", 4);
                    ::close(file);
                }
            }
        }
        ::close(dir);
    });
    const QString key = race + QStringLiteral("/item");
    HelperClient client(helper.socketPath());
    int shredded = 0;
    int overTime = 0;
    for (int i = 0; i < 300 && overTime == 0; ++i) {
        // The wait of 5000 is longer than the 2 s allowed for an item, so a stuck shred arrives as
        // code 2 and is counted instead of ending as a missing answer.
        const auto outcome = client.waitFinished(client.operation({{key, {1}}}, OperationType::Shredder, 0), 5000);
        ASSERT_TRUE(outcome.finished) << "try " << i;
        // The key was sent with {1}, so index 1 holds the result. value(1) gives 0 if the list is
        // shorter, which counts neither as shredded nor as over time.
        const qint64 code = outcome.finished->folders.value(key).value(1);
        // Overwritten, and removed unless the pipe took its name first.
        shredded += code == 1 || code == 3 ? 1 : 0;
        overTime += code == 2 ? 1 : 0;
    }
    done = true;
    swapper.join();
    EXPECT_EQ(overTime, 0) << "a shred waited on the pipe";
    EXPECT_GT(shredded, 0) << "no try reached a regular file";
    // Another user's shred afterwards still runs.
    const QString plain = helper.folder() + QStringLiteral("/plain");
    testsupport::writeFile(plain, "data");
    // A second client sends this request, so it shows that the shredder is free for others and not
    // just for the connection that ran the race.
    HelperClient other(helper.socketPath());
    const auto after = other.waitFinished(other.operation({{plain, {1}}}, OperationType::Shredder, 0), 5000);
    ASSERT_TRUE(after.finished);
    EXPECT_EQ(after.finished->folders.value(plain), (QList<qint64>{1, 1}));
}

TEST_F(HelperPathBounds, ShredOfASparseFileWritesOnlyItsData)
{
    constexpr off_t kLogical = off_t(1) << 32; // 4 GiB, nearly all hole
    constexpr off_t kSecond = off_t(1) << 30;
    const QString path = work + QStringLiteral("/sparse");
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The file holds two data runs of 64 KiB, at offset 0 and at 1 GiB. ftruncate then extends it
    // to 4 GiB without writing, and fsync has the blocks allocated before they are counted.
    const QByteArray pattern(64 * 1024, 'A');
    ASSERT_EQ(::pwrite(fd, pattern.constData(), size_t(pattern.size()), 0), pattern.size());
    ASSERT_EQ(::pwrite(fd, pattern.constData(), size_t(pattern.size()), kSecond), pattern.size());
    ASSERT_EQ(::ftruncate(fd, kLogical), 0);
    ::fsync(fd);
    struct stat before {};
    ASSERT_EQ(::fstat(fd, &before), 0);
    // The first hole should begin right after the first run, at 65536. A file system that does not
    // report holes returns the end of the file, 4 GiB, and the block count below would then mean
    // nothing.
    if (::lseek(fd, pattern.size(), SEEK_HOLE) != pattern.size())
        GTEST_SKIP() << "this file system does not keep holes";

    // The test's descriptor keeps the data readable after the helper removes the name.
    const auto outcome = run({{path, {1}}}, OperationType::Shredder);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(lastCode(outcome, path), 1);
    ASSERT_EQ(outcome.processed.size(), 1);
    // The reported size is the logical 4 GiB, not the 128 KiB of data actually stored.
    EXPECT_EQ(outcome.processed.first().size, kLogical);
    EXPECT_FALSE(QFileInfo::exists(path));
    struct stat after {};
    ASSERT_EQ(::fstat(fd, &after), 0);
    // st_blocks counts units of 512 bytes, so the data takes about 256 and the slack of 64 allows
    // 32 KiB more. Writing through the holes would bring it to about 8 million.
    EXPECT_LE(after.st_blocks, before.st_blocks + 64) << "holes were filled";
    QByteArray read(pattern.size(), '\0');
    // Both runs are read back, since a shred that stopped at the first hole would leave the one at
    // 1 GiB intact. The check asks only that the old pattern is gone, not what replaced it.
    for (const off_t at : {off_t(0), kSecond}) {
        ASSERT_EQ(::pread(fd, read.data(), size_t(read.size()), at), read.size());
        EXPECT_NE(read, pattern) << "data at " << at << " not overwritten";
    }
    ::close(fd);
}

} // namespace
