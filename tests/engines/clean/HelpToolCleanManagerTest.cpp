/*
 * Checks how a clean hands files to the privileged helper and how it takes the helper's answer
 * back into the list. A test builds a manager from a screen and its categories, sends the delete
 * entries over a local socket to a recording helper, then calls the manager's result or failure
 * method by hand. The manager applies the answer to the records and reports to the screen, which
 * the test waits for before it reads the final categories. A request maps a path to a position
 * (category, detail and, for a child, its index), and a row of the answer repeats that position
 * with a status at the end.
 */
#include "CleanTestSupport.h"

#include "privileged/ClientTestSupport.h"
#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/HelpToolCleanManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace cleantest;
using DeleteInfo = CleanServices::DeleteInfo;

namespace {

// The edition's Info.plist, for as long as the object lives.
class EditionBundle
{
public:
    // The old root is read in the initialiser list, before the body moves it, so the destructor
    // can put it back. The company goes into the XML unescaped, so it must hold no markup
    // characters.
    explicit EditionBundle(const QString &company) : m_previous(Bundle::main().root())
    {
        // The plist has to be on the disk before the root points at its directory.
        testsupport::writeFile(m_dir.filePath(QStringLiteral("Info.plist")),
                               QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<plist version=\"1.0\"><dict>"
                                              "<key>File Name</key><string>Sweepdale</string>"
                                              "<key>Company</key><string>%1</string>"
                                              "</dict></plist>\n")
                                   .arg(company)
                                   .toUtf8());
        Bundle::setMainRoot(m_dir.path());
        // Reset after the root has moved, so that nothing the service worked out under the
        // previous root carries into the test.
        AppModuleService::resetForTesting();
    }
    // The body runs before the members are destroyed, so the root leaves the temporary directory
    // while that directory still exists.
    ~EditionBundle()
    {
        Bundle::setMainRoot(m_previous);
        AppModuleService::resetForTesting();
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The helper half against a stand-in helper that records the request and
// answers nothing: each test plays the helper's answer itself.
class HelpToolCleanManagerTest : public CleanTest
{
protected:
    // A failed ASSERT here makes the test body be skipped, so no test runs against a helper that
    // isn't listening.
    void SetUp() override
    {
        CleanTest::SetUp();
        ASSERT_TRUE(m_socketDir.isValid());
        // The client configured below connects to this same socket path, so the two must stay
        // equal, and the helper has to listen before the client is put to use.
        m_fake = std::make_unique<clienttest::FakeHelper>(m_socketDir.filePath(QStringLiteral("h.sock")),
                                                          clienttest::FakeHelper::Behaviour{});
        ASSERT_TRUE(m_fake->isListening());
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), m_socketDir.filePath(QStringLiteral("h.sock")),
                                           std::make_shared<clienttest::FakeInstaller>(), m_printed);
        // The helper never answers, so the limit has to outlast a whole test. With a short one, a
        // time-out could end the wait before the test has played its answer.
        c.timeLimit = std::chrono::seconds(60);
        useClient(c);
    }

    // Sends the helper list and returns the request the helper got.
    privileged::OperationWithFolders send(const std::shared_ptr<HelpToolCleanManager> &manager,
                                          const QList<DeleteInfo> &entries)
    {
        // The 5 is the module index: it comes back in the request, and the tests pass the same
        // number with their answers.
        CleanServices::helpToolDeleteDetailInfo(5, entries, manager);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. If no request came, value(0) yields an empty one and the caller's checks fail on
        // it.
        EXPECT_TRUE(m_fake->waitForOperations(1));
        return m_fake->operations().value(0);
    }

    // Requests and answers are keyed by the local path, not by the URL text.
    QString key(const DetailInfoRef &item) const { return item->url.toLocalFile(); }

    QTemporaryDir m_socketDir;
    // Declared after the directory that holds its socket, so it is destroyed before that directory
    // is removed.
    std::unique_ptr<clienttest::FakeHelper> m_fake;
    clienttest::PrintedLines m_printed;
    Fixture m_fixture;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
};

TEST_F(HelpToolCleanManagerTest, TheRequestCarriesEachPathOnceAndNothingIsMarkedBeforeTheAnswer)
{
    auto a = m_fixture.file(QStringLiteral("a"), 10, 0, 1, false);
    auto c0 = m_fixture.file(QStringLiteral("c0"), 10, 0, 1, false);
    auto parent = Fixture::parent(QStringLiteral("p"), 1, {c0});
    // The same path listed in a second category.
    auto again = DetailInfo::make({.state = 1,
                                   .findex = 0,
                                   .title = QStringLiteral("a again"),
                                   .size = 10,
                                   .url = a->url,
                                   .description = {},
                                   .canModify = false,
                                   .childrenInfos = {}});
    auto manager = HelpToolCleanManager::create(
        m_screen, {category(0, QStringLiteral("x"), {a, parent}), category(1, QStringLiteral("y"), {again})});

    // Three entries but two paths: "again" shares the URL of "a".
    const auto request = send(
        manager, {DeleteInfo(0, 0, std::nullopt, a), DeleteInfo(0, 1, 0, c0), DeleteInfo(1, 0, std::nullopt, again)});

    EXPECT_EQ(request.type, 1);
    EXPECT_EQ(request.moduleIndex, 5);
    // The shared path keeps the position of its first entry, {0, 0}, and not {1, 0} from the
    // second category. The child's position has a third number, its index in the parent.
    EXPECT_EQ(request.folders, (Folders{{key(a), {0, 0}}, {key(c0), {0, 1, 0}}}));
    EXPECT_FALSE(a->removeFromCategory);
    EXPECT_FALSE(c0->removeFromCategory);
    EXPECT_FALSE(again->removeFromCategory);

    // The one row of the shared path answers for both records.
    manager->finishedWithResult(true, {{key(a), {0, 0, 1}}, {key(c0), {0, 1, 0, 1}}}, 5);
    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    const auto result = m_screen->finished();
    // The parent wasn't asked for itself, so it stays listed even though its only child has gone.
    EXPECT_EQ(titles(result.at(0).details), QStringList{QStringLiteral("p")});
    EXPECT_TRUE(parent->children.isEmpty());
    // The row named only {0, 0}, yet the record at {1, 0} goes too, since it was sent under the
    // same path.
    EXPECT_TRUE(result.at(1).details.isEmpty());
}

TEST_F(HelpToolCleanManagerTest, OnlyRowsThatEndInSuccessRemoveAndAFailedChildKeepsItsParent)
{
    auto a = m_fixture.file(QStringLiteral("a"), 10, 0, 1, false);
    auto b = m_fixture.file(QStringLiteral("b"), 10, 1, 1, false);
    auto c0 = m_fixture.file(QStringLiteral("c0"), 10, 0, 1, false);
    auto c1 = m_fixture.file(QStringLiteral("c1"), 10, 1, 1, false);
    auto parent = Fixture::parent(QStringLiteral("p"), 2, {c0, c1});
    parent->removeFromCategory = true; // as a group entry removed in process leaves it
    auto manager = HelpToolCleanManager::create(m_screen, {category(0, QStringLiteral("x"), {a, b, parent})});
    send(manager,
         {DeleteInfo(0, 0, std::nullopt, a), DeleteInfo(0, 1, std::nullopt, b), DeleteInfo(0, 2, 0, c0),
          DeleteInfo(0, 2, 1, c1)});

    // The last number of a row is its status, and only 1 counts as removed. So "a" (1) and c1 (1)
    // go, while "b" (2) and c0 (3) stay. The overall result is false here and the two successful
    // rows still take effect: each row decides for its own path.
    manager->finishedWithResult(
        false, {{key(a), {0, 0, 1}}, {key(b), {0, 1, 2}}, {key(c0), {0, 2, 0, 3}}, {key(c1), {0, 2, 1, 1}}}, 5);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    const auto result = m_screen->finished();
    EXPECT_EQ(titles(result.at(0).details), (QStringList{QStringLiteral("b"), QStringLiteral("p")}));
    EXPECT_EQ(parent->children, QList<DetailInfoRef>{c0});
    // The flag was set to true above and has to be cleared because c0 is still there. Left set, it
    // would take the parent off the list together with a child that was not removed.
    EXPECT_FALSE(parent->removeFromCategory);
}

// The rows are made by a function because the path they may need is known only once the fixture
// exists. It is a plain function pointer, so the lambdas given for it can't capture anything.
struct RowCase {
    const char *name;
    Folders (*rows)(const QString &key);
};

class HelpToolCleanManagerRowTest : public HelpToolCleanManagerTest, public ::testing::WithParamInterface<RowCase>
{};

// Rows are checked against what was asked before they are believed.
TEST_P(HelpToolCleanManagerRowTest, ARowThatDoesNotAnswerTheRequestChangesNothing)
{
    auto a = m_fixture.file(QStringLiteral("a"), 10, 0, 1, false);
    auto manager = HelpToolCleanManager::create(m_screen, {category(0, QStringLiteral("x"), {a})});
    send(manager, {DeleteInfo(0, 0, std::nullopt, a)});

    // The overall result says success, so only the check of the rows can keep the record in the
    // list.
    manager->finishedWithResult(true, GetParam().rows(key(a)), 5);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_EQ(m_screen->finished().at(0).details, QList<DetailInfoRef>{a});
}

INSTANTIATE_TEST_SUITE_P(Rows, HelpToolCleanManagerRowTest,
                         ::testing::Values(RowCase{"UnknownPath",
                                                   [](const QString &) {
                                                       return Folders{{QStringLiteral("/other"), {0, 0, 1}}};
                                                   }},
                                           RowCase{"OtherPositions",
                                                   [](const QString &k) {
                                                       // The path was asked for, but at {0, 0}; detail 7 is
                                                       // not the position that was sent.
                                                       return Folders{{k, {0, 7, 1}}};
                                                   }},
                                           RowCase{"OutOfRange",
                                                   [](const QString &k) {
                                                       // The list has one category, so index 9 must be
                                                       // refused before it is used to look anything up.
                                                       return Folders{{k, {9, 0, 1}}};
                                                   }},
                                           RowCase{"Empty",
                                                   [](const QString &k) {
                                                       // A row without numbers has neither a position nor a
                                                       // status to read, so its length has to be checked
                                                       // first.
                                                       return Folders{{k, {}}};
                                                   }},
                                           RowCase{"NoRows", [](const QString &) { return Folders{}; }}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelpToolCleanManagerTest, ARecordThatIsNoLongerAtItsPositionIsNotMarked)
{
    auto a = m_fixture.file(QStringLiteral("a"), 10, 0, 1, false);
    auto other = m_fixture.file(QStringLiteral("other"), 10, 0, 0, false);
    QList<CategoryInfo> categories{category(0, QStringLiteral("x"), {a})};
    auto manager = HelpToolCleanManager::create(m_screen, categories);
    send(manager, {DeleteInfo(0, 0, std::nullopt, a)});
    // Swaps the record in the manager's own list after the request went out. The row below still
    // matches the request, but position {0, 0} now holds a record nobody asked to remove, so
    // marking by position alone would hit the wrong one.
    manager->categoryInfo[0].details[0] = other;

    manager->finishedWithResult(true, {{key(a), {0, 0, 1}}}, 5);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_FALSE(other->removeFromCategory);
    EXPECT_FALSE(a->removeFromCategory);
}

TEST_F(HelpToolCleanManagerTest, TheHelperHalfEndsOnceWhateverArrives)
{
    auto a = m_fixture.file(QStringLiteral("a"), 10, 0, 1, false);
    auto manager = HelpToolCleanManager::create(m_screen, {category(0, QStringLiteral("x"), {a})});
    send(manager, {DeleteInfo(0, 0, std::nullopt, a)});

    // The failure ends the helper half. The successful answer after it comes too late: it must
    // neither report a second finish nor mark the record.
    manager->installFailWithError(QStringLiteral("1021"), 5);
    manager->finishedWithResult(true, {{key(a), {0, 0, 1}}}, 5);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_FALSE(a->removeFromCategory);
}

TEST_F(HelpToolCleanManagerTest, StepsAreHalvedWhenTheCleanHasTwoHalves)
{
    auto manager = HelpToolCleanManager::create(m_screen, {});
    // With a single half the step passes unchanged as 0.25. Once doubleCleanMode is set, the same
    // step is reported as 0.25 / 2 = 0.125.
    manager->percent(0.25f);
    manager->doubleCleanMode = true;
    manager->percent(0.25f);
    manager->progress(12, QStringLiteral("file:///x"));
    EXPECT_EQ(m_screen->percents(), (QList<float>{0.25f, 0.125f}));
    ASSERT_EQ(m_screen->progresses().size(), 1);
    // Only the percentage is halved; the size of 12 reaches the screen whole.
    EXPECT_EQ(m_screen->progresses().first().size, 12);
}

struct LocalizationCase {
    const char *name;
    const char *company;
    const char *title;
    // The index of the category that holds the record, out of the five the test builds (0 to 4).
    qint64 position;
    int removedByHelper; // of three children
    bool recordRemoved;
};

class LocalizationRuleTest : public HelpToolCleanManagerTest, public ::testing::WithParamInterface<LocalizationCase>
{};

TEST_P(LocalizationRuleTest, TheLanguageRecordGoesWhenTheHelperRemovedAllItsFolders)
{
    const auto &p = GetParam();
    // Has to be in place before the clean runs, and lives until the end of the test so that the
    // edition holds while the answer is handled.
    EditionBundle edition(QString::fromUtf8(p.company));
    QList<CategoryInfo> categories;
    for (qint64 i = 0; i < 5; ++i)
        categories.append(category(i, QStringLiteral("c%1").arg(i), {}));
    QList<DetailInfoRef> children;
    for (int i = 0; i < 3; ++i)
        children.append(m_fixture.file(QStringLiteral("App.app/%1.lproj").arg(i), 10, i, 1, false));
    auto app = Fixture::parent(QStringLiteral("App"), 0, children);
    categories[p.position].title = QString::fromUtf8(p.title);
    categories[p.position].details = {app};
    auto manager = HelpToolCleanManager::create(m_screen, categories);
    QList<DeleteInfo> entries;
    for (int i = 0; i < 3; ++i)
        entries.append(DeleteInfo(p.position, 0, i, children.at(i)));
    send(manager, entries);

    Folders rows;
    // The first removedByHelper children get status 1 and the rest 4. With 2 of three, the rows
    // end in 1, 1 and 4.
    for (int i = 0; i < 3; ++i)
        rows.insert(key(children.at(i)), {p.position, 0, i, i < p.removedByHelper ? 1 : 4});
    manager->finishedWithResult(true, rows, 5);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    const auto &details = m_screen->finished().at(p.position).details;
    EXPECT_EQ(details.isEmpty(), p.recordRemoved);
    if (!p.recordRemoved) {
        // Where the record stays, it still loses the children that went: 3 - 2 = 1 is left in the
        // partial case, and 3 - 3 = 0 in the others, which leaves an empty record in the list.
        EXPECT_EQ(app->children.size(), 3 - p.removedByHelper);
    }
}

// Only the first case drops the record. The partner, title and position cases each change one
// thing from it, which shows that the company, the title and position 4 are all needed; the second
// case shows that one surviving child is enough to keep the record.
INSTANTIATE_TEST_SUITE_P(Editions, LocalizationRuleTest,
                         ::testing::Values(LocalizationCase{"MakerAllRemoved", "quorvex", "Localization", 4, 3, true},
                                           LocalizationCase{"MakerTwoOfThree", "moraxi", "Localization", 4, 2, false},
                                           LocalizationCase{"PartnerAllRemoved", "kestrove", "Localization", 4, 3,
                                                            false},
                                           LocalizationCase{"OtherTitle", "quorvex", "Languages", 4, 3, false},
                                           LocalizationCase{"OtherPosition", "quorvex", "Localization", 3, 3, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
