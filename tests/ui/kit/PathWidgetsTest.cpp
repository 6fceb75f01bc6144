#include "ui/kit/DetailOpenFileBtnView.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/EnterCallBackTextField.h"
#include "ui/kit/KitTestSupport.h"
#include "ui/kit/PreviewPanel.h"

#include "platform/Workspace.h"
#include "support/TestSupport.h"
#include "core/SwitchLanguageService.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Notes the paths a click wants to reveal and collects the alerts, so a test can tell which of the
// two a click led to.
class Reveal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test works with a
        // directory that was never made.
        ASSERT_TRUE(dir.isValid());
        // The lambda holds a pointer to this fixture and must be taken out again before the
        // fixture is destroyed.
        Workspace::setRevealerForTesting([this](const QString &path) {
            revealed << path;
            return true;
        });
    }
    // The empty function replaces the recorder; left in place, it would write through a dangling
    // pointer in a later test.
    void TearDown() override { Workspace::setRevealerForTesting({}); }

    QTemporaryDir dir;
    QStringList revealed;
    kittest::AlertRecorder alerts;
};

} // namespace

TEST_F(Reveal, AnEncodedSpaceNamesTheFileWithASpace)
{
    testsupport::writeFile(dir.filePath("my file.txt"), "x");
    DetailOpenFileBtnView button;
    // The URL is built as text so that %20 reaches the widget still encoded. QUrl::fromLocalFile()
    // takes the plain name and would leave the decoding untested.
    button.path = QUrl("file://" + dir.path() + "/my%20file.txt");
    button.click();
    EXPECT_EQ(revealed, QStringList{dir.filePath("my file.txt")});
    EXPECT_TRUE(alerts.alerts.isEmpty());
}

TEST_F(Reveal, UndecodableOrVanishedItemsTellTheUserEachTime)
{
    DetailDetailPathTextField field;
    // %zz is no valid percent escape, and no file of such a name was written, so there is nothing
    // to reveal either way.
    field.path = QUrl("file://" + dir.path() + "/bad%zzname");
    QTest::mouseClick(&field, Qt::LeftButton);
    testsupport::writeFile(dir.filePath("gone"), "x");
    // The path is well formed and the file is gone before the click, so the widget has to look for
    // the file when it is clicked.
    field.path = QUrl::fromLocalFile(dir.filePath("gone"));
    QFile::remove(dir.filePath("gone"));
    QTest::mouseClick(&field, Qt::LeftButton);
    // The same missing file is clicked again: a repeated failure must raise a new alert, which
    // makes three with the malformed name.
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_TRUE(revealed.isEmpty());
    ASSERT_EQ(alerts.alerts.size(), 3);
    for (const auto &alert : alerts.alerts) {
        EXPECT_EQ(alert.messageText, "Open File Fail");
        EXPECT_EQ(alert.buttons, QStringList{"OK"});
    }
}

TEST_F(Reveal, WithoutAFileManagerTheUserIsTold)
{
    // Takes the place of the recorder from SetUp() and reports failure. The file does exist, so
    // the alert can only come from the refused reveal.
    Workspace::setRevealerForTesting([](const QString &) { return false; });
    testsupport::writeFile(dir.filePath("here"), "x");
    DetailOpenFileBtnView button;
    button.path = QUrl::fromLocalFile(dir.filePath("here"));
    button.click();
    EXPECT_EQ(alerts.alerts.size(), 1);
}

TEST(PreviewWidgets, AClickMakesTheWidgetTheOneSharedPanelsSource)
{
    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath("a.txt"), "first");
    testsupport::writeFile(dir.filePath("b.txt"), "second");
    DetailTitleTextField title;
    title.path = QUrl::fromLocalFile(dir.filePath("a.txt"));
    DetailWatchBtnView button;
    button.path = QUrl::fromLocalFile(dir.filePath("b.txt"));

    QTest::mouseClick(&title, Qt::LeftButton);
    PreviewPanel *panel = PreviewPanel::existingPanel();
    ASSERT_NE(panel, nullptr);
    // The cast picks the data source base of the widget. With several base classes its address may
    // differ from that of the widget itself.
    EXPECT_EQ(panel->dataSource(), static_cast<PreviewPanelDataSource *>(&title));
    EXPECT_EQ(panel->shownItem(), title.path);
    EXPECT_EQ(title.numberOfPreviewItems(panel), 1);

    // The second widget takes over the same panel: the pointer stays, while delegate and text
    // change.
    button.click();
    EXPECT_EQ(PreviewPanel::sharedPreviewPanel(), panel);
    EXPECT_EQ(panel->delegate(), static_cast<PreviewPanelDelegate *>(&button));
    EXPECT_EQ(panel->shownText(), "second");
    panel->hide();
}

TEST(PreviewWidgets, AWidgetThatGoesAwayLetsGoOfThePanel)
{
    // Made on the heap so that it can be destroyed while the panel still refers to it. The panel
    // must then answer null, not keep a dangling pointer.
    auto *title = new DetailTitleTextField;
    QTest::mouseClick(title, Qt::LeftButton);
    delete title;
    EXPECT_EQ(PreviewPanel::sharedPreviewPanel()->dataSource(), nullptr);
    PreviewPanel::sharedPreviewPanel()->hide();
}

TEST(PreviewWidgets, PointerShowsTheHandOverEveryWidget)
{
    std::vector<std::unique_ptr<QWidget>> widgets;
    widgets.emplace_back(new DetailWatchBtnView);
    widgets.emplace_back(new DetailTitleTextField);
    widgets.emplace_back(new DetailOpenFileBtnView);
    widgets.emplace_back(new DetailDetailPathTextField);
    widgets.emplace_back(new EnterCallBackTextField);
    // Leaving is checked as well as entering, so a widget that simply wears the hand all the time
    // would fail.
    for (auto &w : widgets) {
        kittest::enter(*w);
        EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
        kittest::leave(*w);
        EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    }
}

// Three clicks meet three states: no callback, a callback without a path, and a callback with one.
// All three are logged, but only the last two reach got, the first of them as an empty optional.
TEST(CallbackField, LogsAndHandsOnItsUrl)
{
    EnterCallBackTextField field;
    std::vector<std::optional<QUrl>> got;
    testsupport::LogCapture log;
    testing::internal::CaptureStdout();
    QTest::mouseClick(&field, Qt::LeftButton);
    field.callBack = [&](const std::optional<QUrl> &url) { got.push_back(url); };
    QTest::mouseClick(&field, Qt::LeftButton);
    field.path = QUrl("https://example.org/guide");
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a user's terminal stays quiet";
    EXPECT_EQ(log.lines(), "mouse down\nmouse down\nmouse down\n");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].has_value());
    EXPECT_EQ(got[1], QUrl("https://example.org/guide"));
}

namespace {

// One file and the view the panel should choose for it. The name becomes part of the test's name,
// so it has to be unique and free of spaces.
struct PreviewCase {
    const char *name;
    const char *file;
    PreviewPanel::Kind kind;
};

class PreviewKinds : public ::testing::TestWithParam<PreviewCase>
{};

} // namespace

TEST_P(PreviewKinds, PicturesTextsAndEverythingElse)
{
    // All three files are written in each case; the parameter only decides which of them is
    // clicked.
    QTemporaryDir dir;
    QImage image(900, 300, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(dir.filePath("wide.png")));
    // Ten bytes over the limit, so the size check below fails unless the panel cuts the text.
    testsupport::writeFile(dir.filePath("notes.txt"), QByteArray(PreviewPanel::kTextPreviewBytes + 10, 'a'));
    // The length is given because the literal begins with a zero byte, which would otherwise end
    // it at once.
    testsupport::writeFile(dir.filePath("blob.bin"), QByteArray("\x00\x01\x02\xff", 4));

    DetailTitleTextField source;
    source.path = QUrl::fromLocalFile(dir.filePath(GetParam().file));
    QTest::mouseClick(&source, Qt::LeftButton);
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    EXPECT_EQ(panel->shownKind(), GetParam().kind);
    if (GetParam().kind == PreviewPanel::Kind::Text) {
        // Each 'a' is one byte and one character, so the length of the string can be compared with
        // a limit in bytes.
        EXPECT_EQ(panel->shownText().size(), PreviewPanel::kTextPreviewBytes);
    }
    if (GetParam().kind == PreviewPanel::Kind::Info) {
        EXPECT_TRUE(panel->shownText().startsWith(QString(GetParam().file)));
        EXPECT_TRUE(panel->shownText().contains("4 bytes"));
    }
    panel->hide();
}

INSTANTIATE_TEST_SUITE_P(Preview, PreviewKinds,
                         ::testing::Values(PreviewCase{"Picture", "wide.png", PreviewPanel::Kind::Picture},
                                           PreviewCase{"Text", "notes.txt", PreviewPanel::Kind::Text},
                                           PreviewCase{"Other", "blob.bin", PreviewPanel::Kind::Info}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PreviewPanelBehaviour, ALargePictureIsDecodedAwayFromTheInterfaceAndScaledToThePanel)
{
    kittest::BuiltBundle bundle;
    QTemporaryDir dir;
    QImage image(2400, 1200, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    ASSERT_TRUE(image.save(dir.filePath("large.png")));
    DetailTitleTextField source;
    source.path = QUrl::fromLocalFile(dir.filePath("large.png"));
    QTest::mouseClick(&source, Qt::LeftButton);
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    EXPECT_EQ(panel->shownKind(), PreviewPanel::Kind::Picture);
    // The click came back before the picture was decoded: it arrives
    // through the event loop.
    EXPECT_TRUE(panel->shownPicture().isNull());
    ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->shownPicture().isNull(); }, 10000));
    // Both sides shrink by 0.3: 2400 becomes 720 and 1200 becomes 360, so the 2:1 shape is kept.
    EXPECT_EQ(panel->shownPicture().size(), QSize(720, 360));
    panel->hide();
}

TEST(PreviewPanelBehaviour, AnUnreadablePictureFallsBackToTheFilesDetails)
{
    kittest::BuiltBundle bundle;
    QTemporaryDir dir;
    // A PNG header with nothing behind it.
    testsupport::writeFile(dir.filePath("broken.png"),
                           QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x02\0\0\0", 33));
    DetailTitleTextField source;
    source.path = QUrl::fromLocalFile(dir.filePath("broken.png"));
    QTest::mouseClick(&source, Qt::LeftButton);
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    // The switch to the details may come after the click has returned, so the test waits, for ten
    // seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->shownKind() == PreviewPanel::Kind::Info; }, 10000));
    EXPECT_TRUE(panel->shownText().startsWith("broken.png"));
    panel->hide();
}

TEST(PreviewPanelBehaviour, EscapeAndSpaceCloseThePanel)
{
    kittest::BuiltBundle bundle;
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Space}) {
        // Brought up anew for each key, because the key before has closed it.
        panel->makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(panel->isVisible());
        QTest::keyClick(panel, key);
        EXPECT_FALSE(panel->isVisible()) << key;
    }
    // The counter-check: a letter key must leave the panel open, so closing is not the answer to
    // every key.
    panel->makeKeyAndOrderFront(nullptr);
    QTest::keyClick(panel, Qt::Key_A);
    EXPECT_TRUE(panel->isVisible());
    panel->hide();
}

TEST(PreviewPanelBehaviour, DetailsSpeakTheChosenLanguage)
{
    kittest::BuiltBundle bundle;
    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath("blob.bin"), QByteArray("\x00\x01", 2));
    // Set before the click, so that the details are put together in German from the start.
    SwitchLanguageService::changeLanguage("de");
    DetailTitleTextField source;
    source.path = QUrl::fromLocalFile(dir.filePath("blob.bin"));
    QTest::mouseClick(&source, Qt::LeftButton);
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    ASSERT_EQ(panel->shownKind(), PreviewPanel::Kind::Info);
    EXPECT_TRUE(panel->shownText().contains("Geändert: ")) << panel->shownText().toStdString();
    EXPECT_FALSE(panel->shownText().contains("Modified"));
    panel->hide();
    // The language is not tied to this panel, so English is put back for the tests that follow.
    SwitchLanguageService::changeLanguage("en");
}
