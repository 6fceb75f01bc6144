// Key resolution in process, with openat2 and component by component as on
// an older kernel: both refuse the same keys.
#include "helper/FileRemoval.h"
#include "helper/Shredder.h"

#include "support/DiskUsage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace FileRemoval;

namespace {

// Checks that key lookup, removal and shredding refuse any path that runs through a symbolic link.
// Each test runs once per Resolution: the fixture switches the lookup mode, builds a small tree
// with a link leading out of it, and the test then passes encoded absolute paths to the helper
// functions in process.
struct Resolution {
    const char *name;
    bool byComponent;
};

class KeyResolution : public ::testing::TestWithParam<Resolution>
{
protected:
    void SetUp() override
    {
        LinkFreePath::setResolveByComponent(GetParam().byComponent);
        root = dir.path();
        testsupport::writeFile(root + QStringLiteral("/real/sub/file"), "mine");
        testsupport::writeFile(root + QStringLiteral("/target/file"), "keep me");
        // The link leads to a folder that really holds "file", so a refusal of /real/link/file
        // comes from the link and not from a missing file.
        ASSERT_TRUE(QFile::link(root + QStringLiteral("/target"), root + QStringLiteral("/real/link")));
    }
    // The mode outlives the fixture, so it is put back for whatever test runs next in this
    // process.
    void TearDown() override { LinkFreePath::setResolveByComponent(false); }

    QByteArray key(const char *relative) const { return QFile::encodeName(root + QLatin1String(relative)); }

    QTemporaryDir dir;
    QString root;
};

TEST_P(KeyResolution, FindsPlainFoldersAndNothingThroughLinks)
{
    const auto located = locate(key("/real/sub/file"));
    ASSERT_TRUE(located);
    EXPECT_EQ(located->name, "file");
    EXPECT_TRUE(S_ISDIR(located->folderStatus.st_mode));
    EXPECT_TRUE(locate(key("//real/./sub/file")).has_value()) << "empty and '.' components are nothing";

    for (const char *refused : {"/real/link/file", "/real/sub/../link/file", "/real/missing/file"})
        EXPECT_FALSE(locate(key(refused)).has_value()) << refused;
    EXPECT_FALSE(locate("/").has_value());
    EXPECT_FALSE(locate("relative/file").has_value());
    // A link is refused as the last component too, not just on the way to a file.
    EXPECT_FALSE(Fd(LinkFreePath::openFolder(key("/real/link"))).valid());
    EXPECT_TRUE(Fd(LinkFreePath::openFolder(key("/real/sub"))).valid());
}

TEST_P(KeyResolution, RemovesALinkInATreeNeverItsTarget)
{
    const Protection protection;
    // No real size is negative, so a size that was never written can't pass for a measured one.
    qint64 size = -1;
    // The folders, the file and the link itself leave; the link's target stays.
    const qint64 leaving = testsupport::leavingBytes(root + QStringLiteral("/real"));
    EXPECT_EQ(removeItem(key("/real/link/file"), protection, &size), Outcome::NotDeletable);
    EXPECT_EQ(removeItem(key("/real"), protection, &size), Outcome::Done);
    EXPECT_EQ(size, leaving);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/real")));
    // The content is compared because a file that was emptied would still exist.
    QFile kept(root + QStringLiteral("/target/file"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
}

TEST_P(KeyResolution, ShredsNothingReachedThroughALinkAbove)
{
    EXPECT_EQ(shred_file(key("/real/link/file").constData()), 0);
    QFile kept(root + QStringLiteral("/target/file"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // The same call succeeds on a plain path, so the 0 above is not a general failure. Shredding
    // leaves the file in place, which lets its content be read back below.
    EXPECT_EQ(shred_file(key("/real/sub/file").constData()), 1);
    QFile shredded(root + QStringLiteral("/real/sub/file"));
    ASSERT_TRUE(shredded.open(QIODevice::ReadOnly));
    EXPECT_NE(shredded.readAll(), "mine");
}

// The last argument turns each name into the test's suffix, as in
// Kernels/KeyResolution.<test>/Openat2, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Kernels, KeyResolution,
                         ::testing::Values(Resolution{"Openat2", false}, Resolution{"ByComponent", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
