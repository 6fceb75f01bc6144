// The line a clean's outcome tells for an item left because a folder on its
// way is a mount showing another folder: the item once, the view when it is
// a folder above the item, and what the view shows, on real mounts.
#include "engines/clean/CleanOutcome.h"

#include "support/MountSet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

struct ViewCase {
    const char *name;
    MountSet::Shown shown;
    bool viewAbove; // the mount is the folder above the item, not the item
};

class AViewLine : public ::testing::TestWithParam<ViewCase>
{
protected:
    QString at(const QString &rel) const { return QDir(temp.path()).filePath(rel); }
    QTemporaryDir temp;
};

TEST_P(AViewLine, NamesTheItemOnceAndTheFolderTheViewShows)
{
    const ViewCase c = GetParam();
    if (const std::string missing = MountSet::unavailable(c.shown); !missing.empty())
        GTEST_SKIP() << missing;
    // The real path: what the mount table names.
    const QString root = QDir(temp.path()).canonicalPath();
    const QString documents = root + "/Documents";
    const QString trash = root + "/Trash";
    const QString files = trash + "/files";
    testsupport::writeFile(documents + "/files/plan.txt", "the user's");
    MountSet mounts;
    const QString view = c.viewAbove ? trash : files;
    const QString source = c.viewAbove ? documents : documents + "/files";
    ASSERT_TRUE(mounts.show(c.shown, source, view, at("scratch")));

    const QString line = CleanOutcome::inViewNote({files, view});
    if (c.viewAbove)
        EXPECT_EQ(line,
                  files + " was left: " + trash + ", a folder on its way, is a mount that shows " + documents + ".");
    else
        EXPECT_EQ(line,
                  files + " was left: it is a mount that shows " + documents + "/files, not a folder of its own.");
}

INSTANTIATE_TEST_SUITE_P(Views, AViewLine,
                         ::testing::Values(ViewCase{"BindAtTheItem", MountSet::Shown::Bind, false},
                                           ViewCase{"BindAbove", MountSet::Shown::Bind, true},
                                           ViewCase{"BindfsAtTheItem", MountSet::Shown::Bindfs, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A view gone from the mount table since (unmounted after the scan) still
// names the item once.
TEST(AViewLineOfAMountGone, SaysAnotherFolder)
{
    EXPECT_EQ(CleanOutcome::inViewNote({"/nowhere/Trash/files", "/nowhere/Trash/files"}),
              "/nowhere/Trash/files was left: it is a mount that shows another folder, not a folder of its own.");
    EXPECT_EQ(CleanOutcome::inViewNote({"/nowhere/Trash/files", "/nowhere/Trash"}),
              "/nowhere/Trash/files was left: /nowhere/Trash, a folder on its way, is a mount that shows another "
              "folder.");
}

} // namespace
