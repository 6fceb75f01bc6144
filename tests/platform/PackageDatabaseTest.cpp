// Which package owns a path, from a fake dpkg database under a temporary root.
#include "platform/PackageDatabase.h"

#include "support/Mounted.h"
#include "support/PackageLists.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <tuple>

#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PackageDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString info = dir.path() + QStringLiteral("/var/lib/dpkg/info/");
        testsupport::writeFile(info + QStringLiteral("libc6:amd64.list"),
                               "/.\n/lib\n/lib/x86_64-linux-gnu/libc.so.6\n");
        testsupport::writeFile(info + QStringLiteral("vim-common.list"),
                               "/.\n/var/lib/vim\n/var/lib/vim/addons/\n/usr/share/applications/vim.desktop\n");
        // Not a file list: ignored.
        testsupport::writeFile(info + QStringLiteral("vim-common.md5sums"), "0123  var/lib/other\n");
    }

    QTemporaryDir dir;
};

struct OwnerCase {
    const char *path; // machine path; "@" stands for the root
    const char *owner;
    bool holds;
};

class PackageOwners : public PackageDatabaseTest, public ::testing::WithParamInterface<OwnerCase>
{};

TEST_P(PackageOwners, ListedPathsAndWhatHoldsThem)
{
    const PackageDatabase db(dir.path());
    ASSERT_TRUE(db.available());
    const QString path = QString::fromUtf8(GetParam().path).replace(QLatin1Char('@'), dir.path());
    EXPECT_EQ(db.owner(path), QString::fromUtf8(GetParam().owner));
    EXPECT_EQ(db.holdsPackagedFiles(path), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PackageOwners,
    ::testing::Values(OwnerCase{"@/var/lib/vim", "vim-common", true}, OwnerCase{"@/var/lib/vim/", "vim-common", true},
                      OwnerCase{"@/var/lib/vim/addons", "vim-common", true},
                      OwnerCase{"@/usr/share/applications/vim.desktop", "vim-common", true},
                      OwnerCase{"@/lib/x86_64-linux-gnu/libc.so.6", "libc6:amd64", true},
                      OwnerCase{"@/var/lib", "", true}, OwnerCase{"@/var/lib/vim-leftover", "", false},
                      OwnerCase{"@/var/lib/vi", "", false}, OwnerCase{"@/var/lib/other", "", false},
                      OwnerCase{"@/var/lib/vim/../other", "", false},
                      OwnerCase{"@/usr/share/applications/own.desktop", "", false},
                      // The machine path itself, as a tree without a root lists it.
                      OwnerCase{"/var/lib/vim", "vim-common", true}));

TEST_F(PackageDatabaseTest, NoDatabaseOwnsNothing)
{
    const PackageDatabase db(dir.path() + QStringLiteral("/elsewhere"));
    EXPECT_FALSE(db.available());
    EXPECT_EQ(db.owner(QStringLiteral("/var/lib/vim")), QString());
    EXPECT_FALSE(db.holdsPackagedFiles(QStringLiteral("/var/lib")));
}

// --- by identity -------------------------------------------------------------

struct UsrLinkCase {
    const char *name;
    const char *target; // of the link ROOT/lib
};

void PrintTo(const UsrLinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class MergedUsr : public PackageDatabaseTest, public ::testing::WithParamInterface<UsrLinkCase>
{};

// dpkg spells /lib/... what lives in /usr/lib/...: every name of the file,
// and every folder on its way, is the package's.
TEST_P(MergedUsr, AListedFileIsKnownByAnyName)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/usr/lib/x86_64-linux-gnu/libc.so.6"), "packaged");
    testsupport::writeFile(r + QStringLiteral("/usr/lib/x86_64-linux-gnu/own.so"), "mine");
    testsupport::makeDir(r + QStringLiteral("/usr/lib/empty"));
    ASSERT_TRUE(QFile::link(QString::fromUtf8(GetParam().target), r + QStringLiteral("/lib")));
    const PackageDatabase db(r);
    struct Want {
        const char *path;
        const char *owner;
        bool holds;
    };
    for (const Want &w : {Want{"/usr/lib/x86_64-linux-gnu/libc.so.6", "libc6:amd64", true},
                          Want{"/usr/lib/x86_64-linux-gnu", "", true}, Want{"/usr/lib", "", true},
                          Want{"/usr/lib/x86_64-linux-gnu/own.so", "", false}, Want{"/usr/lib/empty", "", false}}) {
        const QString path = r + QLatin1String(w.path);
        EXPECT_EQ(db.owner(path), QLatin1String(w.owner)) << w.path;
        EXPECT_EQ(db.holdsPackagedFiles(path), w.holds) << w.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, MergedUsr,
                         ::testing::Values(UsrLinkCase{"Relative", "usr/lib"},
                                           // Resolved inside the root, as the system inside it would.
                                           UsrLinkCase{"Absolute", "/usr/lib"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PackageDatabaseTest, ThePackageManagersStateIsHeldAsWholeTrees)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/status"), "Package: vim\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/apt/lists/deb_Release"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/cache/apt/archives/vim.deb"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/cache/debconf/config.dat"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/lib/flatpak/repo/config"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/cache/fontconfig/cache"), "x");
    const PackageDatabase db(r);
    for (const char *held : {"/var/lib/dpkg/status", "/var/lib/dpkg/info/vim-common.list", "/var/lib/dpkg",
                             "/var/lib/apt/lists/deb_Release", "/var/lib/apt", "/var/cache/apt/archives/vim.deb",
                             "/var/cache/apt", "/var/cache/debconf/config.dat", "/var/lib/flatpak/repo", "/var/cache"})
        EXPECT_TRUE(db.holdsPackagedFiles(r + QLatin1String(held))) << held;
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/var/cache/fontconfig")));
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/var/cache/fontconfig/cache")));
}

TEST_F(PackageDatabaseTest, ListsAreReadAgainWhenTheyChange)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/opt/tool/run"), "packaged");
    const PackageDatabase db(r);
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
    EXPECT_FALSE(db.isInstalled(QStringLiteral("tool")));
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), "/.\n/opt/tool\n/opt/tool/run\n");
    EXPECT_TRUE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
    EXPECT_EQ(db.owner(r + QStringLiteral("/opt/tool/run")), QStringLiteral("tool"));
    EXPECT_TRUE(db.isInstalled(QStringLiteral("tool")));
    ASSERT_TRUE(QFile::remove(r + QStringLiteral("/var/lib/dpkg/info/tool.list")));
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
}

TEST_F(PackageDatabaseTest, AListAppendedToInPlaceIsReadAgain)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/opt/tool/run"), "packaged");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), "/.\n/opt\n");
    const PackageDatabase db(r);
    packagelists::waitUntilChangesAreOld();
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
    QFile list(r + QStringLiteral("/var/lib/dpkg/info/tool.list"));
    ASSERT_TRUE(list.open(QIODevice::Append));
    ASSERT_GT(list.write("/opt/tool\n/opt/tool/run\n"), 0);
    list.close();
    EXPECT_TRUE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
    EXPECT_EQ(db.owner(r + QStringLiteral("/opt/tool/run")), QStringLiteral("tool"));
}

// Each way the lists can change after a first question, seen by the next
// question, whether the kernel tells it or every list's status is compared.
// A change returns what must outlive the question (a mount), or null when it
// could not be made.
using Kept = std::shared_ptr<void>;

struct ChangeCase {
    const char *name;
    Kept (*change)(const QString &root);
    const char *held; // asked about after the change, below the root
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.name;
}

Kept addToolList(const QString &r)
{
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), "/.\n/opt/tool\n/opt/tool/run\n");
    return std::make_shared<int>();
}

// Puts a new tree at `path` in one step, the old one kept beside it.
Kept swapIn(const QString &path, const QString &listInside)
{
    const QString next = path + QStringLiteral(".new");
    testsupport::writeFile(next + listInside, "/.\n/opt/tool/run\n");
    const bool swapped = ::renameat2(AT_FDCWD, QFile::encodeName(next).constData(), AT_FDCWD,
                                     QFile::encodeName(path).constData(), RENAME_EXCHANGE)
        == 0;
    return swapped ? std::make_shared<int>() : nullptr;
}

const ChangeCase kChanges[] = {
    {"ListAdded", addToolList, "/opt/tool/run"},
    {"ListAppendedInPlace",
     [](const QString &r) -> Kept {
         QFile list(r + QStringLiteral("/var/lib/dpkg/info/vim-common.list"));
         return list.open(QIODevice::Append) && list.write("/opt/tool/run\n") > 0 ? std::make_shared<int>() : nullptr;
     },
     "/opt/tool/run"},
    {"InfoFolderSwapped",
     [](const QString &r) { return swapIn(r + QStringLiteral("/var/lib/dpkg/info"), QStringLiteral("/tool.list")); },
     "/opt/tool/run"},
    {"VarSwapped",
     [](const QString &r) { return swapIn(r + QStringLiteral("/var"), QStringLiteral("/lib/dpkg/info/tool.list")); },
     "/opt/tool/run"},
    {"StateFolderMade",
     [](const QString &r) -> Kept {
         testsupport::writeFile(r + QStringLiteral("/var/lib/flatpak/repo/config"), "x");
         return std::make_shared<int>();
     },
     "/var/lib/flatpak/repo"},
    {"InfoFolderMountedOver",
     [](const QString &r) -> Kept {
         const QString other = r + QStringLiteral("/elsewhere/info");
         testsupport::writeFile(other + QStringLiteral("/tool.list"), "/.\n/opt/tool/run\n");
         auto mounted = std::make_shared<Mounted>(other, r + QStringLiteral("/var/lib/dpkg/info"));
         return mounted->mounted() ? mounted : nullptr;
     },
     "/opt/tool/run"},
};

class ChangesAfterAQuestion : public PackageDatabaseTest,
                              public ::testing::WithParamInterface<std::tuple<ChangeCase, PackageDatabase::Changes>>
{};

TEST_P(ChangesAfterAQuestion, AreSeenByTheNextOne)
{
    const auto &[change, road] = GetParam();
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/opt/tool/run"), "packaged");
    const PackageDatabase db(r, road);
    if (road == PackageDatabase::Changes::Stamped)
        packagelists::waitUntilChangesAreOld();
    EXPECT_FALSE(db.holdsPackagedFiles(r + QLatin1String(change.held)));
    const Kept kept = change.change(r);
    if (!kept && QByteArray(change.name).contains("Mounted"))
        GTEST_SKIP() << "bind mounts are not permitted here";
    ASSERT_TRUE(kept);
    EXPECT_TRUE(db.holdsPackagedFiles(r + QLatin1String(change.held)));
    // Nothing changed since: the same answer.
    EXPECT_TRUE(db.holdsPackagedFiles(r + QLatin1String(change.held)));
}

INSTANTIATE_TEST_SUITE_P(Roads, ChangesAfterAQuestion,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::Values(PackageDatabase::Changes::Watched,
                                                              PackageDatabase::Changes::Stamped)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) == PackageDatabase::Changes::Watched ? "_Watched"
                                                                                                 : "_Stamped");
                         });

// The deed's question about the item at `path`, as the helper asks it.
bool deedHolds(const PackageDatabase &db, const QString &path)
{
    const QFileInfo info(path);
    const int folder = ::open(QFile::encodeName(info.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat item {};
    const bool found = folder >= 0
        && ::fstatat(folder, QFile::encodeName(info.fileName()).constData(), &item, AT_SYMLINK_NOFOLLOW) == 0;
    EXPECT_TRUE(found) << path.toStdString();
    const bool holds = found && db.holdsPackagedFiles(folder, QFile::encodeName(info.fileName()), item);
    if (folder >= 0)
        ::close(folder);
    return holds;
}

bool settles(const PackageDatabase &db)
{
    return testsupport::spinUntil([&] { return db.settled(); });
}

// Ways the lists cannot be read soundly. Each returns whether it could be made.
struct UnsoundCase {
    const char *name;
    bool (*make)(const QString &root);
};

void PrintTo(const UnsoundCase &c, std::ostream *os)
{
    *os << c.name;
}

// Moves `path` to `real` (relative to the folder of `path`) and puts a link
// to it in its place, as "mv info info.real; ln -s info.real info" does.
bool linkInPlace(const QString &path, const QString &real)
{
    return QFile::rename(path, QFileInfo(path).path() + QLatin1Char('/') + real) && QFile::link(real, path);
}

const UnsoundCase kUnsound[] = {
    {"VarLinked",
     [](const QString &r) {
         testsupport::makeDir(r + QStringLiteral("/real"));
         return linkInPlace(r + QStringLiteral("/var"), QStringLiteral("real/var"));
     }},
    {"InfoLinked",
     [](const QString &r) {
         return linkInPlace(r + QStringLiteral("/var/lib/dpkg/info"), QStringLiteral("info.real"));
     }},
    {"ListLinkedAway",
     [](const QString &r) {
         return QFile::link(r + QStringLiteral("/nowhere"), r + QStringLiteral("/var/lib/dpkg/info/tool.list"));
     }},
    {"ListIsAFolder",
     [](const QString &r) { return QDir().mkpath(r + QStringLiteral("/var/lib/dpkg/info/tool.list")); }},
    {"ListIsAPipe",
     [](const QString &r) {
         return ::mkfifo(QFile::encodeName(r + QStringLiteral("/var/lib/dpkg/info/tool.list")).constData(), 0644) == 0;
     }},
    {"InfoMissing",
     [](const QString &r) {
         return QDir(r + QStringLiteral("/var/lib/dpkg/info")).removeRecursively()
             && QDir().mkpath(r + QStringLiteral("/var/lib/dpkg"));
     }},
};

class UnsoundLists : public PackageDatabaseTest, public ::testing::WithParamInterface<UnsoundCase>
{};

// Where the lists cannot be read soundly, nothing outside people's places is
// let go, listed or not, whether asked at the deed or by path; people's own
// files still go.
TEST_P(UnsoundLists, HoldEverythingOutsidePeoplesPlaces)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/usr/share/applications/vim.desktop"), "packaged");
    testsupport::writeFile(r + QStringLiteral("/opt/tool/run"), "unlisted");
    testsupport::writeFile(r + QStringLiteral("/home/tester/own"), "mine");
    ASSERT_TRUE(GetParam().make(r));
    const PackageDatabase db(r);
    for (const char *held : {"/usr/share/applications/vim.desktop", "/opt/tool/run"}) {
        if (QByteArray(GetParam().name) == "InfoMissing" && QByteArray(held).contains("vim"))
            continue;
        EXPECT_TRUE(deedHolds(db, r + QLatin1String(held))) << held;
        EXPECT_TRUE(db.holdsPackagedFiles(r + QLatin1String(held))) << held;
    }
    EXPECT_FALSE(db.settled());
    EXPECT_FALSE(deedHolds(db, r + QStringLiteral("/home/tester/own")));
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/home/tester/own")));
}

INSTANTIATE_TEST_SUITE_P(Ways, UnsoundLists, ::testing::ValuesIn(kUnsound),
                         [](const auto &info) { return std::string(info.param.name); });

// An unreadable list that goes, or is mended, keeps the lists from being
// sound no longer: what no list names outside people's places goes again.
struct UnreadableCase {
    const char *name;
    bool (*make)(const QString &list);
    bool (*undo)(const QString &list);
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.name;
}

bool removeAny(const QString &list)
{
    return QFile::remove(list) || QDir(list).removeRecursively();
}

bool mend(const QString &list)
{
    if (!removeAny(list))
        return false;
    testsupport::writeFile(list, "/.\n/opt/tool/run\n");
    return true;
}

bool danglingLink(const QString &list)
{
    return QFile::link(QFileInfo(list).path() + QStringLiteral("/nowhere"), list);
}

bool pipeInPlace(const QString &list)
{
    return ::mkfifo(QFile::encodeName(list).constData(), 0644) == 0;
}

bool folderInPlace(const QString &list)
{
    return QDir().mkpath(list);
}

const UnreadableCase kUnreadable[] = {
    {"DanglingLinkRemoved", danglingLink, removeAny}, {"DanglingLinkMended", danglingLink, mend},
    {"FolderRemoved", folderInPlace, removeAny},      {"FolderMended", folderInPlace, mend},
    {"PipeRemoved", pipeInPlace, removeAny},          {"PipeMended", pipeInPlace, mend},
};

class UnreadableListUndone : public PackageDatabaseTest, public ::testing::WithParamInterface<UnreadableCase>
{};

TEST_P(UnreadableListUndone, NoLongerHoldsTheDatabase)
{
    const QString r = dir.path();
    const QString own = r + QStringLiteral("/opt/own/file");
    testsupport::writeFile(own, "unlisted");
    testsupport::writeFile(r + QStringLiteral("/opt/tool/run"), "packaged");
    const QString list = r + QStringLiteral("/var/lib/dpkg/info/tool.list");
    ASSERT_TRUE(GetParam().make(list));
    const PackageDatabase db(r);
    EXPECT_TRUE(deedHolds(db, own));
    EXPECT_FALSE(db.settled());
    ASSERT_TRUE(GetParam().undo(list));
    ASSERT_TRUE(settles(db));
    EXPECT_FALSE(deedHolds(db, own));
    EXPECT_EQ(deedHolds(db, r + QStringLiteral("/opt/tool/run")), QFileInfo::exists(list));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableListUndone, ::testing::ValuesIn(kUnreadable),
                         [](const auto &info) { return std::string(info.param.name); });

// A listed folder whose way ends in a link to nothing (a tree's "bin ->
// usr/bin" with no usr/bin yet) keeps nothing else from being watched and
// answered; the folder its link names is watched for, and held once it comes.
TEST_F(PackageDatabaseTest, ADanglingListedFolderHoldsOnlyWhatComesBehindIt)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), "/.\n/bin\n/bin/tool\n/bin/tool/run\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("usr/bin"), r + QStringLiteral("/bin")));
    const QString own = r + QStringLiteral("/opt/own/file");
    testsupport::writeFile(own, "unlisted");
    const PackageDatabase db(r);
    ASSERT_TRUE(settles(db));
    EXPECT_FALSE(deedHolds(db, own));
    const QString run = r + QStringLiteral("/usr/bin/tool/run");
    testsupport::writeFile(run, "packaged");
    testsupport::writeFile(r + QStringLiteral("/usr/bin/tool/own"), "unlisted");
    EXPECT_TRUE(deedHolds(db, run));
    ASSERT_TRUE(settles(db));
    EXPECT_TRUE(deedHolds(db, run));
    EXPECT_FALSE(deedHolds(db, r + QStringLiteral("/usr/bin/tool/own")));
    EXPECT_EQ(db.owner(run), QStringLiteral("tool"));
}

// A listed folder replaced by a copy of itself, as a restore from a backup
// does: its listed names are held at once and by the folder now there.
TEST_F(PackageDatabaseTest, AListedFolderReplacedByItsCopyIsHeldAgain)
{
    const QString r = dir.path();
    const QString pkg = r + QStringLiteral("/srv/pkg");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), packagelists::kListedFolderList);
    testsupport::writeFile(pkg + QStringLiteral("/d0/a"), "packaged");
    testsupport::writeFile(pkg + QStringLiteral("/d0/b"), "packaged");
    testsupport::writeFile(pkg + QStringLiteral("/d0/own"), "unlisted");
    const PackageDatabase db(r);
    ASSERT_TRUE(settles(db));
    ASSERT_TRUE(packagelists::replaceByItsCopy(pkg + QStringLiteral("/d0")));
    EXPECT_TRUE(deedHolds(db, pkg + QStringLiteral("/d0/a")));
    ASSERT_TRUE(settles(db));
    EXPECT_TRUE(deedHolds(db, pkg + QStringLiteral("/d0/a")));
    EXPECT_TRUE(deedHolds(db, pkg + QStringLiteral("/d0/b")));
    EXPECT_FALSE(deedHolds(db, pkg + QStringLiteral("/d0/own")));
    EXPECT_FALSE(deedHolds(db, pkg + QStringLiteral("/d0.old/a")));
}

// Read as an ordinary user, who may not look into a listed folder root
// keeps to itself: the reading ends, is sound, and rests.
TEST_F(PackageDatabaseTest, AReadingAsAUserWhoMayNotReadEveryListedFolderEndsAndRests)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder another user may not read";
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/policy.list"),
                           "/.\n/srv\n/srv/closed\n/srv/closed/inner\n/srv/closed/inner/rule\n/srv/open/file\n");
    testsupport::writeFile(r + QStringLiteral("/srv/closed/inner/rule"), "packaged");
    testsupport::writeFile(r + QStringLiteral("/srv/open/file"), "packaged");
    testsupport::writeFile(r + QStringLiteral("/srv/open/own"), "unlisted");
    ASSERT_EQ(::chmod(QFile::encodeName(r).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(r + QStringLiteral("/srv/closed")).constData(), 0700), 0);
    constexpr uid_t kUser = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // System calls and the database alone: no event loop in a forked child.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0
            || ::setresuid(kUser, kUser, kUser) != 0)
            ::_exit(10);
        const PackageDatabase db(r);
        bool settled = false;
        for (int i = 0; i < 2000 && !(settled = db.settled()); ++i)
            ::usleep(10'000);
        if (!settled)
            ::_exit(11);
        const quint64 read = db.generation();
        // A question by path waits for a round of the reading thread: one
        // that finds nothing to read.
        if (!db.holdsPackagedFiles(r + QStringLiteral("/srv/open/file")))
            ::_exit(12);
        if (db.generation() != read || !db.settled())
            ::_exit(13);
        if (deedHolds(db, r + QStringLiteral("/srv/open/own")) || !deedHolds(db, r + QStringLiteral("/srv/open/file")))
            ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 11: never settled; 13: read again with nothing changed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Through a link on the way the lists are still read, and compared for
// changes, for what they tell of packages.
TEST_F(PackageDatabaseTest, ListsReadThroughALinkAreStillComparedForChanges)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/opt/tool/run"), "packaged");
    testsupport::makeDir(r + QStringLiteral("/real"));
    ASSERT_TRUE(linkInPlace(r + QStringLiteral("/var"), QStringLiteral("real/var")));
    const PackageDatabase db(r);
    EXPECT_EQ(db.owner(r + QStringLiteral("/usr/share/applications/vim.desktop")), QStringLiteral("vim-common"));
    EXPECT_EQ(db.owner(r + QStringLiteral("/opt/tool/run")), QString());
    addToolList(r + QStringLiteral("/real"));
    EXPECT_EQ(db.owner(r + QStringLiteral("/opt/tool/run")), QStringLiteral("tool"));
}

// A list added or appended to while deeds are asked about is held from the
// moment it is written, and by the lists once they are read again; a list
// removed lets its files go once that is read.
TEST_F(PackageDatabaseTest, AListChangedWhileDeedsAreAskedIsHeldAtOnce)
{
    const QString r = dir.path();
    const QString run = r + QStringLiteral("/opt/tool/run");
    const QString other = r + QStringLiteral("/opt/tool/other");
    testsupport::writeFile(run, "packaged");
    testsupport::writeFile(other, "packaged");
    const PackageDatabase db(r);
    ASSERT_TRUE(settles(db));
    EXPECT_FALSE(deedHolds(db, run));
    const quint64 before = db.generation();
    const QString list = r + QStringLiteral("/var/lib/dpkg/info/tool.list");
    testsupport::writeFile(list, "/.\n/opt/tool\n/opt/tool/run\n");
    EXPECT_TRUE(deedHolds(db, run));
    ASSERT_TRUE(settles(db));
    EXPECT_GT(db.generation(), before);
    EXPECT_TRUE(deedHolds(db, run));
    EXPECT_FALSE(deedHolds(db, other));
    QFile appended(list);
    ASSERT_TRUE(appended.open(QIODevice::Append));
    ASSERT_GT(appended.write("/opt/tool/other\n"), 0);
    appended.close();
    EXPECT_TRUE(deedHolds(db, other));
    ASSERT_TRUE(settles(db));
    EXPECT_TRUE(deedHolds(db, other));
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_TRUE(settles(db));
    EXPECT_FALSE(deedHolds(db, run));
}

// dpkg's signs of work under way: its journal of updates, a list being written.
struct WorkCase {
    const char *name;
    const char *sign; // below the root
};

void PrintTo(const WorkCase &c, std::ostream *os)
{
    *os << c.name;
}

class DpkgAtWork : public PackageDatabaseTest, public ::testing::WithParamInterface<WorkCase>
{};

// dpkg puts a package's files in place before its list: while it is at
// work, a file it has just put anywhere outside people's places stays.
TEST_P(DpkgAtWork, AJustInstalledFileStays)
{
    const QString r = dir.path();
    testsupport::makeDir(r + QStringLiteral("/var/lib/dpkg/updates"));
    testsupport::writeFile(r + QStringLiteral("/home/tester/own"), "mine");
    const PackageDatabase db(r);
    ASSERT_TRUE(settles(db));
    const QString sign = r + QLatin1String(GetParam().sign);
    testsupport::writeFile(sign, "Package: new\n");
    const QString installed = r + QStringLiteral("/opt/new/run");
    testsupport::writeFile(installed, "just installed");
    EXPECT_TRUE(deedHolds(db, installed));
    // Asked by path, once all is read: still at work.
    EXPECT_TRUE(db.holdsPackagedFiles(installed));
    EXPECT_TRUE(deedHolds(db, installed));
    EXPECT_FALSE(deedHolds(db, r + QStringLiteral("/home/tester/own")));
    ASSERT_TRUE(QFile::remove(sign));
    ASSERT_TRUE(settles(db));
    EXPECT_FALSE(deedHolds(db, installed));
}

INSTANTIATE_TEST_SUITE_P(Signs, DpkgAtWork,
                         ::testing::Values(WorkCase{"UpdatesJournal", "/var/lib/dpkg/updates/0000"},
                                           WorkCase{"ListBeingWritten", "/var/lib/dpkg/info/new.list-new"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A change keeps every listed file known by identity, the untouched
// packages' and the new ones' alike: a hard link elsewhere is still one
// of them, and the files of a list gone no longer are.
TEST_F(PackageDatabaseTest, ListedFilesStayKnownByIdentityAcrossChanges)
{
    const QString r = dir.path();
    const QString info = r + QStringLiteral("/var/lib/dpkg/info/");
    const auto install = [&](const QString &package, int files) {
        QByteArray list = "/.\n/opt\n/opt/" + package.toUtf8() + "\n";
        for (int i = 0; i < files; ++i) {
            const QString file = QStringLiteral("/opt/%1/f%2").arg(package).arg(i);
            testsupport::writeFile(r + file, package.toUtf8());
            const QString link = QStringLiteral("%1/srv/%2-f%3").arg(r, package).arg(i);
            testsupport::makeDir(r + QStringLiteral("/srv"));
            EXPECT_EQ(::link(QFile::encodeName(r + file).constData(), QFile::encodeName(link).constData()), 0);
            list += file.toUtf8() + "\n";
        }
        testsupport::writeFile(info + package + QStringLiteral(".list"), list);
    };
    const auto heldByLink = [&](const PackageDatabase &db, const QString &package, int files) {
        int held = 0;
        for (int i = 0; i < files; ++i)
            held += deedHolds(db, QStringLiteral("%1/srv/%2-f%3").arg(r, package).arg(i)) ? 1 : 0;
        return held;
    };
    install(QStringLiteral("alpha"), 20);
    install(QStringLiteral("beta"), 20);
    const PackageDatabase database(r);
    ASSERT_TRUE(settles(database));
    EXPECT_EQ(heldByLink(database, QStringLiteral("alpha"), 20), 20);
    install(QStringLiteral("gamma"), 20);
    ASSERT_TRUE(settles(database));
    EXPECT_EQ(heldByLink(database, QStringLiteral("gamma"), 20), 20);
    EXPECT_EQ(heldByLink(database, QStringLiteral("alpha"), 20), 20);
    EXPECT_EQ(heldByLink(database, QStringLiteral("beta"), 20), 20);
    ASSERT_TRUE(QFile::remove(info + QStringLiteral("beta.list")));
    install(QStringLiteral("delta"), 20);
    ASSERT_TRUE(settles(database));
    EXPECT_EQ(heldByLink(database, QStringLiteral("beta"), 20), 0);
    EXPECT_EQ(heldByLink(database, QStringLiteral("alpha"), 20), 20);
    EXPECT_EQ(heldByLink(database, QStringLiteral("gamma"), 20), 20);
    EXPECT_EQ(heldByLink(database, QStringLiteral("delta"), 20), 20);
}

// A list whose time stamps lie in the future cannot be told unchanged by
// them: it alone is read again at each comparison, and found the same it
// changes nothing.
TEST_F(PackageDatabaseTest, AListStampedInTheFutureIsNotTakenForAChange)
{
    const QString r = dir.path();
    testsupport::setModified(r + QStringLiteral("/var/lib/dpkg/info/vim-common.list"),
                             QDateTime::currentDateTimeUtc().addDays(1));
    const PackageDatabase db(r, PackageDatabase::Changes::Stamped);
    EXPECT_EQ(db.owner(r + QStringLiteral("/var/lib/vim")), QStringLiteral("vim-common"));
    const quint64 read = db.generation();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(db.holdsPackagedFiles(r + QStringLiteral("/var/lib/vim")));
    EXPECT_EQ(db.generation(), read);
    // A real change is still seen.
    addToolList(r);
    EXPECT_EQ(db.owner(r + QStringLiteral("/opt/tool/run")), QStringLiteral("tool"));
    EXPECT_GT(db.generation(), read);
}

// The mount table changing elsewhere (a user's mounts, a stick, an
// AppImage) reads nothing again; one over the info folder does.
TEST_F(PackageDatabaseTest, MountsElsewhereReadNothingAgain)
{
    const QString r = dir.path();
    const QString point = r + QStringLiteral("/home/tester/mnt");
    testsupport::makeDir(point);
    const PackageDatabase db(r);
    ASSERT_TRUE(settles(db));
    const quint64 read = db.generation();
    for (int i = 0; i < 20; ++i) {
        const Mounted mounted(QString(), point);
        if (!mounted.mounted())
            GTEST_SKIP() << "mounts are not permitted here";
    }
    // A list put in place after them, in one step: read once, alone.
    testsupport::writeFile(r + QStringLiteral("/tool.list"), "/.\n/opt/tool\n/opt/tool/run\n");
    ASSERT_TRUE(QFile::rename(r + QStringLiteral("/tool.list"), r + QStringLiteral("/var/lib/dpkg/info/tool.list")));
    ASSERT_TRUE(settles(db));
    EXPECT_EQ(db.owner(r + QStringLiteral("/opt/tool/run")), QStringLiteral("tool"));
    EXPECT_EQ(db.generation(), read + 1);
}

struct ReplacedCase {
    const char *name;
    const char *listed; // as the list spells it
    const char *asked;  // the path asked about, below the root
};

void PrintTo(const ReplacedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplacedFiles : public PackageDatabaseTest, public ::testing::WithParamInterface<ReplacedCase>
{};

// A listed file replaced outside dpkg is another inode under the listed
// name: still the package's, by either spelling of its folder.
TEST_P(ReplacedFiles, AReplacedListedFileIsStillThePackages)
{
    const ReplacedCase &c = GetParam();
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/usr/bin/tool"), "packaged");
    testsupport::writeFile(r + QStringLiteral("/usr/bin/own"), "mine");
    ASSERT_TRUE(QFile::link(QStringLiteral("usr/bin"), r + QStringLiteral("/bin")));
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"),
                           QByteArray("/.\n/usr\n/usr/bin\n") + c.listed + "\n");
    const PackageDatabase db(r);
    const QString asked = r + QLatin1String(c.asked);
    ASSERT_TRUE(db.holdsPackagedFiles(asked));
    // A copy moved over it ("cp" then "mv", as "sed -i" does too).
    testsupport::writeFile(r + QStringLiteral("/usr/bin/.tool.new"), "edited");
    ASSERT_EQ(::rename(QFile::encodeName(r + QStringLiteral("/usr/bin/.tool.new")).constData(),
                       QFile::encodeName(r + QStringLiteral("/usr/bin/tool")).constData()),
              0);
    EXPECT_TRUE(db.holdsPackagedFiles(asked));
    EXPECT_EQ(db.owner(asked), QStringLiteral("tool"));
    // Removed and made anew.
    ASSERT_TRUE(QFile::remove(r + QStringLiteral("/usr/bin/tool")));
    testsupport::writeFile(r + QStringLiteral("/usr/bin/tool"), "again");
    EXPECT_TRUE(db.holdsPackagedFiles(asked));
    EXPECT_EQ(db.owner(asked), QStringLiteral("tool"));
    // Its neighbour was never the package's.
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/usr/bin/own")));
    EXPECT_EQ(db.owner(r + QStringLiteral("/bin/own")), QString());
}

INSTANTIATE_TEST_SUITE_P(Spellings, ReplacedFiles,
                         ::testing::Values(ReplacedCase{"ListedThroughTheLinkAskedByUsr", "/bin/tool", "/usr/bin/tool"},
                                           ReplacedCase{"ListedByUsrAskedThroughTheLink", "/usr/bin/tool",
                                                        "/bin/tool"}),
                         [](const auto &info) { return std::string(info.param.name); });

class StateParts : public PackageDatabaseTest, public ::testing::WithParamInterface<const char *>
{};

// Every folder inside a state tree is state by identity, so a bind mount of
// part of one shows state wherever it is mounted.
TEST_P(StateParts, APartOfAStateTreeMountedElsewhereIsStillState)
{
    const QString r = dir.path();
    const QString part = r + QLatin1String(GetParam());
    testsupport::writeFile(part + QStringLiteral("/bash.list"), "/.\n");
    testsupport::makeDir(part + QStringLiteral("/sub"));
    const QString mountPoint = r + QStringLiteral("/home/tester/part");
    testsupport::makeDir(mountPoint);
    const Mounted mounted(part, mountPoint);
    if (!mounted.mounted())
        GTEST_SKIP() << "bind mounts are not permitted here";
    testsupport::writeFile(r + QStringLiteral("/home/tester/own/file"), "mine");
    const PackageDatabase db(r);
    for (const char *inside : {"/bash.list", "/sub"})
        EXPECT_TRUE(db.holdsPackagedFiles(mountPoint + QLatin1String(inside))) << inside;
    struct stat item {};
    ASSERT_EQ(::lstat(QFile::encodeName(mountPoint + QStringLiteral("/bash.list")).constData(), &item), 0);
    const int folder = ::open(QFile::encodeName(mountPoint).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(db.holdsPackagedFiles(folder, QByteArrayLiteral("bash.list"), item));
    ::close(folder);
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/home/tester/own/file")));
}

INSTANTIATE_TEST_SUITE_P(Trees, StateParts, ::testing::ValuesIn(packagelists::kStateParts),
                         [](const auto &info) { return packagelists::pathName(info.param); });

struct SizeCase {
    const char *package;
    std::optional<qint64> bytes;
};

void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.package;
}

class InstalledSizes : public PackageDatabaseTest, public ::testing::WithParamInterface<SizeCase>
{};

// dpkg's status file gives each installed package's size in KiB.
TEST_P(InstalledSizes, AsDpkgsStatusTellsThem)
{
    testsupport::writeFile(dir.path() + QStringLiteral("/var/lib/dpkg/status"),
                           "Package: bleachbit\nStatus: install ok installed\nInstalled-Size: 2797\n"
                           "Architecture: all\nDescription: cleaner\n Installed-Size: 1\n\n"
                           "Package: vim\nStatus: install ok installed\nArchitecture: amd64\nInstalled-Size: 3650\n\n"
                           "Package: libc6\nStatus: install ok installed\nArchitecture: amd64\nInstalled-Size: 12000\n"
                           "Multi-Arch: same\n\n"
                           "Package: libc6\nStatus: install ok installed\nArchitecture: i386\nInstalled-Size: 11000\n\n"
                           "Package: gone\nStatus: deinstall ok config-files\nInstalled-Size: 40\n\n"
                           "Package: nosize\nStatus: install ok installed\n");
    const PackageDatabase db(dir.path());
    EXPECT_EQ(db.installedSize(QString::fromUtf8(GetParam().package)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Packages, InstalledSizes,
                         ::testing::Values(SizeCase{"bleachbit", 2797 * 1024}, SizeCase{"vim", 3650 * 1024},
                                           SizeCase{"vim:amd64", 3650 * 1024}, SizeCase{"libc6:amd64", 12000 * 1024},
                                           SizeCase{"libc6:i386", 11000 * 1024}, SizeCase{"gone", std::nullopt},
                                           SizeCase{"nosize", std::nullopt}, SizeCase{"unknown", std::nullopt}));

TEST_F(PackageDatabaseTest, TheStatusFileIsReadAgainWhenItChanges)
{
    const QString status = dir.path() + QStringLiteral("/var/lib/dpkg/status");
    testsupport::writeFile(status, "Package: vim\nStatus: install ok installed\nInstalled-Size: 3650\n");
    const PackageDatabase db(dir.path());
    packagelists::waitUntilChangesAreOld();
    EXPECT_EQ(db.installedSize(QStringLiteral("vim")), 3650 * 1024);
    testsupport::writeFile(status, "Package: vim\nStatus: install ok installed\nInstalled-Size: 3700\n");
    EXPECT_EQ(db.installedSize(QStringLiteral("vim")), 3700 * 1024);
}

struct ClaimCase {
    const char *path;
    bool named;
};

class PackageClaims : public PackageDatabaseTest, public ::testing::WithParamInterface<ClaimCase>
{};

// What an installed package has a claim on: its files, its name, what its
// maintainer scripts name.
TEST_P(PackageClaims, ByNameFilesAndScripts)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/fontconfig.list"), "/.\n/usr/bin/fc-cache\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/python3.11-minimal.postinst"),
                           "#!/bin/sh\nmkdir -p /var/lib/python/\nrm -f \"/var/cache/pyc\"\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/python3.11-minimal.list"),
                           "/.\n/usr/bin/python3.11\n");
    const PackageDatabase db(r);
    const QString path = r + QLatin1String(GetParam().path);
    testsupport::makeDir(path);
    EXPECT_EQ(db.isNamedByPackages(path), GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(Paths, PackageClaims,
                         ::testing::Values(ClaimCase{"/var/cache/fontconfig", true}, ClaimCase{"/var/lib/python", true},
                                           ClaimCase{"/var/cache/pyc", true}, ClaimCase{"/var/lib/vim", true},
                                           ClaimCase{"/var/lib/python3", false}, ClaimCase{"/var/lib/pyth", false},
                                           ClaimCase{"/var/lib/myeditor", false}));

// The programs the lists name, by file name without case: whatever lies in
// a folder named bin, sbin, games or libexec, whether or not it is there.
TEST_F(PackageDatabaseTest, ProgramsAreTheListedFilesOfProgramFolders)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/git.list"),
                           "/.\n/usr\n/usr/bin\n/usr/bin/git\n/usr/lib/git-core\n/usr/libexec/git-core\n"
                           "/usr/share/doc/git/README\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/git-gui.list"),
                           "/.\n/usr/bin/git\n/usr/bin/Git-GUI\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/bsdgames.list"), "/.\n/usr/games/Tetris-BSD\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/mount.list"), "/.\n/sbin/losetup\n");
    const PackageDatabase db(r);
    QHash<QString, QStringList> programs = db.programsByName();
    for (QStringList &owners : programs)
        owners.sort();
    const QHash<QString, QStringList> want{{QStringLiteral("git"), {QStringLiteral("git"), QStringLiteral("git-gui")}},
                                           {QStringLiteral("git-gui"), {QStringLiteral("git-gui")}},
                                           {QStringLiteral("git-core"), {QStringLiteral("git")}},
                                           {QStringLiteral("tetris-bsd"), {QStringLiteral("bsdgames")}},
                                           {QStringLiteral("losetup"), {QStringLiteral("mount")}}};
    EXPECT_EQ(programs, want);
}

} // namespace

// The first deed after the helper starts is answered on the lists read at
// start: nothing has changed since, so nothing outside people's places is
// held for a reading still to come.
TEST_F(PackageDatabaseTest, TheFirstDeedIsAnsweredOnTheFirstReading)
{
    const QString item = dir.path() + QStringLiteral("/srv/plain");
    testsupport::writeFile(item, "mine");
    for (int round = 0; round < 300; ++round) {
        PackageDatabase db(dir.path());
        ASSERT_FALSE(deedHolds(db, item)) << "round " << round;
    }
}
