// What a shred request holds, and what is tidied up after it.

#include "support/TestSupport.h"

#include "privileged/XPCUtil.h"
#include "ui/filemanager/ShredPlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

struct PlanCase {
    const char *label;
    QStringList files;          // "name": a file, "name/": a folder, "name->target": a link
    QString chosen;
    QStringList expectedKeys;   // relative
    QStringList expectedFolders;
};

class ShredPlanBuild : public ::testing::TestWithParam<PlanCase>
{
};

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
        PlanCase{"empty_folder", {"E/"}, "E", {}, {"E"}},
        PlanCase{"trailing_slash", {"F/a"}, "F/", {"F/a"}, {"F"}}),
    [](const auto &info) { return std::string(info.param.label); });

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
{
};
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
    ::testing::Values(LeftCase{"one_file", {"a.txt"}, "a.txt", 0},
                      LeftCase{"whole_folder", {"F/a", "F/s/b"}, "F", 0},
                      LeftCase{"hidden_file_and_hidden_folder", {"F/a", "F/.x", "F/s/.h/in"}, "F", 2},
                      LeftCase{"links_inside", {"t", "F/a", "F/s/b", "F/l->t", "F/s/dl->F"}, "F", 2},
                      LeftCase{"dangling_link", {"F/a", "F/l->gone"}, "F", 1}),
    [](const auto &info) { return std::string(info.param.label); });
