// The duplicate clean relies on a kept copy of each set: these tests change
// the disk while the clean runs (from its per-item progress report, between
// one removal and the next) and look at what the later removals do.
#include "CleanTestSupport.h"

#include "core/SeenStat.h"
#include "engines/clean/MultipleCleanService.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <utility>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace cleantest;
using SkippedCopy = MultipleCleanService::SkippedCopy;

namespace {

// Shared steps for the duplicate-clean tests: put files on the disk, list them as records, arrange
// a change for a certain moment, run the clean and collect the copies it left. A set is a parent
// whose children are the copies, with state 1 for a ticked one and 0 for a kept one.
class KeptAtTheDeedTest : public HomeCleanTest
{
protected:
    // A listed item as the scan records it, with what it saw of it.
    DetailInfoRef listed(const QString &relative, DetailKind kind, qint64 size, qint64 findex, int state)
    {
        // A folder's URL ends in a slash, while the look at the disk below uses the path without
        // it.
        const QString path = m_fixture.path(relative) + (kind == DetailKind::Folder ? QStringLiteral("/") : QString());
        auto record = DetailInfo::make({.state = state,
                                        .findex = findex,
                                        .title = QFileInfo(relative).fileName(),
                                        .size = size,
                                        .kind = kind,
                                        .url = QUrl::fromLocalFile(path),
                                        .description = {},
                                        .childrenInfos = {}});
        // Taken from the disk at this moment, so the item must already exist, with its final
        // content, before it is listed. Whatever a test changes later then differs from what was
        // seen.
        record->seen = SeenStat::of(m_fixture.path(relative));
        EXPECT_TRUE(record->seen) << relative.toStdString();
        return record;
    }
    // Writes before it lists, because listed() looks at the item on the disk. The listed size
    // comes from the same bytes, so the two agree.
    DetailInfoRef file(const QString &relative, const QByteArray &bytes, qint64 findex, int state)
    {
        testsupport::writeFile(m_fixture.path(relative), bytes);
        return listed(relative, DetailKind::File, bytes.size(), findex, state);
    }

    // Runs `meanwhile` once, right after the item whose path ends in
    // `afterName` has been removed.
    void changeAfter(const QString &afterName, std::function<void()> meanwhile)
    {
        // The flag is shared through a pointer because the callback is stored as a copy and its
        // captures are const; the pointer lets it still be set.
        auto once = std::make_shared<bool>(false);
        m_screen->setOnProgress([afterName, meanwhile = std::move(meanwhile), once](const QString &path) {
            // Matches by the end of the path, so afterName must fit only one item of the clean, or
            // the change would come after whichever is reported first.
            if (!*once && path.endsWith(afterName)) {
                *once = true;
                // The flag is already set by now, so a further report of the same path can't run
                // the change again.
                meanwhile();
            }
        });
    }

    void clean(const QList<DetailInfoRef> &sets)
    {
        MultipleCleanService::multipleSameFileCleanModel(2, {category(0, QStringLiteral("All"), sets)}, m_screen);
        // The wait has to come before the list is read and before the test returns: callbacks and
        // hooks refer to the test's own variables and must not run after those are gone.
        EXPECT_TRUE(m_screen->waitForAllFinish());
        m_skipped = m_screen->copiesLeft();
    }

    // Keeps the order in which the clean reported the copies, so the expected lists depend on that
    // order too.
    QList<SkippedCopy::Reason> reasons() const
    {
        QList<SkippedCopy::Reason> list;
        for (const SkippedCopy &copy : m_skipped)
            list << copy.reason;
        return list;
    }
};

// --- file sets: what happens to a kept copy while the clean runs ---

struct DeedCase {
    // One change to the disk and what must survive it. The two lists go together: each ticked copy
    // still on the disk has one reason.
    const char *name;
    const char *after; // the removal after which the disk changes
    std::function<void(const Fixture &)> meanwhile;
    QStringList left; // of "b/one", "b/two", "c/two": the ticked copies still there
    QList<SkippedCopy::Reason> skipped;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const DeedCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeptCopyMeanwhileTest : public KeptAtTheDeedTest, public ::testing::WithParamInterface<DeedCase>
{};

// The removals run in the order b/one, b/two, c/two. A change after "b/one" therefore reaches the
// second set before any of it has gone, and one after "b/two" reaches it halfway through.
TEST_P(KeptCopyMeanwhileTest, EachCopyGoesOnlyWhileAKeptCopyHoldsItsBytesAtThatMoment)
{
    // Two sets, each with one copy kept ("a/...") and the others ticked.
    auto one = Fixture::parent(QStringLiteral("one"), 0,
                               {file(QStringLiteral("a/one"), QByteArray(300, '1'), 0, 0),
                                file(QStringLiteral("b/one"), QByteArray(300, '1'), 1, 1)});
    auto two = Fixture::parent(QStringLiteral("two"), 1,
                               {file(QStringLiteral("a/two"), QByteArray(200, '2'), 0, 0),
                                file(QStringLiteral("b/two"), QByteArray(200, '2'), 1, 1),
                                file(QStringLiteral("c/two"), QByteArray(200, '2'), 2, 1)});
    changeAfter(QLatin1String(GetParam().after), [this] { GetParam().meanwhile(m_fixture); });

    clean({one, two});

    QStringList left;
    // Asked in a fixed order, so the result compares directly with the expected list whatever
    // order the files went in.
    for (const char *name : {"b/one", "b/two", "c/two"})
        if (m_fixture.exists(QLatin1String(name)))
            left << QLatin1String(name);
    EXPECT_EQ(left, GetParam().left);
    EXPECT_EQ(reasons(), GetParam().skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptCopyMeanwhileTest,
    ::testing::Values(DeedCase{"NothingChanges", "b/one", [](const Fixture &) {}, {}, {}},
                      DeedCase{"TheNextSetsKeptCopyDeleted",
                               "b/one",
                               [](const Fixture &f) { ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("a/two")))); },
                               {"b/two", "c/two"},
                               {SkippedCopy::Reason::NoCopyKept, SkippedCopy::Reason::NoCopyKept}},
                      DeedCase{"TheNextSetsKeptCopyRewrittenUnderItsSizeAndDate",
                               "b/one",
                               [](const Fixture &f) { rewriteUnderSizeAndDate(f.path(QStringLiteral("a/two"))); },
                               {"b/two", "c/two"},
                               {SkippedCopy::Reason::KeptChanged, SkippedCopy::Reason::KeptChanged}},
                      DeedCase{"TheNextSetsKeptCopyReplacedByAFolder",
                               "b/one",
                               [](const Fixture &f) {
                                   // The path still exists afterwards but is no longer a file, so
                                   // the reason is KeptChanged and not NoCopyKept, which is for a
                                   // kept copy that has gone.
                                   ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("a/two"))));
                                   testsupport::writeFile(f.path(QStringLiteral("a/two/inner")), QByteArray(200, '2'));
                               },
                               {"b/two", "c/two"},
                               {SkippedCopy::Reason::KeptChanged, SkippedCopy::Reason::KeptChanged}},
                      // Its name now leads to the ticked copy beside it.
                      DeedCase{"TheNextSetsKeptCopysFolderSwappedForALink",
                               "b/one",
                               [](const Fixture &f) {
                                   // After the swap, a/two resolves to b/two and reads the same
                                   // 200 bytes. Accepting it would compare b/two with itself and
                                   // then delete it on the strength of its own content. The copy
                                   // c/two stays as well, since the only thing standing in for its
                                   // kept copy is another ticked one.
                                   ASSERT_TRUE(
                                       QDir().rename(f.path(QStringLiteral("a")), f.path(QStringLiteral("a-moved"))));
                                   ASSERT_TRUE(QFile::link(f.path(QStringLiteral("b")), f.path(QStringLiteral("a"))));
                               },
                               {"b/two", "c/two"},
                               {SkippedCopy::Reason::NoCopyKept, SkippedCopy::Reason::NoCopyKept}},
                      // The set's first ticked copy went while its kept copy was there.
                      DeedCase{"ItsOwnKeptCopyDeletedAfterItsFirstCopyWent",
                               "b/two",
                               [](const Fixture &f) { ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("a/two")))); },
                               {"c/two"},
                               {SkippedCopy::Reason::NoCopyKept}},
                      // The kept copy is held open: bytes written into it show at once.
                      DeedCase{"ItsOwnKeptCopyRewrittenInPlaceAfterItsFirstCopyWent",
                               "b/two",
                               [](const Fixture &f) { rewriteUnderSizeAndDate(f.path(QStringLiteral("a/two"))); },
                               {"c/two"},
                               {SkippedCopy::Reason::KeptChanged}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- folder copies: compared with their kept twin when their turn comes ---

struct FolderDeedCase {
    // One change made before the folder set has its turn, and whether the ticked folder may still
    // go after it.
    const char *name;
    std::function<void(const Fixture &)> meanwhile; // after the first set's copy went
    bool tickedFolderGoes;
};

void PrintTo(const FolderDeedCase &c, std::ostream *os)
{
    *os << c.name;
}

class FolderTwinMeanwhileTest : public KeptAtTheDeedTest, public ::testing::WithParamInterface<FolderDeedCase>
{};

TEST_P(FolderTwinMeanwhileTest, AFolderCopyGoesOnlyWhileItsTwinHoldsTheSameThroughout)
{
    // A file set cleaned first, then a set of two equal folders: F ticked, G kept.
    auto solo = Fixture::parent(QStringLiteral("solo"), 0,
                                {file(QStringLiteral("x/solo"), QByteArray(100, 's'), 0, 0),
                                 file(QStringLiteral("y/solo"), QByteArray(100, 's'), 1, 1)});
    // Both trees must be complete before they are listed below. Their files add up to 300 + 200 =
    // 500, the size given to listed().
    for (const char *folder : {"F", "G"}) {
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/f").arg(QLatin1String(folder))), QByteArray(300, 'f'));
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/in/g").arg(QLatin1String(folder))),
                               QByteArray(200, 'g'));
    }
    auto folders = Fixture::parent(QStringLiteral("F"), 1,
                                   {listed(QStringLiteral("F"), DetailKind::Folder, 500, 0, 1),
                                    listed(QStringLiteral("G"), DetailKind::Folder, 500, 1, 0)});
    // The file set comes first only to provide this moment: y/solo has gone and the folders,
    // already listed, have not been compared yet.
    changeAfter(QStringLiteral("y/solo"), [this] { GetParam().meanwhile(m_fixture); });

    clean({solo, folders});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("y/solo")));
    // In the case that turns G/f into a link to F/f, this path leads to a file only as long as F/f
    // is on the disk.
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("G/f")));
    EXPECT_EQ(!m_fixture.exists(QStringLiteral("F")), GetParam().tickedFolderGoes);
    if (GetParam().tickedFolderGoes) {
        EXPECT_TRUE(m_skipped.isEmpty());
    } else {
        EXPECT_TRUE(m_fixture.exists(QStringLiteral("F/f")));
        // One entry for the whole folder, not one for each file in it. The reason is Changed even
        // when the kept twin was the one altered, because the comparison only finds that the two
        // no longer match.
        EXPECT_EQ(reasons(), QList<SkippedCopy::Reason>{SkippedCopy::Reason::Changed});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderTwinMeanwhileTest,
    ::testing::Values(
        FolderDeedCase{"NothingChanges", [](const Fixture &) {}, true},
        FolderDeedCase{
            "AUniqueFileWrittenIntoTheTickedFolder",
            [](const Fixture &f) { testsupport::writeFile(f.path(QStringLiteral("F/in/unique")), "only here"); },
            false},
        FolderDeedCase{"AFileAddedToTheKeptTwin",
                       [](const Fixture &f) { testsupport::writeFile(f.path(QStringLiteral("G/extra")), "new"); },
                       false},
        FolderDeedCase{"AFileOfTheKeptTwinRewrittenUnderItsSizeAndDate",
                       [](const Fixture &f) { rewriteUnderSizeAndDate(f.path(QStringLiteral("G/in/g"))); }, false},
        FolderDeedCase{"AFileOfTheKeptTwinReplacedByALinkToItsTwin",
                       [](const Fixture &f) {
                           // After this, both names read the same 300 bytes, but there is only one
                           // file. Removing F would leave G/f as a link to nothing, so a link must
                           // not pass as a copy.
                           ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("G/f"))));
                           ASSERT_TRUE(QFile::link(f.path(QStringLiteral("F/f")), f.path(QStringLiteral("G/f"))));
                       },
                       false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- the disk changed between a copy's comparison and its unlink ---

using DeedStep = MultipleCleanService::DeedStep;

// Changes the disk at the `nth` step the clean reports (from 1), once.
class LateChangeTest : public KeptAtTheDeedTest
{
protected:
    // The hook is set on the service class and not on an object, so it would outlast the test and
    // call into a destroyed fixture. It is cleared before the base class tears down.
    void TearDown() override
    {
        MultipleCleanService::setDeedHookForTesting({});
        KeptAtTheDeedTest::TearDown();
    }
    void changeAtStep(int nth, std::function<void(DeedStep step)> change)
    {
        MultipleCleanService::setDeedHookForTesting(
            [this, nth, change = std::move(change)](DeedStep step, const QString &) {
                // Counts each reported step, whatever item it belongs to, and compares for
                // equality, so the change runs at one step and not again at later ones.
                if (++m_steps == nth)
                    change(step);
            });
    }
    // Starts at 0 and is raised before the comparison, which makes the first step number 1.
    int m_steps = 0;
};

// A change to the kept copy once the ticked one has already been found equal to it.
struct KeptLateCase {
    const char *name;
    int nth; // 1: right after the comparison; 2: at the unlink
    std::function<void(const QString &kept)> change;
};

void PrintTo(const KeptLateCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeptCopyLateTest : public LateChangeTest, public ::testing::WithParamInterface<KeptLateCase>
{};

TEST_P(KeptCopyLateTest, ACopyWhoseKeptTwinChangedAfterTheComparisonStaysAndIsToldSo)
{
    const QByteArray bytes(8192, 'k');
    auto set = Fixture::parent(QStringLiteral("k"), 0,
                               {file(QStringLiteral("a/k"), bytes, 0, 0), file(QStringLiteral("b/k"), bytes, 1, 1)});
    // Stays empty if the hook never reaches its step, which tells a change that had no effect from
    // one that never ran.
    std::optional<DeedStep> changedAt;
    changeAtStep(GetParam().nth, [&](DeedStep step) {
        changedAt = step;
        GetParam().change(m_fixture.path(QStringLiteral("a/k")));
    });

    clean({set});

    ASSERT_TRUE(changedAt);
    // Confirms that the number stands for the intended moment. If the clean gained a step, the
    // change would land somewhere else, and this would show it.
    EXPECT_EQ(*changedAt, GetParam().nth == 1 ? DeedStep::Compared : DeedStep::Unlinking);
    // The content stays on the disk: the ticked copy still holds it.
    QFile ticked(m_fixture.path(QStringLiteral("b/k")));
    // Existence alone would not be enough here: the kept copy has just lost these bytes, so the
    // ticked one has to hold all of them.
    ASSERT_TRUE(ticked.open(QIODevice::ReadOnly));
    EXPECT_EQ(ticked.readAll(), bytes);
    EXPECT_EQ(reasons(), QList<SkippedCopy::Reason>{SkippedCopy::Reason::KeptChanged});
    EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{}) << "told once, by the duplicate clean";
}

// An ASSERT inside these lambdas leaves only the lambda: the failure is recorded, but the clean
// goes on around it.
const auto deleted = [](const QString &kept) { ASSERT_TRUE(QFile::remove(kept)); };
const auto overwritten = [](const QString &kept) { rewriteUnderSizeAndDate(kept); };

// Three kinds of change at each of two moments, all with the same outcome. A deleted kept copy
// counts as KeptChanged here, whereas one deleted before the comparison gives NoCopyKept: by now
// the clean has already seen it and found it equal.
INSTANTIATE_TEST_SUITE_P(Changes, KeptCopyLateTest,
                         ::testing::Values(KeptLateCase{"DeletedAfterTheComparison", 1, deleted},
                                           KeptLateCase{"RenamedOverAfterTheComparison", 1, renamedOverWithOtherBytes},
                                           KeptLateCase{"OverwrittenInPlaceAfterTheComparison", 1, overwritten},
                                           KeptLateCase{"DeletedAtTheUnlink", 2, deleted},
                                           KeptLateCase{"RenamedOverAtTheUnlink", 2, renamedOverWithOtherBytes},
                                           KeptLateCase{"OverwrittenInPlaceAtTheUnlink", 2, overwritten}),
                         [](const auto &info) { return std::string(info.param.name); });

// The ticked copy itself changed in the last moment before its unlink,
// after the removal had looked at it: the user's edit stays.
struct TickedLateCase {
    const char *name;
    std::function<void(const Fixture &)> change;
    // Held per case, although the four cases share one value; a new kind of change can name its
    // own.
    SkippedCopy::Reason reason;
};

void PrintTo(const TickedLateCase &c, std::ostream *os)
{
    *os << c.name;
}

class TickedCopyLateTest : public LateChangeTest, public ::testing::WithParamInterface<TickedLateCase>
{};

TEST_P(TickedCopyLateTest, ACopyChangedAtItsUnlinkStaysWithTheChange)
{
    const QByteArray bytes(8192, 'k');
    auto set = Fixture::parent(QStringLiteral("k"), 0,
                               {file(QStringLiteral("a/k"), bytes, 0, 0), file(QStringLiteral("b/k"), bytes, 1, 1)});
    std::optional<DeedStep> changedAt;
    QByteArray changed;
    // For a set with one ticked file, step 1 is the comparison and step 2 the unlink.
    changeAtStep(2, [&](DeedStep step) {
        changedAt = step;
        GetParam().change(m_fixture);
        // Read back from the disk because some of the changes pick their own bytes. What is read
        // here is what must still be there after the clean.
        QFile ticked(m_fixture.path(QStringLiteral("b/k")));
        ASSERT_TRUE(ticked.open(QIODevice::ReadOnly));
        changed = ticked.readAll();
    });

    clean({set});

    // Compared as an optional, so a hook that never ran fails here as well.
    ASSERT_EQ(changedAt, std::optional(DeedStep::Unlinking));
    QFile ticked(m_fixture.path(QStringLiteral("b/k")));
    ASSERT_TRUE(ticked.open(QIODevice::ReadOnly));
    EXPECT_EQ(ticked.readAll(), changed);
    // Guards against a change that did nothing, with which the check above would pass without
    // proving anything.
    EXPECT_NE(changed, bytes);
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("a/k")));
    EXPECT_EQ(reasons(), QList<SkippedCopy::Reason>{GetParam().reason});
    EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{}) << "told once, by the duplicate clean";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TickedCopyLateTest,
    ::testing::Values(TickedLateCase{"EditedInPlace",
                                     [](const Fixture &f) {
                                         QFile file(f.path(QStringLiteral("b/k")));
                                         // Appending leaves the first 8192 bytes alone and makes
                                         // the file 8192 + 7 = 8199 bytes long. The QFile closes
                                         // at the end of the lambda, so the edit is written out
                                         // before the clean carries on.
                                         ASSERT_TRUE(file.open(QIODevice::Append));
                                         ASSERT_EQ(file.write("an edit"), 7);
                                     },
                                     SkippedCopy::Reason::Changed},
                      TickedLateCase{"OverwrittenUnderItsSizeAndDate",
                                     [](const Fixture &f) { rewriteUnderSizeAndDate(f.path(QStringLiteral("b/k"))); },
                                     SkippedCopy::Reason::Changed},
                      TickedLateCase{"RenamedOver",
                                     [](const Fixture &f) { renamedOverWithOtherBytes(f.path(QStringLiteral("b/k"))); },
                                     SkippedCopy::Reason::Changed},
                      TickedLateCase{"BothCopiesOverwritten",
                                     [](const Fixture &f) {
                                         // With both copies altered, the ticked copy's own change
                                         // is the one reported: Changed and not KeptChanged.
                                         rewriteUnderSizeAndDate(f.path(QStringLiteral("b/k")));
                                         rewriteUnderSizeAndDate(f.path(QStringLiteral("a/k")));
                                     },
                                     SkippedCopy::Reason::Changed}),
    [](const auto &info) { return std::string(info.param.name); });

// A file inside a ticked folder copy edited at its own unlink, after the
// removal's look at it: it stays, with the edit, and the folder with it.
TEST_F(LateChangeTest, AFileOfAFolderCopyEditedAtItsOwnUnlinkStays)
{
    // The same two files in each folder, written before the listing below looks at them.
    for (const char *folder : {"F", "G"}) {
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/f").arg(QLatin1String(folder))), QByteArray(300, 'f'));
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/in/g").arg(QLatin1String(folder))),
                               QByteArray(200, 'g'));
    }
    auto folders = Fixture::parent(QStringLiteral("F"), 0,
                                   {listed(QStringLiteral("F"), DetailKind::Folder, 500, 0, 1),
                                    listed(QStringLiteral("G"), DetailKind::Folder, 500, 1, 0)});
    // Every entry is vouched for once before anything goes, then again at
    // its own unlink: the second look at "in/g" is its last.
    int looks = 0;
    MultipleCleanService::setDeedHookForTesting([&](DeedStep step, const QString &entry) {
        // The count goes up only for this entry at an Unlinking step, since the earlier conditions
        // cut the test short for anything else. The path is matched from "/F/" on, so the twin's
        // in/g can't be taken for it.
        if (step == DeedStep::Unlinking && entry.endsWith(QLatin1String("/F/in/g")) && ++looks == 2) {
            // Local to this block, so the file is closed and the edit is on the disk before the
            // hook returns to the removal.
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::Append));
            ASSERT_EQ(file.write("an edit"), 7);
        }
    });

    clean({folders});

    // Exactly two: fewer would mean the edit was never made, and a third would mean it came before
    // the last look and not at it.
    ASSERT_EQ(looks, 2);
    QFile edited(m_fixture.path(QStringLiteral("F/in/g")));
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    // The original 200 bytes followed by the 7 of the edit, so the file was neither removed nor
    // cut back.
    EXPECT_EQ(edited.readAll(), QByteArray(200, 'g') + "an edit");
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("G/in/g")));
    // The folder is reported once as a whole, although only one file in it changed.
    EXPECT_EQ(reasons(), QList<SkippedCopy::Reason>{SkippedCopy::Reason::Changed});
}

TEST_F(LateChangeTest, WithNothingChangedTheCopyGoesAfterItsComparison)
{
    auto set = Fixture::parent(QStringLiteral("k"), 0,
                               {file(QStringLiteral("a/k"), QByteArray(100, 'k'), 0, 0),
                                file(QStringLiteral("b/k"), QByteArray(100, 'k'), 1, 1)});
    QList<DeedStep> steps;
    // Only records. The sequence it gathers is what the step numbers 1 and 2 in the single-file
    // cases above rest on.
    MultipleCleanService::setDeedHookForTesting([&](DeedStep step, const QString &) { steps << step; });

    clean({set});

    EXPECT_EQ(steps, (QList<DeedStep>{DeedStep::Compared, DeedStep::Unlinking}));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("b/k")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("a/k")));
    EXPECT_TRUE(m_skipped.isEmpty());
}

// A change at a numbered step of a folder's removal and the files that must outlast it. The
// numbers hang on the small tree the test writes: each entry is looked at before the first one
// goes, so a further entry in F would push the first removal past step 6 and the cases that use it
// would need a new number.
struct FolderLateCase {
    const char *name;
    // The step at which the disk changes: 1 right after the comparison, 2 the
    // folder's own look before anything goes, 6 the first entry removed.
    int nth;
    std::function<void(const Fixture &)> change;
    QStringList stay; // under F
    SkippedCopy::Reason reason;
};

void PrintTo(const FolderLateCase &c, std::ostream *os)
{
    *os << c.name;
}

class FolderLateTest : public LateChangeTest, public ::testing::WithParamInterface<FolderLateCase>
{};

// Covers both sides of the folder's removal. Before the first entry goes, a change keeps the whole
// folder; once emptying has begun, it keeps what is new or what the twin no longer holds.
TEST_P(FolderLateTest, AFolderCopyLosesOnlyWhatWasComparedWhileItsTwinHoldsIt)
{
    for (const char *folder : {"F", "G"}) {
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/f").arg(QLatin1String(folder))), QByteArray(300, 'f'));
        testsupport::writeFile(m_fixture.path(QStringLiteral("%1/in/g").arg(QLatin1String(folder))),
                               QByteArray(200, 'g'));
    }
    auto folders = Fixture::parent(QStringLiteral("F"), 0,
                                   {listed(QStringLiteral("F"), DetailKind::Folder, 500, 0, 1),
                                    listed(QStringLiteral("G"), DetailKind::Folder, 500, 1, 0)});
    // Shows that the clean got as far as the step. Without it, a case whose number is too high
    // would fail only in its later checks, with nothing to say why.
    bool changed = false;
    changeAtStep(GetParam().nth, [&](DeedStep) {
        changed = true;
        GetParam().change(m_fixture);
    });

    clean({folders});

    ASSERT_TRUE(changed);
    // Looks only at the files that have to be there. Others may or may not have gone, which
    // matters for the changes made while the folder is being emptied.
    for (const QString &stays : GetParam().stay)
        EXPECT_TRUE(m_fixture.exists(QStringLiteral("F/") + stays)) << stays.toStdString();
    EXPECT_EQ(reasons(), QList<SkippedCopy::Reason>{GetParam().reason});
}

// The new file has no twin in G, so removing it would lose the only copy.
const auto writtenIntoTheTickedFolder = [](const Fixture &f) {
    testsupport::writeFile(f.path(QStringLiteral("F/in/late")), "only here");
};

// The changes at steps 1 and 2 come before anything is removed, so both original files are
// expected to stay. At step 6 the list is shorter: in/late because it was never compared, or in/g
// because its twin has just been deleted. The reason follows the side that changed, Changed for
// the ticked folder and KeptChanged for the twin.
INSTANTIATE_TEST_SUITE_P(
    Changes, FolderLateTest,
    ::testing::Values(
        FolderLateCase{"AFileWrittenIntoItAfterTheComparison",
                       1,
                       writtenIntoTheTickedFolder,
                       {"f", "in/g", "in/late"},
                       SkippedCopy::Reason::Changed},
        FolderLateCase{"AFileWrittenIntoItAtItsRemoval",
                       2,
                       writtenIntoTheTickedFolder,
                       {"f", "in/g", "in/late"},
                       SkippedCopy::Reason::Changed},
        FolderLateCase{"AFileWrittenIntoItWhileItIsEmptied",
                       6,
                       writtenIntoTheTickedFolder,
                       {"in/late"},
                       SkippedCopy::Reason::Changed},
        FolderLateCase{"AFileOfItOverwrittenAfterTheComparison",
                       1,
                       [](const Fixture &f) { rewriteUnderSizeAndDate(f.path(QStringLiteral("F/in/g"))); },
                       {"f", "in/g"},
                       SkippedCopy::Reason::Changed},
        FolderLateCase{"AFileOfTheKeptTwinDeletedAfterTheComparison",
                       1,
                       [](const Fixture &f) { ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("G/in/g")))); },
                       {"f", "in/g"},
                       SkippedCopy::Reason::KeptChanged},
        FolderLateCase{"AFileOfTheKeptTwinDeletedWhileItIsEmptied",
                       6,
                       [](const Fixture &f) { ASSERT_TRUE(QFile::remove(f.path(QStringLiteral("G/in/g")))); },
                       {"in/g"},
                       SkippedCopy::Reason::KeptChanged},
        FolderLateCase{"TheKeptTwinRenamedAwayAtItsRemoval",
                       2,
                       [](const Fixture &f) {
                           // The content still exists under the new name, but the clean can no
                           // longer find it where it was compared, and that is enough to keep all
                           // of F.
                           ASSERT_TRUE(QDir().rename(f.path(QStringLiteral("G")), f.path(QStringLiteral("G-moved"))));
                       },
                       {"f", "in/g"},
                       SkippedCopy::Reason::KeptChanged}),
    [](const auto &info) { return std::string(info.param.name); });

// A set can be split between the part removed in process and the part left to the helper. If the
// helper's copies were checked at the start, a kept copy lost in between would go unnoticed.
TEST_F(KeptAtTheDeedTest, ACopyForTheHelperIsCheckedWhenItsRequestIsMadeNotBefore)
{
    // The in-process half goes first; the helper's copy is looked at after it.
    auto first = Fixture::parent(QStringLiteral("one"), 0,
                                 {file(QStringLiteral("a/one"), QByteArray(300, '1'), 0, 0),
                                  file(QStringLiteral("b/one"), QByteArray(300, '1'), 1, 1)});
    auto locked = file(QStringLiteral("b/two"), QByteArray(200, '2'), 1, 1);
    // This is what sends the copy to the helper instead of the in-process removal; it has to be
    // set before the clean starts.
    locked->canModify = false;
    auto second =
        Fixture::parent(QStringLiteral("two"), 1, {file(QStringLiteral("a/two"), QByteArray(200, '2'), 0, 0), locked});
    // Runs when b/one has gone and the helper's request is still to be made, so the kept copy of
    // the second set disappears between the two.
    changeAfter(QStringLiteral("b/one"),
                [this] { ASSERT_TRUE(QFile::remove(m_fixture.path(QStringLiteral("a/two")))); });

    clean({first, second});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("b/one")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("b/two")));
    ASSERT_EQ(m_skipped.size(), 1);
    EXPECT_EQ(m_skipped[0].path, m_fixture.path(QStringLiteral("b/two")));
    // Deleted before its comparison, so the reason is the same as for a copy removed in process:
    // no kept copy was found.
    EXPECT_EQ(m_skipped[0].reason, SkippedCopy::Reason::NoCopyKept);
}

} // namespace
