// Which package owns a path, from a fake dpkg database under a temporary root.
#include "platform/PackageDatabase.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class PackageDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString info = dir.path() + QStringLiteral("/var/lib/dpkg/info/");
        testsupport::writeFile(info + QStringLiteral("libc6:amd64.list"),
                               "/.\n/lib\n/lib/x86_64-linux-gnu/libc.so.6\n");
        testsupport::writeFile(info + QStringLiteral("vim-common.list"),
                               "/.\n/var/lib/vim\n/var/lib/vim/addons/\n/usr/share/applications/vim.desktop\n");
        // Not a file list: ignored.
        testsupport::writeFile(info + QStringLiteral("vim-common.md5sums"), "0123  var/lib/other\n");
    }

    QTemporaryDir dir;
};

struct OwnerCase {
    const char *path; // machine path; "@" stands for the root
    const char *owner;
    bool holds;
};

class PackageOwners : public PackageDatabaseTest, public ::testing::WithParamInterface<OwnerCase>
{};

TEST_P(PackageOwners, ListedPathsAndWhatHoldsThem)
{
    const PackageDatabase db(dir.path());
    ASSERT_TRUE(db.available());
    const QString path = QString::fromUtf8(GetParam().path).replace(QLatin1Char('@'), dir.path());
    EXPECT_EQ(db.owner(path), QString::fromUtf8(GetParam().owner));
    EXPECT_EQ(db.holdsPackagedFiles(path), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PackageOwners,
    ::testing::Values(OwnerCase{"@/var/lib/vim", "vim-common", true}, OwnerCase{"@/var/lib/vim/", "vim-common", true},
                      OwnerCase{"@/var/lib/vim/addons", "vim-common", true},
                      OwnerCase{"@/usr/share/applications/vim.desktop", "vim-common", true},
                      OwnerCase{"@/lib/x86_64-linux-gnu/libc.so.6", "libc6:amd64", true},
                      OwnerCase{"@/var/lib", "", true}, OwnerCase{"@/var/lib/vim-leftover", "", false},
                      OwnerCase{"@/var/lib/vi", "", false}, OwnerCase{"@/var/lib/other", "", false},
                      OwnerCase{"@/var/lib/vim/../other", "", false},
                      OwnerCase{"@/usr/share/applications/own.desktop", "", false},
                      // The machine path itself, as a tree without a root lists it.
                      OwnerCase{"/var/lib/vim", "vim-common", true}));

TEST_F(PackageDatabaseTest, NoDatabaseOwnsNothing)
{
    const PackageDatabase db(dir.path() + QStringLiteral("/elsewhere"));
    EXPECT_FALSE(db.available());
    EXPECT_EQ(db.owner(QStringLiteral("/var/lib/vim")), QString());
    EXPECT_FALSE(db.holdsPackagedFiles(QStringLiteral("/var/lib")));
}

} // namespace
