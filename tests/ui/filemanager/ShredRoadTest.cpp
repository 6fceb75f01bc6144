// The shredder from the file manager page to the real helper on a
// temporary socket, and back.

#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/ByteNames.h"
#include "support/TestSupport.h"
#include "ToolKitTestEnvironment.h"

#include "ui/filemanager/FileManagerOverViewViewController.h"
#include "ui/filemanager/FileManagerScenes.h"
#include "ui/filemanager/FileManagerShredViewController.h"
#include "ui/kit/BtnView.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// An unopenable file reads as "<missing>", so one comparison tells a removed file from one that is
// still there but empty or overwritten.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each test drives one full pass: openShredder builds the overview page and takes the shredder's
// screen from the window it opens, shred chooses an item and presses the button, and the answer
// travels through the client installed in SetUp to the helper on its socket. Tests then compare
// the screen's text, the recorded dialogs and the disk. The main client and the shredder window
// are static, so they outlast a fixture unless TearDown clears them.
class ShredRoad : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp and skips the test's body, but TearDown still runs and must
    // cope with a half-built fixture.
    void SetUp() override
    {
        registerFileManagerScenes();
        installer = std::make_shared<clienttest::FakeInstaller>();
        ASSERT_TRUE(helper.start());
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), helper.socketPath(), installer, printed);
        c.timeLimit = std::chrono::milliseconds(5000);
        XPCUtil::setMainForTesting(XPCUtil::create(c));
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        // The window goes before the client does. Deleting a null pointer does nothing, so a test
        // that opened no shredder passes here too.
        delete FileManagerShredWindowController::windowController.data();
        XPCUtil::setMainForTesting(nullptr);
    }

    // Gives null when no window appeared or its content is another screen, so callers assert
    // before they use it. The page is stored in the fixture first and therefore outlives this
    // call.
    FileManagerShredViewController *openShredder()
    {
        auto *page = new FileManagerOverViewViewController;
        pages.emplace_back(page);
        page->viewWillAppear();
        page->watchShredView();
        WindowController *w = FileManagerShredWindowController::windowController;
        if (!w)
            return nullptr;
        return qobject_cast<FileManagerShredViewController *>(w->contentViewController());
    }

    // Presses "Crush" on `item`; runs `meanwhile` once the item has been
    // examined and the request went out; waits for the answer.
    bool shred(FileManagerShredViewController *screen, const QString &item, const std::function<void()> &meanwhile = {})
    {
        screen->processURL({QUrl::fromLocalFile(item)});
        // The click is delivered synchronously and sets isShredding before it returns, so the wait
        // at the end cannot finish before the shred has begun.
        QTest::mouseClick(screen->shredBtn, Qt::LeftButton);
        if (meanwhile) {
            // The button is disabled while the item is examined. Once it is enabled again the list
            // of files is fixed, so whatever `meanwhile` adds comes too late to be part of the
            // request.
            if (!testsupport::spinUntil([screen] { return screen->shredBtn->isEnabled(); }))
                return false;
            meanwhile();
        }
        // False means the wait timed out. True says that the shred ended, not that it succeeded:
        // refused and failed shreds return true as well, and callers read the outcome from the
        // screen.
        return testsupport::spinUntil([screen] { return !screen->isShredding; });
    }

    QString at(const QString &rel) const { return files.filePath(rel); }

    // Members are destroyed in reverse order, so the environment, declared first, goes last, after
    // the pages, the temporary folder and the helper.
    toolkittest::ToolKitEnvironment env;
    helpertest::HelperProcess helper;
    std::shared_ptr<clienttest::FakeInstaller> installer;
    clienttest::PrintedLines printed;
    QTemporaryDir files;
    std::vector<std::unique_ptr<FileManagerOverViewViewController>> pages;
};

} // namespace

TEST_F(ShredRoad, AFolderIsShreddedWithoutFollowingLinksOrTouchingNewFiles)
{
    writeFile(at("keep/target.txt"), "the link's target");
    writeFile(at("F/a.txt"), "secret a");
    writeFile(at("F/sub/b.txt"), "secret b");
    // This file puts F/later into the examined tree, so the file added during the shred lands in a
    // folder that would otherwise be emptied and removed.
    writeFile(at("F/later/c.txt"), "secret c");
    ASSERT_TRUE(QFile::link(at("keep/target.txt"), at("F/link")));
    writeFile(at("F/.hidden"), "hidden");

    FileManagerShredViewController *screen = openShredder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(shred(screen, at("F"), [this] { writeFile(at("F/later/new.txt"), "added meanwhile"); }));

    // F keeps .hidden and the link, F/later the new file: the success says so.
    const QString left = "3 items were left in place: hidden files and links are not shredded.";
    // The status field carries title and remark in one text with a line break between them; the
    // dialog holds the same two as separate title and text.
    EXPECT_EQ(screen->shredStatusTextField->text(), "Shred Success\n" + left);
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Shred Success");
    EXPECT_EQ(env.dialogs.last().text, left);
    EXPECT_TRUE(QFileInfo::exists(at("F")));
    EXPECT_FALSE(QFileInfo::exists(at("F/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(at("F/sub/b.txt")));
    EXPECT_FALSE(QFileInfo::exists(at("F/later/c.txt")));
    // F/sub held one file and goes once it is empty, while F and F/later survive because something
    // is still in them.
    EXPECT_FALSE(QFileInfo::exists(at("F/sub")));
    // The link's target, the file added meanwhile and what was never sent stay.
    EXPECT_EQ(readAll(at("keep/target.txt")), "the link's target");
    EXPECT_EQ(readAll(at("F/later/new.txt")), "added meanwhile");
    EXPECT_EQ(readAll(at("F/.hidden")), "hidden");
    // A success drops the chosen item even though parts of the folder stayed behind; a failed
    // request keeps it.
    EXPECT_FALSE(screen->shredFile.has_value());
}

// Per file, by the names' bytes: a name that is not UTF-8 is shredded like
// any other, a file with a second hard link is refused with that reason (its
// other name keeps the data), and the result says exactly that.
TEST_F(ShredRoad, EachFileHasItsOwnResult)
{
    // The paths are built as bytes because \xe9 and \xff alone are not valid UTF-8, and a trip
    // through QString could not be relied on to give the same name back.
    const QByteArray f = QFile::encodeName(at("F"));
    testsupport::writeFileBytes(f + "/plain.txt", "plain secret");
    testsupport::writeFileBytes(f + "/secret\xe9.txt", "secret by bytes");
    testsupport::writeFileBytes(f + "/sub/\xff.bin", "deeper");
    testsupport::writeFileBytes(f + "/linked.txt", "shared data");
    // The second name lies outside F, so the shredder meets just one of the two and has to learn
    // of the other from the link count.
    ASSERT_EQ(::link((f + "/linked.txt").constData(), QFile::encodeName(at("elsewhere.txt")).constData()), 0);

    FileManagerShredViewController *screen = openShredder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(shred(screen, at("F")));

    EXPECT_EQ(testsupport::readFileBytes(f + "/plain.txt"), "<missing>");
    EXPECT_EQ(testsupport::readFileBytes(f + "/secret\xe9.txt"), "<missing>");
    EXPECT_EQ(testsupport::readFileBytes(f + "/sub/\xff.bin"), "<missing>");
    EXPECT_FALSE(QFileInfo::exists(at("F/sub")));
    EXPECT_EQ(readAll(at("F/linked.txt")), "shared data");
    EXPECT_EQ(readAll(at("elsewhere.txt")), "shared data");
    EXPECT_EQ(screen->shredStatusTextField->text(), "Shred Incomplete");
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Shred Incomplete");
    // Four files are candidates: plain.txt, the two with raw bytes in their names, and linked.txt.
    // Three are shredded, and the fourth is listed with its reason.
    EXPECT_EQ(env.dialogs.last().text,
              "3 of 4 files were shredded. Not shredded:\nlinked.txt: " + ShredPlan::hardLinkReason());
}

// A lone file with another hard link sends nothing and says why.
TEST_F(ShredRoad, AHardLinkedFileAloneIsRefused)
{
    writeFile(at("linked.txt"), "shared data");
    ASSERT_EQ(::link(QFile::encodeName(at("linked.txt")).constData(), QFile::encodeName(at("other.txt")).constData()),
              0);
    FileManagerShredViewController *screen = openShredder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(shred(screen, at("linked.txt")));
    EXPECT_EQ(readAll(at("linked.txt")), "shared data");
    // With 0 of 1 shredded the title is "Shred Failed"; "Shred Incomplete" is what 3 of 4 gave.
    EXPECT_EQ(screen->shredStatusTextField->text(), "Shred Failed");
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().text,
              "0 of 1 files were shredded. Not shredded:\nlinked.txt: " + ShredPlan::hardLinkReason());
}

TEST_F(ShredRoad, ThePathIsDecodedOnce)
{
    // %41 is the percent code of "A". The file URL holds this name as a%2541.txt, one decoding
    // gives a%41.txt, and a second would give aA.txt, the neighbour that must survive.
    writeFile(at("a%41.txt"), "chosen");
    writeFile(at("aA.txt"), "not chosen");
    FileManagerShredViewController *screen = openShredder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(shred(screen, at("a%41.txt")));
    EXPECT_EQ(screen->shredStatusTextField->text(), "Shred Success");
    EXPECT_FALSE(QFileInfo::exists(at("a%41.txt")));
    EXPECT_EQ(readAll(at("aA.txt")), "not chosen");
}

TEST_F(ShredRoad, AFolderEmptiedWholeIsRemovedWithAPlainSuccess)
{
    writeFile(at("F/a.txt"), "a");
    writeFile(at("F/sub/b.txt"), "b");
    FileManagerShredViewController *screen = openShredder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(shred(screen, at("F")));
    EXPECT_EQ(screen->shredStatusTextField->text(), "Shred Success");
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Shred Success");
    // Nothing was left in place, so the success has no remark and the dialog's text is empty.
    EXPECT_EQ(env.dialogs.last().text, "");
    EXPECT_FALSE(QFileInfo::exists(at("F")));
}

// Items that hold nothing to overwrite: no request goes out (the helper
// here cannot be reached, so one would fail) and the screen says why.
TEST_F(ShredRoad, NothingToShredSendsNoRequest)
{
    // This client replaces the one from SetUp and points at a socket path where no helper listens.
    installer->result = 1;
    auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), at("no-helper.sock"), installer, printed);
    c.timeLimit = std::chrono::milliseconds(3000);
    XPCUtil::setMainForTesting(XPCUtil::create(c));
    writeFile(at("target.txt"), "the target");
    ASSERT_TRUE(QFile::link(at("target.txt"), at("link")));
    writeFile(at("H/.hidden"), "hidden");
    // The inner file has an ordinary name; it is the hidden folder above it that keeps it out of
    // the shred.
    writeFile(at("H/.secret/inner.txt"), "inner");
    ASSERT_TRUE(QFile::link(at("target.txt"), at("H/to-target")));
    makeDir(at("Empty"));
    // A fifo is neither hidden nor a link, yet it has no stored bytes to overwrite and gets the
    // same answer as the other three items.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);

    const QString nothing = "Nothing to shred: hidden files and links are not shredded.";
    for (const char *item : {"link", "H", "Empty", "fifo"}) {
        SCOPED_TRACE(item);
        const QString path = at(item);
        FileManagerShredViewController *screen = openShredder();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(shred(screen, path));
        EXPECT_EQ(screen->shredStatusTextField->text(), nothing);
        ASSERT_FALSE(env.dialogs.isEmpty());
        EXPECT_EQ(env.dialogs.last().title, nothing);
        EXPECT_TRUE(screen->shredBtn->isEnabled());
    }
    // The installer was not called for any of the four items, which fits a client that was given
    // no work.
    EXPECT_EQ(installer->calls.load(), 0);
    EXPECT_EQ(readAll(at("target.txt")), "the target");
    EXPECT_EQ(readAll(at("H/.hidden")), "hidden");
    EXPECT_EQ(readAll(at("H/.secret/inner.txt")), "inner");
    EXPECT_TRUE(QFileInfo(at("link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(at("Empty")));
}

TEST_F(ShredRoad, AHelperThatCannotBeReachedFailsAndKeepsTheItem)
{
    installer->result = 1;
    auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), at("no-helper.sock"), installer, printed);
    c.timeLimit = std::chrono::milliseconds(3000);
    XPCUtil::setMainForTesting(XPCUtil::create(c));
    writeFile(at("x.txt"), "x");
    FileManagerShredViewController *screen = openShredder();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(shred(screen, at("x.txt")));
    EXPECT_EQ(screen->shredStatusTextField->text(), "Shred Failed");
    EXPECT_EQ(env.dialogs.last().title, "Shred Failed");
    // After a failed request the item stays chosen, so a new press can try it again without
    // another drop.
    EXPECT_TRUE(screen->shredFile.has_value());
    EXPECT_EQ(readAll(at("x.txt")), "x");
}

TEST_F(ShredRoad, CrushWithoutItemOrDuringAShredOnlyAlerts)
{
    FileManagerShredViewController *screen = openShredder();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->shredBtn, Qt::LeftButton);
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Please choose file or folder to shred");

    writeFile(at("x.txt"), "x");
    screen->processURL({QUrl::fromLocalFile(at("x.txt"))});
    QTest::mouseClick(screen->shredBtn, Qt::LeftButton);
    // The item is examined off the main thread; the controls wait for it.
    ASSERT_TRUE(screen->isShredding);
    EXPECT_FALSE(screen->shredBtn->isEnabled());
    EXPECT_FALSE(screen->destinationView->isEnabled());
    const qsizetype before = env.dialogs.size();
    // A disabled button ignores clicks, so the action is called directly to reach its own check
    // for a shred in progress. Exactly one more dialog may appear.
    screen->shredFilesAction();
    ASSERT_EQ(env.dialogs.size(), before + 1);
    EXPECT_EQ(env.dialogs.last().title, "Shredding Files");
    ASSERT_TRUE(testsupport::spinUntil([screen] { return !screen->isShredding; }));
    EXPECT_TRUE(screen->shredBtn->isEnabled());
    // The first shred finishes its work undisturbed by the refused second call.
    EXPECT_FALSE(QFileInfo::exists(at("x.txt")));
}

TEST_F(ShredRoad, TheOverviewBringsTheSameShredderForward)
{
    FileManagerShredViewController *first = openShredder();
    ASSERT_NE(first, nullptr);
    WindowController *window = FileManagerShredWindowController::windowController;
    // A second request from the same page must keep the window pointer unchanged; a new window
    // would replace it and leave `first` behind.
    pages.back()->watchShredView();
    EXPECT_EQ(FileManagerShredWindowController::windowController.data(), window);
    EXPECT_TRUE(window->window()->isVisible());
}
