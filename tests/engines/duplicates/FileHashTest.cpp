/*
 * Checks the MD5 and SHA-512 hex texts that FileHash gives for a path, against fixed digests and
 * against QCryptographicHash run over the same bytes in memory. Each test writes its files into a
 * temporary folder of its own, so none depends on another's leftovers. Paths that cannot be read
 * as a file must give an empty text, and a symbolic link must give its target's digest. The last
 * test hashes inside an exit handler and reports the outcome through the process's exit code.
 */
#include "engines/duplicates/FileHash.h"

#include "DuplicateFixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <sys/stat.h>

using dupfixture::pattern;
using testsupport::writeFile;

namespace {

// One known answer. The name becomes the suffix of the generated test's name, so it must be unique
// and hold only characters gtest accepts there. The digests are compared case-sensitively, so they
// are written in lower-case hex.
struct Vector {
    const char *name;
    QByteArray content;
    const char *md5;
    const char *sha512;
};

class FileHashVectors : public ::testing::TestWithParam<Vector>
{
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_P(FileHashVectors, FileDigestsAreThePublishedOnes)
{
    const Vector &v = GetParam();
    const QString path = dir.filePath(QStringLiteral("f"));
    writeFile(path, v.content);
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(path), QLatin1String(v.md5));
    EXPECT_EQ(FileHash::SHA512HashOfFileAtPath(path), QLatin1String(v.sha512));
}

INSTANTIATE_TEST_SUITE_P(Known, FileHashVectors,
                         ::testing::Values(Vector{"empty", QByteArray(), "d41d8cd98f00b204e9800998ecf8427e",
                                                  "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0"
                                                  "d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
                                           Vector{"abc", QByteArray("abc"), "900150983cd24fb0d6963f7d28e17f72",
                                                  "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192"
                                                  "992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
                                           Vector{"exactly4096", QByteArray(4096, 'a'),
                                                  "21a199c53f422a380e20b162fb6ebe9c",
                                                  "eb7040948a189a59d72d1e53869fba1aeacb6c3be33c7be5d1f03f31a9660033b201"
                                                  "8649b33325b48b317944664d8e71a64a7c6f29dd18acf162c8b0d13a214e"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FileHash, LongFilesStreamThroughManyReadsToTheSameDigest)
{
    QTemporaryDir dir;
    // The sizes sit around the read boundary: one byte short of a full read, exactly one, and
    // three full reads with 17 bytes left over, so a dropped or repeated last piece would change
    // the digest.
    for (const qsizetype size : {FileHash::readSize - 1, FileHash::readSize, 3 * FileHash::readSize + 17}) {
        const QByteArray bytes = pattern(size, int(size));
        const QString path = dir.filePath(QString::number(size));
        writeFile(path, bytes);
        const QString md5 = FileHash::md5HashOfFileAtPath(path);
        const QString sha = FileHash::SHA512HashOfFileAtPath(path);
        EXPECT_EQ(md5, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())) << size;
        EXPECT_EQ(sha, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toHex()))
            << size;
        // Two hex digits per byte: 16 bytes of MD5 make 32, 64 bytes of SHA-512 make 128.
        EXPECT_EQ(md5.size(), 32);
        EXPECT_EQ(sha.size(), 128);
    }
}

TEST(FileHash, AnythingThatIsNotAReadableFileGivesTheEmptyText)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    testsupport::makeDir(folder);
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // This is an assertion because a pipe that was not created would be just another missing path,
    // and the check below would pass without testing a pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // A null QString compares equal to an empty one, so these checks accept either.
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(folder), QString());
    EXPECT_EQ(FileHash::SHA512HashOfFileAtPath(folder + QLatin1Char('/')), QString());
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(dir.filePath(QStringLiteral("missing"))), QString());
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(QString()), QString());
    // A pipe with no writer must not hang the scan.
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(fifo), QString());

    const QString locked = dir.filePath(QStringLiteral("locked"));
    writeFile(locked, "secret");
    dupfixture::makeUnreadable(locked);
    // Permission bits do not stop root from reading, so the check goes through the fixture's
    // unprivileged helper.
    EXPECT_TRUE(dupfixture::unprivileged(dir.path(), [&] { return FileHash::md5HashOfFileAtPath(locked).isEmpty(); }));
}

TEST(FileHash, ALinkToAFileHashesTheFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    writeFile(target, "abc");
    const QString link = dir.filePath(QStringLiteral("link"));
    dupfixture::symLink(target, link);
    // This is the MD5 of "abc", the target's content; hashing the link's own text would give
    // another value.
    EXPECT_EQ(FileHash::md5HashOfFileAtPath(link), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

// A hash still running on a worker thread as the program ends finishes
// whole: the library's own clean-up at exit does not pull its tables away.
TEST(FileHashDeathTest, HashesAfterTheProgramsEndStillWork)
{
    // In this style the child process runs the test again from its start, so it makes its own
    // folder and file before reaching the exit statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The exit handler is a plain function pointer and its lambda can capture nothing, hence
    // statics. They are constructed before the handler is registered, so they are destroyed only
    // after it has run.
    static QString file;
    static QString expected;
    file = dir.filePath(QStringLiteral("item"));
    const QByteArray bytes = "an item hashed as the program ends\n";
    writeFile(file, bytes);
    expected = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toHex());
    // Code 7 means the digest made during exit matched, 8 that it differed. The handler's _Exit
    // replaces the status 0 passed to exit, so a 0 would mean the handler never finished.
    EXPECT_EXIT(
        {
            // Registered first, so it runs after every clean-up registered later.
            std::atexit([] { std::_Exit(FileHash::SHA512HashOfFileAtPath(file) == expected ? 7 : 8); });
            FileHash::md5HashOfFileAtPath(file);
            std::exit(0);
        },
        ::testing::ExitedWithCode(7), "");
}
