// What a shred request holds, and what is tidied up after it.

#include "support/ByteNames.h"
#include "support/Mounted.h"
#include "support/TestSupport.h"

#include "core/Service.h"
#include "privileged/XPCUtil.h"
#include "ui/filemanager/ShredPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

struct PlanCase {
    const char *label;
    QStringList files; // "name": a file, "name/": a folder, "name->target": a link
    QString chosen;
    QStringList expectedKeys; // relative
    QStringList expectedFolders;
};

class ShredPlanBuild : public ::testing::TestWithParam<PlanCase>
{};

} // namespace

TEST_P(ShredPlanBuild, SendsRegularVisibleFilesOnly)
{
    const PlanCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const QString &f : c.files) {
        if (f.contains(QLatin1String("->"))) {
            const QStringList parts = f.split(QStringLiteral("->"));
            ASSERT_TRUE(QFile::link(root + "/" + parts[1], root + "/" + parts[0]));
        } else if (f.endsWith(QLatin1Char('/'))) {
            makeDir(root + "/" + f);
        } else {
            writeFile(root + "/" + f, "x");
        }
    }
    ShredPlan plan;
    ASSERT_TRUE(plan.build(root + "/" + c.chosen));
    QStringList keys = plan.request().keys();
    for (QString &k : keys)
        k = k.mid(root.size() + 1);
    keys.sort();
    EXPECT_EQ(keys, c.expectedKeys);
    for (const QList<qint64> &value : plan.request())
        EXPECT_EQ(value, (QList<qint64>{0, 2}));
    QStringList folders = plan.folders();
    for (QString &f : folders)
        f = f.mid(root.size() + 1);
    EXPECT_EQ(folders, c.expectedFolders);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShredPlanBuild,
    ::testing::Values(
        PlanCase{"one_file", {"a.txt"}, "a.txt", {"a.txt"}, {}},
        PlanCase{"percent_in_name_taken_as_is", {"a%41.txt", "aA.txt"}, "a%41.txt", {"a%41.txt"}, {}},
        PlanCase{"nested_folder", {"F/a", "F/s/b", "F/s/t/c"}, "F", {"F/a", "F/s/b", "F/s/t/c"}, {"F", "F/s", "F/s/t"}},
        PlanCase{"hidden_left_out", {"F/.x", "F/a", "F/.h/in"}, "F", {"F/a"}, {"F"}},
        PlanCase{"links_never_sent", {"target.txt", "F/a", "F/link->target.txt", "F/dlink->F"}, "F", {"F/a"}, {"F"}},
        PlanCase{"chosen_link_sends_nothing", {"target.txt", "link->target.txt"}, "link", {}, {}},
        PlanCase{"empty_folder", {"E/"}, "E", {}, {"E"}}, PlanCase{"trailing_slash", {"F/a"}, "F/", {"F/a"}, {"F"}}),
    [](const auto &info) { return std::string(info.param.label); });

namespace {
class ShredPlanMount : public ::testing::TestWithParam<bool>
{};
} // namespace

// Another file system mounted inside the chosen folder (a bind mount of a
// folder elsewhere, or a volume of its own) is not the folder's: nothing
// on it is sent. Chosen itself, it is walked like any folder.
TEST_P(ShredPlanMount, LeavesWhatIsMountedInsideTheChosenFolder)
{
    const bool bind = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    writeFile(root + "/elsewhere/precious", "x");
    writeFile(root + "/F/own", "x");
    makeDir(root + "/F/sub/view");
    Mounted mount(bind ? root + "/elsewhere" : QString(), root + "/F/sub/view");
    if (!mount.mounted())
        GTEST_SKIP() << "needs root and a mount";
    if (!bind)
        writeFile(root + "/F/sub/view/precious", "x");
    ShredPlan plan;
    ASSERT_TRUE(plan.build(root + "/F"));
    EXPECT_EQ(plan.files(), QStringList{root + "/F/own"});
    EXPECT_EQ(plan.folders(), (QStringList{root + "/F", root + "/F/sub"}));

    ShredPlan chosen;
    ASSERT_TRUE(chosen.build(root + "/F/sub/view"));
    EXPECT_EQ(chosen.files(), QStringList{root + "/F/sub/view/precious"});
}

INSTANTIATE_TEST_SUITE_P(Mounts, ShredPlanMount, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "BindMountOfAFolder" : "VolumeOfItsOwn"; });

TEST(ShredPlan, AnItemThatIsGoneCannotBeExamined)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ShredPlan plan;
    EXPECT_FALSE(plan.build(dir.filePath("gone")));
    EXPECT_FALSE(plan.build(QString()));
}

TEST(ShredPlan, OnlyFoldersLeftEmptyAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    writeFile(root + "/F/a", "x");
    writeFile(root + "/F/s/b", "x");
    writeFile(root + "/F/t/c", "x");
    ShredPlan plan;
    ASSERT_TRUE(plan.build(root + "/F"));
    // The helper removed the files; one appeared meanwhile in F/t.
    for (const QString &f : plan.files())
        ASSERT_TRUE(QFile::remove(f));
    writeFile(root + "/F/t/new", "added meanwhile");

    EXPECT_EQ(plan.removeEmptiedFolders(), 2); // F/t and F stay
    EXPECT_FALSE(QFileInfo::exists(root + "/F/s"));
    EXPECT_TRUE(QFileInfo::exists(root + "/F/t/new"));
}

namespace {
struct LeftCase {
    const char *label;
    QStringList files; // as in PlanCase
    QString chosen;
    int left;
};
class ShredPlanLeft : public ::testing::TestWithParam<LeftCase>
{};
} // namespace

// After the sent files are gone and the emptied folders removed, what of
// the chosen item is still there.
TEST_P(ShredPlanLeft, CountsWhatStaysInPlace)
{
    const LeftCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const QString &f : c.files) {
        if (f.contains(QLatin1String("->"))) {
            const QStringList parts = f.split(QStringLiteral("->"));
            ASSERT_TRUE(QFile::link(root + "/" + parts[1], root + "/" + parts[0]));
        } else if (f.endsWith(QLatin1Char('/'))) {
            makeDir(root + "/" + f);
        } else {
            writeFile(root + "/" + f, "x");
        }
    }
    ShredPlan plan;
    ASSERT_TRUE(plan.build(root + "/" + c.chosen));
    for (const QString &f : plan.files())
        ASSERT_TRUE(QFile::remove(f));
    plan.removeEmptiedFolders();
    EXPECT_EQ(plan.leftInPlace(), c.left);
    EXPECT_EQ(QFileInfo::exists(root + "/" + c.chosen), c.left > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShredPlanLeft,
    ::testing::Values(LeftCase{"one_file", {"a.txt"}, "a.txt", 0}, LeftCase{"whole_folder", {"F/a", "F/s/b"}, "F", 0},
                      LeftCase{"hidden_file_and_hidden_folder", {"F/a", "F/.x", "F/s/.h/in"}, "F", 2},
                      LeftCase{"links_inside", {"t", "F/a", "F/s/b", "F/l->t", "F/s/dl->F"}, "F", 2},
                      LeftCase{"dangling_link", {"F/a", "F/l->gone"}, "F", 1}),
    [](const auto &info) { return std::string(info.param.label); });

// Names by the file system's bytes: every visible regular file below the
// chosen folder is sent under the key the helper decodes back to its bytes,
// whatever its name; a look-alike whose name holds U+FFFD is not the file.
namespace {
struct BytesCase {
    const char *label;
    QByteArray name;
};
class ShredPlanByBytes : public ::testing::TestWithParam<BytesCase>
{};
} // namespace

TEST_P(ShredPlanByBytes, EveryFileIsSentByItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray file = root + "/F/sub/" + GetParam().name;
    testsupport::writeFileBytes(file, "secret");
    testsupport::writeFileBytes(root + "/F/plain.txt", "plain");
    testsupport::writeFileBytes(root + "/F/" + GetParam().name + "-dir/inner", "inner");

    ShredPlan plan;
    ASSERT_TRUE(plan.build(Service::decodeFileName(root + "/F")));
    QList<QByteArray> sent;
    for (const QString &key : plan.request().keys())
        sent.append(Service::encodeFileName(Service::localFilePath(QUrl(key))));
    std::sort(sent.begin(), sent.end());
    QList<QByteArray> expected{root + "/F/" + GetParam().name + "-dir/inner", root + "/F/plain.txt", file};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(plan.refused().isEmpty());

    // Once the files are gone, the folders go and nothing is counted as left.
    for (const QByteArray &f : expected)
        ASSERT_EQ(::unlink(f.constData()), 0);
    EXPECT_EQ(plan.removeEmptiedFolders(), 0);
    EXPECT_EQ(plan.leftInPlace(), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, ShredPlanByBytes,
                         ::testing::Values(BytesCase{"Utf8", "caf\xc3\xa9.txt"},
                                           BytesCase{"Latin1Byte", "secret\xe9.txt"},
                                           BytesCase{"OnlyBadBytes", "\xff\xfe"}),
                         [](const auto &info) { return std::string(info.param.label); });

// A file with other hard links is never sent: overwriting it would destroy
// what the other names show. Chosen alone or found in a folder, it is
// refused with that reason and the others still go.
TEST(ShredPlan, AFileWithOtherHardLinksIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    writeFile(root + "/F/linked.txt", "shared");
    writeFile(root + "/F/alone.txt", "alone");
    ASSERT_EQ(::link(QFile::encodeName(root + "/F/linked.txt").constData(),
                     QFile::encodeName(root + "/elsewhere.txt").constData()),
              0);

    ShredPlan folder;
    ASSERT_TRUE(folder.build(root + "/F"));
    EXPECT_EQ(folder.files(), QStringList{root + "/F/alone.txt"});
    ASSERT_EQ(folder.refused().size(), 1);
    EXPECT_EQ(folder.refused().first().path, root + "/F/linked.txt");
    EXPECT_EQ(folder.refused().first().reason, ShredPlan::hardLinkReason());

    ShredPlan single;
    ASSERT_TRUE(single.build(root + "/elsewhere.txt"));
    EXPECT_TRUE(single.files().isEmpty());
    EXPECT_TRUE(single.request().isEmpty());
    ASSERT_EQ(single.refused().size(), 1);
    EXPECT_EQ(single.refused().first().reason, ShredPlan::hardLinkReason());
}

// The helper's rows decide file by file; a file without a row of success
// was not shredded, whatever the overall flag.
TEST(ShredPlan, TheOutcomeIsReadFileByFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    writeFile(root + "/F/a", "a");
    writeFile(root + "/F/b", "b");
    writeFile(root + "/F/c", "c");
    ShredPlan plan;
    ASSERT_TRUE(plan.build(root + "/F"));
    const auto key = [&](const char *name) { return XPCUtil::key(QFile::encodeName(root + "/F/" + name)); };
    const Folders rows{{key("a"), {0, HelperProtocol::code(ErrorKind::Success)}},
                       {key("b"), {0, HelperProtocol::code(ErrorKind::ShredFail)}}};
    const ShredPlan::Outcome outcome = plan.outcome(rows);
    EXPECT_EQ(outcome.shredded, 1);
    ASSERT_EQ(outcome.failed.size(), 2);
    EXPECT_EQ(outcome.failed.at(0).path, root + "/F/b");
    EXPECT_EQ(outcome.failed.at(1).path, root + "/F/c");
    EXPECT_NE(outcome.failed.at(0).reason, outcome.failed.at(1).reason);
}
