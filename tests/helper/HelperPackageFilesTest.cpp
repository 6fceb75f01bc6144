// The real helper never removes, shreds or moves what a package lists in the
// package database under its root.
#include "HelperHarness.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace helpertest;
using namespace privileged;

namespace {

struct PackagedCase {
    const char *name;
    OperationType type;
    const char *item; // below the helper's root
    bool goes;
};

void PrintTo(const PackagedCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperPackagedFiles : public ::testing::TestWithParam<PackagedCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(helper.start());
        const QString r = helper.root();
        // vim's state folder and its desktop entry belong to a package; the
        // look-alike sibling and the user's own cache folder do not.
        testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/vim-common.list"),
                               "/.\n/var\n/var/lib\n/var/lib/vim\n/var/lib/vim/addons\n"
                               "/usr/share/applications/vim.desktop\n/etc/xdg/autostart/vim.desktop\n");
        testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/base-files.list"), "/.\n/etc\n/etc/xdg\n");
        testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/vendor-tool.list"), "/.\n/srv/vendor/tool/run\n");
        testsupport::writeFile(r + QStringLiteral("/srv/vendor/tool/run"), "packaged");
        testsupport::writeFile(r + QStringLiteral("/var/lib/vim/addons/state"), "packaged");
        testsupport::writeFile(r + QStringLiteral("/var/lib/vim-leftover/state"), "mine");
        testsupport::writeFile(r + QStringLiteral("/usr/share/applications/vim.desktop"), "[Desktop Entry]\n");
        testsupport::writeFile(r + QStringLiteral("/usr/share/applications/own.desktop"), "[Desktop Entry]\n");
        testsupport::writeFile(r + QStringLiteral("/etc/xdg/autostart/vim.desktop"), "[Desktop Entry]\n");
    }

    HelperProcess helper;
};

} // namespace

TEST_P(HelperPackagedFiles, OnlyUnpackagedItemsGo)
{
    const PackagedCase &c = GetParam();
    const QString item = helper.root() + QLatin1Char('/') + QLatin1String(c.item);
    ASSERT_TRUE(QFileInfo::exists(item));
    HelperClient client(helper.socketPath());
    const auto outcome = client.waitFinished(client.operation({{item, {0, 0}}}, c.type, 3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->result, c.goes);
    EXPECT_EQ(QFileInfo::exists(item), !c.goes);
    if (!c.goes) {
        const QList<qint64> row = outcome.finished->folders.values().value(0);
        ASSERT_FALSE(row.isEmpty());
        EXPECT_NE(row.last(), HelperProtocol::code(ErrorKind::Success));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, HelperPackagedFiles,
    ::testing::Values(
        PackagedCase{"ListedFolder", OperationType::Delete, "var/lib/vim", false},
        PackagedCase{"FolderHoldingListedItems", OperationType::Delete, "srv/vendor/tool", false},
        PackagedCase{"ListedFile", OperationType::Delete, "usr/share/applications/vim.desktop", false},
        PackagedCase{"UnlistedFileBesideListedOnes", OperationType::Delete, "usr/share/applications/own.desktop", true},
        PackagedCase{"SiblingWithTheSameStart", OperationType::Delete, "var/lib/vim-leftover", true},
        PackagedCase{"ListedFileShredded", OperationType::Shredder, "usr/share/applications/vim.desktop", false},
        PackagedCase{"UnlistedFileShredded", OperationType::Shredder, "usr/share/applications/own.desktop", true},
        PackagedCase{"ListedStartupItemMoved", OperationType::Move, "etc/xdg/autostart/vim.desktop", false}),
    [](const auto &info) { return std::string(info.param.name); });
