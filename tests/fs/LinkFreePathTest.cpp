#include "fs/LinkFreePath.h"

#include "core/Service.h"
#include "support/Mounted.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray pathBytes(const QString &path)
{
    return Service::encodeFileName(path);
}

// What lies below a folder without a link on the way, and what does not.
struct BelowCase {
    const char *name;
    const char *path; // below the temporary folder; "<root>" is the root itself
    bool below;
};

void PrintTo(const BelowCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkFreeBelow : public ::testing::TestWithParam<BelowCase>
{};

} // namespace

TEST_P(LinkFreeBelow, OnlyWhatIsReachedWithoutALink)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString r = tmp.path();
    testsupport::writeFile(r + "/root/app/program", "p");
    testsupport::writeFile(r + "/elsewhere/program", "q");
    ASSERT_TRUE(QFile::link(r + "/elsewhere", r + "/root/linked"));
    ASSERT_TRUE(QFile::link(r + "/elsewhere/program", r + "/root/app/link"));
    const QString path = QString::fromLatin1(GetParam().path) == "<root>" ? r + "/root" : r + "/" + GetParam().path;

    EXPECT_EQ(LinkFreePath::liesBelowWithoutLinks(pathBytes(r + "/root"), pathBytes(path)), GetParam().below);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkFreeBelow,
                         ::testing::Values(BelowCase{"AFileInAFolder", "root/app/program", true},
                                           BelowCase{"AFolder", "root/app", true},
                                           BelowCase{"TheRootItself", "<root>", false},
                                           BelowCase{"ThroughALinkedFolder", "root/linked/program", false},
                                           BelowCase{"ALinkItself", "root/app/link", false},
                                           BelowCase{"Missing", "root/app/none", false},
                                           BelowCase{"Climbing", "root/app/../app/program", false},
                                           BelowCase{"Outside", "elsewhere/program", false}),
                         [](const ::testing::TestParamInfo<BelowCase> &info) { return std::string(info.param.name); });

// A folder shown in place of another is told from a file system of its own
// mounted there: a bind mount of a folder, or a second mount of a file
// system already mounted elsewhere, is a view; a tmpfs is a volume.
namespace {

struct MountKindCase {
    const char *name;
    const char *source; // "" for a tmpfs; else below the temporary folder
    LinkFreePath::MountKind kind;
};

void PrintTo(const MountKindCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkFreeMountKind : public ::testing::TestWithParam<MountKindCase>
{};

} // namespace

TEST_P(LinkFreeMountKind, AViewOfAFolderIsToldApart)
{
    const MountKindCase &c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString r = tmp.path();
    testsupport::makeDir(r + "/Documents");
    testsupport::makeDir(r + "/volume");
    testsupport::makeDir(r + "/place");
    Mounted volume(QString(), r + "/volume");
    if (!volume.mounted())
        GTEST_SKIP() << "needs root and a mount";
    const QString source = QString::fromLatin1(c.source);
    Mounted mount(source.isEmpty() ? QString() : r + "/" + source, r + "/place");
    ASSERT_TRUE(mount.mounted());

    const LinkFreePath::Fd parent(LinkFreePath::openFolder(pathBytes(r)));
    ASSERT_TRUE(parent.valid());
    const LinkFreePath::Fd place(LinkFreePath::openFolder(pathBytes(r + "/place")));
    ASSERT_TRUE(place.valid());
    EXPECT_EQ(LinkFreePath::mountKind(parent.get(), "place"), c.kind);
    EXPECT_EQ(LinkFreePath::mountKind(place.get(), ""), c.kind);
    // A plain folder is no mount at all.
    EXPECT_EQ(LinkFreePath::mountKind(parent.get(), "Documents"), LinkFreePath::MountKind::NotAMount);
    // The way to a folder inside the mount holds the view, and only then.
    testsupport::makeDir(r + "/place/inner");
    const LinkFreePath::Fd inner(LinkFreePath::openFolder(pathBytes(r + "/place/inner")));
    ASSERT_TRUE(inner.valid());
    const std::optional<QByteArray> view = LinkFreePath::viewOnTheWay(inner.get(), pathBytes(r + "/place/inner"));
    EXPECT_EQ(view.has_value(), c.kind == LinkFreePath::MountKind::View);
    if (view) {
        EXPECT_EQ(*view, pathBytes(r + "/place"));
    }
    EXPECT_FALSE(LinkFreePath::viewOnTheWay(parent.get(), pathBytes(r)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkFreeMountKind,
    ::testing::Values(MountKindCase{"BindMountOfAFolder", "Documents", LinkFreePath::MountKind::View},
                      MountKindCase{"Tmpfs", "", LinkFreePath::MountKind::Volume},
                      MountKindCase{"SecondMountOfAFileSystem", "volume", LinkFreePath::MountKind::View}),
    [](const ::testing::TestParamInfo<MountKindCase> &info) { return std::string(info.param.name); });
