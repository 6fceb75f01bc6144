// Listing folders by their descriptors: every entry once, from the start,
// inside other listings, while entries go, and an incomplete read told.
#include "platform/FolderEntries.h"

#include "core/OwnedFd.h"
#include "support/ByteNames.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>

#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace folderentriestest {

using FolderEntries::Entry;
using FolderEntries::Listing;

// A name long enough that a few hundred entries fill more than one read.
std::string longName(int i)
{
    // 182 to 185 bytes for the indexes used here, so each name stays within the 255 that Linux
    // allows, and the number at the end keeps names apart.
    return std::string(180, 'n') + '-' + std::to_string(i);
}

class FolderEntriesTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a path that
    // was never made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Only the temporary path goes through encodeName. `relative` is appended as raw bytes, so
    // names that are not valid text reach the system unchanged.
    QByteArray at(const QByteArray &relative) const { return QFile::encodeName(dir.path()) + '/' + relative; }
    void file(const QByteArray &relative) const { testsupport::writeFileBytes(at(relative), "x"); }
    // ASSERT in a helper leaves only the helper. The calling test goes on with its failure
    // recorded.
    void folder(const QByteArray &relative) const { ASSERT_EQ(::mkdir(at(relative).constData(), 0755), 0); }
    // `count` files of long names in the folder `relative` ("" for the top), by their names.
    std::set<std::string> fill(const QByteArray &relative, int count) const
    {
        std::set<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.insert(longName(i));
            // at() puts in the slash after the top folder, so an empty `relative` must add none of
            // its own.
            file((relative.isEmpty() ? QByteArray() : relative + '/') + QByteArray::fromStdString(longName(i)));
        }
        return names;
    }
    // The top holding `count` such files and the folder "sub", by their names.
    std::set<std::string> filesAndAFolder(int count) const
    {
        std::set<std::string> names = fill("", count);
        folder("sub");
        names.insert("sub");
        return names;
    }
    // A failed open is handed back as it is, so callers check valid() before listing.
    OwnedFd open(const QByteArray &relative, int flags = O_RDONLY | O_DIRECTORY) const
    {
        return OwnedFd(::open(at(relative).constData(), flags | O_CLOEXEC));
    }

    QTemporaryDir dir;
};

// The names a listing gives, each with how often it was given.
std::map<std::string, int> givenNames(int fd, Listing *ended = nullptr)
{
    std::map<std::string, int> names;
    // Counting in a map rather than collecting in a set lets a name given twice show up as 2 and
    // differ from once(). The callback returns nothing, so it can't end the listing early.
    const Listing listing = FolderEntries::forEach(fd, [&](const Entry &entry) { ++names[std::string(entry.name)]; });
    if (ended)
        *ended = listing;
    return names;
}

std::map<std::string, int> once(const std::set<std::string> &names)
{
    std::map<std::string, int> counted;
    for (const std::string &name : names)
        counted[name] = 1;
    return counted;
}

TEST_F(FolderEntriesTest, AManyEntryFolderGivesEachNameTypeAndInodeOnceFromTheStart)
{
    // 2000 names of at least 182 bytes come to over 364,000 bytes of names, far past one read.
    // "sub" adds the one entry of another type.
    const std::set<std::string> expected = filesAndAFolder(2000);
    const OwnedFd fd = open("");
    ASSERT_TRUE(fd.valid());

    std::map<std::string, int> names;
    bool typesRight = true;
    // Gathered over the whole listing and judged at the end, because whether inode numbers can be
    // compared depends on the file system, which is asked for only later.
    bool inodesRight = true;
    const Listing listing = FolderEntries::forEach(fd.get(), [&](const Entry &entry) {
        const std::string name(entry.name);
        ++names[name];
        // The name is passed to fstatat, openat and unlinkat as a C string, so a zero byte must
        // follow the view's last character.
        EXPECT_EQ(entry.name.data()[entry.name.size()], '\0');
        struct stat st {};
        // NOFOLLOW asks about the entry itself, as a listing does, and not about what a link
        // points to.
        if (::fstatat(fd.get(), entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        const unsigned char type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        // Some file systems don't report types in their listings, so DT_UNKNOWN is accepted in
        // place of the type that stat gives.
        typesRight = typesRight && (entry.type == type || entry.type == DT_UNKNOWN);
        inodesRight = inodesRight && entry.inode == st.st_ino;
    });
    EXPECT_EQ(listing, Listing::Complete);
    EXPECT_EQ(names, once(expected));
    EXPECT_TRUE(typesRight);
    struct statfs system {};
    ASSERT_EQ(::fstatfs(fd.get(), &system), 0);
    // An overlay may list other inode numbers than it stats.
    if (system.f_type == EXT4_SUPER_MAGIC || system.f_type == TMPFS_MAGIC || system.f_type == XFS_SUPER_MAGIC
        || system.f_type == BTRFS_SUPER_MAGIC)
        EXPECT_TRUE(inodesRight);

    // Read to its end once, the same descriptor lists from its start again.
    EXPECT_EQ(givenNames(fd.get()), once(expected));
}

TEST_F(FolderEntriesTest, NamesAreGivenAsTheirBytesAndOnlyTheTwoDotEntriesLeftOut)
{
    // The bytes ff and fe can't occur in UTF-8, 255 bytes is the longest name Linux takes, and
    // "...", "..x" and ".x" would be lost if the dot entries were matched by their first
    // characters.
    const std::set<std::string> expected = {
        "\xff\xfe not utf-8",
        "a\nnew line",
        " leading space",
        "trailing space ",
        "-dash",
        "...",
        "..x",
        ".x",
        "back\\slash",
        "\xc3\xa9t\xc3\xa9",
        "*?[",
        std::string(255, 'z'),
    };
    for (const std::string &name : expected)
        file(QByteArray::fromStdString(name));
    const OwnedFd fd = open("");
    ASSERT_TRUE(fd.valid());
    Listing listing{};
    EXPECT_EQ(givenNames(fd.get(), &listing), once(expected));
    EXPECT_EQ(listing, Listing::Complete);
}

// Every path below `fd`, listed by listing each folder inside its parent's
// listing.
void walk(int fd, const std::string &where, std::map<std::string, int> &paths, bool &complete)
{
    // The callback runs while the listing of `fd` is still under way, so each recursion starts a
    // new listing inside an unfinished one. State shared between the two would lose or repeat
    // entries of the outer folder.
    const Listing listing = FolderEntries::forEach(fd, [&](const Entry &entry) {
        const std::string path = where + '/' + std::string(entry.name);
        ++paths[path];
        if (entry.type != DT_DIR)
            return;
        // Opened relative to the folder being listed, by the entry's own bytes. `child` lives
        // until the nested walk returns, so there is one open descriptor for each level.
        const OwnedFd child(::openat(fd, entry.name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid()) {
            complete = false;
            return;
        }
        walk(child.get(), path, paths, complete);
    });
    // `complete` only goes from true to false, so one failure at any depth reaches the first
    // caller.
    complete = complete && listing == Listing::Complete;
}

TEST_F(FolderEntriesTest, AListingInsideAnotherListingLeavesTheOuterOneWhole)
{
    // A wide top whose entries span several reads, each folder of it listed
    // while the top is, and a chain deeper than the levels a thread keeps.
    std::set<std::string> expected;
    // Expected paths start with a slash because walk() begins with an empty `where` and puts '/'
    // before each name.
    for (const std::string &name : fill("", 600))
        expected.insert('/' + name);
    for (int i = 0; i < 4; ++i) {
        const QByteArray wide = "wide" + QByteArray::number(i);
        folder(wide);
        expected.insert('/' + wide.toStdString());
        for (const std::string &name : fill(wide, 300))
            expected.insert('/' + wide.toStdString() + '/' + name);
    }
    QByteArray chain = "deep";
    // Twenty nested folders, "deep", "deep/d", "deep/d/d" and so on, with three files in each,
    // give 80 paths. With 600 files at the top and 4 wide folders of 300 files, the walk must find
    // 1884.
    for (int level = 0; level < 20; ++level) {
        folder(chain);
        expected.insert('/' + chain.toStdString());
        for (int j = 0; j < 3; ++j) {
            const QByteArray leaf = chain + "/f" + QByteArray::number(j);
            file(leaf);
            expected.insert('/' + leaf.toStdString());
        }
        chain += "/d";
    }
    const OwnedFd fd = open("");
    ASSERT_TRUE(fd.valid());
    std::map<std::string, int> paths;
    bool complete = true;
    walk(fd.get(), "", paths, complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(paths, once(expected));
}

TEST_F(FolderEntriesTest, TheCallbackStopsTheListing)
{
    fill("", 500);
    const OwnedFd fd = open("");
    ASSERT_TRUE(fd.valid());
    // Stopped in the first read and in a later one.
    for (const int stopAt : {1, 3, 450}) {
        int given = 0;
        // Returning false stops the listing. For stopAt 3 the calls return true, true, false, so
        // the third entry is the last one given. Each round reuses the same descriptor from
        // wherever the stopped one left it.
        const Listing listing = FolderEntries::forEach(fd.get(), [&](const Entry &) { return ++given < stopAt; });
        EXPECT_EQ(listing, Listing::Stopped) << stopAt;
        EXPECT_EQ(given, stopAt);
    }
    // A callback that never says stop sees the end.
    int given = 0;
    // The count is above zero from the first call on, so this returns true throughout. All 500
    // entries must arrive although the listing before stopped at 450.
    EXPECT_EQ(FolderEntries::forEach(fd.get(), [&](const Entry &) { return ++given > 0; }), Listing::Complete);
    EXPECT_EQ(given, 500);
}

TEST_F(FolderEntriesTest, EntriesRemovedWhileListedAreEachGivenOnce)
{
    const std::set<std::string> expected = filesAndAFolder(3000);
    const OwnedFd fd = open("");
    ASSERT_TRUE(fd.valid());
    std::map<std::string, int> names;
    const Listing listing = FolderEntries::forEach(fd.get(), [&](const Entry &entry) {
        ++names[std::string(entry.name)];
        // unlinkat removes a folder only with AT_REMOVEDIR, and "sub" is empty, so that succeeds.
        // Removing each entry as it is given changes the folder between reads, and the entries not
        // yet read must still come once.
        ASSERT_EQ(::unlinkat(fd.get(), entry.name.data(), entry.type == DT_DIR ? AT_REMOVEDIR : 0), 0);
    });
    EXPECT_EQ(listing, Listing::Complete);
    EXPECT_EQ(names, once(expected));
    // Listing again through the same descriptor shows that the entries are really gone.
    EXPECT_EQ(givenNames(fd.get()), (std::map<std::string, int>{}));
}

// `what` names the case and also picks the branch that prepares the descriptor, so its text must
// match the comparisons in the test.
struct UnreadableCase {
    const char *what;
    int error;
};

class FolderEntriesUnreadable : public FolderEntriesTest, public ::testing::WithParamInterface<UnreadableCase>
{};

TEST_P(FolderEntriesUnreadable, IsToldIncompleteWithItsError)
{
    file("file");
    folder("gone");
    file("gone/inside");
    const std::string what = GetParam().what;
    // Stays without a descriptor for the "no descriptor" case, which has no branch of its own.
    OwnedFd fd;
    if (what == "a file") {
        // Without O_DIRECTORY, since with it the open itself would fail and the listing would
        // never be tried.
        fd = open("file", O_RDONLY);
    } else if (what == "a folder opened only to look") {
        // An O_PATH descriptor refers to the folder but can't be read from, hence EBADF.
        fd = open("", O_PATH | O_DIRECTORY);
    } else if (what == "a folder removed while open") {
        fd = open("gone");
        // rmdir takes only an empty folder, so the file inside goes first. The descriptor opened
        // before stays valid, and reading it gives ENOENT.
        ASSERT_EQ(::unlink(at("gone/inside").constData()), 0);
        ASSERT_EQ(::rmdir(at("gone").constData()), 0);
    }
    ASSERT_TRUE(fd.valid() || what == "no descriptor");
    int given = 0;
    // Cleared so that an error left over from the setup can't pass for the listing's own. It is
    // copied right after the call, before the checks can change it.
    errno = 0;
    const Listing listing = FolderEntries::forEach(fd.get(), [&](const Entry &) { ++given; });
    const int error = errno;
    EXPECT_EQ(listing, Listing::Incomplete);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(given, 0);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, FolderEntriesUnreadable,
                         ::testing::Values(UnreadableCase{"a file", ENOTDIR},
                                           UnreadableCase{"a folder opened only to look", EBADF},
                                           UnreadableCase{"a folder removed while open", ENOENT},
                                           UnreadableCase{"no descriptor", EBADF}),
                         [](const auto &info) {
                             // Test names may hold only letters and digits here, so other
                             // characters are dropped and the next word is capitalised: "a file"
                             // becomes "AFile".
                             std::string name;
                             bool wordStarts = true;
                             for (const char c : std::string(info.param.what)) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     wordStarts = true;
                                     continue;
                                 }
                                 name += wordStarts ? char(std::toupper(static_cast<unsigned char>(c))) : c;
                                 wordStarts = false;
                             }
                             return name;
                         });

// The counterpart of the removed folder above: both give no entries, and only the result tells
// them apart.
TEST_F(FolderEntriesTest, AnEmptyFolderIsCompleteWithNoEntries)
{
    folder("empty");
    const OwnedFd fd = open("empty");
    ASSERT_TRUE(fd.valid());
    Listing listing{};
    EXPECT_EQ(givenNames(fd.get(), &listing), (std::map<std::string, int>{}));
    EXPECT_EQ(listing, Listing::Complete);
}

} // namespace folderentriestest
