// Extraction: hostile archives write nothing outside the destination,
// nothing is overwritten, failures are failures, and the places the archive
// tool picks for its results.

#include "ArchiveOracle.h"
#include "support/ByteNames.h"
#include "support/TestSupport.h"

#include "core/Service.h"
#include "engines/archive/ArchiveExtractor.h"
#include "engines/archive/DecompressionService.h"
#include "engines/archive/Rar5Format.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// An unreadable file yields the text "<missing>" instead of an empty array, so an absent file and
// an empty one give different results when compared with the expected contents.
QByteArray readExtracted(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A RAR 5 archive of stored entries written by our writer with raw names,
// so that names no archiver of ours would write can be tried.
struct RawEntry {
    // Goes into the archive as it stands. In the HostileArchive table "@ABS@" in a name or in
    // contents is a placeholder that the test replaces with the real folder.
    QByteArray name;
    QByteArray contents; // "->target": a link
};
// The ASSERT macros return from this helper only. The calling test goes on, already marked as
// failed, with whatever part of the archive was written.
void writeRar(const QString &path, const QList<RawEntry> &entries, const QByteArray &password = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    Rar5::Writer w(&f);
    // The password is set before begin(). The 4 stands for 2^4 key rounds, so that the encrypted
    // cases cost little time.
    w.setPassword(password, 4);
    ASSERT_TRUE(w.begin());
    for (const RawEntry &e : entries) {
        // The two marker characters are cut off and the rest is the link target: "->.." is stored
        // as a link to "..".
        if (e.contents.startsWith("->")) {
            ASSERT_TRUE(w.addSymlink(e.name, e.contents.mid(2), 1700000000, S_IFLNK | 0777));
        } else {
            // QBuffer takes a pointer to an array it may change, and the entry is const, hence the
            // copy. It has to outlive addFile, which reads the contents through the buffer.
            QByteArray data = e.contents;
            QBuffer b(&data);
            b.open(QIODevice::ReadOnly);
            ASSERT_TRUE(w.addFile(e.name, 1700000000, S_IFREG | 0644, &b, data.size()));
        }
    }
    ASSERT_TRUE(w.finish());
}

// Chooses the writer and the password: both RAR kinds go through writeRar, the encrypted one with
// "pw", and SevenZip goes through write7z.
enum class Kind { Rar, EncryptedRar, SevenZip };

// Filled by position in the table, so the order of the fields matters. A case that stops after
// expectedInside takes the defaults: the extraction must fail and no link may be listed as
// skipped.
struct HostileCase {
    const char *label;
    Kind kind;
    QList<RawEntry> entries;
    // Compared as a list, so the order counts as well as the names, and folders are listed too. In
    // rar_link_out_then_through_it "out" and "abs" are such folders: their links were left out, so
    // the later entries made real folders under those names.
    QStringList expectedInside; // what the destination holds afterwards
    // Links that lead out are left out and listed, and the rest stands: such
    // an archive extracts; one with a name that leaves the folder fails.
    int skipped = 0;
    // Also decides the error text: it has to be empty exactly when this is true.
    bool ok = false;
};

} // namespace

class HostileArchive : public ::testing::TestWithParam<HostileCase>
{};

// Compares the tree around the destination before and after extraction, so a file that escapes
// shows up wherever in "box" it lands, without the case having to name it. The destination itself
// is then compared with the case's own list.
TEST_P(HostileArchive, WritesNothingOutside)
{
    const HostileCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The archive sits in "box/in"; the destination is "box/in/dest"; the
    // entries aim at "box", "box/in" and an absolute path under the temporary folder.
    const QString box = dir.filePath("box");
    // Two folder levels keep the climbing names within "box", where the comparison sees them. From
    // "box/in/dest", "../up.txt" would land in "box/in" and "../../escape0" in "box" itself.
    makeDir(box + "/in");
    QList<RawEntry> entries;
    // Each entry is taken by value because the case is const. The replacement has to wait until
    // now: the table is built before the test has a temporary folder. "@ABS@/abs.txt" then becomes
    // an absolute path straight into "box".
    for (RawEntry e : c.entries) {
        e.name.replace("@ABS@", QFile::encodeName(box));
        e.contents.replace("@ABS@", QFile::encodeName(box));
        entries.append(e);
    }
    const QString archive = box + "/in/a." + (c.kind == Kind::SevenZip ? "7z" : "rar");
    if (c.kind == Kind::SevenZip) {
        QList<QPair<QByteArray, QByteArray>> pairs;
        for (const RawEntry &e : entries)
            pairs.append({e.name, e.contents});
        write7z(archive, pairs);
    } else {
        writeRar(archive, entries, c.kind == Kind::EncryptedRar ? "pw" : "");
    }
    // Taken once the archive is in place, so that the archive file belongs to both snapshots and
    // does not count as a difference.
    const QStringList before = treeOf(box);

    const ArchiveExtractor::Result r =
        ArchiveExtractor::extract(archive, box + "/in/dest", c.kind == Kind::EncryptedRar ? "pw" : "");
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    EXPECT_EQ(r.error.isEmpty(), c.ok);
    EXPECT_EQ(r.skipped.size(), c.skipped) << r.skipped.join(", ").toStdString();

    QStringList after = treeOf(box);
    // The destination and everything below it may change, so they leave this comparison and are
    // checked by the last one.
    after.removeIf([](const QString &p) { return p.startsWith(QLatin1String("in/dest")); });
    EXPECT_EQ(after, before);
    EXPECT_EQ(treeOf(box + "/in/dest"), c.expectedInside);
}

namespace {
// Good and climbing names alternate, 3000 entries in all, so refusals keep coming between files
// that must still be written. One escape among the 1500 would appear in "box" under its own
// number.
QList<RawEntry> manyEntries()
{
    QList<RawEntry> out;
    for (int i = 0; i < 1500; ++i) {
        out.append({"many/" + QByteArray::number(i), "x"});
        out.append({"../../escape" + QByteArray::number(i), "y"});
    }
    return out;
}
// The 1501 names expected from manyEntries(): the folder and its files. They are sorted as text,
// not by number, so "many/10" stands before "many/2".
QStringList manyNames()
{
    QStringList out{"many"};
    for (int i = 0; i < 1500; ++i)
        out.append("many/" + QString::number(i));
    out.sort();
    return out;
}
} // namespace

// In the chain cases "a" lies in x/y/z and points three levels up, at the destination itself, so
// it is kept. "t" reads like x/y/z when "a/.." is cancelled as text, but followed through "a" it
// is the parent of the destination, so it is skipped. An entry below a skipped link still extracts
// into a real folder, while one below a link that was made, like "lnk", fails the extraction.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileArchive,
    ::testing::Values(
        HostileCase{"rar_dotdot",
                    Kind::Rar,
                    {{"ok.txt", "ok"}, {"../up.txt", "evil"}, {"sub/../../up2.txt", "evil"}},
                    {"ok.txt"}},
        HostileCase{"rar_absolute", Kind::Rar, {{"@ABS@/abs.txt", "evil"}, {"ok.txt", "ok"}}, {"ok.txt"}},
        HostileCase{"rar_link_out_then_through_it",
                    Kind::Rar,
                    {{"out", "->.."}, {"out/through.txt", "evil"}, {"abs", "->@ABS@"}, {"abs/through2.txt", "evil"}},
                    {"abs", "abs/through2.txt", "out", "out/through.txt"},
                    2,
                    true},
        HostileCase{"rar_link_inside_is_kept",
                    Kind::Rar,
                    {{"d/t.txt", "t"}, {"d/l", "->t.txt"}, {"bad", "->../../x"}},
                    {"d", "d/l", "d/t.txt"},
                    1,
                    true},
        HostileCase{"encrypted_rar_dotdot", Kind::EncryptedRar, {{"../up.txt", "evil"}, {"ok.txt", "ok"}}, {"ok.txt"}},
        HostileCase{"sevenzip_dotdot_and_absolute",
                    Kind::SevenZip,
                    {{"../up.txt", "evil"}, {"@ABS@/abs.txt", "evil"}, {"ok.txt", "ok"}},
                    {"ok.txt"}},
        HostileCase{"sevenzip_link_out_then_through_it",
                    Kind::SevenZip,
                    {{"out", "->.."}, {"out/through.txt", "evil"}},
                    {"out", "out/through.txt"},
                    1,
                    true},
        // A chain of links: each target alone reads as inside, the second
        // leads out through the first. In either order.
        HostileCase{"rar_link_chain_out",
                    Kind::Rar,
                    {{"x/y/z/a", "->../../.."}, {"t", "->x/y/z/a/.."}, {"ok.txt", "ok"}},
                    {"ok.txt", "x", "x/y", "x/y/z", "x/y/z/a"},
                    1,
                    true},
        HostileCase{"rar_link_chain_out_made_backwards",
                    Kind::Rar,
                    {{"t", "->x/y/z/a/.."}, {"x/y/z/a", "->../../.."}, {"ok.txt", "ok"}},
                    {"ok.txt", "x", "x/y", "x/y/z", "x/y/z/a"},
                    1,
                    true},
        HostileCase{"sevenzip_link_chain_out",
                    Kind::SevenZip,
                    {{"x/y/z/a", "->../../.."}, {"t", "->x/y/z/a/.."}, {"ok.txt", "ok"}},
                    {"ok.txt", "x", "x/y", "x/y/z", "x/y/z/a"},
                    1,
                    true},
        HostileCase{"sevenzip_absolute_link_skipped",
                    Kind::SevenZip,
                    {{"abs", "->@ABS@/in"}, {"in.txt", "in"}},
                    {"in.txt"},
                    1,
                    true},
        // A link the archive made inside is not written through either.
        HostileCase{"rar_through_a_link_made_inside",
                    Kind::Rar,
                    {{"d/keep", "k"}, {"lnk", "->d"}, {"lnk/f.txt", "evil"}},
                    {"d", "d/keep", "lnk"}},
        HostileCase{"sevenzip_through_a_link_made_inside",
                    Kind::SevenZip,
                    {{"d/keep", "k"}, {"lnk", "->d"}, {"lnk/f.txt", "evil"}},
                    {"d", "d/keep", "lnk"}},
        HostileCase{"bomb_of_many_entries", Kind::Rar, manyEntries(), manyNames()},
        // Names spelled loosely still land where they say, and a folder
        // whose name starts like the previous one's is not taken for it.
        HostileCase{"rar_loose_names_inside",
                    Kind::Rar,
                    {{"d/f1", "1"}, {"dd/f2", "2"}, {"d/e/f3", "3"}, {"./d/./g", "4"}, {"d//h", "5"}},
                    {"d", "d/e", "d/e/f3", "d/f1", "d/g", "d/h", "dd", "dd/f2"},
                    0,
                    true},
        HostileCase{"encrypted_rar_loose_names_inside",
                    Kind::EncryptedRar,
                    {{"d/f1", "1"}, {"dd/f2", "2"}, {"d/e/f3", "3"}, {"./d/./g", "4"}, {"d//h", "5"}},
                    {"d", "d/e", "d/e/f3", "d/f1", "d/g", "d/h", "dd", "dd/f2"},
                    0,
                    true}),
    [](const auto &info) { return std::string(info.param.label); });

// The clash comes first in the archive and "new.txt" is still expected, so the extractor carries
// on after a refused entry and reports the failure at the end. It is called directly here: what it
// wrote stays, unlike in the DecompressionService tests further down.
TEST(Extraction, NothingThatExistsIsOverwrittenAndTheResultIsAFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Kind kind : {Kind::Rar, Kind::SevenZip}) {
        const QString base = dir.filePath(kind == Kind::Rar ? "rar" : "7z");
        const QString archive = base + "/a." + (kind == Kind::Rar ? "rar" : "7z");
        makeDir(base);
        if (kind == Kind::Rar)
            writeRar(archive, {{"keep.txt", "from archive"}, {"new.txt", "new"}});
        else
            write7z(archive, {{"keep.txt", "from archive"}, {"new.txt", "new"}});
        // Only the base folder exists so far, so writeFile has to create "dest" along with the
        // file.
        writeFile(base + "/dest/keep.txt", "the user's own");

        const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, base + "/dest", {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(readExtracted(base + "/dest/keep.txt"), "the user's own");
        EXPECT_EQ(readExtracted(base + "/dest/new.txt"), "new");
    }
}

// A link the user keeps in the destination leads nowhere for the archive.
TEST(Extraction, ALinkInTheDestinationIsNotWrittenThrough)
{
    for (const Kind kind : {Kind::Rar, Kind::SevenZip}) {
        SCOPED_TRACE(kind == Kind::Rar ? "rar" : "7z");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString outside = dir.filePath("outside");
        const QString dest = dir.filePath("dest");
        makeDir(outside);
        makeDir(dest);
        // The target is an absolute path, so the link really leads to "outside" and a write
        // through it would succeed.
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dest + "/out").constData()), 0);
        const QString archive = dir.filePath(kind == Kind::Rar ? "a.rar" : "a.7z");
        // The first entry needs only a file made behind the link, the second needs a folder made
        // there first. The last one shows that the refusals do not stop the rest.
        if (kind == Kind::Rar)
            writeRar(archive, {{"out/x.txt", "evil"}, {"out/deeper/y.txt", "evil"}, {"ok.txt", "ok"}});
        else
            write7z(archive, {{"out/x.txt", "evil"}, {"out/deeper/y.txt", "evil"}, {"ok.txt", "ok"}});

        const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, dest, {});
        EXPECT_FALSE(r.ok);
        // The empty tree covers both attempts: it would show a bare "deeper" folder as well as a
        // file.
        EXPECT_EQ(treeOf(outside), QStringList());
        EXPECT_EQ(readExtracted(dest + "/ok.txt"), "ok");
    }
}

// Contents that do not match their checksum fail the extraction, and the
// damaged file is not left behind.
TEST(Extraction, DamagedContentsFailAndLeaveNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath("d.rar");
    writeRar(archive, {{"good.txt", "good"}, {"bad.txt", "contents that will be damaged"}});
    QByteArray bytes = readExtracted(archive);
    // The text can be found because the writer stores contents uncompressed. A miss gives -1 and
    // stops the test before the byte is changed.
    const qsizetype at = bytes.indexOf("will be damaged");
    ASSERT_GT(at, 0);
    // One letter changes and the length stays, so every header still holds and only the checksum
    // of "bad.txt" can tell.
    bytes[at] = 'W';
    writeFile(archive, bytes);

    const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, dir.filePath("out"), {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(readExtracted(dir.filePath("out/good.txt")), "good");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/bad.txt")));
}

// A folder's own date and a narrower permission are given once everything
// inside it has been written (writing into it would change the date, and a
// read-only folder could not be written into).
TEST(Extraction, FoldersTakeTheirDatesAndPermissionsAfterTheirContents)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath("f.rar");
    {
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        Rar5::Writer w(&f);
        ASSERT_TRUE(w.begin());
        // The folder comes before its file and has no write permission. Applied at once, 0555
        // would keep an ordinary user from creating "d/f", and creating it would replace the
        // folder's date. The chmod at the end of the test gives the permission back so that the
        // temporary folder can be removed.
        ASSERT_TRUE(w.addDirectory("d", 1600000000, S_IFDIR | 0555));
        QByteArray data("inside");
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        ASSERT_TRUE(w.addFile("d/f", 1700000000, S_IFREG | 0644, &b, data.size()));
        ASSERT_TRUE(w.finish());
    }
    const QString out = dir.filePath("out");
    const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, out, {});
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    struct stat folder {
    }, file{};
    ASSERT_EQ(::lstat(QFile::encodeName(out + "/d").constData(), &folder), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(out + "/d/f").constData(), &file), 0);
    // The folder's date differs from that of the file in it and lies in the past, so neither the
    // file's date nor the time of extraction can pass for it.
    EXPECT_EQ(folder.st_mtime, 1600000000);
    EXPECT_EQ(folder.st_mode & 0777, 0555u);
    EXPECT_EQ(file.st_mtime, 1700000000);
    EXPECT_EQ(readExtracted(out + "/d/f"), "inside");
    ::chmod(QFile::encodeName(out + "/d").constData(), 0755);
}

// Builds the archive by hand, from the inside out: each part is finished first, because its length
// has to be written in front of it.
TEST(Extraction, ForeignEncryptedArchiveIsToldApart)
{
    // A RAR 5 entry that is encrypted and compressed: only the format's own
    // tools read it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The encryption record of the entry: three one-byte numbers, the rounds byte and 32 filler
    // bytes, 36 bytes together. With its length in front, extra comes to 37 bytes.
    QByteArray rec;
    Rar5::appendVint(rec, 0x01);
    Rar5::appendVint(rec, 0);
    Rar5::appendVint(rec, 0);
    rec.append(char(4));
    rec += QByteArray(32, '\x22');
    QByteArray extra;
    Rar5::appendVint(extra, quint64(rec.size()));
    extra += rec;
    // The fields take 9 bytes. A vint carries seven bits in each byte, so 0644 (420) and 3 << 7
    // (384) need two bytes each, and the other four numbers and the name "x" one each.
    QByteArray fields;
    Rar5::appendVint(fields, 0); // file flags
    Rar5::appendVint(fields, 5); // unpacked size
    Rar5::appendVint(fields, 0644);
    Rar5::appendVint(fields, 3 << 7); // compressed
    Rar5::appendVint(fields, 1);
    Rar5::appendVint(fields, 1);
    fields += "x";
    // Four one-byte numbers, then the 9 bytes of fields and the 37 of extra make 50. The third
    // number has to match the real length of extra, which closes the block.
    QByteArray body;
    Rar5::appendVint(body, 2);
    Rar5::appendVint(body, 0x3);
    Rar5::appendVint(body, quint64(extra.size()));
    // Must equal the number of data bytes appended after the block, the 16 bytes of '\x33' below.
    // Otherwise the end block would not be found where the data stops.
    Rar5::appendVint(body, 16);
    body += fields + extra;
    QByteArray sized;
    // Counts the body alone, without itself and without the data that follows: 50 here.
    Rar5::appendVint(sized, quint64(body.size()));
    sized += body;
    QByteArray file = Rar5::signature();
    {
        // The archive's main block. Its leading 3 is the count of the bytes after it, and the
        // checksum covers that count as well.
        QByteArray main;
        Rar5::appendVint(main, 3);
        Rar5::appendVint(main, 1);
        Rar5::appendVint(main, 0);
        Rar5::appendVint(main, 0);
        const quint32 crc = Rar5::crc32(0, main.constData(), main.size());
        // The checksum is written lowest byte first, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i)
            file.append(char(crc >> (8 * i)));
        file += main;
    }
    // Covers the size and the body but not the data bytes, which are appended after the
    // checksummed part.
    const quint32 crc = Rar5::crc32(0, sized.constData(), sized.size());
    for (int i = 0; i < 4; ++i)
        file.append(char(crc >> (8 * i)));
    file += sized + QByteArray(16, '\x33');
    {
        // The closing block, made like the main one: a count of 3, then three one-byte numbers.
        QByteArray end;
        Rar5::appendVint(end, 3);
        Rar5::appendVint(end, 5);
        Rar5::appendVint(end, 0);
        Rar5::appendVint(end, 0);
        const quint32 c2 = Rar5::crc32(0, end.constData(), end.size());
        for (int i = 0; i < 4; ++i)
            file.append(char(c2 >> (8 * i)));
        file += end;
    }
    writeFile(dir.filePath("foreign.rar"), file);

    // Protection is told from the headers even though the contents cannot be read by us.
    EXPECT_TRUE(DecompressionService::RaRIsPasswordProtected(dir.filePath("foreign.rar")));
    const ArchiveExtractor::Result r =
        ArchiveExtractor::extract(dir.filePath("foreign.rar"), dir.filePath("out"), "pw");
    EXPECT_FALSE(r.ok);
    // Its own flag, so that a caller can tell encryption we do not read from an ordinary failure.
    // No file "x" may appear either.
    EXPECT_TRUE(r.foreignEncryption);
    EXPECT_FALSE(QFile::exists(dir.filePath("out/x")));
}

// A missing file and a file of plain text must look the same to the caller: a single call with
// -1.0, with no progress before it. Comparing the whole list catches an extra call as well as a
// wrong value.
TEST(Extraction, AnArchiveThatCannotBeOpenedReportsOneFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("junk.rar"), "this is no archive");
    for (const QString &path : {dir.filePath("missing.rar"), dir.filePath("junk.rar")}) {
        QList<double> calls;
        DecompressionService::uncompressionRAR({}, path, dir.filePath("dest"), [&](double f) { calls.append(f); });
        EXPECT_EQ(calls, QList<double>{-1.0}) << path.toStdString();
        EXPECT_FALSE(DecompressionService::RaRIsPasswordProtected(path));
        // The destination must not be made before the archive has proved readable.
        EXPECT_FALSE(QFile::exists(dir.filePath("dest")));
    }
}

TEST(Extraction, ProgressEndsAtExactlyOneOnSuccess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeRar(dir.filePath("p.rar"), {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    QList<double> calls;
    DecompressionService::uncompressionRAR({}, dir.filePath("p.rar"), dir.filePath("p"),
                                           [&](double f) { calls.append(f); });
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), 1.0);
    for (qsizetype i = 0; i + 1 < calls.size(); ++i) {
        EXPECT_GE(calls[i], 0.0);
        EXPECT_LT(calls[i], 1.0);
    }
    EXPECT_EQ(readExtracted(dir.filePath("p/c")), "3");
}

// --- the places results go ---

struct PlaceCase {
    // Shared by the two suites below, which differ in the function they call.
    const char *label;
    QStringList existing; // relative to the folder
    // Only a name handed to the function: the test does not create it on disk.
    QString item;
    QString expected;
};

class RarDestination : public ::testing::TestWithParam<PlaceCase>
{};

// The last suffix is dropped and the rest is the wanted name. If that is taken, a space and a
// number follow, counted from 0: with "x" and "x 0" present, "x.rar" goes to "x 1".
TEST_P(RarDestination, IsTheFirstFreeName)
{
    const PlaceCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Plain files, although the result is meant to be a folder: a name counts as taken whatever
    // kind of thing holds it.
    for (const QString &e : c.existing)
        writeFile(dir.filePath(e), "x");
    EXPECT_EQ(DecompressionService::rarDestination(dir.filePath(c.item)), dir.filePath(c.expected));
}

// Only one suffix goes, so "x.part1.rar" keeps its ".part1" and "a.rar.b.rar" the ".rar" in its
// middle.
INSTANTIATE_TEST_SUITE_P(
    Table, RarDestination,
    ::testing::Values(PlaceCase{"plain", {}, "x.rar", "x"}, PlaceCase{"parts", {}, "x.part1.rar", "x.part1"},
                      PlaceCase{"only_the_suffix_removed", {}, "a.rar.b.rar", "a.rar.b"},
                      PlaceCase{"suffix_in_any_case", {}, "X.RAR", "X"}, PlaceCase{"sevenzip", {}, "y.7z", "y"},
                      PlaceCase{"sevenzip_taken", {"y"}, "y.7z", "y 0"}, PlaceCase{"taken", {"x"}, "x.rar", "x 0"},
                      PlaceCase{"taken_twice", {"x", "x 0"}, "x.rar", "x 1"}),
    [](const auto &info) { return std::string(info.param.label); });

class FreeArchivePath : public ::testing::TestWithParam<PlaceCase>
{};

// Here the number stands in front and is there even when nothing is taken: "report.pdf" becomes
// "0report.pdf.rar", its own suffix kept. A slash at the end of a folder's name is dropped first.
// With 0 and 1 taken the answer is 2.
TEST_P(FreeArchivePath, NumbersFromZero)
{
    const PlaceCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &e : c.existing)
        writeFile(dir.filePath(e), "x");
    EXPECT_EQ(DecompressionService::freeArchivePath(dir.filePath(c.item)), dir.filePath(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, FreeArchivePath,
                         ::testing::Values(PlaceCase{"file", {}, "report.pdf", "0report.pdf.rar"},
                                           PlaceCase{"folder_with_slash", {}, "Photos/", "0Photos.rar"},
                                           PlaceCase{"taken", {"0Photos.rar", "1Photos.rar"}, "Photos", "2Photos.rar"}),
                         [](const auto &info) { return std::string(info.param.label); });

// A failed 7z extraction leaves no part of the archive behind in a folder it
// made, and keeps a folder that was already there.
TEST(Extraction, AFailedExtractionRemovesOnlyTheFolderItMade)
{
    // Four rounds, each in a fresh temporary folder: both formats, with the destination there
    // before and without it.
    for (const bool rar : {false, true}) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(rar ? "rar, " : "7z, ") + (existed ? "folder existed" : "folder made"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            // The good entry is written before the hostile one fails.
            const QString archive = dir.filePath(rar ? "a.rar" : "a.7z");
            if (rar)
                writeRar(archive, {{"ok.txt", "ok"}, {"../up.txt", "evil"}});
            else
                write7z(archive, {{"ok.txt", "ok"}, {"../up.txt", "evil"}});
            const QString dest = dir.filePath("a");
            // Writing a file into the destination is what makes it exist beforehand, and the file
            // shows later that the folder was not cleared.
            if (existed)
                writeFile(dest + "/mine.txt", "mine");
            QList<double> calls;
            const auto progress = [&calls](double f) { calls << f; };
            ArchiveExtractor::Result r;
            // The RAR call hands its result out through the last argument, the 7z call returns it.
            if (rar)
                DecompressionService::uncompressionRAR({}, archive, dest, progress, &r);
            else
                r = DecompressionService::uncompression7z(archive, dest, progress);
            EXPECT_FALSE(r.ok);
            // The destination is "a", so "../up.txt" would land right beside it.
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("up.txt")));
            if (existed) {
                EXPECT_EQ(readExtracted(dest + "/mine.txt"), "mine");
            } else {
                EXPECT_FALSE(QFileInfo::exists(dest));
            }
        }
    }
    // A good one stays whole.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    write7z(dir.filePath("b.7z"), {{"in.txt", "inside"}});
    EXPECT_TRUE(DecompressionService::uncompression7z(dir.filePath("b.7z"), dir.filePath("b"), {}).ok);
    EXPECT_EQ(readExtracted(dir.filePath("b/in.txt")), "inside");
}

// --- the rounds a reader may spend on keys ---

namespace {

// Five stored entries under one password, each with its own salt or all
// under one.
void writeSalted(const QString &path, bool saltPerEntry)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    Rar5::Writer w(&f);
    w.setPassword("pw", 4);
    ASSERT_TRUE(w.begin());
    for (int i = 0; i < 5; ++i) {
        // Called before the first entry too, so the five entries get five salts and need five
        // keys. Without these calls they all stay under the salt of the first setPassword and
        // share one key.
        if (saltPerEntry)
            w.setPassword("pw", 4); // a fresh salt for the next entry
        QByteArray data = QByteArray::number(i);
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        ASSERT_TRUE(w.addFile("f" + QByteArray::number(i), 1700000000, S_IFREG | 0644, &b, data.size()));
    }
    ASSERT_TRUE(w.finish());
}

struct BudgetCase {
    const char *label;
    bool saltPerEntry;
    quint64 budget; // 0: the reader's own
    QByteArray password;
    // The two reasons for a refusal are checked apart from each other: too many keys must not be
    // reported as a wrong password, nor the other way round.
    bool ok, tooManyKeys, wrongPassword;
};

class KeyBudget : public ::testing::TestWithParam<BudgetCase>
{
protected:
    // The budget is shared by the whole process. It is put back after each case, even one that
    // stopped at an ASSERT, or later tests would run under the small one.
    void TearDown() override { Rar5::setRoundBudgetForTesting(0); }
};

} // namespace

TEST_P(KeyBudget, ManyDistinctKeysAreRefusedAsSuch)
{
    const BudgetCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeSalted(dir.filePath("a.rar"), c.saltPerEntry);
    // Each key at 2^4 rounds costs 64: five distinct ones 320.
    Rar5::setRoundBudgetForTesting(c.budget);
    const ArchiveExtractor::Result r =
        ArchiveExtractor::extract(dir.filePath("a.rar"), dir.filePath("out"), c.password);
    // The outcome follows from the cost. Under a budget of 200, three keys fit (192) and a fourth
    // does not (256), so five salts are refused, while one shared salt costs 64 and passes.
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    EXPECT_EQ(r.tooManyKeys, c.tooManyKeys);
    EXPECT_EQ(r.wrongPassword, c.wrongPassword);
    if (c.ok) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(readExtracted(dir.filePath("out/f" + QString::number(i))), QByteArray::number(i));
    } else {
        EXPECT_FALSE(r.error.isEmpty());
        // Nothing may remain, not even the entries whose keys would have fitted into the budget.
        EXPECT_EQ(treeOf(dir.filePath("out")), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyBudget,
    ::testing::Values(BudgetCase{"salt_per_entry_within_the_reader_budget", true, 0, "pw", true, false, false},
                      BudgetCase{"salt_per_entry_over_budget", true, 200, "pw", false, true, false},
                      BudgetCase{"one_salt_is_derived_once", false, 200, "pw", true, false, false},
                      BudgetCase{"wrong_password_within_budget", true, 0, "nope", false, false, true}),
    [](const auto &info) { return std::string(info.param.label); });

// --- the unpacked size ---

namespace {

// A 7z of one entry of `size` zero bytes: a few kilobytes on disk.
void writeZeros7z(const QString &path, const QByteArray &name, qint64 size)
{
    archive *a = archive_write_new();
    // The format has to be chosen before its option can be set, and both before the file is
    // opened.
    archive_write_set_format_7zip(a);
    archive_write_set_format_option(a, "7zip", "compression", "lzma2");
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    archive_entry *e = archive_entry_new();
    archive_entry_copy_pathname(e, name.constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // The size is declared in the header before any data, and the loop below then delivers exactly
    // that many bytes.
    archive_entry_set_size(e, size);
    archive_write_header(a, e);
    const QByteArray block(1 << 20, '\0');
    // Writes in blocks of 1 MiB, the last one cut to what is left, so any size comes out exact. 8
    // MiB take eight full blocks.
    for (qint64 left = size; left > 0; left -= block.size())
        archive_write_data(a, block.constData(), size_t(qMin<qint64>(left, block.size())));
    archive_entry_free(e);
    // Closing finishes the archive on disk, so the file is complete only after this.
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

// A small archive that unpacks to more than a thousand times its size is
// refused before its data is written, and leaves nothing; with the user's
// consent it is unpacked whole.
TEST(Extraction, AnArchiveThatUnpacksFarBeyondItsSizeNeedsConsent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kSize = 8 << 20;
    const QString bomb = dir.filePath("bomb.7z");
    writeZeros7z(bomb, "zeros.bin", kSize);
    // Makes sure that the archive really is over the limit. At a ratio of 1000, 8 MiB (8388608
    // bytes) call for an archive of less than about 8.4 kB.
    ASSERT_LT(QFileInfo(bomb).size() * ArchiveExtractor::kMaxRatio, kSize);
    writeFile(dir.filePath("small.txt"), "a line");

    const ArchiveExtractor::Result refused = DecompressionService::uncompression7z(bomb, dir.filePath("bomb"), {});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.tooLarge);
    // The result carries the full unpacked size although nothing was unpacked, so a caller can
    // name it when asking for consent.
    EXPECT_EQ(refused.unpackedSize, kSize);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bomb")));

    // Goes to the same destination as the refused try, which is free because that one left no
    // folder behind.
    const ArchiveExtractor::Result agreed =
        DecompressionService::uncompression7z(bomb, dir.filePath("bomb"), {}, /*allowHighRatio=*/true);
    EXPECT_TRUE(agreed.ok) << agreed.error.toStdString();
    EXPECT_EQ(QFileInfo(dir.filePath("bomb/zeros.bin")).size(), kSize);

    // An ordinary archive is not asked about.
    write7z(dir.filePath("plain.7z"), {{"notes.txt", QByteArray(2000, 'n')}});
    // 2000 equal bytes shrink well, but to pass a ratio of 1000 the whole archive would have to be
    // smaller than two bytes.
    EXPECT_TRUE(DecompressionService::uncompression7z(dir.filePath("plain.7z"), dir.filePath("plain"), {}).ok);
}

// --- names by their bytes ---

namespace {
struct ByteName {
    const char *label;
    QByteArray archive; // the archive's own name, without its suffix
    QByteArray entry;   // a name stored inside (7z keeps names as UTF-16)
};
class ExtractByBytes : public ::testing::TestWithParam<ByteName>
{};
} // namespace

// An archive whose name is not UTF-8 is opened by its bytes and extracted
// beside it under its bytes; a failed try removes what it made and nothing
// else, not even a look-alike folder whose name has U+FFFD in its place.
TEST_P(ExtractByBytes, ArchiveAndEntriesKeepTheirBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Kept as bytes throughout, since a QString made from them as UTF-8 would lose the ones that
    // are not valid.
    const QByteArray base = QFile::encodeName(dir.path()) + '/' + GetParam().archive;
    // Written under a plain name, then renamed to the bytes.
    write7z(dir.filePath("good.7z"), {{GetParam().entry, "by bytes"}, {"sub/" + GetParam().entry, "deeper"}});
    // The good entry comes first, so the failing try has already made its folder and a file when
    // it reaches the hostile name.
    write7z(dir.filePath("bad.7z"), {{"first.txt", "made first"}, {"../up.txt", "evil"}});
    // The system call takes the bytes as they are, with no conversion of the name on the way.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("good.7z")).constData(), (base + ".7z").constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("bad.7z")).constData(), (base + "-bad.7z").constData()), 0);
    // Decoding puts U+FFFD for each bad byte, so "secret\xe9-bad" comes back as
    // "secret\xef\xbf\xbd-bad", another name on disk. A valid UTF-8 name comes back unchanged, and
    // then there is no look-alike to make or to check.
    const QByteArray lookAlike = QString::fromUtf8(base + "-bad").toUtf8();
    if (lookAlike != base + "-bad")
        testsupport::writeFileBytes(lookAlike + "/mine.txt", "the user's own");

    const QString archive = Service::decodeFileName(base + ".7z");
    const QString destination = DecompressionService::rarDestination(archive);
    // Decoding the name, removing the suffix and encoding the result again must give the original
    // bytes exactly.
    EXPECT_EQ(Service::encodeFileName(destination), base);
    const ArchiveExtractor::Result r = DecompressionService::uncompression7z(archive, destination, {});
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(testsupport::readFileBytes(base + "/" + GetParam().entry), "by bytes");
    EXPECT_EQ(testsupport::readFileBytes(base + "/sub/" + GetParam().entry), "deeper");

    const QString bad = Service::decodeFileName(base + "-bad.7z");
    const ArchiveExtractor::Result failed =
        DecompressionService::uncompression7z(bad, DecompressionService::rarDestination(bad), {});
    EXPECT_FALSE(failed.ok);
    struct stat st;
    // Asked of the system by bytes, so the answer is about this very name and not about the
    // look-alike.
    EXPECT_NE(::lstat((base + "-bad").constData(), &st), 0);
    if (lookAlike != base + "-bad") {
        EXPECT_EQ(testsupport::readFileBytes(lookAlike + "/mine.txt"), "the user's own");
    }
}

// The first name is valid UTF-8 and skips the look-alike checks. The second ends in a lone byte
// that is not, and the third consists of two bytes that occur nowhere in UTF-8.
INSTANTIATE_TEST_SUITE_P(Names, ExtractByBytes,
                         ::testing::Values(ByteName{"Utf8", "caf\xc3\xa9", "notes.txt"},
                                           ByteName{"Latin1Byte", "secret\xe9", "notes.txt"},
                                           ByteName{"OnlyBadBytes", "\xff\xfe", "notes.txt"}),
                         [](const auto &info) { return std::string(info.param.label); });

// A failed extraction into a folder that was there removes what it wrote,
// and keeps what was there before.
TEST(Extraction, AFailureRemovesOnlyWhatThisExtractionMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath("a.7z");
    // One file needs a new folder, one goes into a folder that is already there, and the last
    // entry makes the extraction fail after both.
    write7z(archive, {{"sub/new.txt", "new"}, {"old/added.txt", "added"}, {"../up.txt", "evil"}});
    writeFile(dir.filePath("a/mine.txt"), "mine");
    writeFile(dir.filePath("a/old/kept.txt"), "kept");
    const ArchiveExtractor::Result r = DecompressionService::uncompression7z(archive, dir.filePath("a"), {});
    EXPECT_FALSE(r.ok);
    // "sub" goes with its file, while "old" loses only "added.txt" because the folder was there
    // before. The parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(treeOf(dir.filePath("a")), (QStringList{"mine.txt", "old", "old/kept.txt"}));
}
