/*
 * Tests cleaning of one module's tree of categories and nodes, from the walk over checked nodes to
 * the counts reported at the end. Each test puts its own categories into module 0 of the shared
 * module list, backs them with fixture files, and waits for a recorder to receive the closing
 * report. Some tests let the whole clean run, others feed a CleanManager by hand, and a third
 * group locks folders so that items must go through a helper client. They then compare three
 * things: the pruned tree, the reported totals and, where it matters, the disk.
 */
#include "CleanTestSupport.h"

#include "core/AppModuleService.h"
#include "engines/clean/ModuleCleanService.h"
#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "support/TestSupport.h"
#include "support/Undeletable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cleantest;

namespace {

// Keeps what the clean reports so that a test can compare it after the end. Both kinds of ending
// raise the same counter, so a clean that finishes twice is noticed even if the two endings differ
// in kind.
class RecordingReports final : public CleanProtocol
{
public:
    void progress(const QString &path, qint64 size) override { progresses.append({path, size}); }
    void percent(float value) override { percents.append(value); }
    void allFinish(bool result, const QStringList &errors, qint64 number, qint64 size) override
    {
        ++ends;
        finishedResult = result;
        errorFiles = errors;
        fileNumber = number;
        fileSize = size;
    }
    void installFailFinish(const QString &error, qint64 number, qint64 size) override
    {
        ++ends;
        installError = error;
        fileNumber = number;
        fileSize = size;
    }

    QList<std::pair<QString, qint64>> progresses;
    QList<float> percents;
    int ends = 0;
    bool finishedResult = false;
    QStringList errorFiles;
    QString installError;
    // Both totals start at -1 so that a reported total of 0, which several tests expect, can't be
    // mistaken for a report that never came.
    qint64 fileNumber = -1;
    qint64 fileSize = -1;
};

// Module 0 of the first-generation list, filled with a fixture for the test.
class ModuleCleanServiceTest : public CleanTest
{
protected:
    void SetUp() override
    {
        CleanTest::SetUp();
        // The module list is shared by the whole process, so whatever a test writes into entry 0
        // would outlive it. The copy taken here is put back in TearDown.
        m_saved = AppModuleService::appModules().value(0);
    }
    void TearDown() override
    {
        AppModuleService::appModules()[0] = m_saved;
        CleanTest::TearDown();
    }

    // Builds a tree node and, for a leaf, the file behind it. A size of -1 makes a node whose file
    // does not exist, with its size recorded as 0. A checked value of 1 marks the node for
    // removal, 0 leaves it, and -1 means that only some of its children are marked.
    FolderInfoRef node(const QString &relative, qint64 size, qint64 findex, qint64 checked,
                       QList<FolderInfoRef> children = {})
    {
        // A node with children is a folder that comes into being through its children's files.
        // Writing a file under its own name would collide with that folder.
        if (children.isEmpty() && size >= 0)
            testsupport::writeFile(m_fixture.path(relative), QByteArray(size, 'x'));
        return FolderInfo::make({.findex = findex,
                                 .name = relative,
                                 .size = qMax<qint64>(size, 0),
                                 .url = QUrl::fromLocalFile(m_fixture.path(relative)),
                                 .children = std::move(children),
                                 .checked = checked});
    }
    // Leaves the category's size unset, so the sums that tests read afterwards have to come from
    // the clean. A state of 0 switches the category off, whatever its nodes say.
    static Category category(const QString &type, qint64 state, QList<FolderInfoRef> files)
    {
        Category c;
        c.title = type;
        c.type = type;
        c.state = state;
        c.files = std::move(files);
        return c;
    }
    // Installs the categories, starts the clean and waits for its end. The categories must be in
    // place before cleanModule is called, because it is given just the index 0 and the reports.
    void run(QList<Category> categories)
    {
        AppModuleService::appModules()[0].categories = std::move(categories);
        ModuleCleanService::cleanModule(0, m_reports);
        ASSERT_TRUE(testsupport::spinUntil([&] { return m_reports->ends > 0; }));
        // The condition is constantly false, so this waits the full 50 ms and its result means
        // nothing. The pause gives a second ending time to arrive before the count is checked.
        testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(m_reports->ends, 1);
    }
    // Dereferences the optional list, so it must not be called while the module has no categories.
    QList<Category> &categories() { return *AppModuleService::appModules()[0].categories; }

    Module m_saved;
    Fixture m_fixture;
    std::shared_ptr<RecordingReports> m_reports = std::make_shared<RecordingReports>();
};

// Of five nodes b and d are checked, so 20 + 40 = 60 bytes go and 10 + 30 + 50 = 90 stay. The
// remaining a, c and e are renumbered 0, 1, 2, which moves e from findex 4 to 2.
TEST_F(ModuleCleanServiceTest, CheckedNodesGoAndTheTreeIsPrunedRenumberedAndResummed)
{
    run({category(QStringLiteral("Folder"), 1,
                  {node(QStringLiteral("a"), 10, 0, 0), node(QStringLiteral("b"), 20, 1, 1),
                   node(QStringLiteral("c"), 30, 2, 0), node(QStringLiteral("d"), 40, 3, 1),
                   node(QStringLiteral("e"), 50, 4, 0)}),
         category(QStringLiteral("Folder"), 0, {node(QStringLiteral("f"), 5, 7, 1)})});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("b")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("d")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("f"))); // its category is off
    const auto &files = categories().at(0).files;
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.at(1)->name, QStringLiteral("c"));
    EXPECT_EQ(files.at(2)->findex, 2);
    EXPECT_EQ(categories().at(0).size, 90);
    // The category that is off keeps its checked node, yet it is renumbered and summed as well: f
    // came in with findex 7 and leaves with 0, and the category's size becomes 5.
    EXPECT_EQ(categories().at(1).files.first()->findex, 0);
    EXPECT_EQ(categories().at(1).size, 5);
    EXPECT_TRUE(m_reports->finishedResult);
    EXPECT_EQ(m_reports->fileNumber, 2);
    EXPECT_EQ(m_reports->fileSize, 60);
    EXPECT_EQ(m_reports->progresses.size(), 2);
    ASSERT_FALSE(m_reports->percents.isEmpty());
    // The last percentage is 0.5 although the clean is over, so the end is told by allFinish and
    // not by a percentage of 1.
    EXPECT_FLOAT_EQ(m_reports->percents.last(), 0.5f);
    EXPECT_TRUE(std::is_sorted(m_reports->percents.cbegin(), m_reports->percents.cend()));
}

// Size -1 means that no file was written. The node still leaves the list and gets a progress
// report, but with 0 bytes, and it does not raise the number of cleaned files.
TEST_F(ModuleCleanServiceTest, ANodeAlreadyGoneLeavesWithSizeZeroAndIsNotCounted)
{
    run({category(QStringLiteral("Folder"), 1, {node(QStringLiteral("gone"), -1, 0, 1)})});
    EXPECT_TRUE(categories().at(0).files.isEmpty());
    ASSERT_EQ(m_reports->progresses.size(), 1);
    EXPECT_EQ(m_reports->progresses.first().second, 0);
    EXPECT_EQ(m_reports->fileNumber, 0);
}

TEST_F(ModuleCleanServiceTest, AMixedNodeKeepsItsPlaceAndLosesItsCheckedChildren)
{
    // The parent's own size starts at 0 and is worked out from what is left: with fr gone, 10 + 30
    // = 40. The child de moves from findex 2 to 1.
    auto parent = node(QStringLiteral("App"), 0, 0, -1,
                       {node(QStringLiteral("App/en"), 10, 0, 0), node(QStringLiteral("App/fr"), 20, 1, 1),
                        node(QStringLiteral("App/de"), 30, 2, 0)});
    auto language = node(QStringLiteral("Other"), 0, 1, 1, {node(QStringLiteral("Other/ja"), 7, 0, 1)});
    run({category(QStringLiteral("Folder"), 1, {parent}), category(QStringLiteral("Localization"), 1, {language})});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("App/fr")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Other/ja")));
    // The test's reference and the tree share one node, so the pruning done by the clean can be
    // read through parent.
    ASSERT_EQ(parent->children.size(), 2);
    EXPECT_EQ(parent->children.at(1)->findex, 1);
    EXPECT_EQ(parent->size, 40);
    // A checked node of a "Localization" category leaves the list itself.
    EXPECT_TRUE(categories().at(1).files.isEmpty());
}

// Does not use run(), which would assign a list. Here the optional itself is empty, a different
// state from an empty list, and the clean must still report an end with zero totals rather than
// leave the caller waiting.
TEST_F(ModuleCleanServiceTest, AModuleWithoutCategoriesFinishesAtOnce)
{
    AppModuleService::appModules()[0].categories.reset();
    ModuleCleanService::cleanModule(0, m_reports);
    ASSERT_TRUE(testsupport::spinUntil([&] { return m_reports->ends > 0; }));
    EXPECT_TRUE(m_reports->finishedResult);
    EXPECT_EQ(m_reports->fileNumber, 0);
    EXPECT_EQ(m_reports->fileSize, 0);
}

// One answer to the manager. Either installFails is true and error and message count, or it is
// false and rowCode alone decides what is expected.
struct AnswerCase {
    const char *name;
    bool installFails;
    const char *error;
    const char *message;
    qint64 rowCode; // the helper's code for the item set aside
};

// Runs the manager without a walk: the test fills in by hand what a walk would have collected, so
// each answer can be tried in isolation.
class CleanManagerAnswerTest : public ModuleCleanServiceTest, public ::testing::WithParamInterface<AnswerCase>
{};

// The helper's answer to a category set aside: it counts the category, and
// only an item it removed leaves the tree and counts as cleaned; after an
// installation failure only the in-process removals are pruned.
TEST_P(CleanManagerAnswerTest, TheHelpersAnswerEndsTheClean)
{
    // The three nodes play different parts: a (1 byte) counts as removed in this process, c (3
    // bytes) is left to the helper, and b (2 bytes) is checked but entered in neither list, so it
    // must stay in every case.
    AppModuleService::appModules()[0].categories = QList<Category>{category(
        QStringLiteral("Folder"), 1,
        {node(QStringLiteral("a"), 1, 0, 1), node(QStringLiteral("b"), 2, 1, 1), node(QStringLiteral("c"), 3, 2, 1)})};
    auto manager = CleanManager::create(0, 1, m_reports);
    // The dictionaries map a category index to the node indices within it. They hold positions
    // from before the pruning, so c is 2 here even though it ends up at 1 when a leaves.
    manager->commonCleanRemoveFolderDict[0] = {0};
    manager->commonCleanFileNumber = 1;
    manager->commonCleanFileSize = 1;
    manager->helperToolRemoveFolderDict[0] = {2};
    manager->helperFileNumber = 1;
    manager->helperFileSize = 3;
    const QString key = QStringLiteral("file:///c");
    // Registers what was sent: the key stands for category 0, node 2, with 3 bytes. This has to
    // precede the answer, whose rows are matched against it.
    manager->expectAnswer({{key, {0, 2}}}, {{key, 3}});
    manager->walkEnded();
    const bool removed = GetParam().rowCode == HelperProtocol::code(ErrorKind::Success);
    if (GetParam().installFails)
        manager->installFailWithError(QString::fromUtf8(GetParam().error), 0);
    else
        manager->finishedWithResult(removed, {{key, {0, 2, GetParam().rowCode}}}, 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return m_reports->ends > 0; }));

    const auto &files = categories().at(0).files;
    if (GetParam().installFails) {
        EXPECT_EQ(m_reports->installError, QString::fromUtf8(GetParam().message));
        // Only a is pruned, so b and c remain and the number stays at the 1 counted in this
        // process.
        EXPECT_EQ(files.size(), 2);
        EXPECT_EQ(m_reports->fileNumber, 1);
        EXPECT_EQ(manager->helperFailure(), HelperFailure::NotInstalled);
    } else if (removed) {
        EXPECT_TRUE(m_reports->errorFiles.isEmpty());
        EXPECT_TRUE(m_reports->finishedResult);
        EXPECT_EQ(files.size(), 1);
        EXPECT_EQ(m_reports->fileNumber, 2);
        // Both shares are added up: 1 byte from this process and 3 from the helper, with b as the
        // sole node left.
        EXPECT_EQ(m_reports->fileSize, 4);
        EXPECT_FALSE(manager->helperFailure().has_value());
    } else {
        // The failed item keeps its place and is not counted.
        EXPECT_EQ(m_reports->errorFiles, QStringList{key});
        EXPECT_FALSE(m_reports->finishedResult);
        ASSERT_EQ(files.size(), 2);
        EXPECT_EQ(files.at(1)->name, QStringLiteral("c"));
        EXPECT_EQ(files.at(1)->findex, 1);
        // With a gone, b and c make 2 + 3 = 5, and c moves up from findex 2 to 1.
        EXPECT_EQ(categories().at(0).size, 5);
        EXPECT_EQ(m_reports->fileNumber, 1);
        EXPECT_EQ(m_reports->fileSize, 1);
        EXPECT_EQ(manager->helperFailure(), HelperFailures::ofRowCode(GetParam().rowCode));
    }
}

// The rows with codes 3, 9 and 2 share one set of expectations and differ just in the failure
// derived from the code. An unfamiliar number and a text that is no number at all must both end in
// the same general message.
INSTANTIATE_TEST_SUITE_P(
    Answers, CleanManagerAnswerTest,
    ::testing::Values(AnswerCase{"Removed", false, "", "", 1}, AnswerCase{"NotDeletable", false, "", "", 3},
                      AnswerCase{"NotAuthorized", false, "", "", 9}, AnswerCase{"OverTime", false, "", "", 2},
                      AnswerCase{"Canceled", true, "1021", "The user canceled a prompt for authorization", 0},
                      AnswerCase{"UnknownCode", true, "1004", "Unkown Error!", 0},
                      AnswerCase{"NotANumber", true, "oops", "Unkown Error!", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The key was sent for node 1, but the row names node 0. Believing the row would drop a from the
// tree, so neither node may leave, nothing is counted, and the key is listed as an error despite
// the success code.
TEST_F(ModuleCleanServiceTest, ARowForAnotherPlaceThanTheOneSentRemovesNothing)
{
    AppModuleService::appModules()[0].categories = QList<Category>{category(
        QStringLiteral("Folder"), 1, {node(QStringLiteral("a"), 1, 0, 1), node(QStringLiteral("b"), 2, 1, 1)})};
    auto manager = CleanManager::create(0, 1, m_reports);
    manager->helperToolRemoveFolderDict[0] = {1};
    manager->helperFileNumber = 1;
    manager->helperFileSize = 2;
    const QString key = QStringLiteral("file:///b");
    manager->expectAnswer({{key, {0, 1}}}, {{key, 2}});
    manager->walkEnded();
    // Success, but under indices that were never sent for that key.
    manager->finishedWithResult(true, {{key, {0, 0, 1}}}, 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return m_reports->ends > 0; }));
    EXPECT_EQ(categories().at(0).files.size(), 2);
    EXPECT_EQ(m_reports->fileNumber, 0);
    EXPECT_EQ(m_reports->errorFiles, QStringList{key});
}

// A tree clean whose items the user cannot remove goes through the helper
// client to the end: the undeletable folder keeps them from this process.
class TreeCleanThroughHelperTest : public ModuleCleanServiceTest
{
protected:
    void SetUp() override
    {
        ModuleCleanServiceTest::SetUp();
        ASSERT_TRUE(m_socketDir.isValid());
    }
    // One category: a deletable node, a locked node, and a mixed node with
    // a locked child; the locked ones are the helper's.
    void runLocked(const QString &socket)
    {
        m_child = node(QStringLiteral("Mixed/locked/child"), 7, 0, 1);
        m_mixed = node(QStringLiteral("Mixed"), 0, 2, -1, {m_child});
        const QList<Category> categories{
            category(QStringLiteral("Folder"), 1,
                     {node(QStringLiteral("free"), 10, 0, 1), node(QStringLiteral("locked/item"), 20, 1, 1), m_mixed})};
        // The folders are locked after node() has filled them, and both guards live until this
        // function returns, so they span the whole clean.
        Undeletable lockedTop(m_fixture.path(QStringLiteral("locked")));
        Undeletable lockedChild(m_fixture.path(QStringLiteral("Mixed/locked")));
        if (!lockedTop.ok() || !lockedChild.ok())
            GTEST_SKIP() << "this machine cannot make a folder undeletable";
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), socket,
                                           std::make_shared<clienttest::FakeInstaller>(), m_printed);
        c.timeLimit = std::chrono::seconds(20);
        useClient(c);
        run(categories);
    }

    QTemporaryDir m_socketDir;
    clienttest::PrintedLines m_printed;
    FolderInfoRef m_child, m_mixed;
};

// Of 10, 20 and 7 bytes just the 10 of the free node are counted. The locked item moves from
// findex 1 to 0, and the mixed node keeps its child. Both locked items show up as errors.
TEST_F(TreeCleanThroughHelperTest, ItemsTheRealHelperCannotRemoveStayAndAreNotCounted)
{
    helpertest::HelperProcess helper;
    ASSERT_TRUE(helper.start());
    runLocked(helper.socketPath());
    if (IsSkipped())
        return;
    // The helper could not remove them either (the folders are locked to it
    // too); the clean still ends, once, and says so.
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("locked/item")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Mixed/locked/child")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("free")));
    const auto &files = categories().at(0).files;
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(0)->name, QStringLiteral("locked/item"));
    EXPECT_EQ(files.at(0)->findex, 0);
    EXPECT_EQ(m_mixed->children, QList<FolderInfoRef>{m_child});
    EXPECT_FALSE(m_reports->finishedResult);
    EXPECT_EQ(m_reports->errorFiles.size(), 2);
    EXPECT_EQ(m_reports->fileNumber, 1);
    EXPECT_EQ(m_reports->fileSize, 10);
}

struct HelperAnswerCase {
    const char *name;
    ErrorKind code;
};

class TreeCleanAnswerTest : public TreeCleanThroughHelperTest, public ::testing::WithParamInterface<HelperAnswerCase>
{};

// The fake helper gives every item the same code, and the checks look at the tree and the totals,
// not at the disk.
TEST_P(TreeCleanAnswerTest, OnlyWhatTheHelperRemovedLeavesTheTree)
{
    clienttest::FakeHelper fake(m_socketDir.filePath(QStringLiteral("h.sock")),
                                {QStringLiteral("1.1"), false, GetParam().code});
    ASSERT_TRUE(fake.isListening());
    const bool removed = GetParam().code == ErrorKind::Success;
    runLocked(m_socketDir.filePath(QStringLiteral("h.sock")));
    if (IsSkipped())
        return;
    ASSERT_TRUE(fake.waitForOperations(1));
    const auto &files = categories().at(0).files;
    if (removed) {
        ASSERT_EQ(files.size(), 1);
        // The mixed node stays even with no children left, since it was not checked itself. The
        // total is 10 + 20 + 7 = 37 bytes for three items.
        EXPECT_EQ(files.at(0), m_mixed);
        EXPECT_TRUE(m_mixed->children.isEmpty());
        EXPECT_TRUE(m_reports->finishedResult);
        EXPECT_EQ(m_reports->fileNumber, 3);
        EXPECT_EQ(m_reports->fileSize, 37);
    } else {
        EXPECT_EQ(files.size(), 2);
        EXPECT_EQ(m_mixed->children, QList<FolderInfoRef>{m_child});
        EXPECT_FALSE(m_reports->finishedResult);
        EXPECT_EQ(m_reports->fileNumber, 1);
        EXPECT_EQ(m_reports->fileSize, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, TreeCleanAnswerTest,
                         ::testing::Values(HelperAnswerCase{"Removed", ErrorKind::Success},
                                           HelperAnswerCase{"NotDeletable", ErrorKind::Delete},
                                           HelperAnswerCase{"NotAuthorized", ErrorKind::NotAuthorized}),
                         [](const auto &info) { return std::string(info.param.name); });

// Nodes named by bytes as the walker names them (the finders keep bytes
// that are not UTF-8).
QByteArray fixtureBytes(const Fixture &fixture, const QByteArray &relative)
{
    return QFile::encodeName(fixture.root()) + '/' + relative;
}

// Makes a checked node for a path given in bytes. Unlike node() it creates nothing on disk, and
// its name is the full decoded path, so the caller writes the file and passes a matching size.
FolderInfoRef byteNode(const Fixture &fixture, const QByteArray &relative, qint64 size, qint64 findex)
{
    const QString path = Service::decodeFileName(fixtureBytes(fixture, relative));
    return FolderInfo::make(
        {.findex = findex, .name = path, .size = size, .url = QUrl::fromLocalFile(path), .children = {}, .checked = 1});
}

bool writeBytes(const QByteArray &path, qint64 size)
{
    // Plain system calls take the name as bytes, with no conversion through QString. O_EXCL makes
    // the call fail if the name is already taken, so two test names that fall together are
    // noticed.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const QByteArray data(size, 'x');
    const bool ok = fd >= 0 && ::write(fd, data.constData(), size_t(size)) == size;
    // The close comes before the check of ok, so the descriptor is released after a short write
    // too.
    return fd >= 0 && ::close(fd) == 0 && ok;
}

bool present(const QByteArray &path)
{
    // Uses lstat so that a link counts as present by itself, wherever it points.
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

TEST_F(ModuleCleanServiceTest, NamesThatAreNotUtf8AreRemovedByTheirBytesAndNoLookalikeWithThem)
{
    // A hex escape runs on for as long as hex digits follow. The names work because a hyphen or a
    // dot ends it; a letter from a to f directly after \xfe would be read as part of the escape.
    const QByteArray odd = fixtureBytes(m_fixture, "\xff\xfe-folder");
    // Where Qt's own decoding of the odd names would lead.
    const QByteArray lookalike = fixtureBytes(m_fixture, "\xef\xbf\xbd\xef\xbf\xbd-folder");
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    ASSERT_TRUE(writeBytes(odd + "/\xff\xfe.bin", 70));
    ASSERT_EQ(::mkdir(lookalike.constData(), 0755), 0);
    ASSERT_TRUE(writeBytes(lookalike + "/keep", 5));
    // The odd folder counts as one node with the 70 bytes inside it, and this file adds 50, which
    // gives the two items and 120 bytes expected below.
    ASSERT_TRUE(writeBytes(fixtureBytes(m_fixture, "\xff\xfe.bin"), 50));

    run({category(QStringLiteral("Folder"), 1,
                  {byteNode(m_fixture, "\xff\xfe-folder", 70, 0), byteNode(m_fixture, "\xff\xfe.bin", 50, 1)})});

    EXPECT_FALSE(present(odd));
    EXPECT_FALSE(present(fixtureBytes(m_fixture, "\xff\xfe.bin")));
    EXPECT_TRUE(present(lookalike + "/keep"));
    EXPECT_TRUE(categories().at(0).files.isEmpty());
    EXPECT_EQ(m_reports->fileNumber, 2);
    EXPECT_EQ(m_reports->fileSize, 120);
}

// The tree holds no trash: a file in a folder called "Trash/files" goes
// alone, whatever lies beside that folder stays.
TEST_F(ModuleCleanServiceTest, AFileInATrashLikeFolderGoesAloneAndCountsAlone)
{
    testsupport::writeFile(m_fixture.path(QStringLiteral("Trash/info/a.trashinfo")), QByteArray(60, 'i'));
    run({category(QStringLiteral("Folder"), 1, {node(QStringLiteral("Trash/files/a"), 10, 0, 1)})});

    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Trash/files/a")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Trash/info/a.trashinfo")));
    // The neighbouring 60 bytes must not be added; a clean that treated the pair as one trash
    // entry would report 70.
    EXPECT_EQ(m_reports->fileSize, 10);
}

TEST_F(TreeCleanThroughHelperTest, ANameThatIsNotUtf8GoesToTheHelperUnderItsBytes)
{
    clienttest::FakeHelper fake(m_socketDir.filePath(QStringLiteral("h.sock")),
                                {QStringLiteral("1.1"), false, ErrorKind::Success});
    ASSERT_TRUE(fake.isListening());
    // The folder is made and the file written by hand, because node() takes its name as a QString.
    // Both must be done before the folder is locked.
    ASSERT_TRUE(QDir().mkpath(m_fixture.path(QStringLiteral("locked"))));
    const QByteArray item = fixtureBytes(m_fixture, "locked/\xff\xfe.bin");
    ASSERT_TRUE(writeBytes(item, 20));
    const FolderInfoRef odd = byteNode(m_fixture, "locked/\xff\xfe.bin", 20, 0);
    Undeletable locked(m_fixture.path(QStringLiteral("locked")));
    if (!locked.ok())
        GTEST_SKIP() << "this machine cannot make a folder undeletable";
    useClient(clienttest::configuration(QStringLiteral("ZentidyPro"), m_socketDir.filePath(QStringLiteral("h.sock")),
                                        std::make_shared<clienttest::FakeInstaller>(), m_printed));

    run({category(QStringLiteral("Folder"), 1, {odd})});

    const auto operations = fake.operations();
    ASSERT_EQ(operations.size(), 1);
    // The key is built from the raw bytes, with slashes left as they are, so the file's name ends
    // up as %FF%FE.bin. A key made from a lossy decoding would not match.
    const QString key = QStringLiteral("file://") + QString::fromLatin1(item.toPercentEncoding("/"));
    EXPECT_EQ(operations.at(0).folders, (Folders{{key, {0, 0}}}));
    EXPECT_TRUE(m_reports->finishedResult);
    EXPECT_EQ(m_reports->fileSize, 20);
    EXPECT_TRUE(categories().at(0).files.isEmpty());
}

// The same trash-like layout, but with the folder locked so that the item takes the helper's
// route. One operation is sent, and again 10 bytes are counted, not 70.
TEST_F(TreeCleanThroughHelperTest, AFileInATrashLikeFolderTheHelperRemovedGoesAlone)
{
    clienttest::FakeHelper fake(m_socketDir.filePath(QStringLiteral("h.sock")),
                                {QStringLiteral("1.1"), false, ErrorKind::Success});
    ASSERT_TRUE(fake.isListening());
    testsupport::writeFile(m_fixture.path(QStringLiteral("Trash/info/a.trashinfo")), QByteArray(60, 'i'));
    const FolderInfoRef entry = node(QStringLiteral("Trash/files/a"), 10, 0, 1);
    Undeletable locked(m_fixture.path(QStringLiteral("Trash/files")));
    if (!locked.ok())
        GTEST_SKIP() << "this machine cannot make a folder undeletable";
    useClient(clienttest::configuration(QStringLiteral("ZentidyPro"), m_socketDir.filePath(QStringLiteral("h.sock")),
                                        std::make_shared<clienttest::FakeInstaller>(), m_printed));

    run({category(QStringLiteral("Folder"), 1, {entry})});

    ASSERT_EQ(fake.operations().size(), 1);
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Trash/info/a.trashinfo")));
    EXPECT_EQ(m_reports->fileSize, 10);
}

} // namespace
