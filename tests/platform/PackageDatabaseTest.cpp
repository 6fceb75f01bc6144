// Which package owns a path, from a fake dpkg database under a temporary root.
#include "platform/PackageDatabase.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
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

// --- by identity -------------------------------------------------------------

struct UsrLinkCase {
    const char *name;
    const char *target; // of the link ROOT/lib
};

void PrintTo(const UsrLinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class MergedUsr : public PackageDatabaseTest, public ::testing::WithParamInterface<UsrLinkCase>
{};

// dpkg spells /lib/... what lives in /usr/lib/...: every name of the file,
// and every folder on its way, is the package's.
TEST_P(MergedUsr, AListedFileIsKnownByAnyName)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/usr/lib/x86_64-linux-gnu/libc.so.6"), "packaged");
    testsupport::writeFile(r + QStringLiteral("/usr/lib/x86_64-linux-gnu/own.so"), "mine");
    testsupport::makeDir(r + QStringLiteral("/usr/lib/empty"));
    ASSERT_TRUE(QFile::link(QString::fromUtf8(GetParam().target), r + QStringLiteral("/lib")));
    const PackageDatabase db(r);
    struct Want {
        const char *path;
        const char *owner;
        bool holds;
    };
    for (const Want &w : {Want{"/usr/lib/x86_64-linux-gnu/libc.so.6", "libc6:amd64", true},
                          Want{"/usr/lib/x86_64-linux-gnu", "", true}, Want{"/usr/lib", "", true},
                          Want{"/usr/lib/x86_64-linux-gnu/own.so", "", false}, Want{"/usr/lib/empty", "", false}}) {
        const QString path = r + QLatin1String(w.path);
        EXPECT_EQ(db.owner(path), QLatin1String(w.owner)) << w.path;
        EXPECT_EQ(db.holdsPackagedFiles(path), w.holds) << w.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, MergedUsr,
                         ::testing::Values(UsrLinkCase{"Relative", "usr/lib"},
                                           // Resolved inside the root, as the system inside it would.
                                           UsrLinkCase{"Absolute", "/usr/lib"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PackageDatabaseTest, ThePackageManagersStateIsHeldAsWholeTrees)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/status"), "Package: vim\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/apt/lists/deb_Release"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/cache/apt/archives/vim.deb"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/cache/debconf/config.dat"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/lib/flatpak/repo/config"), "x");
    testsupport::writeFile(r + QStringLiteral("/var/cache/fontconfig/cache"), "x");
    const PackageDatabase db(r);
    for (const char *held : {"/var/lib/dpkg/status", "/var/lib/dpkg/info/vim-common.list", "/var/lib/dpkg",
                             "/var/lib/apt/lists/deb_Release", "/var/lib/apt", "/var/cache/apt/archives/vim.deb",
                             "/var/cache/apt", "/var/cache/debconf/config.dat", "/var/lib/flatpak/repo", "/var/cache"})
        EXPECT_TRUE(db.holdsPackagedFiles(r + QLatin1String(held))) << held;
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/var/cache/fontconfig")));
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/var/cache/fontconfig/cache")));
}

TEST_F(PackageDatabaseTest, ListsAreReadAgainWhenTheyChange)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/opt/tool/run"), "packaged");
    const PackageDatabase db(r);
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
    EXPECT_FALSE(db.isInstalled(QStringLiteral("tool")));
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), "/.\n/opt/tool\n/opt/tool/run\n");
    EXPECT_TRUE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
    EXPECT_EQ(db.owner(r + QStringLiteral("/opt/tool/run")), QStringLiteral("tool"));
    EXPECT_TRUE(db.isInstalled(QStringLiteral("tool")));
    ASSERT_TRUE(QFile::remove(r + QStringLiteral("/var/lib/dpkg/info/tool.list")));
    EXPECT_FALSE(db.holdsPackagedFiles(r + QStringLiteral("/opt/tool/run")));
}

struct ClaimCase {
    const char *path;
    bool named;
};

class PackageClaims : public PackageDatabaseTest, public ::testing::WithParamInterface<ClaimCase>
{};

// What an installed package has a claim on: its files, its name, what its
// maintainer scripts name.
TEST_P(PackageClaims, ByNameFilesAndScripts)
{
    const QString r = dir.path();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/fontconfig.list"), "/.\n/usr/bin/fc-cache\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/python3.11-minimal.postinst"),
                           "#!/bin/sh\nmkdir -p /var/lib/python/\nrm -f \"/var/cache/pyc\"\n");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/python3.11-minimal.list"),
                           "/.\n/usr/bin/python3.11\n");
    const PackageDatabase db(r);
    const QString path = r + QLatin1String(GetParam().path);
    testsupport::makeDir(path);
    EXPECT_EQ(db.isNamedByPackages(path), GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(Paths, PackageClaims,
                         ::testing::Values(ClaimCase{"/var/cache/fontconfig", true}, ClaimCase{"/var/lib/python", true},
                                           ClaimCase{"/var/cache/pyc", true}, ClaimCase{"/var/lib/vim", true},
                                           ClaimCase{"/var/lib/python3", false}, ClaimCase{"/var/lib/pyth", false},
                                           ClaimCase{"/var/lib/myeditor", false}));

} // namespace
