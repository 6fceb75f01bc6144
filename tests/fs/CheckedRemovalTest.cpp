#include "fs/CheckedRemoval.h"

#include "core/Service.h"
#include "support/Mounted.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::makeDir;
using testsupport::setModified;
using testsupport::writeFile;

namespace {

using Outcome = CheckedRemoval::Outcome;
using Reason = CheckedRemoval::Reason;
using Expect = CheckedRemoval::Expect;

const QDateTime kScanTime = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);

QByteArray bytes(const QString &path)
{
    return Service::encodeFileName(path);
}

bool present(const QString &path)
{
    struct stat st {};
    return ::lstat(bytes(path).constData(), &st) == 0;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A home with the listed item at "dir/item" (a file or a folder) and, beside
// it, "other/item": what a link put in place of "dir" would lead to.
struct Tree {
    QString root;
    QString p(const QString &relative) const { return root + '/' + relative; }
};

struct Case {
    const char *name;
    std::function<void(const Tree &)> make;   // before the scan
    std::function<void(const Tree &)> change; // after the scan, before the clean
    bool seenAtScan = true;                   // false: a record made by hand
    Expect expect = Expect::Any;
    Outcome outcome;
    Reason reason;
    std::function<void(const Tree &)> after; // what must hold on disk
};

void makeFile(const Tree &t)
{
    writeFile(t.p("dir/item"), "listed");
    setModified(t.p("dir/item"), kScanTime);
    writeFile(t.p("other/item"), "keep me");
}

void makeFolder(const Tree &t)
{
    writeFile(t.p("dir/item/a"), "a");
    writeFile(t.p("dir/item/sub/b"), "b");
    writeFile(t.p("outside/precious"), "precious");
    // A link inside is removed as a link: what it points to stays.
    ASSERT_EQ(::symlink(bytes(t.p("outside")).constData(), bytes(t.p("dir/item/sub/toOutside")).constData()), 0);
    writeFile(t.p("other/item/x"), "keep me");
}

void itemGone(const Tree &t)
{
    EXPECT_FALSE(present(t.p("dir/item")));
}
void itemStays(const Tree &t)
{
    EXPECT_TRUE(present(t.p("dir/item")));
}
void otherStays(const Tree &t)
{
    EXPECT_TRUE(present(t.p("other/item")));
    if (QFileInfo(t.p("other/item")).isFile()) {
        EXPECT_EQ(contentOf(t.p("other/item")), "keep me");
    }
}

void swapParentForLink(const Tree &t)
{
    ASSERT_TRUE(QDir(t.p("dir")).removeRecursively());
    ASSERT_EQ(::symlink(bytes(t.p("other")).constData(), bytes(t.p("dir")).constData()), 0);
}

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"UnchangedFile",
     makeFile,
     {},
     true,
     Expect::Any,
     Outcome::Removed,
     Reason::None,
     [](const Tree &t) {
         itemGone(t);
         otherStays(t);
     }},
    {"FileReplacedBySameSizeAndTime", makeFile,
     [](const Tree &t) {
         ASSERT_TRUE(QFile::remove(t.p("dir/item")));
         writeFile(t.p("dir/item"), "LISTED");
         setModified(t.p("dir/item"), kScanTime);
     },
     true, Expect::Any, Outcome::Skipped, Reason::Changed,
     [](const Tree &t) { EXPECT_EQ(contentOf(t.p("dir/item")), "LISTED"); }},
    {"FileGrewSinceTheScan", makeFile,
     [](const Tree &t) {
         writeFile(t.p("dir/item"), "listed and more");
         setModified(t.p("dir/item"), kScanTime);
     },
     true, Expect::Any, Outcome::Skipped, Reason::Changed, itemStays},
    {"FileWrittenSinceTheScan", makeFile, [](const Tree &t) { setModified(t.p("dir/item"), kScanTime.addSecs(60)); },
     true, Expect::Any, Outcome::Skipped, Reason::Changed, itemStays},
    {"ParentSwappedForALink", makeFile, swapParentForLink, true, Expect::Any, Outcome::Skipped, Reason::ThroughLink,
     otherStays},
    {"ParentSwappedForALinkOnAHandMadeRecord", makeFile, swapParentForLink, false, Expect::NotFolder, Outcome::Skipped,
     Reason::ThroughLink, otherStays},
    {"FileGone", makeFile, [](const Tree &t) { ASSERT_TRUE(QFile::remove(t.p("dir/item"))); }, true, Expect::Any,
     Outcome::Skipped, Reason::Gone, otherStays},
    {"FileReplacedByALinkToIt", makeFile,
     [](const Tree &t) {
         ASSERT_TRUE(QFile::rename(t.p("dir/item"), t.p("dir/moved")));
         ASSERT_EQ(::symlink(bytes(t.p("dir/moved")).constData(), bytes(t.p("dir/item")).constData()), 0);
     },
     true, Expect::Any, Outcome::Skipped, Reason::Changed,
     [](const Tree &t) { EXPECT_EQ(contentOf(t.p("dir/moved")), "listed"); }},
    {"FolderWithAFileAddedInside", makeFolder, [](const Tree &t) { writeFile(t.p("dir/item/new"), "n"); }, true,
     Expect::Any, Outcome::Removed, Reason::None,
     [](const Tree &t) {
         itemGone(t);
         otherStays(t);
         EXPECT_EQ(contentOf(t.p("outside/precious")), "precious");
     }},
    {"FolderMovedAsideForAnother", makeFolder,
     [](const Tree &t) {
         ASSERT_TRUE(QFile::rename(t.p("dir/item"), t.p("dir/aside")));
         makeDir(t.p("dir/item"));
         writeFile(t.p("dir/item/a"), "a");
     },
     true, Expect::Any, Outcome::Skipped, Reason::Changed, itemStays},
    {"FolderReplacedByALinkToIt", makeFolder,
     [](const Tree &t) {
         ASSERT_TRUE(QFile::rename(t.p("dir/item"), t.p("dir/moved")));
         ASSERT_EQ(::symlink(bytes(t.p("dir/moved")).constData(), bytes(t.p("dir/item")).constData()), 0);
     },
     true, Expect::Any, Outcome::Skipped, Reason::Changed,
     [](const Tree &t) { EXPECT_EQ(contentOf(t.p("dir/moved/a")), "a"); }},
    {"HandMadeFolderRecord",
     makeFolder,
     {},
     false,
     Expect::Folder,
     Outcome::Removed,
     Reason::None,
     [](const Tree &t) {
         itemGone(t);
         EXPECT_EQ(contentOf(t.p("outside/precious")), "precious");
     }},
    {"HandMadeFolderRecordMeetingAFile",
     makeFile,
     {},
     false,
     Expect::Folder,
     Outcome::Skipped,
     Reason::Changed,
     itemStays},
    {"HandMadeFileRecordMeetingAFolder",
     makeFolder,
     {},
     false,
     Expect::NotFolder,
     Outcome::Skipped,
     Reason::Changed,
     itemStays},
};

class CheckedRemovalTest : public ::testing::TestWithParam<Case>
{
protected:
    QTemporaryDir tmp;
};

} // namespace

TEST_P(CheckedRemovalTest, RemovesOnlyTheItemTheScanSaw)
{
    ASSERT_TRUE(tmp.isValid());
    const Case &c = GetParam();
    const Tree tree{tmp.path()};
    c.make(tree);
    if (HasFatalFailure())
        return;
    const QByteArray path = bytes(tree.p("dir/item"));
    const std::optional<SeenStat> seen = c.seenAtScan ? SeenStat::of(path) : std::nullopt;
    if (c.seenAtScan) {
        ASSERT_TRUE(seen.has_value());
    }
    if (c.change)
        c.change(tree);
    if (HasFatalFailure())
        return;

    // Looking first changes nothing and agrees with the deed.
    const CheckedRemoval::Result looked = CheckedRemoval::check(path, seen, c.expect);
    EXPECT_TRUE(present(tree.p("dir/item")) || c.reason == Reason::Gone || c.reason == Reason::ThroughLink);
    EXPECT_EQ(looked.outcome, c.outcome);
    EXPECT_EQ(looked.reason, c.reason);

    const CheckedRemoval::Result result = CheckedRemoval::remove(path, seen, c.expect);
    EXPECT_EQ(result.outcome, c.outcome) << CheckedRemoval::text(result.reason).toStdString();
    EXPECT_EQ(result.reason, c.reason);
    c.after(tree);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedRemovalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(CheckedRemovalNames, ANameThatIsNotUtf8IsRemovedByItsBytes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray folder = bytes(tmp.path());
    const QByteArray odd = folder + "/caf\xe9.bin";
    const QByteArray near = folder + "/caf\xef\xbf\xbd.bin"; // what a lossy decoding would name
    for (const QByteArray &p : {odd, near}) {
        const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    const std::optional<SeenStat> seen = SeenStat::of(odd);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(CheckedRemoval::remove(*seen).removed());
    struct stat st {};
    EXPECT_NE(::lstat(odd.constData(), &st), 0);
    EXPECT_EQ(::lstat(near.constData(), &st), 0);
}

TEST(CheckedRemovalNames, TheSeenPathHoldsNoLinkThatWasThereAtTheScan)
{
    // A home reached through a link (/home -> /var/home) is still cleaned:
    // the link was there when the item was seen.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    writeFile(tmp.path() + "/real/home/f", "f");
    ASSERT_EQ(::symlink(bytes(tmp.path() + "/real").constData(), bytes(tmp.path() + "/linked").constData()), 0);
    const std::optional<SeenStat> seen = SeenStat::of(bytes(tmp.path() + "/linked/home/f"));
    ASSERT_TRUE(seen.has_value());
    EXPECT_FALSE(seen->path.contains("/linked/"));
    EXPECT_TRUE(CheckedRemoval::remove(*seen).removed());
    EXPECT_FALSE(present(tmp.path() + "/real/home/f"));
    // A record made by hand has no such excuse.
    writeFile(tmp.path() + "/real/home/g", "g");
    const auto byHand = CheckedRemoval::remove(bytes(tmp.path() + "/linked/home/g"), Expect::NotFolder);
    EXPECT_EQ(byHand.reason, Reason::ThroughLink);
    EXPECT_TRUE(present(tmp.path() + "/real/home/g"));
}

// Another file system mounted inside a listed folder (a bind mount of the
// same device, or a tmpfs) is never emptied: the clean leaves the mount
// point and all on it, removes the rest, and says why the folder stayed.
namespace {

struct RemovalMountCase {
    const char *name;
    bool bind;          // a bind mount of "outside"; else a tmpfs
    const char *target; // where it is mounted, below the tree
};

void PrintTo(const RemovalMountCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckedRemovalMounts : public ::testing::TestWithParam<RemovalMountCase>
{
protected:
    QTemporaryDir tmp;
};

} // namespace

TEST_P(CheckedRemovalMounts, AMountInsideAFolderIsLeftWithAllOnIt)
{
    ASSERT_TRUE(tmp.isValid());
    const RemovalMountCase &c = GetParam();
    const Tree t{tmp.path()};
    writeFile(t.p("dir/item/a"), "a");
    writeFile(t.p("dir/item/sub/b"), "b");
    makeDir(t.p(c.target));
    writeFile(t.p("outside/precious"), "precious");
    Mounted mount(c.bind ? t.p("outside") : QString(), t.p(c.target));
    if (!mount.mounted())
        GTEST_SKIP() << "needs root and a mount";
    if (!c.bind)
        writeFile(t.p(c.target) + "/on-tmpfs", "kept");
    const QByteArray path = bytes(t.p("dir/item"));
    const std::optional<SeenStat> seen = SeenStat::of(path);
    ASSERT_TRUE(seen.has_value());

    const CheckedRemoval::Result result = CheckedRemoval::remove(path, seen, Expect::Folder);

    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(result.reason, Reason::HoldsMount) << CheckedRemoval::text(result.reason).toStdString();
    EXPECT_TRUE(present(t.p(c.target)));
    if (c.bind) {
        EXPECT_EQ(contentOf(t.p(c.target) + "/precious"), "precious");
    } else {
        EXPECT_EQ(contentOf(t.p(c.target) + "/on-tmpfs"), "kept");
    }
    EXPECT_EQ(contentOf(t.p("outside/precious")), "precious");
    // What lies on the folder's own file system went.
    if (QString(c.target) != "dir/item") {
        EXPECT_FALSE(present(t.p("dir/item/a")));
        EXPECT_FALSE(present(t.p("dir/item/sub/b")));
    }
    mount.release();
    // Once nothing is mounted there, the rest of it can go.
    if (QString(c.target) != "dir/item") {
        EXPECT_TRUE(CheckedRemoval::remove(path, SeenStat::of(path), Expect::Folder).removed());
        EXPECT_FALSE(present(t.p("dir/item")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedRemovalMounts,
                         ::testing::Values(RemovalMountCase{"BindMountDeepInside", true, "dir/item/sub/mnt"},
                                           RemovalMountCase{"TmpfsDirectlyInside", false, "dir/item/mnt"},
                                           RemovalMountCase{"TheItemIsItselfAMountPoint", true, "dir/item"}),
                         [](const ::testing::TestParamInfo<RemovalMountCase> &info) {
                             return std::string(info.param.name);
                         });

namespace {

// What a removal reports as freed, on a home made for the case: "item" is
// what goes, "elsewhere" holds names that stay.
struct FreedCase {
    const char *name;
    std::function<void(const QString &root)> make;
};

const FreedCase kFreedCases[] = {
    {"AFileTakesItsBlocksNotItsLength", [](const QString &r) { writeFile(r + "/item", QByteArray(10'000, 'x')); }},
    {"ASparseFileTakesOnlyTheBlocksItHolds",
     [](const QString &r) { testsupport::writeSparse(r + "/item", 64 * 1024 * 1024, 5000); }},
    {"AFileWithAnotherNameFreesNothing",
     [](const QString &r) {
         writeFile(r + "/item", QByteArray(50'000, 'x'));
         testsupport::hardLink(r + "/item", r + "/elsewhere/item");
     }},
    {"AFolderFreesItsFilesWithoutOtherNamesAndItsFolders",
     [](const QString &r) {
         writeFile(r + "/item/own", QByteArray(20'000, 'o'));
         testsupport::writeSparse(r + "/item/sub/sparse", 32 * 1024 * 1024, 100);
         writeFile(r + "/item/sub/shared", QByteArray(70'000, 's'));
         testsupport::hardLink(r + "/item/sub/shared", r + "/elsewhere/shared");
         // Both names of this one go: its blocks leave once.
         writeFile(r + "/item/twice", QByteArray(30'000, 't'));
         testsupport::hardLink(r + "/item/twice", r + "/item/sub/twice");
     }},
};

class CheckedRemovalFreed : public ::testing::TestWithParam<FreedCase>
{};

} // namespace

TEST_P(CheckedRemovalFreed, FreedIsWhatLeftTheDisk)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    makeDir(tmp.path() + "/elsewhere");
    GetParam().make(tmp.path());
    if (HasFatalFailure())
        return;
    const QString item = tmp.path() + "/item";
    const qint64 leaving = testsupport::leavingBytes(item);
    const qint64 usedBefore = testsupport::usedBytes(tmp.path());
    const std::optional<SeenStat> seen = SeenStat::of(bytes(item));
    ASSERT_TRUE(seen.has_value());

    const CheckedRemoval::Result result = CheckedRemoval::remove(*seen);

    ASSERT_TRUE(result.removed());
    EXPECT_FALSE(present(item));
    EXPECT_EQ(result.freed, leaving);
    // As `du` sees the whole tree before and after.
    EXPECT_EQ(result.freed, usedBefore - testsupport::usedBytes(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedRemovalFreed, ::testing::ValuesIn(kFreedCases),
                         [](const ::testing::TestParamInfo<FreedCase> &info) { return std::string(info.param.name); });

// A view of a folder shown elsewhere (a bind mount of a folder, a second
// mount of a file system), at the entry's folder or anywhere above it,
// shows that folder's entries under its own name: nothing is removed from
// it, unless the entry was found below a root the user named. A file
// system of its own mounted there (a tmpfs) is that place's, and cleans as
// ever.
namespace {

enum class Shown { BindOfDocuments, Tmpfs, SecondMountOfATmpfs };

struct MountedFolderCase {
    const char *name;
    Shown shown;
    const char *at; // where it is mounted, below the temporary folder
    bool namedRoot; // the entry was found below a root the user named
    bool removable; // the entry goes
};

void PrintTo(const MountedFolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckedRemovalMountedFolder : public ::testing::TestWithParam<MountedFolderCase>
{};

} // namespace

TEST_P(CheckedRemovalMountedFolder, EntriesOfAViewStay)
{
    const MountedFolderCase &c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const Tree t{tmp.path()};
    writeFile(t.p("Documents/thesis.odt"), "years of work");
    writeFile(t.p("Documents/files/thesis.odt"), "years of work");
    makeDir(t.p("Trash/files"));
    makeDir(t.p("volume"));
    Mounted volume(QString(), t.p("volume"));
    if (!volume.mounted())
        GTEST_SKIP() << "needs root and a mount";
    Mounted mount(c.shown == Shown::BindOfDocuments           ? t.p("Documents")
                      : c.shown == Shown::SecondMountOfATmpfs ? t.p("volume")
                                                              : QString(),
                  t.p(c.at));
    ASSERT_TRUE(mount.mounted());
    if (c.shown != Shown::BindOfDocuments)
        writeFile(t.p("Trash/files/thesis.odt"), "trashed");
    const QByteArray entry = bytes(t.p("Trash/files/thesis.odt"));
    std::optional<SeenStat> seen = SeenStat::of(entry);
    ASSERT_TRUE(seen.has_value());
    seen->namedRoot = c.namedRoot;

    const CheckedRemoval::Result checked = CheckedRemoval::check(entry, seen, Expect::Any);
    const CheckedRemoval::Result result = CheckedRemoval::remove(*seen);

    EXPECT_EQ(checked.removed(), c.removable);
    EXPECT_EQ(result.removed(), c.removable);
    EXPECT_EQ(present(t.p("Trash/files/thesis.odt")), !c.removable);
    if (!c.removable) {
        EXPECT_EQ(result.reason, Reason::InAView) << CheckedRemoval::text(result.reason).toStdString();
        EXPECT_EQ(result.view, bytes(t.p(c.at)));
        EXPECT_NE(contentOf(t.p("Trash/files/thesis.odt")), "");
    }
    // A hand-made record of the same entry is judged by its way too.
    if (!c.namedRoot && !c.removable) {
        EXPECT_EQ(CheckedRemoval::remove(entry, Expect::NotFolder).reason, Reason::InAView);
    }
    mount.release();
    volume.release();
    if (c.shown == Shown::BindOfDocuments && !c.removable) {
        EXPECT_EQ(contentOf(t.p("Documents/thesis.odt")), "years of work");
        EXPECT_EQ(contentOf(t.p("Documents/files/thesis.odt")), "years of work");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckedRemovalMountedFolder,
    ::testing::Values(
        MountedFolderCase{"BindMountOfAnotherFolder", Shown::BindOfDocuments, "Trash/files", false, false},
        MountedFolderCase{"BindMountAboveTheFolder", Shown::BindOfDocuments, "Trash", false, false},
        MountedFolderCase{"SecondMountOfAFileSystem", Shown::SecondMountOfATmpfs, "Trash/files", false, false},
        MountedFolderCase{"TmpfsOfItsOwn", Shown::Tmpfs, "Trash/files", false, true},
        MountedFolderCase{"BindMountBelowAUserNamedRoot", Shown::BindOfDocuments, "Trash/files", true, true},
        MountedFolderCase{"SecondMountBelowAUserNamedRoot", Shown::SecondMountOfATmpfs, "Trash", true, true}),
    [](const ::testing::TestParamInfo<MountedFolderCase> &info) { return std::string(info.param.name); });

// Several names of one file, all listed: the unlink of one changes the link
// count and status-change time of the others, and that change is the
// remover's own, not the user's. Any change beside it still shows.
namespace {

struct NamesCase {
    const char *name;
    // After the first name went, before the others: what someone else does.
    std::function<void(const QString &root)> meanwhile;
    bool othersGo;
};

void PrintTo(const NamesCase &c, std::ostream *os)
{
    *os << c.name;
}

class CheckedRemovalNamesOfOneFile : public ::testing::TestWithParam<NamesCase>
{};

} // namespace

TEST_P(CheckedRemovalNamesOfOneFile, TheRemoversOwnUnlinkIsNoChange)
{
    const NamesCase &c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    writeFile(root + "/a/blob", QByteArray(40'000, 'b'));
    setModified(root + "/a/blob", kScanTime);
    testsupport::hardLink(root + "/a/blob", root + "/b/blob");
    testsupport::hardLink(root + "/a/blob", root + "/c/blob");
    const qint64 blocks = testsupport::usedBytes(root + "/a/blob");
    QList<SeenStat> seen;
    for (const char *name : {"/a/blob", "/b/blob", "/c/blob"}) {
        const std::optional<SeenStat> s = SeenStat::of(bytes(root + name));
        ASSERT_TRUE(s.has_value());
        seen.append(*s);
    }
    // The unlink's change must fall on a later tick than the scan's look.
    testsupport::waitForChangeTimePast(root + "/a/blob");

    const CheckedRemoval::Result first = CheckedRemoval::remove(seen.at(0));
    ASSERT_TRUE(first.removed());
    EXPECT_EQ(first.freed, 0) << "other names keep the blocks";
    if (c.meanwhile)
        c.meanwhile(root);
    const CheckedRemoval::Result second = CheckedRemoval::remove(seen.at(1));
    const CheckedRemoval::Result third = CheckedRemoval::remove(seen.at(2));

    if (c.othersGo) {
        EXPECT_TRUE(second.removed()) << CheckedRemoval::text(second.reason).toStdString();
        EXPECT_TRUE(third.removed()) << CheckedRemoval::text(third.reason).toStdString();
        EXPECT_EQ(first.freed + second.freed + third.freed, blocks) << "the blocks count once, with the last name";
        EXPECT_FALSE(present(root + "/c/blob"));
    } else {
        EXPECT_EQ(second.reason, Reason::Changed);
        EXPECT_EQ(third.reason, Reason::Changed);
        EXPECT_TRUE(present(root + "/b/blob"));
        EXPECT_TRUE(present(root + "/c/blob"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedRemovalNamesOfOneFile,
                         ::testing::Values(NamesCase{"NothingElseHappened", {}, true},
                                           NamesCase{"WrittenToMeanwhile",
                                                     [](const QString &root) {
                                                         QFile f(root + "/b/blob");
                                                         ASSERT_TRUE(f.open(QIODevice::Append));
                                                         f.write("more");
                                                     },
                                                     false},
                                           NamesCase{"AnotherNameMadeMeanwhile",
                                                     [](const QString &root) {
                                                         testsupport::hardLink(root + "/b/blob", root + "/d");
                                                     },
                                                     false}),
                         [](const ::testing::TestParamInfo<NamesCase> &info) { return std::string(info.param.name); });

// A folder below the item removed while its tree is vouched for, as another
// program may: its listing ends in an error, so the tree was not seen whole,
// and the item is left as changed rather than removed on a partial look.
TEST(CheckedRemovalVouch, AFolderWhoseTreeGoesWhileVouchedForIsLeftAsChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString item = dir.path() + "/item";
    writeFile(item + "/sub/f", "f");
    writeFile(item + "/keep", "keep");
    bool changed = false;
    CheckedRemoval::Conditions conditions;
    conditions.vouch = [&](const QByteArray &below, const SeenStat &) {
        if (below == "sub/f" && !changed) {
            changed = true;
            EXPECT_EQ(::unlink(bytes(item + "/sub/f").constData()), 0);
            EXPECT_EQ(::rmdir(bytes(item + "/sub").constData()), 0);
        }
        return true;
    };
    const CheckedRemoval::Result result = CheckedRemoval::remove(bytes(item), std::nullopt, Expect::Folder, conditions);
    EXPECT_TRUE(changed);
    EXPECT_EQ(result.outcome, Outcome::Skipped);
    EXPECT_EQ(result.reason, Reason::Changed);
    EXPECT_EQ(contentOf(item + "/keep"), "keep");
}
