// Damaged contents: an entry whose bytes fail their checksum fails the
// extraction with its name, and its file is not left behind, on every road:
// 7z stored and compressed (libarchive tells that case as a mere warning),
// RAR 5 read by libarchive and by our own reader.

#include "ArchiveOracle.h"
#include "support/ByteNames.h"
#include "support/TestSupport.h"

#include "engines/archive/ArchiveExtractor.h"
#include "engines/archive/Rar5Format.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

enum class Road { SevenZipStored, SevenZipLzma2, RarLibarchive, RarOwnReader };

struct DamageCase {
    const char *label;
    Road road;
};

// Bytes no compressor can shrink, so they stand in the archive as they are
// (LZMA2 keeps them in an uncompressed chunk) and one of them can be flipped.
QByteArray incompressible(qsizetype size)
{
    QRandomGenerator random(55);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(random.bounded(256));
    return out;
}

void writeDamageRar(const QString &path, const QList<QPair<QByteArray, QByteArray>> &files, bool withHardLink)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    Rar5::Writer w(&f);
    ASSERT_TRUE(w.begin());
    for (const auto &[name, contents] : files) {
        QByteArray data = contents;
        QBuffer b(&data);
        b.open(QIODevice::ReadOnly);
        ASSERT_TRUE(w.addFile(name, 1700000000, S_IFREG | 0644, &b, data.size()));
    }
    // A hard link is for libarchive to make: the archive goes its way.
    if (withHardLink) {
        ASSERT_TRUE(w.addRaw(rarHardLinkBlock("again.txt", "good.txt")));
    }
    ASSERT_TRUE(w.finish());
}

class DamagedEntry : public ::testing::TestWithParam<DamageCase>
{};

} // namespace

TEST_P(DamagedEntry, FailsTheExtractionWithItsNameAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bad = incompressible(20000);
    const QList<QPair<QByteArray, QByteArray>> files{{"good.txt", "good"}, {"bad.bin", bad}, {"after.txt", "after"}};
    const Road road = GetParam().road;
    const bool sevenZip = road == Road::SevenZipStored || road == Road::SevenZipLzma2;
    const QString archive = dir.filePath(sevenZip ? "d.7z" : "d.rar");
    if (road == Road::SevenZipStored)
        write7z(archive, files, "store");
    else if (road == Road::SevenZipLzma2)
        write7z(archive, files, "lzma2");
    else
        writeDamageRar(archive, files, road == Road::RarLibarchive);

    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(bad.mid(10000, 64));
    ASSERT_GT(at, 0) << "the contents are not stored as they are";
    bytes[at + 32] = char(bytes[at + 32] ^ 0x5a);
    file.seek(0);
    file.write(bytes);
    file.close();

    const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, dir.filePath("out"), {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(r.damagedEntry, "bad.bin");
    EXPECT_TRUE(r.badChecksum) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("bad.bin")) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/bad.bin")));
    EXPECT_FALSE(r.made.contains(QFile::encodeName(dir.filePath("out/bad.bin"))));
    EXPECT_EQ(testsupport::readFileBytes(QFile::encodeName(dir.filePath("out/good.txt"))), "good");
}

INSTANTIATE_TEST_SUITE_P(Roads, DamagedEntry,
                         ::testing::Values(DamageCase{"sevenzip_stored", Road::SevenZipStored},
                                           DamageCase{"sevenzip_lzma2", Road::SevenZipLzma2},
                                           DamageCase{"rar_by_libarchive", Road::RarLibarchive},
                                           DamageCase{"rar_by_own_reader", Road::RarOwnReader}),
                         [](const auto &info) { return std::string(info.param.label); });

// The same archives undamaged extract whole: the roads above fail for the
// flipped byte alone.
TEST(DamagedEntries, UndamagedTwinsExtractWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = incompressible(20000);
    const QList<QPair<QByteArray, QByteArray>> files{{"good.txt", "good"}, {"bad.bin", data}};
    write7z(dir.filePath("s.7z"), files, "store");
    write7z(dir.filePath("l.7z"), files, "lzma2");
    writeDamageRar(dir.filePath("h.rar"), files, true);
    for (const char *name : {"s.7z", "l.7z", "h.rar"}) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QStringLiteral("out-") + name);
        const ArchiveExtractor::Result r = ArchiveExtractor::extract(dir.filePath(name), out, {});
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_FALSE(r.damaged);
        EXPECT_EQ(testsupport::readFileBytes(QFile::encodeName(out + "/bad.bin")), data);
    }
}

// An archive signature followed by what no reader can make an entry of is a
// damaged archive, never an empty one extracted "successfully".
TEST(DamagedArchives, ASignatureWithNothingReadableAfterItIsDamaged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QRandomGenerator random(70);
    for (int round = 0; round < 16; ++round) {
        QByteArray bytes("Rar!\x1a\x07\x01\x00", 8);
        for (int i = 0; i < 300; ++i)
            bytes.append(char(random.bounded(256)));
        const QString archive = dir.filePath(QStringLiteral("junk%1.rar").arg(round));
        testsupport::writeFileBytes(QFile::encodeName(archive), bytes);
        const QString out = dir.filePath(QStringLiteral("out%1").arg(round));
        const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, out, {});
        EXPECT_FALSE(r.ok) << round << " " << bytes.mid(8, 16).toHex().toStdString();
        EXPECT_TRUE(r.damaged) << round;
    }
}
