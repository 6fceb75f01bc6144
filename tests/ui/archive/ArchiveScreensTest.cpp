// The unarchiver page, the extraction window and the compression window,
// on archives made at test time by our own tool.

#include "ToolKitTestEnvironment.h"
#include "support/TestSupport.h"

#include "engines/archive/ArchiveExtractor.h"
#include "engines/archive/DecompressionService.h"
#include "ui/archive/ArchiveScenes.h"
#include "ui/archive/CompressWindowContoller.h"
#include "ui/archive/DecompressionViewController.h"
#include "ui/archive/DecompressionWindowController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/AppDelegate.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/RootMainWindowController.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

using testsupport::makeDir;
using testsupport::writeFile;

// SevenZipFixture.cpp
void write7zForTest(const QString &path, const QByteArray &name, const QByteArray &contents, bool stored = false);

namespace {

// An unreadable or absent file comes back as the marker "<missing>" instead of empty bytes, so a
// comparison with the expected contents fails with a telling value and a lost file is not taken
// for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Shared ground for the window and page tests: a temporary folder per test, a log of completion
// results, and the windows opened so far. A test packs something with packed(), opens it with
// extract(), waits until results is filled, then looks at the disk and at the dialogs that env
// recorded.
class ArchiveScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerArchiveScenes();
        // The tool path is static state of the service, not of this fixture, which is why TearDown
        // has to clear it again.
        DecompressionService::setToolPathForTesting(QStringLiteral(CREATERAR_PATH));
        // A fatal failure in SetUp keeps the test body from running, so no test works on paths in
        // a folder that could not be created.
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        // A QPointer turns null when its object dies, so a window that has already deleted itself
        // is skipped here and not deleted twice. The windows go before the fixture's members do,
        // because their completion callbacks append to results through the captured fixture
        // pointer.
        for (QPointer<WindowController> &w : windows)
            delete w.data();
        // Without this a later test would inherit the path, including the missing tool that one
        // test below sets on purpose.
        DecompressionService::setToolPathForTesting({});
    }
    // Only joins the name to the temporary folder; nothing is created or checked, so callers make
    // parent folders themselves or use a helper that does.
    QString at(const QString &rel) const { return files.filePath(rel); }

    // An archive of `item` (under "src"), made by our tool.
    QString packed(const QString &item, const QString &archive, const QString &password = {})
    {
        // Callers name archives in folders that may not exist yet, such as "out/x.rar", so the
        // parent is made before the tool writes there.
        makeDir(QFileInfo(at(archive)).path());
        const auto [ok, text] = DecompressionService::createRAR(password, {at("src/" + item)}, at(archive));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. A failed packing is therefore reported, but the
        // path is still returned and the test goes on.
        EXPECT_TRUE(ok) << text.toStdString();
        return at(archive);
    }

    // An extraction window for `archive`, its result recorded.
    DecompressionContentViewController *extract(const QString &archive)
    {
        // The callback may run before open() returns: a refused file yields no window, yet its
        // false is already in results when this function comes back.
        DecompressionWindowController *w =
            DecompressionWindowController::open(archive, [this](bool r) { results << r; });
        // Recorded before any check. A null window is stored as a null pointer, and deleting that
        // in TearDown does nothing.
        windows << w;
        // Null stands for both "no window was opened" and "its content is of another type", so
        // tests assert on the returned screen before they use it.
        return w ? qobject_cast<DecompressionContentViewController *>(w->contentViewController()) : nullptr;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    toolkittest::ToolKitEnvironment env;
    QTemporaryDir files;
    QList<bool> results;
    QList<QPointer<WindowController>> windows;
};

} // namespace

// --- the unarchiver page ---

struct DropCase {
    const char *label;
    QString item; // made under the folder; "/" ending: a folder
    // Files put beside the item before the drop, to occupy names that the page would otherwise
    // choose.
    QStringList existing;
    // Expected currentStatus: 0 when the page is going to unpack, 1 when it is going to pack.
    int mode;
    QString field; // relative to the folder
    QString button;
};

// WithParamInterface adds only the parameter. ArchiveScreens already derives from testing::Test,
// and TestWithParam would bring in that base a second time.
class UnarchiverDrop : public ArchiveScreens, public ::testing::WithParamInterface<DropCase>
{};

// The page decides from the name alone, since each dropped file holds just "x". An archive name
// loses its last suffix to give the target folder, so "a.rar.b.rar" becomes "a.rar.b"; any other
// item gets a number in front and ".rar" behind.
TEST_P(UnarchiverDrop, ChoosesTheRoadByName)
{
    const DropCase &c = GetParam();
    // The ending slash stays in the path handed to the page, so the folder row also checks that
    // "Photos/" is named "Photos" and not by the empty part after the slash.
    if (c.item.endsWith(QLatin1Char('/')))
        makeDir(at("d/" + c.item));
    else
        writeFile(at("d/" + c.item), "x");
    for (const QString &e : c.existing)
        writeFile(at("d/" + e), "x");
    DecompressionViewController page;
    page.viewWillAppear();
    page.processURL({QUrl::fromLocalFile(at("d/" + c.item))});
    EXPECT_EQ(page.currentStatus, c.mode);
    EXPECT_EQ(page.decompressionTextField->text(), at("d/" + c.field));
    EXPECT_EQ(page.archiveBtn->attributedTitle().string, c.button);
    // Holds for both modes: the destination picture stays hidden after a drop, and the extraction
    // test further down expects it back once the page is reset.
    EXPECT_TRUE(page.destinationImageView->isHidden());
}

// Two rows fix rules that are easy to change by accident. The suffix test is case-sensitive, so
// "x.RAR" is packed like any file into "0x.RAR.rar". The number counts up from 0 until the name is
// free, so with "0Photos.rar" present the folder goes to "1Photos.rar".
INSTANTIATE_TEST_SUITE_P(
    Table, UnarchiverDrop,
    ::testing::Values(DropCase{"rar", "x.rar", {}, 0, "x", "Decompression"},
                      DropCase{"parts", "a.rar.b.rar", {}, 0, "a.rar.b", "Decompression"},
                      DropCase{"sevenzip", "y.7z", {}, 0, "y", "Decompression"},
                      DropCase{"upper_case_is_not_an_archive", "x.RAR", {}, 1, "0x.RAR.rar", "Compression"},
                      DropCase{"folder", "Photos/", {"0Photos.rar"}, 1, "1Photos.rar", "Compression"},
                      DropCase{"non_ascii_and_spaces",
                               "r\xc3\xa9sum\xc3\xa9 v2.pdf",
                               {},
                               1,
                               "0r\xc3\xa9sum\xc3\xa9 v2.pdf.rar",
                               "Compression"}),
    [](const auto &info) { return std::string(info.param.label); });

// The name shown after the drop is only a proposal. The press has to look for a free name again,
// because another file can take the proposed one in between; here 0 is taken by then and the
// archive lands at 1.
TEST_F(ArchiveScreens, PackingNamesTheArchiveAtThePressAndNeverAddsToAnother)
{
    writeFile(at("d/na\xc3\xafve notes.txt"), "notes");
    DecompressionViewController page;
    page.viewWillAppear();
    page.processURL({QUrl::fromLocalFile(at("d/na\xc3\xafve notes.txt"))});
    ASSERT_EQ(page.decompressionTextField->text(), at("d/0na\xc3\xafve notes.txt.rar"));
    // Taken after the drop: an unrelated file of that name.
    writeFile(at("d/0na\xc3\xafve notes.txt.rar"), "someone else's");

    QTest::mouseClick(page.archiveBtn, Qt::LeftButton);
    // Checked straight after the click, while the packing is still under way, so a second press
    // cannot start another one for the same item.
    EXPECT_FALSE(page.archiveBtn->isEnabled());
    page.setView(); // restyling while packing keeps the button off
    EXPECT_FALSE(page.archiveBtn->isEnabled());
    // The wait is an ASSERT because everything below reads the finished archive and the final
    // dialog.
    ASSERT_TRUE(testsupport::spinUntil([&page] { return !page.isPacking; }));

    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Compress Successfully");
    EXPECT_EQ(readAll(at("d/0na\xc3\xafve notes.txt.rar")), "someone else's");
    // Unpacking into a separate folder shows that the archive under the new name is complete, not
    // merely present.
    EXPECT_TRUE(ArchiveExtractor::extract(at("d/1na\xc3\xafve notes.txt.rar"), at("check"), {}).ok);
    EXPECT_EQ(readAll(at("check/na\xc3\xafve notes.txt")), "notes");
    // Reset, in the compression mode.
    EXPECT_FALSE(page.currentPath.has_value());
    EXPECT_TRUE(page.decompressionTextField->text().isEmpty());
    EXPECT_EQ(page.currentStatus, 1);
    EXPECT_TRUE(page.archiveBtn->isEnabled());
}

TEST_F(ArchiveScreens, AFailedPackingSaysWhy)
{
    // Replaces the path set in SetUp with one where no file exists, so the packing cannot start at
    // all.
    DecompressionService::setToolPathForTesting(at("missing-tool"));
    writeFile(at("d/a.txt"), "a");
    DecompressionViewController page;
    page.viewWillAppear();
    page.processURL({QUrl::fromLocalFile(at("d/a.txt"))});
    QTest::mouseClick(page.archiveBtn, Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([&page] { return !page.isPacking; }));
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Compress Failed");
    // The tool never ran and left no message of its own, so the alert falls back to this fixed
    // word instead of an empty text.
    EXPECT_EQ(env.dialogs.last().text, "Unknown");
}

// Here the extraction is started by the page's button and not by extract(), so nothing arrives in
// results; the cleared currentPath is the sign that it has ended.
TEST_F(ArchiveScreens, AnExtractionFromThePageResetsIt)
{
    writeFile(at("src/a.txt"), "a");
    const QString archive = packed("a.txt", "d/a.rar");
    DecompressionViewController page;
    page.viewWillAppear();
    page.processURL({QUrl::fromLocalFile(archive)});
    QTest::mouseClick(page.archiveBtn, Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([&page] { return !page.currentPath.has_value(); }));
    // The folder takes the archive's name without its suffix: "d/a.rar" unpacks to "d/a", which
    // then holds a.txt.
    EXPECT_EQ(readAll(at("d/a/a.txt")), "a");
    EXPECT_FALSE(page.destinationImageView->isHidden());
    // The mode outlasts the reset: the page stays in unpacking mode, just as it stays in packing
    // mode after a packing.
    EXPECT_EQ(page.currentStatus, 0);
}

// --- the extraction window ---

TEST_F(ArchiveScreens, APlainRarIsExtractedBesideItInAFreeFolder)
{
    // The nested folder makes the test cover relative paths inside the archive, not only files at
    // its top.
    writeFile(at("src/F/a.txt"), "a");
    writeFile(at("src/F/sub/b.txt"), "b");
    // The folder itself is packed, so its name is the first part of each path in the archive. That
    // is why the result is read at "x 0/F/sub/b.txt".
    const QString archive = packed("F", "out/x.rar");
    makeDir(at("out/x")); // taken: the next free name is "x 0"
    DecompressionContentViewController *screen = extract(archive);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    // Comparing the whole list also proves that completion was reported exactly once.
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_EQ(readAll(at("out/x 0/F/sub/b.txt")), "b");
    // The window closes: the user is told where the files went.
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs[0].title, "Decompress Successfully");
    EXPECT_EQ(env.dialogs[0].text, "The files are in:\n" + at("out/x 0"));
}

TEST_F(ArchiveScreens, AFileOfAnotherKindSaysSoAndOpensNoWindow)
{
    writeFile(at("out/notes.zip"), "not a rar or 7z");
    // No waiting is needed: the refusal, its dialog and the false result all happen inside the
    // call.
    EXPECT_EQ(extract(at("out/notes.zip")), nullptr);
    EXPECT_EQ(results, QList<bool>{false});
    ASSERT_EQ(env.dialogs.size(), 1);
    EXPECT_EQ(env.dialogs.last().title, "Decompress Failed");
    // The suffix says zip, but the message goes by the contents, which are plain text.
    EXPECT_EQ(env.dialogs.last().text,
              "\"notes.zip\" is a text file, not an archive.\nOnly 7z and RAR archives can be unpacked.");
    EXPECT_EQ(readAll(at("out/notes.zip")), "not a rar or 7z");
    // Looks through the application's real top-level widgets, because a window shown without being
    // returned would not be noticed through extract().
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == "Decompression");
}

// What the refusal calls a file: what it is, by its bytes, not its name.
struct RefusalCase {
    const char *label;
    // Often chosen to disagree with the contents, such as text named "notes.rar" or a picture
    // named "pic.7z", so that a check by suffix would give the wrong answer.
    const char *name;
    const char *kind; // "text", "folder", "png", "empty", "7z", "rar", "missing"
    const char *said; // empty: an archive, taken
};

// Needs the full fixture because the rar row is packed by the real tool.
class ExtractionRefusal : public ArchiveScreens, public ::testing::WithParamInterface<RefusalCase>
{};

// Calls the static refusal() directly, without opening a window. An empty text means the file is
// accepted; anything else is what the user is told.
TEST_P(ExtractionRefusal, NamesWhatTheFileIs)
{
    const RefusalCase &c = GetParam();
    const QString kind = QLatin1String(c.kind);
    const QString path = at(QStringLiteral("in/") + QLatin1String(c.name));
    // Made for each row, including "missing", which matches no branch below and so leaves the path
    // without a file.
    makeDir(at("in"));
    if (kind == "text")
        writeFile(path, "line one\nline two\n");
    else if (kind == "folder")
        makeDir(path);
    else if (kind == "png")
        ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(path, "PNG"));
    else if (kind == "empty")
        writeFile(path, "");
    else if (kind == "7z")
        write7zForTest(path, "a.txt", "a");
    else if (kind == "rar") {
        writeFile(at("src/a.txt"), "a");
        // packed() returns the full path it was asked for, so this confirms that the archive lies
        // where refusal() is going to look.
        ASSERT_EQ(packed("a.txt", QStringLiteral("in/") + QLatin1String(c.name)), path);
    }
    const QString text = DecompressionSignleViewController::refusal(path);
    // Accepted files need their own branch: any text starts with an empty string, so the prefix
    // check below would pass even for a wrong refusal.
    if (QLatin1String(c.said).isEmpty()) {
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        return;
    }
    // Only the start is compared, as some messages go on with a detail in brackets; the table cuts
    // those off at the bracket.
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.said))) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nOnly 7z and RAR archives can be unpacked.")) << text.toStdString();
}

// The two missing files differ by name alone. "gone.doc" is refused at once as not found, while
// "gone.rar" passes this check, so its absence has to be reported later, when it is opened.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractionRefusal,
    ::testing::Values(RefusalCase{"TextFile", "notes.txt", "text", "\"notes.txt\" is a text file, not an archive."},
                      RefusalCase{"TextNamedRar", "notes.rar", "text", "\"notes.rar\" is a text file, not an archive."},
                      RefusalCase{"Folder", "photos.rar", "folder", "\"photos.rar\" is a folder, not an archive."},
                      RefusalCase{"Picture", "pic.7z", "png", "\"pic.7z\" is not a 7z or RAR archive ("},
                      RefusalCase{"EmptyFile", "empty.7z", "empty", "\"empty.7z\" is not a 7z or RAR archive ("},
                      RefusalCase{"MissingOtherName", "gone.doc", "missing", "\"gone.doc\" cannot be found."},
                      RefusalCase{"SevenZip", "a.7z", "7z", ""}, RefusalCase{"Rar", "a.rar", "rar", ""},
                      RefusalCase{"MissingArchiveName", "gone.rar", "missing", ""}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ArchiveScreens, AProtectedRarAsksForThePassword)
{
    writeFile(at("src/s.txt"), "secret");
    const QString archive = packed("s.txt", "out/s.rar", QStringLiteral("open sesame"));
    DecompressionContentViewController *screen = extract(archive);
    ASSERT_NE(screen, nullptr);
    // The prompt appears some time after the window opens, so the test waits for it before typing.
    ASSERT_TRUE(testsupport::spinUntil([screen] { return screen->enterPasscodeView->isVisible(); }));
    // An archive waiting for its password is neither a success nor a failure yet, so the callback
    // must not have run.
    EXPECT_TRUE(results.isEmpty());
    screen->passwordTextField->setText(QStringLiteral("open sesame"));
    QTest::mouseClick(screen->doneBtn, Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_EQ(readAll(at("out/s/s.txt")), "secret");
}

// The counterpart of the test above: a wrong password ends the extraction with false; the window
// does not keep the callback waiting for another try.
TEST_F(ArchiveScreens, AWrongPasswordFailsPlainlyAndExtractsNothing)
{
    writeFile(at("src/s.txt"), "secret");
    const QString archive = packed("s.txt", "out/s.rar", QStringLiteral("right"));
    DecompressionContentViewController *screen = extract(archive);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([screen] { return screen->enterPasscodeView->isVisible(); }));
    screen->passwordTextField->setText(QStringLiteral("wrong"));
    QTest::mouseClick(screen->doneBtn, Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QList<bool>{false});
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Decompress Failed");
    // Compared with the function that builds the text and not with a literal, so rewording the
    // message needs no change here.
    EXPECT_EQ(env.dialogs.last().text, DecompressionContentViewController::failureText(false, true));
    EXPECT_FALSE(QFileInfo::exists(at("out/s/s.txt")));
}

// "%41" is the escape for "A". If the path were decoded once more on its way to the extractor,
// "b%41.7z" would turn into "bA.7z".
TEST_F(ArchiveScreens, ASevenZipPathIsDecodedOnlyOnce)
{
    // libarchive writes the 7z; the name holds what looks like an escape.
    writeFile(at("src/in.txt"), "inside");
    const QString archive = at("out/b%41.7z");
    makeDir(at("out"));
    write7zForTest(archive, "in.txt", "inside");
    // A decoy under the decoded name: with one decoding too many the wrong file would be opened,
    // and being no archive it would fail the extraction.
    writeFile(at("out/bA.7z"), "not an archive");
    extract(archive);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QList<bool>{true});
    // In its own folder beside it, the one the page names.
    EXPECT_EQ(DecompressionViewController::extractionPathFor(archive), at("out/b%41"));
    EXPECT_EQ(readAll(at("out/b%41/in.txt")), "inside");
    // The file must not be spilled next to the archive; it belongs in the folder made for it.
    EXPECT_FALSE(QFileInfo::exists(at("out/in.txt")));
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().text, "The files are in:\n" + at("out/b%41"));
}

// The static decompressionFiles is shared by all openers and may change while a window is still
// working. The window must have taken its own copy by the time extract() returns.
TEST_F(ArchiveScreens, AWindowKeepsItsOwnArchive)
{
    writeFile(at("src/a.txt"), "a");
    writeFile(at("src/b.txt"), "b");
    const QString first = packed("a.txt", "one/a.rar");
    const QString second = packed("b.txt", "two/b.rar");
    DecompressionContentViewController *a = extract(first);
    // Another opener hands over an archive of its own meanwhile.
    DecompressionSignleViewController::decompressionFiles = second;
    ASSERT_NE(a, nullptr);
    // The static value already names the second archive at this point, so this reads what the
    // window kept for itself.
    EXPECT_EQ(a->decompressionFiles, first);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    EXPECT_EQ(readAll(at("one/a/a.txt")), "a");
    // The second archive was only named, not opened, so a folder for it would mean that the window
    // had followed the shared value.
    EXPECT_FALSE(QFileInfo::exists(at("two/b")));
}

// --- the compression window ---

struct CompressCase {
    const char *label;
    QString item;
    QString expectedItem;
    QString expectedArchive;
};

// No fixture folder is needed: pathsFor() is checked on names such as "/Users/ann/Photos/" that
// need not exist on the machine.
class CompressPaths : public ::testing::TestWithParam<CompressCase>
{};

TEST_P(CompressPaths, AreBesideTheItem)
{
    const CompressCase &c = GetParam();
    const auto [item, archive] = CompressSingleViewViewController::pathsFor(c.item);
    EXPECT_EQ(item, c.expectedItem);
    EXPECT_EQ(archive, c.expectedArchive);
}

// A slash at the end is dropped first, otherwise the archive would land inside the folder as
// "Photos/.rar". A file keeps its suffix, giving "report.pdf.rar". For "/x" the parent "/" is
// joined with one more slash; on macOS and Linux "//x" names the same file.
INSTANTIATE_TEST_SUITE_P(Table, CompressPaths,
                         ::testing::Values(CompressCase{"folder_with_slash", "/Users/ann/Photos/", "/Users/ann/Photos",
                                                        "/Users/ann/Photos.rar"},
                                           CompressCase{"file", "/Users/ann/Docs/report.pdf",
                                                        "/Users/ann/Docs/report.pdf", "/Users/ann/Docs/report.pdf.rar"},
                                           CompressCase{"in_the_root", "/x", "//x", "//x.rar"}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(ArchiveScreens, TheCompressionWindowPacksWithThePasscodeAndShowsTheResult)
{
    writeFile(at("d/My Folder/a.txt"), "a");
    CompressWindowContoller *w = CompressWindowContoller::open(at("d/My Folder"));
    // Recorded ahead of the null check, so TearDown deletes the window even when an assertion ends
    // the test early.
    windows << w;
    ASSERT_NE(w, nullptr);
    auto *screen = qobject_cast<CompressSingleViewViewController *>(w->contentViewController());
    ASSERT_NE(screen, nullptr);
    // A single space is a real passcode. Trimming it, or treating it as empty, would produce an
    // archive without protection.
    screen->passwordTextField->setText(QStringLiteral(" "));
    QTest::mouseClick(screen->doneBtn, Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([screen] { return !screen->isPacking(); }));
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Compress Successfully");
    // Success also closes the window; it does not stay behind the dialog.
    EXPECT_FALSE(w->window()->isVisible());
    EXPECT_TRUE(DecompressionService::RaRIsPasswordProtected(at("d/My Folder.rar")));
    // The two attempts use different folders, so that leftovers of the refused one could not make
    // the second look successful.
    EXPECT_FALSE(ArchiveExtractor::extract(at("d/My Folder.rar"), at("x1"), {}).ok);
    EXPECT_TRUE(ArchiveExtractor::extract(at("d/My Folder.rar"), at("x2"), " ").ok);
    EXPECT_EQ(readAll(at("x2/My Folder/a.txt")), "a");
}

// Names are counted from 2 with a space before the number, unlike the page's number in front. With
// "X.rar" and "X 2.rar" taken, the archive becomes "X 3.rar".
TEST_F(ArchiveScreens, TheCompressionWindowNeverRewritesAnExistingArchive)
{
    writeFile(at("d/X/a.txt"), "a");
    writeFile(at("d/X.rar"), "an unrelated archive");
    writeFile(at("d/X 2.rar"), "another one");
    CompressWindowContoller *w = CompressWindowContoller::open(at("d/X"));
    windows << w;
    ASSERT_NE(w, nullptr);
    auto *screen = qobject_cast<CompressSingleViewViewController *>(w->contentViewController());
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->doneBtn, Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([screen] { return !screen->isPacking(); }));
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Compress Successfully");
    EXPECT_EQ(readAll(at("d/X.rar")), "an unrelated archive");
    EXPECT_EQ(readAll(at("d/X 2.rar")), "another one");
    ASSERT_TRUE(ArchiveExtractor::extract(at("d/X 3.rar"), at("check"), {}).ok);
    EXPECT_EQ(readAll(at("check/X/a.txt")), "a");
}

// Each step takes the name that was just offered and asks again with the same wish, so the answers
// run "a.rar", "a 2.rar", "a 3.rar".
TEST(CompressFreeName, TakesTheArchiveNameWhenFreeElseTheFirstFreeNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path();
    EXPECT_EQ(CompressSingleViewViewController::freeArchivePath(d + "/a.rar"), d + "/a.rar");
    writeFile(d + "/a.rar", "x");
    EXPECT_EQ(CompressSingleViewViewController::freeArchivePath(d + "/a.rar"), d + "/a 2.rar");
    // A dangling link takes its name too.
    ASSERT_TRUE(QFile::link(d + "/nowhere", d + "/a 2.rar"));
    // QFile::exists() follows links and says false for one whose target is gone. A search built on
    // that alone would offer "a 2.rar" again and write through the link.
    EXPECT_EQ(CompressSingleViewViewController::freeArchivePath(d + "/a.rar"), d + "/a 3.rar");
}

TEST_F(ArchiveScreens, SeveralItemsArePackedTogether)
{
    writeFile(at("d/one.txt"), "1");
    writeFile(at("d/Two/two.txt"), "2");
    writeFile(at("e/three.txt"), "3");
    // The items come from two folders and one has an ending slash, so neither a common parent nor
    // a tidy path may be assumed.
    CompressWindowContoller *w =
        CompressWindowContoller::open(QStringList{at("d/one.txt"), at("d/Two/"), at("e/three.txt")});
    windows << w;
    ASSERT_NE(w, nullptr);
    auto *screen = qobject_cast<CompressSingleViewViewController *>(w->contentViewController());
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->doneBtn, Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([screen] { return !screen->isPacking(); }));
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Compress Successfully");
    // With several items the archive has the fixed name "Archive.rar" and lies in the first item's
    // folder, here "d", although the third item comes from "e".
    ASSERT_TRUE(ArchiveExtractor::extract(at("d/Archive.rar"), at("check"), {}).ok);
    EXPECT_EQ(readAll(at("check/one.txt")), "1");
    EXPECT_EQ(readAll(at("check/Two/two.txt")), "2");
    // Each item sits at the top of the archive under its own name; the folder it came from, "e",
    // is not kept.
    EXPECT_EQ(readAll(at("check/three.txt")), "3");
    // A file of this name would mean that the first item had been packed alone, by the rule for a
    // single item.
    EXPECT_FALSE(QFileInfo::exists(at("d/one.txt.rar")));
}

TEST_F(ArchiveScreens, TheDesktopActionWithoutItemsSaysSo)
{
    // An empty list is answered at once with the code 1, before any window is made; the shared
    // window pointer checked below therefore stays null.
    EXPECT_EQ(CompressWindowContoller::runOnItems({}), 1);
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Please add or choose file.");
    EXPECT_EQ(CompressWindowContoller::windowController.data(), nullptr);
}

// --- what the extraction window tells ---

namespace {

struct ReasonCase {
    const char *label;
    const char *name;
    // Written as they are, without a packing tool, because no tool would produce an archive this
    // broken.
    QByteArray bytes;
};

// Each row runs through three tests: the wording of the alert, the closing of the window, and the
// course of a launch.
class ExtractionReasons : public ArchiveScreens, public ::testing::WithParamInterface<ReasonCase>
{};

} // namespace

// An archive that cannot be read fails with the reason in the window's own
// words, RAR and 7z alike, never an empty text or the library's message.
TEST_P(ExtractionReasons, AreToldInTheWindowsOwnWords)
{
    makeDir(at("out"));
    writeFile(at("out/") + GetParam().name, GetParam().bytes);
    // The window does open: the signature is enough to pass the first refusal, and the damage
    // shows only while reading.
    ASSERT_NE(extract(at("out/") + GetParam().name), nullptr);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QList<bool>{false});
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Decompress Failed");
    EXPECT_EQ(env.dialogs.last().text, "The archive is damaged.");
}

// Return on the failure's alert ends the window, RAR and 7z alike: nothing
// is left open on a finished bar.
TEST_P(ExtractionReasons, ReturnOnTheAlertClosesTheWindow)
{
    QList<int> returnKeys;
    // Takes the place of the presenter that records into env.dialogs, so this test keeps its own
    // log. Returning the alert's own return-key button stands for a user who presses Return.
    UIUtil::setDialogPresenterForTesting([&](const UIUtil::Alert &alert) {
        returnKeys << alert.returnKeyButton;
        return alert.returnKeyButton;
    });
    makeDir(at("out"));
    writeFile(at("out/") + GetParam().name, GetParam().bytes);
    DecompressionContentViewController *screen = extract(at("out/") + GetParam().name);
    ASSERT_NE(screen, nullptr);
    // Closing may also destroy the widget. The guarded pointer turns null then, and the last check
    // accepts both outcomes: destroyed or merely hidden.
    QPointer<QWidget> window = screen->window();
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !returnKeys.isEmpty(); }));
    // The key is logged while the presenter is still running, so the closing that follows its
    // answer may need one more turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(results, QList<bool>{false});
    // One failure, one alert; a second one would mean that the same error is reported from two
    // places.
    EXPECT_EQ(returnKeys.size(), 1);
    EXPECT_TRUE(!window || !window->isVisible()) << "the window stays open after the alert";
}

// A damaged archive given at launch, with no copy running: once its alert
// is answered the main window shows, as after a file that is no archive;
// nothing is left without a window.
TEST_P(ExtractionReasons, AtALaunchTheMainWindowFollowsTheAlert)
{
    // Each link is tested in turn, as the main controller or its window may not exist yet during a
    // launch.
    const auto mainShown = [] {
        WindowController *main = RootMainWindowController::editionMainWindow();
        return main && main->window() && main->window()->isVisible();
    };
    QStringList alerts;
    // Once true it stays true, so a main window visible under one alert and gone later is still
    // noticed.
    bool shownUnderTheAlert = false;
    UIUtil::setDialogPresenterForTesting([&](const UIUtil::Alert &alert) {
        alerts << alert.messageText;
        shownUnderTheAlert = shownUnderTheAlert || mainShown();
        return alert.returnKeyButton;
    });
    makeDir(at("out"));
    writeFile(at("out/") + GetParam().name, GetParam().bytes);
    AppDelegate delegate;
    // The files are handed over before launching is finished, which is the order macOS uses for
    // documents that start an application.
    delegate.applicationOpenFiles({at("out/") + GetParam().name});
    delegate.applicationDidFinishLaunching();
    // Read before any waiting, so it catches a main window that is opened by the launch itself and
    // not by the end of the extraction.
    EXPECT_FALSE(mainShown()) << "the extraction window comes alone first";
    ASSERT_TRUE(testsupport::spinUntil(mainShown)) << "no window is left once the alert is answered";
    EXPECT_EQ(alerts, QStringList{"Decompress Failed"});
    EXPECT_FALSE(shownUnderTheAlert);
}

// The length 8 is given because each header contains a zero byte, and QByteArray would otherwise
// stop copying there. The 300 bytes behind it make the file long enough to look like more than a
// bare header, yet hold nothing readable.
INSTANTIATE_TEST_SUITE_P(Damaged, ExtractionReasons,
                         ::testing::Values(ReasonCase{"rar_signature_then_junk", "junk.rar",
                                                      QByteArray("Rar!\x1a\x07\x01\x00", 8) + QByteArray(300, '\x5a')},
                                           ReasonCase{"sevenzip_signature_then_junk", "junk.7z",
                                                      QByteArray("7z\xbc\xaf\x27\x1c\x00\x04", 8)
                                                          + QByteArray(300, '\x5a')}),
                         [](const auto &info) { return std::string(info.param.label); });

// Contents that fail their checksum fail the extraction: the window names
// the entry and the reason in its own words, and nothing is left behind.
TEST_F(ArchiveScreens, ADamagedEntryIsNamedAndNothingStays)
{
    makeDir(at("out"));
    const QByteArray contents("A distinctive line of text that will not arrive whole.");
    // Stored without compression, so the text lies in the file byte for byte and can be found and
    // altered.
    write7zForTest(at("out/d.7z"), "notes.txt", contents, true);
    QByteArray bytes = readAll(at("out/d.7z"));
    const qsizetype where = bytes.indexOf("arrive whole");
    // indexOf() gives -1 when nothing is found, which must not be used as an index; 0 is ruled out
    // too, as the file starts with the 7z signature.
    ASSERT_GT(where, 0);
    // One letter changes and the length does not, so the archive's structure still reads well and
    // only the checksum can reveal the damage.
    bytes[where] = 'A';
    writeFile(at("out/d.7z"), bytes);

    ASSERT_NE(extract(at("out/d.7z")), nullptr);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    EXPECT_EQ(results, QList<bool>{false});
    // The whole target folder must be gone, not just the bad file, so a half-finished result
    // cannot be taken for a good one.
    EXPECT_FALSE(QFileInfo::exists(at("out/d")));
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Decompress Failed");
    EXPECT_EQ(env.dialogs.last().text,
              "The archive is damaged: the contents of notes.txt do not match their checksum.");
}

// A link leading out of the folder is left out; the window says which,
// and the rest is there.
TEST_F(ArchiveScreens, ALinkLeadingOutIsLeftOutAndNamed)
{
    makeDir(at("out"));
    // Built by hand because the shared 7z helper writes a single regular file and no links.
    archive *a = archive_write_new();
    archive_write_set_format_7zip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(at("out/l.7z")).constData()), ARCHIVE_OK);
    // An empty target marks a regular file. The link comes first, so the test also shows that
    // extraction goes on after an entry that is left out.
    for (const auto &[name, target] : {std::pair<QByteArray, QByteArray>{"abs", "/etc"}, {"in.txt", {}}}) {
        archive_entry *e = archive_entry_new();
        archive_entry_copy_pathname(e, name.constData());
        if (!target.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_copy_symlink(e, target.constData());
            archive_entry_set_perm(e, 0777);
            archive_write_header(a, e);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            // The size is declared ahead of the data and must match the two bytes written below.
            archive_entry_set_size(e, 2);
            archive_write_header(a, e);
            archive_write_data(a, "in", 2);
        }
        archive_entry_free(e);
    }
    // Closing writes the end of the archive, so the file is complete before the window opens it.
    archive_write_close(a);
    archive_write_free(a);

    ASSERT_NE(extract(at("out/l.7z")), nullptr);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    // Leaving an entry out is no failure: the result is true, and the dialog's title and text
    // carry the warning.
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_EQ(readAll(at("out/l/in.txt")), "in");
    // isSymLink() looks at the link itself and not at its target, so this would catch the link
    // whether or not the target exists.
    EXPECT_FALSE(QFileInfo(at("out/l/abs")).isSymLink());
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, "Decompressed, with items left out");
    EXPECT_EQ(env.dialogs.last().text,
              DecompressionContentViewController::skippedText({"abs: its link points outside the folder"})
                  + "\n\nThe files are in:\n" + at("out/l"));
}

// An archive that would unpack far beyond its size is unpacked only once
// the user agrees (the test's dialogs answer with the first button).
TEST_F(ArchiveScreens, AVeryLargeUnpackingAsksFirst)
{
    makeDir(at("out"));
    // 4 << 20 is 4,194,304 zero bytes, which compress to a tiny archive; that large ratio is what
    // brings up the question.
    write7zForTest(at("out/z.7z"), "zeros.bin", QByteArray(4 << 20, '\0'));
    ASSERT_NE(extract(at("out/z.7z")), nullptr);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !results.isEmpty(); }));
    ASSERT_FALSE(env.dialogs.isEmpty());
    // The question is the first dialog; the message about the finished extraction comes after it,
    // so last() would read the wrong one.
    EXPECT_EQ(env.dialogs.first().title, "The archive is very large");
    EXPECT_EQ(results, QList<bool>{true});
    // The full size shows that agreeing leads to a complete extraction, not one cut off at the
    // limit that raised the question.
    EXPECT_EQ(QFileInfo(at("out/z/zeros.bin")).size(), 4 << 20);
}
