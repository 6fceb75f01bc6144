/*
 * Builds real files, links and mounts in temporary folders and checks what LinkFreePath answers
 * about them. Three parameterised suites each pair a case table with one test body: what lies
 * below a root, what kind of mount a folder is, and which folder and last name a path leads to. A
 * plain test adds paths that have no parent to open. The mount suite skips itself where mounting
 * is not possible, and the parent suite flips a static switch in LinkFreePath that has to be set
 * back after each case.
 */
#include "fs/LinkFreePath.h"

#include "core/Service.h"
#include "support/Mounted.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray pathBytes(const QString &path)
{
    return Service::encodeFileName(path);
}

// What lies below a folder without a link on the way, and what does not.
struct BelowCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its table.
    const char *name;
    const char *path; // below the temporary folder; "<root>" is the root itself
    bool below;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case would be printed as raw bytes.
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
    // One link stands in the middle of a path and one at its end; both lead to an existing file,
    // so a refusal cannot be blamed on a missing target.
    ASSERT_TRUE(QFile::link(r + "/elsewhere", r + "/root/linked"));
    ASSERT_TRUE(QFile::link(r + "/elsewhere/program", r + "/root/app/link"));
    // "root/app" becomes the temporary folder plus "/root/app", while "<root>" gives the same
    // bytes as the root argument below, asking whether a folder lies below itself.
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
    // Mounted even for the cases that don't use it, because it also tells whether mounting works
    // here. Once it has, a failure of the second mount is an error and no reason to skip.
    Mounted volume(QString(), r + "/volume");
    if (!volume.mounted())
        GTEST_SKIP() << "needs root and a mount";
    const QString source = QString::fromLatin1(c.source);
    // Depending on the case this shows Documents, a fresh tmpfs, or the tmpfs of volume a second
    // time. Locals are destroyed in reverse order, so this goes before volume, and both before the
    // temporary folder.
    Mounted mount(source.isEmpty() ? QString() : r + "/" + source, r + "/place");
    ASSERT_TRUE(mount.mounted());

    const LinkFreePath::Fd parent(LinkFreePath::openFolder(pathBytes(r)));
    ASSERT_TRUE(parent.valid());
    // Opened only after the mount is in place: a descriptor taken earlier would refer to the
    // covered folder underneath.
    const LinkFreePath::Fd place(LinkFreePath::openFolder(pathBytes(r + "/place")));
    ASSERT_TRUE(place.valid());
    EXPECT_EQ(LinkFreePath::mountKind(parent.get(), "place"), c.kind);
    // With an empty name the question is about the descriptor's own folder; it must agree with
    // asking the parent by name.
    EXPECT_EQ(LinkFreePath::mountKind(place.get(), ""), c.kind);
    // A plain folder is no mount at all.
    EXPECT_EQ(LinkFreePath::mountKind(parent.get(), "Documents"), LinkFreePath::MountKind::NotAMount);
    // The way to a folder inside the mount holds the view, and only then.
    testsupport::makeDir(r + "/place/inner");
    // The folder was made after mounting, so it lies in what is mounted; for the bind mount it
    // also appears as Documents/inner.
    const LinkFreePath::Fd inner(LinkFreePath::openFolder(pathBytes(r + "/place/inner")));
    ASSERT_TRUE(inner.valid());
    const std::optional<QByteArray> view = LinkFreePath::viewOnTheWay(inner.get(), pathBytes(r + "/place/inner"));
    EXPECT_EQ(view.has_value(), c.kind == LinkFreePath::MountKind::View);
    if (view) {
        EXPECT_EQ(*view, pathBytes(r + "/place"));
    }
    // The temporary folder lies above the mounts, so a view further down must not count as being
    // on its way.
    EXPECT_FALSE(LinkFreePath::viewOnTheWay(parent.get(), pathBytes(r)).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkFreeMountKind,
    ::testing::Values(MountKindCase{"BindMountOfAFolder", "Documents", LinkFreePath::MountKind::View},
                      MountKindCase{"Tmpfs", "", LinkFreePath::MountKind::Volume},
                      MountKindCase{"SecondMountOfAFileSystem", "volume", LinkFreePath::MountKind::View}),
    [](const ::testing::TestParamInfo<MountKindCase> &info) { return std::string(info.param.name); });

namespace {

// A path's folder and last name, however the path is spelt, both with
// openat2 and one component at a time; nothing through a link or "..".
struct ParentCase {
    const char *name;
    const char *path;   // below the temporary folder
    const char *folder; // below it too; none: refused
    const char *last;
};

void PrintTo(const ParentCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkFreeParent : public ::testing::TestWithParam<std::tuple<ParentCase, bool>>
{
protected:
    // The switch is static and outlives the test. Resetting it here also covers cases that end
    // early through a failed assertion or the return for refused paths.
    void TearDown() override { LinkFreePath::setResolveByComponent(false); }
};

} // namespace

TEST_P(LinkFreeParent, OpensTheFolderThePathNames)
{
    const auto &[c, byComponent] = GetParam();
    LinkFreePath::setResolveByComponent(byComponent);
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString r = tmp.path();
    testsupport::writeFile(r + "/a/b/file", "f");
    testsupport::writeFile(r + "/elsewhere/file", "e");
    ASSERT_TRUE(QFile::link(r + "/elsewhere", r + "/a/linked"));

    QByteArray name;
    // The case's path is appended as raw bytes with its own leading slash, so "//a//b/file"
    // arrives with its doubled slashes intact.
    const LinkFreePath::Fd folder(LinkFreePath::openParent(pathBytes(r) + c.path, name));
    if (!c.folder) {
        EXPECT_FALSE(folder.valid());
        return;
    }
    ASSERT_TRUE(folder.valid()) << std::strerror(errno);
    EXPECT_EQ(name, QByteArray(c.last));
    // Device and inode number together identify a folder, so this compares the folder itself,
    // however its path was spelt.
    struct stat opened {};
    struct stat expected {};
    ASSERT_EQ(::fstat(folder.get(), &opened), 0);
    ASSERT_EQ(::stat(pathBytes(r + "/" + c.folder).constData(), &expected), 0);
    EXPECT_EQ(opened.st_ino, expected.st_ino);
    EXPECT_EQ(opened.st_dev, expected.st_dev);
}

// Nine spellings times two ways of resolving give eighteen tests.
INSTANTIATE_TEST_SUITE_P(
    Spellings, LinkFreeParent,
    ::testing::Combine(::testing::Values(ParentCase{"Plain", "/a/b/file", "a/b", "file"},
                                         ParentCase{"DoubleSlashes", "//a//b/file", "a/b", "file"},
                                         ParentCase{"Dots", "/a/./b/./file", "a/b", "file"},
                                         ParentCase{"TrailingSlash", "/a/b/", "a", "b"},
                                         ParentCase{"TrailingDot", "/a/b/.", "a", "b"},
                                         ParentCase{"ThroughALink", "/a/linked/file", nullptr, nullptr},
                                         ParentCase{"Climbing", "/a/b/../b/file", nullptr, nullptr},
                                         ParentCase{"EndingInClimb", "/a/b/..", nullptr, nullptr},
                                         ParentCase{"Missing", "/a/none/file", nullptr, nullptr}),
                       ::testing::Bool()),
    [](const auto &info) {
        // Each spelling runs twice, so the suffix keeps the names unique, as GoogleTest demands:
        // "DotsOpenat2" and "DotsByComponent".
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "ByComponent" : "Openat2");
    });

TEST(LinkFreePath, OpensNoParentOfNothingOrOfARelativePath)
{
    QByteArray name;
    // The explicit length of 4 keeps the zero byte inside the last path; without it the array
    // would end at "/a" and be an ordinary absolute path.
    for (const QByteArray &path :
         {QByteArray("/"), QByteArray("relative/file"), QByteArray(), QByteArray("///"), QByteArray("/a\0b", 4)}) {
        const LinkFreePath::Fd folder(LinkFreePath::openParent(path, name));
        EXPECT_FALSE(folder.valid()) << path.toStdString();
    }
}
