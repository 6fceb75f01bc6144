// The View Files page in a real toolkit window: items dropped from a
// temporary folder, their preview, history and figures, the digests checked
// against md5sum and sha512sum where they are installed.
#include "ToolKitTestEnvironment.h"

#include "support/ByteNames.h"
#include "support/TestSupport.h"
#include "ui/kit/DestinationView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/OpenPanel.h"
#include "ui/kit/TableView.h"
#include "ui/viewfiles/FileManagerHistoryTableViewDD.h"
#include "ui/viewfiles/FileManagerViewFileViewController.h"
#include "ui/viewfiles/MyQLPreviewView.h"
#include "ui/viewfiles/ViewFilesScenes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QMimeData>

#include <fcntl.h>
#include <sys/stat.h>
#include <QTest>

namespace {

void pump()
{
    // A bounded number of passes is enough for queued interface work. Results from the background
    // need spinUntil instead, since nothing here waits for them.
    for (int i = 0; i < 6; ++i)
        QApplication::processEvents();
}

// The tool's own answer, or QCryptographicHash's where the tool is missing.
QString toolDigest(const char *tool, const QString &file, QCryptographicHash::Algorithm fallback)
{
    // The tool prints the digest, a space and then the file name, so the first word of its output
    // is the digest. The path goes in as a separate argument with no shell between, so spaces in
    // it need no quoting.
    const QString program = QStandardPaths::findExecutable(QLatin1String(tool));
    if (program.isEmpty()) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), fallback).toHex());
    }
    QProcess process;
    process.start(program, {file});
    process.waitForFinished();
    return QString::fromLatin1(process.readAllStandardOutput().split(' ').first());
}

// Opens the toolkit window on its FileManager tool and moves to tab 11, the page under test. Tests
// create files with item(), hand them over with drop(), and read the results back from the page's
// labels and digest fields. Work that finishes in the background is awaited through digestsDone()
// or spinUntil.
class ViewFilesScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<toolkittest::ToolKitEnvironment>();
        // The history is static and outlives any one page, so it is emptied before the window
        // opens and again in TearDown; otherwise one test's items would show up in the next.
        FileManagerViewFileViewController::historyURL().clear();
        registerViewFilesScenes();
        folder = env->temp.filePath(QStringLiteral("items"));
        window = env->openWindow(toolkittest::ToolKitEnvironment::tool(QStringLiteral("FileManager")));
        tabs = toolkittest::ToolKitEnvironment::tabsOf(window);
        pump();
        page = qobject_cast<FileManagerViewFileViewController *>(tabs->childViewController(11));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use `page`
        // without checking it.
        ASSERT_TRUE(page);
        enter();
    }
    void TearDown() override
    {
        window = nullptr;
        // The environment is released before the history is cleared, the reverse of the order in
        // SetUp.
        env.reset();
        FileManagerViewFileViewController::historyURL().clear();
    }

    void enter()
    {
        // Starts from whichever tab is selected, so it serves both the first entry and a later
        // return to the page.
        tabs->transition(tabs->selectedTabViewItemIndex(), 11, TabViewController::Transition::SlideLeft);
        pump();
        ASSERT_EQ(tabs->selectedTabViewItemIndex(), 11);
    }

    QString item(const QString &name, const QByteArray &content)
    {
        // The name may hold subfolders, such as "album/sub/c.bin". The returned path is what
        // drop() and the tool tip checks use.
        const QString path = folder + QLatin1Char('/') + name;
        testsupport::writeFile(path, content);
        return path;
    }

    // Calls the page directly, without drag events, and does not pump. A test can therefore still
    // see the state before background results arrive.
    void drop(const QString &path) { page->processURL({QUrl::fromLocalFile(path)}); }

    // The value under a base row's title, by its order.
    QString baseValue(int row) const
    {
        // Labels are sorted from top to bottom, so this holds only while each title lies above its
        // value. Row 0 reads label 1, row 1 reads label 3 and row 3 reads label 7. Past the end,
        // value() gives a null pointer, which becomes an empty string.
        QList<QLabel *> labels = page->rightDetailCustomView->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
        // Title, value, title, value ...
        return labels.value(2 * row + 1) ? labels.value(2 * row + 1)->text() : QString();
    }
    // The label itself, for checks on its tool tip and width; null if there is no such row.
    QLabel *baseField(int row) const
    {
        QList<QLabel *> labels = page->rightDetailCustomView->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
        return labels.value(2 * row + 1);
    }
    QString digest(const QString &title) const
    {
        auto *field = page->rightDetailCustomView->findChild<QPlainTextEdit *>(QStringLiteral("digest:") + title);
        return field ? field->toPlainText() : QStringLiteral("<none>");
    }
    bool digestsDone() const
    {
        // Waits only for both texts to stop being "Calculating". A missing field passes too, so
        // callers still have to check the digests themselves.
        return testsupport::spinUntil([&] {
            return digest(QStringLiteral("MD5")) != QLatin1String("Calculating")
                && digest(QStringLiteral("SHA 512")) != QLatin1String("Calculating");
        });
    }
    QList<QUrl> history() const { return FileManagerViewFileViewController::historyURL(); }

    std::unique_ptr<toolkittest::ToolKitEnvironment> env;
    ToolKitMainWindowController *window = nullptr;
    ToolKitBottomViewTabViewController *tabs = nullptr;
    FileManagerViewFileViewController *page = nullptr;
    QString folder;
};

TEST_F(ViewFilesScreen, StartsWithTheDropPromptAndNoHistory)
{
    EXPECT_TRUE(page->dropLabel->isVisibleTo(page));
    EXPECT_EQ(page->dropLabel->text(), QStringLiteral("Drag the file to here and view the information."));
    // The preview view does not exist until an item is shown.
    EXPECT_FALSE(page->pView);
    EXPECT_TRUE(page->destinationView->canChooseFile);
}

// A click on the drop zone opens a file chooser; the chosen file is shown
// as a dropped one is, and a cancelled chooser changes nothing.
TEST_F(ViewFilesScreen, TheDropZonesClickOpensAChooserWhoseFileIsShown)
{
    const QString file = item(QStringLiteral("chosen.txt"), "picked in the chooser\n");
    QList<OpenPanel::Request> asked;
    bool confirm = false;
    // Answers at once, inside the click. `confirm` is captured by reference, so changing it
    // between the clicks turns the same presenter from cancelling into choosing.
    OpenPanel::setPresenterForTesting([&](const OpenPanel::Request &request, const OpenPanel::Completion &done) {
        asked << request;
        done(confirm, confirm ? QList<QUrl>{QUrl::fromLocalFile(file)} : QList<QUrl>{});
    });
    const QPoint middle = page->destinationView->rect().center();
    QTest::mouseClick(page->destinationView, Qt::LeftButton, {}, middle);
    pump();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].canChooseFiles);
    EXPECT_FALSE(asked[0].allowsMultipleSelection);
    EXPECT_TRUE(history().isEmpty()) << "a cancelled chooser shows nothing";

    confirm = true;
    QTest::mouseClick(page->destinationView, Qt::LeftButton, {}, middle);
    pump();
    // The presenter refers to this test's local variables, so it must not outlive them.
    OpenPanel::setPresenterForTesting({});
    ASSERT_EQ(asked.size(), 2);
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history().first(), QUrl::fromLocalFile(file));
    EXPECT_FALSE(page->dropLabel->isVisibleTo(page));
}

TEST_F(ViewFilesScreen, AFileShowsItsPreviewFiguresAndDigestsAsTheToolsGiveThem)
{
    const QString file = item(QStringLiteral("notes.txt"), "a line of notes\nand another\n");
    drop(file);
    // Digests come from the background; the fields say so meanwhile.
    EXPECT_EQ(digest(QStringLiteral("MD5")), QStringLiteral("Calculating"));
    pump();
    EXPECT_FALSE(page->dropLabel->isVisibleTo(page));
    EXPECT_EQ(history(), QList<QUrl>{QUrl::fromLocalFile(file)});
    ASSERT_TRUE(page->pView);
    EXPECT_EQ(page->pView->shownKind(), MyQLPreviewView::Kind::Text);
    EXPECT_EQ(page->pView->shownTitle(), QStringLiteral("notes.txt"));
    EXPECT_EQ(page->fileNameTextField->text(), QStringLiteral("notes.txt"));
    // The tool tip holds the path whole, however it is shown.
    EXPECT_TRUE(baseValue(0).endsWith(QStringLiteral("notes.txt"))) << baseValue(0).toStdString();
    EXPECT_EQ(baseField(0)->toolTip(), file);
    // The two lines are 16 and 12 bytes long, newlines included.
    EXPECT_EQ(baseValue(1), QStringLiteral("28 bytes"));
    ASSERT_TRUE(digestsDone());
    EXPECT_EQ(digest(QStringLiteral("MD5")), toolDigest("md5sum", file, QCryptographicHash::Md5));
    EXPECT_EQ(digest(QStringLiteral("SHA 512")), toolDigest("sha512sum", file, QCryptographicHash::Sha512));
}

// A path longer than its field is cut in the middle: where it starts and
// the item's name stay readable, and the tool tip holds it whole.
TEST_F(ViewFilesScreen, ALongPathKeepsItsStartAndNameAndIsWholeInTheToolTip)
{
    // Twelve folder names of 27 or 28 characters and their slashes make well over 300 characters,
    // too long for the field to show whole.
    QString deep;
    for (int i = 0; i < 12; ++i)
        deep += QStringLiteral("a folder with a long name %1/").arg(i);
    const QString file = item(deep + QStringLiteral("the last notes.txt"), "notes\n");
    drop(file);
    pump();
    QLabel *field = baseField(0);
    ASSERT_TRUE(field);
    const QString shown = field->text();
    EXPECT_EQ(field->toolTip(), file);
    EXPECT_NE(shown, file);
    // Only the first ten characters are compared, because where the cut falls depends on the font
    // and the field's width.
    EXPECT_TRUE(shown.startsWith(folder.left(10))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("the last notes.txt"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    // Measured with the field's own font: the shortened text has to fit, or the label would clip
    // the name at its end.
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->contentsRect().width());
    // The name above it likewise.
    QLabel *name = page->fileNameTextField;
    EXPECT_EQ(name->toolTip(), QStringLiteral("the last notes.txt"));
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
}

TEST_F(ViewFilesScreen, AFolderIsSizedAndDigestedInTheBackground)
{
    // Created out of alphabetical order, so the joined digest below matches only if the page sorts
    // the names itself.
    item(QStringLiteral("album/b.jpg"), QByteArray(3000, 'b'));
    item(QStringLiteral("album/a.txt"), "aa");
    item(QStringLiteral("album/sub/c.bin"), QByteArray(500, 'c'));
    const QString album = folder + QStringLiteral("/album");
    drop(album);
    EXPECT_EQ(baseValue(1), QStringLiteral("Calculating"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return baseValue(1) != QLatin1String("Calculating"); }));
    // The files hold 3000 + 2 + 500 = 3502 bytes.
    EXPECT_EQ(baseValue(1), QStringLiteral("4 KB"));
    ASSERT_TRUE(digestsDone());
    // a.txt, b.jpg, sub (a folder: nothing), sub/c.bin, in that order.
    const auto md5 = [&](const QString &name) {
        return toolDigest("md5sum", album + QLatin1Char('/') + name, QCryptographicHash::Md5);
    };
    // A folder's digest is built in two steps: the hex MD5 digests of its files are joined, here 3
    // × 32 = 96 characters, and that text is hashed with SHA-1.
    const QString joined =
        md5(QStringLiteral("a.txt")) + md5(QStringLiteral("b.jpg")) + md5(QStringLiteral("sub/c.bin"));
    EXPECT_EQ(digest(QStringLiteral("MD5")),
              QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha1).toHex()));
    // The outer hash is SHA-1 for this field as well, hence 40 hex characters where a single
    // file's SHA-512 has 128.
    EXPECT_EQ(digest(QStringLiteral("SHA 512")).size(), 40);
}

TEST_F(ViewFilesScreen, HistoryKeepsEachItemOnceAndTheRunsOrder)
{
    const QString one = item(QStringLiteral("one.txt"), "1");
    const QString two = item(QStringLiteral("a name longer than twenty units.txt"), "2");
    const QString three = item(QStringLiteral("three.txt"), "3");
    drop(one);
    drop(two);
    drop(three);
    EXPECT_EQ(page->currentCategoryIndex(), 2);
    // Dropping an item again selects its existing row: the index goes from 2 back to 1 and the
    // size stays 3.
    drop(two);
    pump();
    EXPECT_EQ(history().size(), 3);
    EXPECT_EQ(page->currentCategoryIndex(), 1);
    EXPECT_EQ(page->fileNameTextField->toolTip(), QStringLiteral("a name longer than twenty units.txt"));
    // The row keeps the first 20 characters, "a name longer than t", and adds three dots; the tool
    // tip has the full path.
    EXPECT_EQ(page->historyDD->textOfRow(1), QStringLiteral("a name longer than t..."));
    EXPECT_EQ(page->historyDD->toolTipOfRow(1), two);
    // A click on another row shows that item.
    page->historyDD->shouldSelectRow(page->historyCategoryTableView, 2);
    pump();
    EXPECT_EQ(page->currentCategoryIndex(), 2);
    EXPECT_EQ(page->fileNameTextField->text(), QStringLiteral("three.txt"));
    // Leaving and coming back: the history stays, the oldest item is current again.
    tabs->transition(11, 8, TabViewController::Transition::SlideRight);
    pump();
    enter();
    EXPECT_EQ(history().size(), 3);
    // Row 2 was current when the page was left, so index 0 shows that the selection is made afresh
    // on entry.
    EXPECT_EQ(page->currentCategoryIndex(), 0);
    EXPECT_EQ(page->fileNameTextField->text(), QStringLiteral("one.txt"));
    EXPECT_FALSE(page->dropLabel->isVisibleTo(page));
}

TEST_F(ViewFilesScreen, AnItemGoneFromDiskReadsNone)
{
    const QString gone = item(QStringLiteral("gone.txt"), "soon gone");
    // Created and then removed, so the surrounding folder exists and only the item itself is
    // missing.
    ASSERT_TRUE(QFile::remove(gone));
    drop(gone);
    EXPECT_EQ(baseValue(0), QStringLiteral("None"));
    EXPECT_EQ(baseValue(1), QStringLiteral("None"));
    ASSERT_TRUE(digestsDone());
    EXPECT_EQ(digest(QStringLiteral("MD5")), QString());
    EXPECT_EQ(digest(QStringLiteral("SHA 512")), QString());
}

TEST_F(ViewFilesScreen, APictureIsPreviewedAsAPicture)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = folder + QStringLiteral("/photo.png");
    // QImage::save does not create folders, and no item() call has come before it in this test.
    QDir().mkpath(folder);
    ASSERT_TRUE(picture.save(path));
    drop(path);
    ASSERT_TRUE(page->pView);
    EXPECT_EQ(page->pView->shownKind(), MyQLPreviewView::Kind::Picture);
    // One preview at a time.
    drop(item(QStringLiteral("x.txt"), "x"));
    pump();
    // The second drop is of another kind, text after a picture, and must replace the first preview
    // rather than add one beside it.
    EXPECT_EQ(page->middleCustomView->findChildren<MyQLPreviewView *>().size(), 1);
}

// Names by the file system's bytes: a file named with bytes that are not
// UTF-8 shows the same figures as any other, read from that very file.
struct ByteName {
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; the raw bytes of `name` could not serve.
    const char *label;
    QByteArray name;
};

class ViewFilesByBytes : public ViewFilesScreen, public ::testing::WithParamInterface<ByteName>
{};

TEST_P(ViewFilesByBytes, AFileShowsItsPathSizeDatesAndDigests)
{
    const QByteArray content = "contents read by the name's bytes\n";
    // Put together as bytes, since a QString cannot carry a byte such as 0xE9 that is not valid
    // UTF-8 through to the file system unchanged.
    const QByteArray path = QFile::encodeName(folder) + '/' + GetParam().name;
    testsupport::writeFileBytes(path, content);
    // A look-alike whose name holds U+FFFD where the byte is: never read instead.
    const QByteArray lookAlike = QString::fromUtf8(path).toUtf8();
    if (lookAlike != path)
        testsupport::writeFileBytes(lookAlike, "a look-alike, longer than the file itself");
    // Access and modification times, in that order, set after the write because writing would
    // change them. The call takes the path as bytes and so reaches this very file.
    const timespec when[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), when, AT_SYMLINK_NOFOLLOW), 0);

    // Dropped as a file manager drops it: the URL holds the bytes escaped.
    QMimeData data;
    // Slashes stay as they are and other special bytes are escaped: 0xE9 becomes %E9, and the two
    // bytes of "é" become %C3%A9. Lines in a uri-list end with CR and LF.
    data.setData(QStringLiteral("text/uri-list"), "file://" + path.toPercentEncoding("/") + "\r\n");
    const std::optional<QUrl> dropped = DropTargetBehaviour::droppedFile(&data);
    ASSERT_TRUE(dropped);
    page->processURL({*dropped});
    pump();

    // For an invalid name this text is the same as the look-alike's, so the path shown cannot tell
    // the two files apart; the size, date and digests below do.
    const QString shown = QString::fromUtf8(path);
    EXPECT_EQ(baseField(0)->toolTip(), shown);
    EXPECT_EQ(baseValue(1), QStringLiteral("%1 bytes").arg(content.size()));
    // Formatted in local time here, so the check does not depend on the machine's time zone.
    EXPECT_EQ(baseValue(3), QDateTime::fromSecsSinceEpoch(1500000000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(page->fileNameTextField->text(), QString::fromUtf8(GetParam().name));
    ASSERT_TRUE(digestsDone());
    // Hashed from the bytes in memory, because toolDigest takes a QString path, which could not
    // name this file.
    EXPECT_EQ(digest(QStringLiteral("MD5")),
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(digest(QStringLiteral("SHA 512")),
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha512).toHex()));
}

// The cases cover a valid multi-byte name, a name with one invalid byte among plain letters, and a
// name with no valid byte at all, which is displayed as replacement characters only.
INSTANTIATE_TEST_SUITE_P(Names, ViewFilesByBytes,
                         ::testing::Values(ByteName{"Utf8", "caf\xc3\xa9.txt"},
                                           ByteName{"Latin1Byte", "secret\xe9.txt"},
                                           ByteName{"OnlyBadBytes", "\xff\xfe"}),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
