// Hard-link entries: a hard link joins only what the same extraction made,
// and a hard link to a symbolic link is judged from where its own name lies.
// RAR 5 carries hard links (7z has no such entry: a hard link there is a
// copy, or a link of its own). A plain archive with a hard link is read by
// libarchive, one with an encrypted entry by our own reader: both roads.

#include "ArchiveOracle.h"
#include "support/TestSupport.h"

#include "engines/archive/ArchiveExtractor.h"
#include "engines/archive/Rar5Format.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// Entries: "->target" a symbolic link, "=>name" a hard link, else a file.
struct LinkEntry {
    QByteArray name;
    QByteArray contents;
};

void writeLinkRar(const QString &path, const QList<LinkEntry> &entries, bool encrypted)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    Rar5::Writer w(&f);
    w.setPassword(encrypted ? QByteArray("pw") : QByteArray(), 4);
    ASSERT_TRUE(w.begin());
    for (const LinkEntry &e : entries) {
        if (e.contents.startsWith("->")) {
            ASSERT_TRUE(w.addSymlink(e.name, e.contents.mid(2), 1700000000, S_IFLNK | 0777));
        } else if (e.contents.startsWith("=>")) {
            ASSERT_TRUE(w.addRaw(rarHardLinkBlock(e.name, e.contents.mid(2))));
        } else {
            QByteArray data = e.contents;
            QBuffer b(&data);
            b.open(QIODevice::ReadOnly);
            ASSERT_TRUE(w.addFile(e.name, 1700000000, S_IFREG | 0644, &b, data.size()));
        }
    }
    ASSERT_TRUE(w.finish());
}

struct HardLinkCase {
    const char *label;
    QList<LinkEntry> entries;
    QStringList expectedInside;
    QStringList skipped; // the names left out
    bool ok = true;
};

QList<LinkEntry> withEncryptedFile(QList<LinkEntry> entries, bool encrypted)
{
    // An encrypted file makes the archive our own reader's.
    if (encrypted)
        entries.prepend({"sealed.txt", "sealed"});
    return entries;
}

QByteArray fileRead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class HardLinkEntry : public ::testing::TestWithParam<std::tuple<HardLinkCase, bool>>
{};

TEST_P(HardLinkEntry, JoinsOnlyWhatTheArchiveMadeAndLeadsNowhereOutside)
{
    const auto &[c, encrypted] = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "box/t" lies outside the destination "box/in/dest": what a link
    // leading two folders above the destination would read.
    const QString box = dir.filePath("box");
    makeDir(box + "/in");
    writeFile(box + "/t", "outside");
    const QString archive = box + "/in/a.rar";
    writeLinkRar(archive, withEncryptedFile(c.entries, encrypted), encrypted);
    const QStringList before = treeOf(box);

    const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, box + "/in/dest", encrypted ? "pw" : "");
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    QStringList skippedNames;
    for (const QString &line : r.skipped)
        skippedNames.append(line.section(QLatin1Char(':'), 0, 0));
    EXPECT_EQ(skippedNames, c.skipped) << r.skipped.join(", ").toStdString();

    QStringList after = treeOf(box);
    after.removeIf([](const QString &p) { return p.startsWith(QLatin1String("in/dest")); });
    EXPECT_EQ(after, before);
    QStringList inside = treeOf(box + "/in/dest");
    inside.removeAll("sealed.txt");
    EXPECT_EQ(inside, c.expectedInside);
    // Whatever stands inside reads nothing outside.
    for (const QString &name : inside)
        EXPECT_NE(fileRead(box + "/in/dest/" + name), "outside") << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, HardLinkEntry,
    ::testing::Combine(
        ::testing::Values(
            // Inside where it was made, two folders above the destination
            // under the hard link's name.
            HardLinkCase{"link_re_homed_by_a_hard_link",
                         {{"t", "inside"}, {"a/b/l", "->../../t"}, {"hl", "=>a/b/l"}},
                         {"a", "a/b", "a/b/l", "t"},
                         {"hl"}},
            HardLinkCase{"link_hard_linked_beside_itself",
                         {{"t", "inside"}, {"a/b/l", "->../../t"}, {"a/b/hl", "=>a/b/l"}},
                         {"a", "a/b", "a/b/hl", "a/b/l", "t"},
                         {}},
            // Inside when made; out once a later link stands in its way.
            HardLinkCase{"link_hard_linked_then_led_out_by_a_later_link",
                         {{"q/l", "->x/y/z/a/.."}, {"hl", "=>q/l"}, {"x/y/z/a", "->../../.."}},
                         {"q", "q/l", "x", "x/y", "x/y/z", "x/y/z/a"},
                         {"hl"}},
            HardLinkCase{
                "file_hard_linked", {{"f.txt", "shared"}, {"d/g.txt", "=>f.txt"}}, {"d", "d/g.txt", "f.txt"}, {}},
            HardLinkCase{"hard_link_climbing_out", {{"ok.txt", "ok"}, {"h", "=>../../t"}}, {"ok.txt"}, {}, false},
            HardLinkCase{
                "hard_link_to_an_absolute_name", {{"ok.txt", "ok"}, {"h", "=>/etc/passwd"}}, {"ok.txt"}, {}, false},
            HardLinkCase{"hard_link_to_nothing_made", {{"ok.txt", "ok"}, {"h", "=>missing"}}, {"ok.txt"}, {}, false}),
        ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "_own_reader" : "_libarchive");
    });

// A hard link may not give the archive a second name of a file the user
// had in the destination already.
TEST(HardLinkEntries, ToTheUsersOwnFileAreRefused)
{
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "own reader" : "libarchive");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString dest = dir.filePath("dest");
        writeFile(dest + "/mine.txt", "the user's own");
        const QString archive = dir.filePath("a.rar");
        writeLinkRar(archive, withEncryptedFile({{"ok.txt", "ok"}, {"grab", "=>mine.txt"}}, encrypted), encrypted);

        const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, dest, encrypted ? "pw" : "");
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("grab")) << r.error.toStdString();
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(dest + "/mine.txt").constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(QFile::exists(dest + "/grab"));
        EXPECT_EQ(fileRead(dest + "/ok.txt"), "ok");
    }
}
