/*
 * Runs the duplicate clean on small sets of files in a temporary folder and checks which copies
 * go, which stay and for what reason. A test builds records, groups them into sets, changes the
 * disk where its case asks for it and calls clean(), which also keeps the list of skipped copies
 * in m_skipped. The ticked copies must be collected before the clean, because it takes the removed
 * records out of their sets; removedSize() then compares that list with the result. Other tests
 * put a single question to the service and clean nothing.
 */
#include "CleanTestSupport.h"

#include "core/SeenStat.h"
#include "engines/clean/MultipleCleanService.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "support/DiskUsage.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace cleantest;
using SkippedCopy = MultipleCleanService::SkippedCopy;

namespace {

class DuplicateCleanSafetyTest : public HomeCleanTest
{
protected:
    // Writes the file and makes its record in one step. The record carries neither a date nor a
    // seen state, so a test about changes since the scan has to set them itself. The recorded size
    // stays that of these bytes, even if the file is rewritten later.
    DetailInfoRef copy(const QString &relative, const QByteArray &bytes, qint64 findex, int state)
    {
        testsupport::writeFile(m_fixture.path(relative), bytes);
        return DetailInfo::make({.state = state,
                                 .findex = findex,
                                 .title = QFileInfo(relative).fileName(),
                                 .size = bytes.size(),
                                 .kind = DetailKind::File,
                                 .url = QUrl::fromLocalFile(m_fixture.path(relative)),
                                 .description = {},
                                 .childrenInfos = {}});
    }

    // Cleans the sets as the screen does, the copies left as its one outcome tells them.
    QList<CategoryInfo> clean(const QList<DetailInfoRef> &sets)
    {
        MultipleCleanService::multipleSameFileCleanModel(2, {category(0, QStringLiteral("All"), sets)}, m_screen);
        EXPECT_TRUE(m_screen->waitForAllFinish());
        EXPECT_EQ(m_screen->allFinishCount(), 1);
        // Read only after the end was reported, and replaced by each call, so m_skipped always
        // speaks of the latest clean.
        m_skipped = m_screen->copiesLeft();
        return m_screen->finished();
    }
};

// --- the last copy of a content ---

struct LossCase {
    const char *name;
    QList<int> fileStates;   // the copies of "x": inside the folder copy "a", then "c/x", "d/x"
    QList<int> folderStates; // the folder set: "a", "b"
    qsizetype lost;
};

class LastCopyTest : public DuplicateCleanSafetyTest, public ::testing::WithParamInterface<LossCase>
{};

// Nothing is cleaned here: the count comes from the check marks and paths alone, before the user
// has confirmed anything.
TEST_P(LastCopyTest, EverySelectionThatRemovesAContentEntirelyIsCounted)
{
    const QByteArray bytes(300, 'x');
    const QStringList filePaths{QStringLiteral("a/x"), QStringLiteral("c/x"), QStringLiteral("d/x")};
    QList<DetailInfoRef> fileCopies;
    for (qsizetype i = 0; i < filePaths.size(); ++i)
        fileCopies.append(copy(filePaths[i], bytes, i, GetParam().fileStates[i]));
    // Gives the folder "b" the same content as "a" but is listed in no file set, so it does not
    // count as a surviving copy of the set "x".
    testsupport::writeFile(m_fixture.path(QStringLiteral("b/x")), bytes);
    // The index serves twice, as the record's findex and as the position of its check mark in
    // folderStates.
    auto folder = [&](const QString &name, qint64 i) {
        return DetailInfo::make({.state = GetParam().folderStates[i],
                                 .findex = i,
                                 .title = name,
                                 .size = 300,
                                 .kind = DetailKind::Folder,
                                 .url = QUrl::fromLocalFile(m_fixture.path(name)),
                                 .description = {},
                                 .childrenInfos = {}});
    };
    auto fileSet = Fixture::parent(QStringLiteral("x"), 0, fileCopies);
    auto folderSet =
        Fixture::parent(QStringLiteral("a"), 1, {folder(QStringLiteral("a"), 0), folder(QStringLiteral("b"), 1)});
    // The sets listed again under a kind: each counts once.
    const QList<CategoryInfo> categories{category(0, QStringLiteral("All"), {fileSet, folderSet}),
                                         category(1, QStringLiteral("File"), {fileSet})};

    // The file set sits in both categories as the same record, so an answer of 2 where 1 is
    // expected would mean it was counted again under its kind.
    EXPECT_EQ(MultipleCleanService::contentsLostEntirely(categories), GetParam().lost);
}

// With both folders ticked, "a/x" goes too, but "c/x" and "d/x" stay, so only the folder content
// is lost: 1. With folder "a", "c/x" and "d/x" ticked, the unticked "a/x" goes inside its folder
// and the file set has no copy left: 1 again, while the folder set keeps "b". If "d/x" is
// unticked, it saves the file content and the count is 0.
INSTANTIATE_TEST_SUITE_P(Selections, LastCopyTest,
                         ::testing::Values(LossCase{"NothingChecked", {0, 0, 0}, {0, 0}, 0},
                                           LossCase{"OneCopyStays", {1, 1, 0}, {0, 0}, 0},
                                           LossCase{"EveryFileCopy", {1, 1, 1}, {0, 0}, 1},
                                           LossCase{"BothFolders", {0, 0, 0}, {1, 1}, 1},
                                           // The folder takes "a/x" with it; the file set removes the rest.
                                           LossCase{"FolderAndFileSetTogether", {0, 1, 1}, {1, 0}, 1},
                                           LossCase{"FolderButAFileCopyStays", {0, 1, 0}, {1, 0}, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- a copy changed after the scan ---

struct ChangeCase {
    const char *name;
    QByteArray newBytes; // what the checked copy holds at clean time
};

class ChangedCopyTest : public DuplicateCleanSafetyTest, public ::testing::WithParamInterface<ChangeCase>
{};

// Three copies are needed: one to keep, one that changed, and one still equal, which must go. The
// last shows that one changed copy does not stop the clean of the whole set.
TEST_P(ChangedCopyTest, AChangedCopyStaysAndIsReported)
{
    const QByteArray bytes(500, 'a');
    auto keep = copy(QStringLiteral("k/song"), bytes, 0, 0);
    auto changed = copy(QStringLiteral("c/song"), bytes, 1, 1);
    auto same = copy(QStringLiteral("s/song"), bytes, 2, 1);
    // The record still says 500 bytes and has no date, so the change has to be found by looking at
    // the file itself.
    testsupport::writeFile(m_fixture.path(QStringLiteral("c/song")), GetParam().newBytes);
    auto set = Fixture::parent(QStringLiteral("song"), 0, {keep, changed, same});

    const auto result = clean({set});

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("k/song")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("s/song")));
    ASSERT_TRUE(m_fixture.exists(QStringLiteral("c/song")));
    QFile kept(m_fixture.path(QStringLiteral("c/song")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The content is read back, as a copy that merely exists could still have been overwritten or
    // cut.
    EXPECT_EQ(kept.readAll(), GetParam().newBytes);
    ASSERT_EQ(m_skipped.size(), 1);
    EXPECT_EQ(m_skipped[0].path, m_fixture.path(QStringLiteral("c/song")));
    EXPECT_EQ(m_skipped[0].reason, SkippedCopy::Reason::Changed);
    // The changed copy stays listed; only the removed one counts as cleaned.
    EXPECT_EQ(set->children, (QList<DetailInfoRef>{keep, changed}));
    // 1000 bytes were ticked, but the changed copy is still listed in the result, so only the 500
    // bytes of the other one count.
    EXPECT_EQ(MultipleCleanService::removedSize({changed, same}, result), 500);
}

// The first case keeps the size, 499 + 1 = 500 bytes, and differs in the last byte alone, so only
// a comparison down to the end of the file notices it. The other two differ in size already.
INSTANTIATE_TEST_SUITE_P(Changes, ChangedCopyTest,
                         ::testing::Values(ChangeCase{"SameSizeOtherBytes", QByteArray(499, 'a') + 'b'},
                                           ChangeCase{"Grown", QByteArray(600, 'a')},
                                           ChangeCase{"Shrunk", QByteArray(10, 'a')}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both copies are ticked, so there is no unticked one whose bytes could be compared; the date
// recorded by the scan is the only thing left to tell a later write.
TEST_F(DuplicateCleanSafetyTest, ACopyWrittenToSinceTheScanStaysEvenWithoutACopyToCompare)
{
    const QByteArray bytes(200, 'z');
    auto first = copy(QStringLiteral("one/f"), bytes, 0, 1);
    auto second = copy(QStringLiteral("two/f"), bytes, 1, 1);
    // Dated as the scan dates them: when it met them, after their last write.
    const QDateTime scanned = QFileInfo(m_fixture.path(QStringLiteral("two/f"))).lastModified().addSecs(1);
    first->date = scanned;
    second->date = scanned;
    QFile written(m_fixture.path(QStringLiteral("two/f")));
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    // Sets the time through the open file, as Qt requires. ReadWrite does not cut the file, so its
    // bytes stay the same and only the date, 60 seconds past the scan, gives it away.
    ASSERT_TRUE(written.setFileTime(scanned.addSecs(60), QFileDevice::FileModificationTime));
    written.close();

    clean({Fixture::parent(QStringLiteral("f"), 0, {first, second})});

    // The untouched copy still goes: ticking every copy is a choice the clean carries out, and the
    // changed one stays for its own reason.
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("one/f")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("two/f")));
    ASSERT_EQ(m_skipped.size(), 1);
    EXPECT_EQ(m_skipped[0].reason, SkippedCopy::Reason::Changed);
}

// Builds three equal trees and then spoils them one step at a time. The order matters: "q" must be
// compared with "p" while they are equal, before the extra file is added to it.
TEST_F(DuplicateCleanSafetyTest, EqualFolderCopiesAreComparedThroughout)
{
    for (const char *root : {"p", "q", "r"}) {
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/in/a").arg(QLatin1String(root))), "same bytes");
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/b").arg(QLatin1String(root))), "other");
    }
    EXPECT_TRUE(MultipleCleanService::sameContent(m_fixture.path("p"), m_fixture.path("q")));
    // Same length, last letter different, and one folder down: neither the sizes nor a look at the
    // top level would show it.
    testsupport::writeFile(m_fixture.path(QStringLiteral("r/in/a")), "same bytez");
    EXPECT_FALSE(MultipleCleanService::sameContent(m_fixture.path("p"), m_fixture.path("r")));
    // The extra file is empty and lies in the second tree only, so equal byte totals are not
    // enough and the names must be compared from both sides.
    testsupport::writeFile(m_fixture.path(QStringLiteral("q/extra")), "");
    EXPECT_FALSE(MultipleCleanService::sameContent(m_fixture.path("p"), m_fixture.path("q")));
    // A folder never equals a file, and a path that does not exist equals nothing.
    EXPECT_FALSE(MultipleCleanService::sameContent(m_fixture.path("p"), m_fixture.path("p/b")));
    EXPECT_FALSE(MultipleCleanService::sameContent(m_fixture.path("p"), m_fixture.path("gone")));
}

// --- folder copies, recorded as the scan records folders ---

struct FolderCopyCase {
    const char *name;
    QStringList ticked; // of "A/", "B/", "A/f", "B/f", "A/g", "B/g"
    qsizetype lost;     // what the "every copy" question counts
    QStringList left;   // files on the disk after the clean, of A/f, A/g, B/f, B/g
    QList<SkippedCopy::Reason> skipped;
    qint64 removed; // the bytes the clean frees
};

void PrintTo(const FolderCopyCase &c, std::ostream *os)
{
    *os << c.name;
}

class FolderCopyTest : public DuplicateCleanSafetyTest, public ::testing::WithParamInterface<FolderCopyCase>
{
protected:
    // A/ and B/ hold the same f (300 bytes) and g (200 bytes): a set of the
    // two folders and a set for each file.
    void SetUp() override
    {
        DuplicateCleanSafetyTest::SetUp();
        for (const char *name : {"A/f", "B/f"})
            m_records.insert(QLatin1String(name), copy(QLatin1String(name), QByteArray(300, 'f'), 0, 0));
        for (const char *name : {"A/g", "B/g"})
            m_records.insert(QLatin1String(name), copy(QLatin1String(name), QByteArray(200, 'g'), 0, 0));
        // The key ends with a slash and so does the path made from it, which is how a folder's
        // record looks after the scan; only the title loses it. The size 500 is 300 for f and 200
        // for g.
        for (const char *name : {"A/", "B/"})
            m_records.insert(QLatin1String(name),
                             DetailInfo::make({.state = 0,
                                               .findex = 0,
                                               .title = QString(QLatin1String(name)).chopped(1),
                                               .size = 500,
                                               .kind = DetailKind::Folder,
                                               .url = QUrl::fromLocalFile(m_fixture.path(QLatin1String(name))),
                                               .description = {},
                                               .childrenInfos = {}}));
        // Within each set the record of B stands second, so its findex must be 1 to match its
        // position.
        m_records["B/"]->findex = m_records["B/f"]->findex = m_records["B/g"]->findex = 1;
        // The file sets first: a file inside a folder copy may go before its folder.
        m_sets = {Fixture::parent(QStringLiteral("f"), 0, {m_records["A/f"], m_records["B/f"]}),
                  Fixture::parent(QStringLiteral("g"), 1, {m_records["A/g"], m_records["B/g"]}),
                  Fixture::parent(QStringLiteral("A"), 2, {m_records["A/"], m_records["B/"]})};
    }

    // Holds the same records as m_sets, found by name. A tick set through this table is therefore
    // a tick in the sets that get cleaned.
    QHash<QString, DetailInfoRef> m_records;
    QList<DetailInfoRef> m_sets;
};

TEST_P(FolderCopyTest, EveryContentKeepsACopyUnlessEachOfItsCopiesIsTicked)
{
    const FolderCopyCase &c = GetParam();
    // Makes sure that the cases really run with a trailing slash. Without it the test would no
    // longer show that a file is recognised as lying inside such a folder.
    ASSERT_TRUE(m_records.value(QStringLiteral("A/"))->url.toLocalFile().endsWith(QLatin1Char('/')));
    for (const QString &name : c.ticked)
        m_records.value(name)->state = 1;
    const QList<CategoryInfo> before{category(0, QStringLiteral("All"), m_sets)};
    // Both this list and the count of lost contents are taken before the clean, which removes
    // records from the very sets they are read from.
    const QList<DetailInfoRef> checked = MultipleCleanService::checkedCopies(before);
    EXPECT_EQ(MultipleCleanService::contentsLostEntirely(before), c.lost);

    const auto result = clean(m_sets);

    QStringList left;
    for (const char *name : {"A/f", "A/g", "B/f", "B/g"})
        if (m_fixture.exists(QLatin1String(name)))
            left << QLatin1String(name);
    EXPECT_EQ(left, c.left);
    QList<SkippedCopy::Reason> reasons;
    for (const SkippedCopy &copy : m_skipped)
        reasons << copy.reason;
    EXPECT_EQ(reasons, c.skipped);
    // Compares what was ticked before with what is still listed afterwards; a file that went
    // inside a ticked folder must not be added to the folder's size.
    EXPECT_EQ(MultipleCleanService::removedSize(checked, result), c.removed);
}

// Ticking A/ and B/f asks to lose f, so the question counts 1, yet the clean leaves B/f: its set
// has an unticked copy, A/f, and that one goes with the folder. Ticking A/f and B/f removes both,
// 2 × 300 = 600, because no copy of the set was meant to stay. A/ with A/f is 500 and not 800.
// Both folders lose f, g and the folder content, hence 3, and free 2 × 500.
INSTANTIATE_TEST_SUITE_P(
    Selections, FolderCopyTest,
    ::testing::Values(FolderCopyCase{"OneFolder", {"A/"}, 0, {"B/f", "B/g"}, {}, 500},
                      // f's unticked copy goes with A/: its ticked copy in B/ stays.
                      FolderCopyCase{"OneFolderAndTheOtherFoldersFile",
                                     {"A/", "B/f"},
                                     1,
                                     {"B/f", "B/g"},
                                     {SkippedCopy::Reason::NoCopyKept},
                                     500},
                      FolderCopyCase{"AFolderAndAFileInsideIt", {"A/", "A/f"}, 0, {"B/f", "B/g"}, {}, 500},
                      FolderCopyCase{"FilesOfBothFolders", {"A/f", "B/g"}, 0, {"A/g", "B/f"}, {}, 500},
                      FolderCopyCase{"EveryCopyOfAFile", {"A/f", "B/f"}, 1, {"A/g", "B/g"}, {}, 600},
                      FolderCopyCase{"BothFolders", {"A/", "B/"}, 3, {}, {}, 1000}),
    [](const auto &info) { return std::string(info.param.name); });

// --- the copy meant to stay, at the moment of the clean ---

struct KeptCopyCase {
    const char *name;
    std::function<void(const QString &kept)> meanwhile; // done to the unticked copy after the scan
    bool tickedCopyGoes;
    std::optional<SkippedCopy::Reason> reason;
};

void PrintTo(const KeptCopyCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeptCopyTest : public DuplicateCleanSafetyTest, public ::testing::WithParamInterface<KeptCopyCase>
{};

// The unticked copy is what makes it right to delete the ticked one, so its state at the time of
// the clean decides and not what the scan once found.
TEST_P(KeptCopyTest, ATickedCopyGoesOnlyWhileAnUntickedCopyStillHoldsItsBytes)
{
    const QByteArray bytes(400, 'k');
    auto kept = copy(QStringLiteral("keep/doc"), bytes, 0, 0);
    auto ticked = copy(QStringLiteral("tick/doc"), bytes, 1, 1);
    // Dated as the scan dates them: when it met them, after their last write.
    const QDateTime scanned = QDateTime::currentDateTime().addSecs(-60);
    for (const char *name : {"keep/doc", "tick/doc"}) {
        QFile file(m_fixture.path(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(scanned.addSecs(-10), QFileDevice::FileModificationTime));
    }
    kept->date = ticked->date = scanned;
    // Runs after the dates were set, as setting them later would hide the very change the case
    // makes.
    GetParam().meanwhile(m_fixture.path(QStringLiteral("keep/doc")));

    clean({Fixture::parent(QStringLiteral("doc"), 0, {kept, ticked})});

    EXPECT_EQ(!m_fixture.exists(QStringLiteral("tick/doc")), GetParam().tickedCopyGoes);
    // Where the ticked copy stays, it is the one reported, even though the unticked copy is the
    // one that changed.
    if (GetParam().reason) {
        ASSERT_EQ(m_skipped.size(), 1);
        EXPECT_EQ(m_skipped[0].path, m_fixture.path(QStringLiteral("tick/doc")));
        EXPECT_EQ(m_skipped[0].reason, *GetParam().reason);
    } else {
        EXPECT_TRUE(m_skipped.isEmpty());
    }
}

// "Edited" has its 400 bytes but a fresh date, so the kept copy is known to have changed.
// "EditedWithItsDateKept" shows neither a new size nor a new date; only the comparison of bytes
// finds that the two differ, and it cannot tell which one changed, so the ticked copy is reported
// as Changed. A folder in place of the file does not count as a copy, although a file inside it
// has the same 400 bytes.
INSTANTIATE_TEST_SUITE_P(
    Meanwhile, KeptCopyTest,
    ::testing::Values(
        KeptCopyCase{"Untouched", [](const QString &) {}, true, std::nullopt},
        KeptCopyCase{"Deleted", [](const QString &kept) { ASSERT_TRUE(QFile::remove(kept)); }, false,
                     SkippedCopy::Reason::NoCopyKept},
        KeptCopyCase{"Edited", [](const QString &kept) { testsupport::writeFile(kept, QByteArray(399, 'k') + 'X'); },
                     false, SkippedCopy::Reason::KeptChanged},
        KeptCopyCase{"Truncated", [](const QString &kept) { testsupport::writeFile(kept, QByteArray(10, 'k')); }, false,
                     SkippedCopy::Reason::KeptChanged},
        // Other bytes behind the date the scan saw: no longer the same content.
        KeptCopyCase{"EditedWithItsDateKept",
                     [](const QString &kept) {
                         // Read before the write, which would replace it with the current time.
                         const QDateTime date = QFileInfo(kept).lastModified();
                         testsupport::writeFile(kept, QByteArray(399, 'k') + 'X');
                         QFile file(kept);
                         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                         ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
                     },
                     false, SkippedCopy::Reason::Changed},
        KeptCopyCase{"ReplacedByAFolder",
                     [](const QString &kept) {
                         // The file must go first: its name has to be free before a folder can
                         // take it.
                         ASSERT_TRUE(QFile::remove(kept));
                         testsupport::writeFile(kept + QStringLiteral("/inner"), QByteArray(400, 'k'));
                     },
                     false, SkippedCopy::Reason::KeptChanged}),
    [](const auto &info) { return std::string(info.param.name); });

// The same trick as in the case with the date kept, but here the records carry the state the scan
// saw. With it the clean can say that it was the kept copy that changed, so the reason is
// KeptChanged and not Changed.
TEST_F(DuplicateCleanSafetyTest, AKeptCopyRewrittenUnderItsOldSizeAndDateIsNoLongerTheOneTheScanSaw)
{
    const QByteArray bytes(400, 'k');
    auto kept = copy(QStringLiteral("keep/doc"), bytes, 0, 0);
    auto ticked = copy(QStringLiteral("tick/doc"), bytes, 1, 1);
    // What the scan recorded of each.
    kept->seen = SeenStat::of(m_fixture.path(QStringLiteral("keep/doc")));
    ticked->seen = SeenStat::of(m_fixture.path(QStringLiteral("tick/doc")));
    ASSERT_TRUE(kept->seen && ticked->seen);
    const QString keptPath = m_fixture.path(QStringLiteral("keep/doc"));
    const QDateTime date = QFileInfo(keptPath).lastModified();
    testsupport::writeFile(keptPath, QByteArray(399, 'k') + 'X');
    {
        QFile file(keptPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    }

    clean({Fixture::parent(QStringLiteral("doc"), 0, {kept, ticked})});

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("tick/doc")));
    ASSERT_EQ(m_skipped.size(), 1);
    EXPECT_EQ(m_skipped[0].reason, SkippedCopy::Reason::KeptChanged);
}

// --- a folder on the way swapped for a link after the scan ---

struct LinkCase {
    const char *name;
    const char *swapped; // the folder replaced by a link: "tick" or "keep"
    const char *target;  // where the link points
    SkippedCopy::Reason reason;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkOnTheWayTest : public DuplicateCleanSafetyTest, public ::testing::WithParamInterface<LinkCase>
{};

// The paths in the records stay as they were, but a link on the way makes one of them lead
// elsewhere. The clean must notice this although the file reached has the right name and the right
// bytes.
TEST_P(LinkOnTheWayTest, NothingIsDeletedOrComparedThroughIt)
{
    const QByteArray bytes(300, 'w');
    auto kept = copy(QStringLiteral("keep/song"), bytes, 0, 0);
    auto ticked = copy(QStringLiteral("tick/song"), bytes, 1, 1);
    // Another folder, never listed, holding a file of the same name and bytes.
    testsupport::writeFile(m_fixture.path(QStringLiteral("elsewhere/song")), bytes);
    const QString swapped = m_fixture.path(QLatin1String(GetParam().swapped));
    // The real folder is only renamed, so the file in it can be checked afterwards, and its old
    // name becomes free for the link.
    ASSERT_TRUE(QDir().rename(swapped, swapped + QStringLiteral("-moved")));
    ASSERT_TRUE(QFile::link(m_fixture.path(QLatin1String(GetParam().target)), swapped));

    clean({Fixture::parent(QStringLiteral("song"), 0, {kept, ticked})});

    // The copy whose folder was not swapped; its path still leads straight to the file.
    const QString other = QLatin1String(GetParam().swapped) == QLatin1String("tick") ? QStringLiteral("keep/song")
                                                                                     : QStringLiteral("tick/song");
    EXPECT_TRUE(QFileInfo::exists(m_fixture.path(other)));
    EXPECT_TRUE(QFileInfo::exists(m_fixture.path(QStringLiteral("elsewhere/song"))));
    // The original must survive too: the clean may neither follow the link nor look for the folder
    // under its new name.
    EXPECT_TRUE(QFileInfo::exists(swapped + QStringLiteral("-moved/song")));
    ASSERT_EQ(m_skipped.size(), 1);
    EXPECT_EQ(m_skipped[0].reason, GetParam().reason);
}

// In the second case "keep/song" leads to "tick/song", so both names mean one file. Comparing them
// would always find equal bytes, and the ticked copy would vouch for its own removal; it does not
// count as a kept copy.
INSTANTIATE_TEST_SUITE_P(
    Swaps, LinkOnTheWayTest,
    ::testing::Values(
        // The ticked copy's name now reaches a file that was never listed.
        LinkCase{"TickedCopysFolderToAnUnlistedOne", "tick", "elsewhere", SkippedCopy::Reason::Changed},
        // The kept copy's name now reaches the ticked copy itself.
        LinkCase{"KeptCopysFolderToTheTickedOnes", "keep", "tick", SkippedCopy::Reason::NoCopyKept}),
    [](const auto &info) { return std::string(info.param.name); });

// One unticked copy that still holds the bytes is enough. The other being gone is not reported,
// because only ticked copies can be skipped.
TEST_F(DuplicateCleanSafetyTest, OneKeptCopyGoneAnotherStillThereIsEnough)
{
    const QByteArray bytes(250, 'm');
    auto gone = copy(QStringLiteral("a/m"), bytes, 0, 0);
    auto stays = copy(QStringLiteral("b/m"), bytes, 1, 0);
    auto ticked = copy(QStringLiteral("c/m"), bytes, 2, 1);
    ASSERT_TRUE(QFile::remove(m_fixture.path(QStringLiteral("a/m"))));

    clean({Fixture::parent(QStringLiteral("m"), 0, {gone, stays, ticked})});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("c/m")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("b/m")));
    EXPECT_TRUE(m_skipped.isEmpty());
}

// --- where the helper may be asked ---

struct PlaceCase {
    const char *name;
    // The markers are resolved when the test runs, as the temporary folder is not known where the
    // cases are written down.
    const char *path; // "~" the fixture's home, "@" the fixture root; else as it stands
    bool helper;
};

class HelperPlaceTest : public DuplicateCleanSafetyTest, public ::testing::WithParamInterface<PlaceCase>
{
protected:
    void SetUp() override
    {
        DuplicateCleanSafetyTest::SetUp();
        // A tree with homes and a user's volumes under the temporary root.
        m_tree = Paths(Paths::Table::Linux, m_fixture.root(), m_fixture.path(QStringLiteral("home/tester")),
                       QStringLiteral("tester"));
        Paths::setCurrentForTesting(&m_tree);
        // Only folders are made. The files named in the cases, such as song.mp3, do not exist, so
        // the answer must come from the place and not from the file.
        for (const char *dir : {"home/tester/Music", "home/other/Music", "media/tester/disk/Music", "usr/bin"})
            QDir().mkpath(m_fixture.path(QLatin1String(dir)));
        // A link inside the home that leads out of it. The path "~/bin/tool" begins like one in
        // the home but ends up in usr/bin.
        QFile::link(m_fixture.path(QStringLiteral("usr/bin")), m_fixture.path(QStringLiteral("home/tester/bin")));
    }
    QString resolve(QString path) const
    {
        // Drops the marker and keeps the rest with its slash: "~/Music" becomes the home followed
        // by "/Music", and "~" alone becomes the home itself.
        if (path.startsWith(QLatin1Char('~')))
            return m_fixture.path(QStringLiteral("home/tester")) + path.mid(1);
        if (path.startsWith(QLatin1Char('@')))
            return m_fixture.root() + path.mid(1);
        return path;
    }
    // Empty until SetUp() fills it in, since the fixture's paths are needed for that.
    Paths m_tree{Paths::Table::Linux, QString(), QString(), QString()};
};

TEST_P(HelperPlaceTest, OnlyHomesAndVolumesReachTheHelper)
{
    // Only the question is asked; no helper is started and nothing is deleted, so the cases may
    // name real system paths.
    EXPECT_EQ(MultipleCleanService::helperMayDelete(resolve(QString::fromUtf8(GetParam().path))), GetParam().helper)
        << GetParam().path;
}

// What may go must lie below a home or a user's volume. The home, another user's home and the
// volume itself are refused, since deleting one of them would take everything in it. The link is
// followed before the place is judged, so "~/bin/tool" counts as usr/bin/tool and is refused.
INSTANTIATE_TEST_SUITE_P(Places, HelperPlaceTest,
                         ::testing::Values(PlaceCase{"InTheHome", "~/Music/song.mp3", true},
                                           PlaceCase{"AnotherHome", "@/home/other/Music/song.mp3", true},
                                           PlaceCase{"AUserVolume", "@/media/tester/disk/Music/song.mp3", true},
                                           PlaceCase{"TheHomeItself", "~", false},
                                           PlaceCase{"TheHomesFolderItself", "@/home/other", false},
                                           PlaceCase{"AVolumeItself", "@/media/tester/disk", false},
                                           PlaceCase{"OutsideEveryHome", "@/usr/bin/tool", false},
                                           PlaceCase{"ThroughALinkOutOfTheHome", "~/bin/tool", false},
                                           PlaceCase{"TheSystemRoot", "/", false},
                                           PlaceCase{"TheSystemsOwnFolders", "/usr/bin/ls", false},
                                           PlaceCase{"TheSystemsSettings", "/etc/passwd", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DuplicateCleanSafetyTest, ACopyOnlyRootMayDeleteOutsideTheHomesStaysAndIsReported)
{
    // The home is elsewhere: this copy is in no home and on no volume.
    const Paths elsewhere(Paths::Table::Linux, QString(), QStringLiteral("/nonexistent-home/tester"),
                          QStringLiteral("tester"));
    // Set by address again; the object lives in this function, so it is still there while the
    // clean runs.
    Paths::setCurrentForTesting(&elsewhere);
    const QByteArray bytes(100, 'q');
    auto keep = copy(QStringLiteral("lib/a.so"), bytes, 0, 0);
    auto locked = copy(QStringLiteral("lib2/a.so"), bytes, 1, 1);
    // Marks the copy as one the user may not delete. Only the helper could, and for a place
    // outside homes and volumes it is not asked.
    locked->canModify = false;
    auto set = Fixture::parent(QStringLiteral("a.so"), 0, {keep, locked});

    clean({set});

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("lib2/a.so")));
    ASSERT_EQ(m_skipped.size(), 1);
    EXPECT_EQ(m_skipped[0].reason, SkippedCopy::Reason::SystemFolder);
    // A skipped copy stays in its set, so the screen goes on listing it next to the kept one.
    EXPECT_EQ(set->children.size(), 2);
}

// --- what a clean really removed ---

TEST_F(DuplicateCleanSafetyTest, TheRemovedSizeIsWhatLeftTheDiskAndOneCopyOfEachContentStays)
{
    const QByteArray song(1000, 's');
    const QByteArray photo(300, 'p');
    auto s0 = copy(QStringLiteral("a/song"), song, 0, 0);
    auto s1 = copy(QStringLiteral("b/song"), song, 1, 1);
    auto s2 = copy(QStringLiteral("c/song"), song, 2, 1);
    // Here the first copy is the ticked one and the second stays, so the clean cannot rely on the
    // kept copy standing first.
    auto p0 = copy(QStringLiteral("a/photo"), photo, 0, 1);
    auto p1 = copy(QStringLiteral("b/photo"), photo, 1, 0);
    auto songs = Fixture::parent(QStringLiteral("song"), 0, {s0, s1, s2});
    auto photos = Fixture::parent(QStringLiteral("photo"), 1, {p0, p1});
    const QList<CategoryInfo> before{category(0, QStringLiteral("All"), {songs, photos})};
    const QList<DetailInfoRef> checked = MultipleCleanService::checkedCopies(before);
    // The order is that of the sets and, inside a set, that of its copies.
    EXPECT_EQ(checked, (QList<DetailInfoRef>{s1, s2, p0}));
    EXPECT_EQ(MultipleCleanService::contentsLostEntirely(before), 0);

    const auto result = clean({songs, photos});

    // Two songs of 1000 bytes and one photo of 300 make 2300.
    EXPECT_EQ(MultipleCleanService::removedSize(checked, result), 2 * 1000 + 300);
    for (const char *gone : {"b/song", "c/song", "a/photo"})
        EXPECT_FALSE(m_fixture.exists(QLatin1String(gone))) << gone;
    for (const char *kept : {"a/song", "b/photo"})
        EXPECT_TRUE(m_fixture.exists(QLatin1String(kept))) << kept;
    EXPECT_TRUE(m_skipped.isEmpty());
}

// The empty result means that nothing is listed any more, so both records count as removed. The
// file lies below the folder, whose 700 bytes already include it: 700 and not 1400.
TEST_F(DuplicateCleanSafetyTest, AFileInsideARemovedFolderCopyIsNotCountedTwice)
{
    auto folderCopy = DetailInfo::make({.state = 1,
                                        .findex = 0,
                                        .title = QStringLiteral("f"),
                                        .size = 700,
                                        .kind = DetailKind::Folder,
                                        .url = QUrl::fromLocalFile(m_fixture.path("f")),
                                        .description = {},
                                        .childrenInfos = {}});
    auto inside = copy(QStringLiteral("f/x"), QByteArray(700, 'x'), 0, 1);
    // No clean has run; the function works on the records and their paths alone.
    EXPECT_EQ(MultipleCleanService::removedSize({folderCopy, inside}, {}), 700);
}

// --- bytes that left the disk, with hard links ---

struct FreedCase {
    const char *name;
    // The set "song" (1000 bytes): its copies and check marks; a copy named
    // "=<other>" is a second name of the copy <other> of the set.
    QList<std::pair<const char *, int>> copies;
    const char *outsideName; // a further name of "b/song" outside the set, or null
    qint64 songsFreed;       // how many times the blocks of one song leave the disk
};

void PrintTo(const FreedCase &c, std::ostream *os)
{
    *os << c.name;
}

class FreedTest : public DuplicateCleanSafetyTest, public ::testing::WithParamInterface<FreedCase>
{};

// Deleting a name gives its blocks back only when it was the last name of the file, so the amount
// depends on names that may lie outside the set.
TEST_P(FreedTest, ANameWhoseFileKeepsAnotherFreesNothing)
{
    const FreedCase &c = GetParam();
    const QByteArray song(1000, 's');
    QList<DetailInfoRef> copies;
    for (const auto &[name, state] : c.copies) {
        const QString relative = QString::fromLatin1(name);
        if (relative.contains(QLatin1Char('='))) {
            // The part before the sign is the new name, the part after it an existing copy:
            // "c/song=b/song" makes c/song a hard link to b/song. The copy it points to must stand
            // earlier in the list, as link() needs the file to be there.
            const QStringList parts = relative.split(QLatin1Char('='));
            testsupport::makeDir(QFileInfo(m_fixture.path(parts[0])).path());
            ASSERT_EQ(::link(QFile::encodeName(m_fixture.path(parts[1])).constData(),
                             QFile::encodeName(m_fixture.path(parts[0])).constData()),
                      0);
            // Made by hand and not with copy(), which would write a file through the new name
            // instead of recording the link.
            copies.append(DetailInfo::make({.state = state,
                                            .findex = copies.size(),
                                            .title = parts[0],
                                            .size = song.size(),
                                            .kind = DetailKind::File,
                                            .url = QUrl::fromLocalFile(m_fixture.path(parts[0])),
                                            .description = {},
                                            .childrenInfos = {}}));
        } else {
            copies.append(copy(relative, song, copies.size(), state));
        }
    }
    // This name appears in no record, so the clean can learn of it only from the file's own count
    // of names.
    if (c.outsideName) {
        testsupport::makeDir(m_fixture.path(QStringLiteral("elsewhere")));
        ASSERT_EQ(::link(QFile::encodeName(m_fixture.path(QStringLiteral("b/song"))).constData(),
                         QFile::encodeName(m_fixture.path(QString::fromLatin1(c.outsideName))).constData()),
                  0);
    }
    auto set = Fixture::parent(QStringLiteral("song"), 0, copies);
    // What one song takes on the disk: its blocks, not its 1000 bytes.
    const qint64 songBlocks = testsupport::usedBytes(m_fixture.path(QStringLiteral("a/song")));
    // With zero blocks every expected amount would be zero and the comparison below would prove
    // nothing.
    ASSERT_GT(songBlocks, 0);

    clean({set});

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("a/song")));
    EXPECT_TRUE(m_skipped.isEmpty());
    // One report for the whole clean, also when nothing was ticked; it then says 0.
    EXPECT_EQ(m_screen->freedReports(), QList<qint64>{c.songsFreed * songBlocks});
    EXPECT_TRUE(m_screen->freedInOrder());
}

// With a name outside the set, b/song goes but its file lives on: 0. With both names ticked, the
// first removal frees nothing and the second frees the blocks, so the song counts once. With one
// of two names ticked, the unticked name keeps the file: 0 again.
INSTANTIATE_TEST_SUITE_P(
    Links, FreedTest,
    ::testing::Values(FreedCase{"OneName", {{"a/song", 0}, {"b/song", 1}}, nullptr, 1},
                      FreedCase{"AnotherNameOutsideTheSet", {{"a/song", 0}, {"b/song", 1}}, "elsewhere/song", 0},
                      // Both names of one file go: its bytes leave once.
                      FreedCase{"BothNamesTicked", {{"a/song", 0}, {"b/song", 1}, {"c/song=b/song", 1}}, nullptr, 1},
                      FreedCase{
                          "OneOfTwoNamesTicked", {{"a/song", 0}, {"b/song", 1}, {"c/song=b/song", 0}}, nullptr, 0},
                      FreedCase{"NothingTicked", {{"a/song", 0}, {"b/song", 0}}, nullptr, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The same rule for a folder: what it frees is less than its size as soon as a file in it has a
// name elsewhere.
TEST_F(DuplicateCleanSafetyTest, AFolderCopyFreesOnlyTheFilesWithNoOtherName)
{
    testsupport::writeFile(m_fixture.path(QStringLiteral("f/own")), QByteArray(400, 'o'));
    testsupport::writeFile(m_fixture.path(QStringLiteral("f/shared")), QByteArray(600, 's'));
    testsupport::writeFile(m_fixture.path(QStringLiteral("g/own")), QByteArray(400, 'o'));
    // A separate file with the same bytes, not a link, so the two folders are equal in content and
    // "f" may go while "g" stays.
    testsupport::writeFile(m_fixture.path(QStringLiteral("g/shared")), QByteArray(600, 's'));
    testsupport::makeDir(m_fixture.path(QStringLiteral("elsewhere")));
    // Gives f/shared a second name outside both folders; its blocks must therefore stay on the
    // disk when "f" is removed.
    ASSERT_EQ(::link(QFile::encodeName(m_fixture.path(QStringLiteral("f/shared"))).constData(),
                     QFile::encodeName(m_fixture.path(QStringLiteral("elsewhere/shared"))).constData()),
              0);
    // The path gets a trailing slash, the form in which the scan records a folder.
    auto folder = [&](const QString &name, qint64 i, int state) {
        return DetailInfo::make({.state = state,
                                 .findex = i,
                                 .title = name,
                                 .size = 1000,
                                 .kind = DetailKind::Folder,
                                 .url = QUrl::fromLocalFile(m_fixture.path(name) + QLatin1Char('/')),
                                 .description = {},
                                 .childrenInfos = {}});
    };
    auto set =
        Fixture::parent(QStringLiteral("f"), 0, {folder(QStringLiteral("f"), 0, 1), folder(QStringLiteral("g"), 1, 0)});
    // The folder's own blocks and those of "own"; "shared" keeps its other name.
    const qint64 leaving = testsupport::leavingBytes(m_fixture.path(QStringLiteral("f")));
    // Checks the expected value itself by a second way: all that "f" uses, less what the shared
    // file uses. A mistake in the measuring would otherwise look like one in the clean.
    ASSERT_EQ(leaving,
              testsupport::usedBytes(m_fixture.path(QStringLiteral("f")))
                  - testsupport::usedBytes(m_fixture.path(QStringLiteral("f/shared"))));

    clean({set});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("f")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("elsewhere/shared")));
    // A single report for the folder as a whole, not one for each file in it.
    EXPECT_EQ(m_screen->freedReports(), QList<qint64>{leaving});
}

} // namespace
