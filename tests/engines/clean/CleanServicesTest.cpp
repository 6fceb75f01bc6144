/*
 * Runs cleans on real files in a temporary folder and compares three results: what is left on the
 * disk, what the screen was told, and which records stay in the finished list. A typical test
 * builds records with the fixture, sets their state to mark what goes, and passes them to clean(),
 * which waits for the end before returning the list. The records are shared pointers, so a test
 * can also read changed numbers and children straight from the ones it made. One test drives the
 * manager by hand instead, to give it entries that do not match its list.
 */
#include "CleanTestSupport.h"

#include "engines/clean/CleanServices.h"
#include "engines/clean/HelpToolCleanManager.h"
#include "support/Undeletable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace cleantest;

namespace {

class CleanServicesTest : public CleanTest
{
protected:
    // Meant for one call per test: the screen keeps counting, so a second clean would make
    // allFinishCount 2 and fail here. The off-main check also holds when nothing was reported,
    // because that flag starts as true.
    QList<CategoryInfo> clean(const QList<CategoryInfo> &categories)
    {
        CleanServices::cleanModule(3, categories, m_screen);
        EXPECT_TRUE(m_screen->waitForAllFinish());
        EXPECT_EQ(m_screen->allFinishCount(), 1);
        EXPECT_TRUE(m_screen->allFinishOnMainThread());
        EXPECT_TRUE(m_screen->reportsOffMainThread());
        return m_screen->finished();
    }

    // gtest builds a new test object for each test, so files, counts and flags start afresh.
    Fixture m_fixture;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
};

TEST_F(CleanServicesTest, NothingCheckedRemovesNothingAndRenumbersByPosition)
{
    // The list is given as b (7), a (2) and comes back as a, b with the numbers 0 and 1: the old
    // numbers set the order, then positions replace them. The sizes are equal, so they cannot
    // explain the order. The -1 on a keeps it just as 0 does.
    auto b = m_fixture.file(QStringLiteral("b"), 5, 7, 0);
    auto a = m_fixture.file(QStringLiteral("a"), 5, 2, -1);
    auto child1 = m_fixture.file(QStringLiteral("c1"), 5, 4, 0);
    auto child0 = m_fixture.file(QStringLiteral("c0"), 5, 1, 0);
    auto group = Fixture::parent(QStringLiteral("group"), 0, {child1, child0});
    group->state = 1; // its own mark is not consulted

    // The categories go in with 1 before 0, and the result has to start with 0, "first".
    const auto result =
        clean({category(1, QStringLiteral("second"), {group}), category(0, QStringLiteral("first"), {b, a})});

    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.at(0).title, QStringLiteral("first"));
    EXPECT_EQ(titles(result.at(0).details), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(findexes(result.at(0).details), (QList<qint64>{0, 1}));
    EXPECT_EQ(a->hashValue, 0);
    EXPECT_EQ(titles(group->children), (QStringList{QStringLiteral("c0"), QStringLiteral("c1")}));
    EXPECT_EQ(findexes(group->children), (QList<qint64>{0, 1}));
    // With nothing checked the screen gets no percentage at all, not even a closing one.
    EXPECT_TRUE(m_screen->progresses().isEmpty());
    EXPECT_TRUE(m_screen->percents().isEmpty());
    for (const char *name : {"a", "b", "c0", "c1"})
        EXPECT_TRUE(m_fixture.exists(QString::fromLatin1(name))) << name;
}

TEST_F(CleanServicesTest, CheckedItemsTheUserMayDeleteGoInProcess)
{
    auto logs = m_fixture.folder(QStringLiteral("cache dir"), {100, 200}, 0, 1);
    auto file = m_fixture.file(QStringLiteral("old.log"), 50, 1, 1);
    auto kept = m_fixture.file(QStringLiteral("kept.log"), 70, 2, 0);

    const auto result = clean({category(0, QStringLiteral("Caches"), {logs, file, kept})});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("cache dir")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("old.log")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("kept.log")));
    const auto progress = m_screen->progresses();
    ASSERT_EQ(progress.size(), 2);
    // The folder is told once as a whole: 100 + 200 = 300, not one report for each file in it.
    EXPECT_EQ(progress.at(0).size, 300);
    // The path told is the encoded URL, not a plain file path, so the space in the name arrives as
    // %20.
    EXPECT_EQ(progress.at(0).path, QString::fromLatin1(logs->url.toEncoded()));
    EXPECT_TRUE(progress.at(0).path.startsWith(QStringLiteral("file://")));
    EXPECT_TRUE(progress.at(0).path.contains(QStringLiteral("cache%20dir")));
    EXPECT_EQ(progress.at(1).size, 50);
    // Each checked record is worth an equal share whatever its size: two are checked, so 1/2 each.
    // The unchecked kept.log is not part of the divisor.
    EXPECT_EQ(m_screen->percents(), (QList<float>{0.5f, 0.5f}));
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(titles(result.at(0).details), QStringList{QStringLiteral("kept.log")});
    // It had 2 and is now the only record left, so it moves to 0.
    EXPECT_EQ(kept->findex, 0);
    EXPECT_TRUE(m_screen->helperFailures().isEmpty()) << "nothing stayed, nothing to tell";
}

TEST_F(CleanServicesTest, AnItemTheUserCouldNotRemoveInProcessIsTold)
{
    auto stuck = m_fixture.folder(QStringLiteral("stuck"), {100}, 0, 1);
    auto gone = m_fixture.missing(QStringLiteral("gone.log"), 1, 1);
    auto file = m_fixture.file(QStringLiteral("old.log"), 50, 2, 1);
    // The folder must be locked before the clean starts. Where that cannot be done the folder
    // would simply be removed, so the test skips instead of failing.
    Undeletable locked(m_fixture.path(QStringLiteral("stuck")));
    if (!locked.ok())
        GTEST_SKIP() << "this machine cannot make a folder undeletable";

    const auto result = clean({category(0, QStringLiteral("Caches"), {stuck, gone, file})});

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("stuck")));
    // The failure on the first item does not stop the run: old.log comes later in the list and
    // still goes.
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("old.log")));
    // Three items are checked but one reason is told: the vanished file and the removed one add
    // none.
    EXPECT_EQ(m_screen->helperFailures(), QList<HelperFailure>{HelperFailure::NotRemoved});
    EXPECT_TRUE(m_screen->helperFailuresInOrder());
    ASSERT_EQ(result.size(), 1);
    EXPECT_TRUE(titles(result.at(0).details).contains(QStringLiteral("stuck")));
}

TEST_F(CleanServicesTest, AnItemThatVanishedBeforeTheCleanIsNoFailureToTell)
{
    auto gone = m_fixture.missing(QStringLiteral("gone.log"), 0, 1);
    clean({category(0, QStringLiteral("Caches"), {gone})});
    EXPECT_TRUE(m_screen->helperFailures().isEmpty());
}

TEST_F(CleanServicesTest, OnlyCheckedChildrenGoAndTheRecordKeepsTheRestRenumbered)
{
    auto c0 = m_fixture.file(QStringLiteral("fr.lproj"), 10, 0, 1);
    auto c1 = m_fixture.file(QStringLiteral("de.lproj"), 20, 1, 0);
    auto c2 = m_fixture.file(QStringLiteral("ja.lproj"), 30, 2, 1);
    auto app = Fixture::parent(QStringLiteral("App"), 0, {c0, c1, c2});
    // The parents' own marks say the opposite of what happens: App has -1 and loses two children,
    // Other has 1 and keeps its unchecked one. Only the children's states decide.
    app->state = -1;
    auto allOff = Fixture::parent(QStringLiteral("Other"), 1, {m_fixture.file(QStringLiteral("it.lproj"), 5, 0, 0)});
    allOff->state = 1;

    const auto result = clean({category(0, QStringLiteral("Languages"), {app, allOff})});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("fr.lproj")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("ja.lproj")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("de.lproj")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("it.lproj")));
    ASSERT_EQ(result.at(0).details.size(), 2);
    EXPECT_EQ(titles(app->children), QStringList{QStringLiteral("de.lproj")});
    EXPECT_EQ(c1->findex, 0);
    EXPECT_EQ(allOff->children.size(), 1);
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 1.0f);
}

struct FailureCase {
    // Becomes part of the test's name, where gtest takes only letters, digits and underscores.
    const char *name;
    bool child;
    float expectedTotal;
};

// CleanServicesTest already derives from ::testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class CleanServicesFailureTest : public CleanServicesTest, public ::testing::WithParamInterface<FailureCase>
{};

// A failed record leaves the progress short; a failed child still advances it.
TEST_P(CleanServicesFailureTest, AFailedRemovalLeavesTheItemListed)
{
    auto gone = m_fixture.file(QStringLiteral("gone"), 10, 0, 1);
    auto absent = m_fixture.missing(QStringLiteral("absent"), GetParam().child ? 0 : 1, 1);
    QList<DetailInfoRef> details{gone};
    if (GetParam().child)
        details.append(Fixture::parent(QStringLiteral("parent"), 1, {absent}));
    else
        details.append(absent);

    const auto result = clean({category(0, QStringLiteral("c"), details)});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("gone")));
    EXPECT_EQ(m_screen->progresses().size(), 1);
    // Two records are worth 0.5 each. A missing record adds nothing to the 0.5 of "gone"; a
    // missing child leaves its parent's 0.5 in, which makes 1.0.
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), GetParam().expectedTotal);
    ASSERT_EQ(result.at(0).details.size(), 1);
    EXPECT_FALSE(absent->removeFromCategory);
    if (GetParam().child)
        EXPECT_EQ(result.at(0).details.first()->children, QList<DetailInfoRef>{absent});
    else
        EXPECT_EQ(result.at(0).details.first(), absent);
}

INSTANTIATE_TEST_SUITE_P(Items, CleanServicesFailureTest,
                         ::testing::Values(FailureCase{"record", false, 0.5f}, FailureCase{"child", true, 1.0f}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CleanServicesTest, AnEntryWhosePositionNamesAnotherItemIsNotCarriedOut)
{
    auto checked = m_fixture.file(QStringLiteral("checked"), 10, 0, 1);
    auto other = m_fixture.file(QStringLiteral("other"), 10, 1, 0);
    // The list has one category with two records. The first entry's position exists but holds the
    // other file; the 9 and the 3 in the next two lie past the end.
    auto manager = HelpToolCleanManager::create(m_screen, {category(0, QStringLiteral("c"), {other, checked})});

    // The list was rebuilt after the entry was made: position 0 is now another file.
    CleanServices::deleteDetailInfo({CleanServices::DeleteInfo(0, 0, std::nullopt, checked),
                                     CleanServices::DeleteInfo(0, 9, std::nullopt, checked),
                                     CleanServices::DeleteInfo(3, 0, std::nullopt, checked)},
                                    manager);

    // The end has to be told even when no entry is carried out, or the screen would wait for ever.
    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("checked")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("other")));
    EXPECT_TRUE(m_screen->progresses().isEmpty());
    EXPECT_EQ(m_screen->finished().at(0).details.size(), 2);
}

TEST_F(CleanServicesTest, ALinkIsRemovedNotWhatItPointsTo)
{
    auto target = m_fixture.folder(QStringLiteral("target"), {10}, 0, 0);
    ASSERT_TRUE(QFile::link(m_fixture.path(QStringLiteral("target")), m_fixture.path(QStringLiteral("link"))));
    // Made by hand, because the fixture's file() would write an ordinary file at this path.
    auto link = DetailInfo::make({.state = 1,
                                  .findex = 1,
                                  .title = QStringLiteral("link"),
                                  .size = 0,
                                  .url = QUrl::fromLocalFile(m_fixture.path(QStringLiteral("link"))),
                                  .description = {},
                                  .childrenInfos = {}});

    clean({category(0, QStringLiteral("c"), {target, link})});

    // Asks about the link itself: exists() follows links, so it would also be false for a link
    // left behind with its target gone.
    EXPECT_FALSE(QFileInfo(m_fixture.path(QStringLiteral("link"))).isSymLink());
    // Looks at a file inside, so a target that was emptied but not removed would be noticed too.
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("target/part0")));
}

} // namespace
