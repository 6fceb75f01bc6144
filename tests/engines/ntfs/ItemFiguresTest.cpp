// The View Files figures of files and folders, checked against digests
// computed here from the same bytes.
#include "engines/ntfs/ItemFigures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The expected text comes from one call over the whole byte array, so it does not depend on how
// ItemFigures reads the file. toHex gives lower-case digits and the comparisons are
// case-sensitive, so the figures must be lower case too.
QString hex(QCryptographicHash::Algorithm algorithm, const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

struct DigestCase {
    const char *name;
    ItemFigures::Digest kind;
    QCryptographicHash::Algorithm algorithm;
    QByteArray content;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// DigestCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const DigestCase &c, std::ostream *os)
{
    *os << c.name;
}

class FileDigest : public ::testing::TestWithParam<DigestCase>
{};

TEST_P(FileDigest, IsTheDigestOfTheBytes)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/item.bin");
    testsupport::writeFile(file, GetParam().content);
    EXPECT_EQ(ItemFigures::digest(file, GetParam().kind), hex(GetParam().algorithm, GetParam().content));
}

// The large case holds 700 * 1024 + 13 = 716813 bytes. The odd count means that a read size of any
// power of two above 1 ends in a short last piece, which must be hashed at its real length.
INSTANTIATE_TEST_SUITE_P(
    Files, FileDigest,
    ::testing::Values(DigestCase{"EmptyMD5", ItemFigures::Digest::MD5, QCryptographicHash::Md5, {}},
                      DigestCase{"TextSHA512", ItemFigures::Digest::SHA512, QCryptographicHash::Sha512, "hello\n"},
                      // Larger than one read, so the streaming joins its pieces.
                      DigestCase{"LargeMD5", ItemFigures::Digest::MD5, QCryptographicHash::Md5,
                                 QByteArray(700 * 1024 + 13, 'z')}),
    [](const auto &info) { return std::string(info.param.name); });

class FolderDigest : public ::testing::TestWithParam<DigestCase>
{};

TEST_P(FolderDigest, DigestsTheMembersInPreOrderWithSortedNames)
{
    QTemporaryDir dir;
    const QString top = dir.path() + QStringLiteral("/top");
    // Made out of order, so the result shows the walk sorts.
    testsupport::writeFile(top + QStringLiteral("/sub/b.txt"), "bee");
    testsupport::writeFile(top + QStringLiteral("/z.txt"), GetParam().content);
    testsupport::writeFile(top + QStringLiteral("/.hidden"), "dot");
    testsupport::writeFile(top + QStringLiteral("/sub/a.txt"), "ay");
    testsupport::makeDir(top + QStringLiteral("/empty"));
    const auto d = [&](const QByteArray &bytes) { return hex(GetParam().algorithm, bytes); };
    // .hidden, empty (a folder: ""), sub (""), sub/a.txt, sub/b.txt, z.txt
    const QString joined = d("dot") + d("ay") + d("bee") + d(GetParam().content);
    // The outer digest is SHA-1 whichever kind was asked for, and it runs over the joined hex
    // text, not over raw digests. For MD5 that text is 4 * 32 = 128 characters, for SHA-512 it is
    // 4 * 128 = 512. Folders add nothing to it.
    EXPECT_EQ(ItemFigures::digest(top, GetParam().kind), hex(QCryptographicHash::Sha1, joined.toUtf8()));
    // A folder without files gives an empty text, not the SHA-1 of an empty string.
    EXPECT_EQ(ItemFigures::digest(top + QStringLiteral("/empty"), GetParam().kind), QString());
    EXPECT_EQ(ItemFigures::digest(dir.path() + QStringLiteral("/gone"), GetParam().kind), QString());
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderDigest,
                         ::testing::Values(DigestCase{"MD5", ItemFigures::Digest::MD5, QCryptographicHash::Md5, "zed"},
                                           DigestCase{"SHA512", ItemFigures::Digest::SHA512, QCryptographicHash::Sha512,
                                                      "zed"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ItemFigures, FolderSizeSumsEverythingBelow)
{
    QTemporaryDir dir;
    testsupport::writeSized(dir.path() + QStringLiteral("/a"), 1000);
    testsupport::writeSized(dir.path() + QStringLiteral("/deep/er/b"), 2345);
    testsupport::writeSized(dir.path() + QStringLiteral("/.c"), 5);
    // 1000 + 2345 + 5 = 3350: the file two folders down and the hidden one both count, and the
    // folders deep and er add nothing of their own.
    EXPECT_EQ(ItemFigures::folderSize(dir.path()), 3350);
    EXPECT_TRUE(ItemFigures::isFolder(dir.path()));
    EXPECT_FALSE(ItemFigures::isFolder(dir.path() + QStringLiteral("/a")));
    EXPECT_TRUE(ItemFigures::isFolder(dir.path() + QStringLiteral("/missing")))
        << "an unreadable kind counts as a folder";
}

TEST(ItemFigures, PathIsCutAfterTwentyFiveUnits)
{
    const QString exact(25, QLatin1Char('p'));
    EXPECT_EQ(ItemFigures::shortPath(exact), exact);
    // The limit applies to the kept part only: 26 units become 25 plus three dots, so the result
    // is 28 long.
    EXPECT_EQ(ItemFigures::shortPath(exact + QLatin1Char('q')), exact + QStringLiteral("..."));
    // A character outside the basic plane counts as two units.
    const QString wide = QString(24, QLatin1Char('p')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // 24 letters and one surrogate pair make 26 units though only 25 characters, so this path is
    // cut where a count of characters would leave it whole.
    EXPECT_EQ(ItemFigures::shortPath(wide), wide.left(25) + QStringLiteral("..."));
}

} // namespace
