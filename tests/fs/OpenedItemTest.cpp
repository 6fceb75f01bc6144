/*
 * Checks that an OpenedItem stays tied to the file it was opened on, whatever happens to the names
 * around it, and that contents are compared as they are at the time of asking. The fixture gives
 * each test a temporary folder and opens items by paths relative to it. The parameterised tree
 * tests build two equal trees, change the second, and only then open and compare both.
 */
#include "fs/OpenedItem.h"

#include "core/Service.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::writeFile;

namespace {

QByteArray nameBytes(const QString &path)
{
    return Service::encodeFileName(path);
}

class OpenedItemTest : public ::testing::Test
{
protected:
    QString p(const QString &relative) const { return m_dir.path() + '/' + relative; }
    std::optional<OpenedItem> open(const QString &relative) const { return OpenedItem::open(nameBytes(p(relative))); }
    QTemporaryDir m_dir;
};

TEST_F(OpenedItemTest, NothingIsOpenedThroughALinkOnTheWayOrAtTheEnd)
{
    writeFile(p("real/file"), "bytes");
    ASSERT_TRUE(QFile::link(p("real"), p("linked")));
    ASSERT_TRUE(QFile::link(p("real/file"), p("real/named")));

    EXPECT_TRUE(open("real/file"));
    // The file does exist behind the link, so this refusal is due to the link alone, unlike the
    // missing folder after it.
    EXPECT_FALSE(open("linked/file"));
    EXPECT_FALSE(open("missing/file"));
    // A link at the end is the link itself, never what it names.
    const auto link = open("real/named");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->stat().isLink());
}

TEST_F(OpenedItemTest, AHeldItemIsKnownByIdentityNotByName)
{
    writeFile(p("a/doc"), "first");
    const auto held = open("a/doc");
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->stillAt(nameBytes(p("a/doc"))));

    // The same bytes under the name, but another file.
    ASSERT_TRUE(QFile::rename(p("a/doc"), p("a/old")));
    // The first file still exists as a/old, so its inode number cannot be reused and the new file
    // surely has another identity.
    writeFile(p("a/doc"), "first");
    EXPECT_FALSE(held->stillAt(nameBytes(p("a/doc"))));
    EXPECT_TRUE(held->stillAt(nameBytes(p("a/old"))));

    // Its folder swapped for a link to where it now lies.
    ASSERT_TRUE(QDir().rename(p("a"), p("b")));
    ASSERT_TRUE(QFile::link(p("b"), p("a")));
    // This path still leads to the held file, but through the link now standing at "a", and that
    // is enough for a no.
    EXPECT_FALSE(held->stillAt(nameBytes(p("a/old"))));
    EXPECT_TRUE(held->stillAt(nameBytes(p("b/old"))));
}

TEST_F(OpenedItemTest, AHeldFileIsComparedAsItIsNow)
{
    writeFile(p("a"), QByteArray(70000, 'x'));
    writeFile(p("b"), QByteArray(70000, 'x'));
    // Both are opened before the writes below, so the later comparisons show whether changes are
    // seen through items already held.
    const auto a = open("a");
    const auto b = open("b");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(OpenedItem::sameContent(*a, *b));

    // Written in place past the first read's chunk: the same file, other bytes.
    QFile file(p("b"));
    // ReadWrite keeps the existing bytes, where WriteOnly alone would truncate the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(69999));
    ASSERT_EQ(file.write("y"), 1);
    // QFile buffers writes; closing flushes them, so the comparison sees the new byte.
    file.close();
    EXPECT_FALSE(OpenedItem::sameContent(*a, *b));

    // Grown: a longer file is another content.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Writing "xx" at offset 69999 turns the "y" back into "x" and adds one byte. The first 70000
    // bytes are equal again, and only the length, now 70001, differs.
    ASSERT_TRUE(file.seek(69999));
    ASSERT_EQ(file.write("xx"), 2);
    file.close();
    EXPECT_FALSE(OpenedItem::sameContent(*a, *b));
}

struct TreeCase {
    const char *name;
    std::function<void(const QString &second)> change; // made to the second tree
    bool same;
};

void PrintTo(const TreeCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenedTreeTest : public OpenedItemTest, public ::testing::WithParamInterface<TreeCase>
{};

TEST_P(OpenedTreeTest, FoldersAreTheSameOnlyWithTheSameNamesKindsAndBytesThroughout)
{
    for (const char *root : {"one", "two"}) {
        const QString r = p(QLatin1String(root));
        writeFile(r + "/top", "top bytes");
        writeFile(r + "/in/deep", QByteArray(5000, 'd'));
        writeFile(r + "/in/.hidden", "h");
        QDir().mkpath(r + "/empty");
        // The target is relative, so both trees hold links with the same text although each leads
        // into its own tree.
        ASSERT_TRUE(QFile::link(QStringLiteral("in/deep"), r + "/to-deep"));
    }
    GetParam().change(p("two"));
    const auto one = open("one");
    const auto two = open("two");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(OpenedItem::sameContent(*one, *two), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, OpenedTreeTest,
    ::testing::Values(TreeCase{"Equal", [](const QString &) {}, true},
                      TreeCase{"AnAddedHiddenFile", [](const QString &r) { writeFile(r + "/in/.more", ""); }, false},
                      TreeCase{"AnAddedEmptyFolder", [](const QString &r) { QDir().mkpath(r + "/in/new"); }, false},
                      TreeCase{"AFileRemoved", [](const QString &r) { QFile::remove(r + "/in/.hidden"); }, false},
                      TreeCase{"OneByteOtherDeepDown",
                               [](const QString &r) { writeFile(r + "/in/deep", QByteArray(4999, 'd') + 'e'); }, false},
                      TreeCase{"ALinkToAnotherTarget",
                               [](const QString &r) {
                                   // QFile::link does not replace an existing name, so the old
                                   // link has to go first.
                                   QFile::remove(r + "/to-deep");
                                   ASSERT_TRUE(QFile::link(QStringLiteral("top"), r + "/to-deep"));
                               },
                               false},
                      TreeCase{"AFileReplacedByALinkToTheOtherTreesFile",
                               [](const QString &r) {
                                   QFile::remove(r + "/top");
                                   // Read through the link, the bytes would equal those of the
                                   // first tree's file; only the entry's kind tells the two apart.
                                   ASSERT_TRUE(QFile::link(r + "/../one/top", r + "/top"));
                               },
                               false},
                      TreeCase{"AFileReplacedByAPipe",
                               [](const QString &r) {
                                   QFile::remove(r + "/top");
                                   // Opening a pipe for reading normally waits for a writer, so a
                                   // comparison that read before looking at the kind could hang
                                   // here.
                                   ASSERT_EQ(::mkfifo(nameBytes(r + "/top").constData(), 0600), 0);
                               },
                               false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
