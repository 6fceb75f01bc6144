/*
 * Checks that a file written through AtomicFile reaches its final name only when told to, and that
 * an abandoned one vanishes. In a temporary folder, open() creates the temporary file, device()
 * takes the bytes, and publish() or exchange() puts them in place. Results are read back through
 * the file system, not taken from the object's word.
 */
#include "fs/AtomicFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    // The marker keeps a file that cannot be opened apart from an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    // Hidden entries count too, so a leftover temporary file with a dot name would show.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, PublishesWholeWithPrivateModeAndReplacesOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("item");
    testsupport::writeFile(target, "old");

    AtomicFile file;
    ASSERT_TRUE(file.open(dir.path()));
    file.device().write("new");
    EXPECT_EQ(contents(target), "old"); // nothing changes before publishing
    // A refused publish keeps the draft: the same object publishes it below once replacing is
    // allowed.
    EXPECT_FALSE(file.publish(target, false));
    EXPECT_EQ(file.error(), EEXIST);
    EXPECT_EQ(contents(target), "old");

    ASSERT_TRUE(file.publish(target, true));
    EXPECT_EQ(contents(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(dir.path()), QStringList{"item"});
}

// Bytes under a temporary name are the owner's alone; the file takes the
// mode asked for once it stands at its place, published or swapped in.
TEST(AtomicFile, IsPrivateWhileWrittenAndTakesItsModeInPlace)
{
    QTemporaryDir dir;
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        // A failed lstat gives 0, which matches neither mode expected below.
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    for (const bool swap : {false, true}) {
        const QString target = dir.filePath(swap ? "swapped" : "published");
        testsupport::writeFile(target, "old");
        AtomicFile file;
        ASSERT_TRUE(file.open(dir.path(), 0644));
        file.device().write("new");
        // Fetched before the swap because the path is needed afterwards.
        const QString temporary = file.temporaryPath();
        EXPECT_EQ(modeOf(temporary), 0600u);
        if (swap) {
            const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(folder, 0);
            ASSERT_TRUE(file.exchange(folder, QFile::encodeName(QFileInfo(target).fileName())));
            ::close(folder);
            // The swap leaves the old file under the temporary name, so the test unlinks it
            // itself.
            EXPECT_EQ(contents(temporary), "old");
            ::unlink(QFile::encodeName(temporary).constData());
        } else {
            ASSERT_TRUE(file.publish(target, true));
        }
        EXPECT_EQ(contents(target), "new");
        EXPECT_EQ(modeOf(target), 0644u);
    }
}

TEST(AtomicFile, LeavesNothingBehindWhenNotPublished)
{
    QTemporaryDir dir;
    {
        // The inner scope destroys the object unpublished, which must remove its one entry.
        AtomicFile file;
        ASSERT_TRUE(file.open(dir.path(), 0644));
        file.device().write("draft");
        EXPECT_EQ(entries(dir.path()).size(), 1);
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty());

    AtomicFile missing;
    EXPECT_FALSE(missing.open(dir.filePath("no/such/folder")));
    EXPECT_EQ(missing.error(), ENOENT);
}
