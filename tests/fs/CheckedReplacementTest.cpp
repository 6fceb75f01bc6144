/*
 * Checks that a file is replaced only while its path still holds what was read, and that a new
 * file is created only where nothing stands. The tests take a hold on a path, read and replace
 * through that hold, then compare the outcome, the content at the path and the names left in the
 * folder. Changes by another program are played through a hook that stays set between calls, so it
 * has to be cleared before the locals it captures go away.
 */
#include "fs/CheckedReplacement.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Replaced = CheckedReplacement::Outcome;
using ReplaceStep = CheckedReplacement::Step;

QByteArray replacedContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Hidden and System are asked for so that leftovers with a dot name or a dangling link show up
// too. The default order is by name, which the exact list comparisons below rely on.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Another program's hand at the file: in place, by a save that renames a
// new file over it, or taking it away.
void appendInPlace(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(" and theirs");
}

void savedOver(const QString &path)
{
    testsupport::writeFile(path + ".new", "their save");
    // The rename puts another inode at the same path, whereas appending keeps the inode and
    // changes the size.
    ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
}

// Runs on an early return from a failed ASSERT as well; a hook left behind would refer to locals
// that are gone.
struct HookReset {
    ~HookReset() { CheckedReplacement::setHookForTesting({}); }
};

} // namespace

TEST(CheckedReplacement, ReplacesTheFileReadKeepingItsModeAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.json");
    testsupport::writeFile(path, "old content");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    auto held = CheckedReplacement::hold(path);
    ASSERT_TRUE(held);
    EXPECT_EQ(CheckedReplacement::readAll(*held, 1024), QByteArray("old content"));
    const CheckedReplacement::Result done = CheckedReplacement::replace(*held, "new");
    EXPECT_EQ(done.outcome, Replaced::Written);
    EXPECT_EQ(replacedContent(path), "new");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Another inode number shows that the new content came in as a separate file and was not
    // written into the old one.
    EXPECT_NE(st.st_ino, held->seen.ino);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{"list.json"});
}

// Whatever another program does to the file after it was read, at either
// step of the replacement, stays as it left it, and is told as a change.
TEST(CheckedReplacement, LeavesAFileChangedAfterItWasReadAndTellsIt)
{
    const HookReset reset;
    struct Case {
        const char *name;
        ReplaceStep step;
        std::function<void(const QString &path)> change;
        QByteArray left; // what stands at the path afterwards ("<none>": nothing)
    };
    const QList<Case> cases = {
        {"written to in place", ReplaceStep::Written, appendInPlace, "read and theirs"},
        {"saved over", ReplaceStep::Written, savedOver, "their save"},
        {"taken away", ReplaceStep::Written, [](const QString &path) { QFile::remove(path); }, "<none>"},
        {"given another time", ReplaceStep::Written,
         [](const QString &path) { testsupport::setModified(path, QDateTime::currentDateTimeUtc().addDays(-3)); },
         "read"},
        {"its folder moved and a link put in its place", ReplaceStep::Written,
         [](const QString &path) {
             // The file now reached through the path has the same bytes as the one that was read,
             // so a comparison of content alone would not notice this change.
             const QString folder = QFileInfo(path).absolutePath();
             ASSERT_TRUE(QDir().rename(folder, folder + ".moved"));
             ASSERT_TRUE(QDir().mkpath(folder + ".other"));
             testsupport::writeFile(folder + ".other/list", "read");
             ASSERT_EQ(
                 ::symlink(QFile::encodeName(folder + ".other").constData(), QFile::encodeName(folder).constData()), 0);
         },
         "read"},
        // After the last look, before the swap: what came out is looked at.
        {"written to in place after the last look", ReplaceStep::Checked, appendInPlace, "read and theirs"},
        {"saved over after the last look", ReplaceStep::Checked, savedOver, "their save"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("profile");
        const QString path = folder + "/list";
        testsupport::writeFile(path, "read");
        auto held = CheckedReplacement::hold(path);
        ASSERT_TRUE(held);
        // Acts at one step and for the held path only. It captures the case, the hold and the path
        // of this round by reference, hence the reset right after the replacement.
        CheckedReplacement::setHookForTesting([&](ReplaceStep step, const QByteArray &at) {
            if (step == c.step && at == held->seen.path)
                c.change(path);
        });
        EXPECT_EQ(CheckedReplacement::replace(*held, "ours").outcome, Replaced::Changed);
        CheckedReplacement::setHookForTesting({});
        EXPECT_EQ(replacedContent(path), c.left);
        // Neither our new file nor the old one stands beside it.
        const QString moved = folder + ".moved";
        // In the cases that move nothing, the ".moved" folder does not exist and its list is
        // empty. Where the folder was moved, `folder` now leads through the link, so the place the
        // file was read from is looked at under its new name.
        for (const QString &place : {folder, moved})
            for (const QString &entry : folderEntries(place))
                EXPECT_FALSE(entry.startsWith(".zentidy-")) << qPrintable(place + '/' + entry);
    }
}

TEST(CheckedReplacement, HoldsOnlyARegularFileReachedWithoutALinkAndReadsWithinALimit)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file");
    testsupport::writeFile(file, "0123456789");
    // The link leads to a good regular file beside it, so a refused hold can only be due to the
    // link.
    ASSERT_EQ(::symlink("file", QFile::encodeName(dir.filePath("link")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder")));

    EXPECT_FALSE(CheckedReplacement::hold(dir.filePath("link")));
    EXPECT_FALSE(CheckedReplacement::hold(dir.filePath("folder")));
    EXPECT_FALSE(CheckedReplacement::hold(dir.filePath("missing")));
    auto held = CheckedReplacement::hold(file);
    ASSERT_TRUE(held);
    // The limit is inclusive: ten bytes are refused at 9 and read at 10. The refused read leaves
    // the hold usable, and the next one gives the content from its start.
    EXPECT_FALSE(CheckedReplacement::readAll(*held, 9));
    EXPECT_EQ(CheckedReplacement::readAll(*held, 10), QByteArray("0123456789"));
    // The file grows to 21 bytes, well within the limit of 100 below, so the refusal is not about
    // size.
    appendInPlace(file);
    EXPECT_FALSE(CheckedReplacement::readAll(*held, 100)); // changed since it was held
}

TEST(CheckedReplacement, CreatesOnlyWhereNothingStands)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.desktop");
    EXPECT_EQ(CheckedReplacement::create(path, "ours", 0644).outcome, Replaced::Written);
    EXPECT_EQ(replacedContent(path), "ours");
    testsupport::writeFile(dir.filePath("taken.desktop"), "theirs");
    EXPECT_EQ(CheckedReplacement::create(dir.filePath("taken.desktop"), "ours", 0644).outcome, Replaced::Changed);
    EXPECT_EQ(replacedContent(dir.filePath("taken.desktop")), "theirs");
    // The exact list also shows that neither the successful nor the refused creation left another
    // file behind.
    EXPECT_EQ(folderEntries(dir.path()), (QStringList{"new.desktop", "taken.desktop"}));
}
