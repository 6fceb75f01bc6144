/*
 * Checks how a drop area picks one file out of a drag, hands it to its delegate and asks for a
 * folder on a click. The parameterised cases call droppedFile on mime data alone, without a
 * widget. The DropTarget fixture sends hand-made drag, drop and mouse events to a view, with a
 * Recorder as delegate and a presenter that answers for the open panel. Drag events have to come
 * in their natural order, since the enter event raises the receiving state that a drop or leave
 * clears again.
 */
#include "ui/kit/DestinationView.h"
#include "ui/kit/OpenPanel.h"

#include "ui/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

namespace {

// An empty `urls` or `text` means that format is missing from the drag, and an `expected` of
// nullopt means the drag holds no usable file.
struct PasteboardCase {
    const char *name;
    QList<QUrl> urls;
    QString text;
    std::optional<QUrl> expected;
};

class DroppedFile : public ::testing::TestWithParam<PasteboardCase>
{};

} // namespace

TEST_P(DroppedFile, IsTheFirstFileOfTheDrag)
{
    QMimeData data;
    // Each format is set only when the case has it, so a text-only case carries no URL list at all
    // instead of an empty one.
    if (!GetParam().urls.isEmpty())
        data.setUrls(GetParam().urls);
    if (!GetParam().text.isEmpty())
        data.setText(GetParam().text);
    EXPECT_EQ(DropTargetBehaviour::droppedFile(&data), GetParam().expected);
}

// The lone byte %E9 is not valid UTF-8, so a path decoded to a QString could not be turned back
// into the same bytes; the URL has to come through as it was. The case names become part of the
// test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Drops, DroppedFile,
    ::testing::Values(
        PasteboardCase{"ThreeFilesGiveTheFirst",
                       {QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b"), QUrl::fromLocalFile("/tmp/c")},
                       {},
                       QUrl::fromLocalFile("/tmp/a")},
        PasteboardCase{
            "AFolderIsHandedOn", {QUrl::fromLocalFile("/tmp/folder/")}, {}, QUrl::fromLocalFile("/tmp/folder/")},
        PasteboardCase{"TextOnlyIsRefused", {}, "some words", std::nullopt},
        PasteboardCase{"AWebLinkIsRefused", {QUrl("https://example.org/a")}, {}, std::nullopt},
        PasteboardCase{"ANameThatIsNotUtf8KeepsItsBytes",
                       {QUrl("file:///tmp/secret%E9.txt")},
                       {},
                       QUrl("file:///tmp/secret%E9.txt")},
        PasteboardCase{"FilesAfterALinkStillCount",
                       {QUrl("https://example.org"), QUrl::fromLocalFile("/tmp/x")},
                       {},
                       QUrl::fromLocalFile("/tmp/x")}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

class Recorder : public DestinationViewDelegate
{
public:
    // Appends one entry per call, so the size of `received` counts calls and the size of an entry
    // counts the files handed over in that call.
    void processURL(const QList<QUrl> &urls) override { received << urls; }
    QList<QList<QUrl>> received;
};

class DropTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(200, 120);
        view.delegate = &recorder;
        view.setup();
        // Completes before it returns, so a test can read the outcome right after the click. It
        // passes a URL even when `answer` is false, which leaves the view to go by the answer and
        // not by whether the list is empty.
        OpenPanel::setPresenterForTesting([this](const OpenPanel::Request &request, const OpenPanel::Completion &done) {
            requests << request;
            done(answer, {QUrl::fromLocalFile("/tmp/chosen")});
        });
    }
    // The presenter captures this fixture and is held outside it, so it has to be taken out before
    // the fixture is destroyed.
    void TearDown() override { OpenPanel::setPresenterForTesting({}); }

    bool dragIn(const QMimeData &data)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        // Qt makes drag and drop events unaccepted, so true here means that a handler accepted the
        // event.
        return enter.isAccepted();
    }
    bool drop(const QMimeData &data)
    {
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }

    // Declared before the view, so it is destroyed after the view that points to it.
    Recorder recorder;
    DestinationView view;
    QList<OpenPanel::Request> requests;
    bool answer = true;
};

} // namespace

TEST_F(DropTarget, ADropHandsOnOneFileAndClearsTheBorder)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/one"), QUrl::fromLocalFile("/tmp/two")});
    EXPECT_TRUE(dragIn(data));
    EXPECT_TRUE(view.isReceivingDrag());
    EXPECT_TRUE(drop(data));
    EXPECT_FALSE(view.isReceivingDrag());
    ASSERT_EQ(recorder.received.size(), 1);
    // Two files were dragged, yet the delegate gets a list of one, holding the first.
    EXPECT_EQ(recorder.received.front(), QList<QUrl>{QUrl::fromLocalFile("/tmp/one")});
}

TEST_F(DropTarget, TextIsRefusedAndTheDelegateHearsNothing)
{
    QMimeData data;
    data.setText("just words");
    // The enter event is judged by type alone and text/plain is an acceptable type; the refusal
    // comes at the drop, when no file is found in the data.
    EXPECT_TRUE(dragIn(data));
    EXPECT_FALSE(drop(data));
    EXPECT_TRUE(recorder.received.isEmpty());
    EXPECT_FALSE(view.isReceivingDrag());
}

TEST_F(DropTarget, TheBorderShowsWhileADragIsOver)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/one")});
    EXPECT_TRUE(dragIn(data));
    EXPECT_TRUE(view.isReceivingDrag());
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.isReceivingDrag());
}

TEST_F(DropTarget, DragsOfOtherTypesAreNotTaken)
{
    QMimeData data;
    data.setData("application/x-other", "x");
    EXPECT_FALSE(dragIn(data));
    EXPECT_FALSE(view.isReceivingDrag());
    EXPECT_EQ(DropTargetBehaviour::acceptableTypes(), (QStringList{"text/plain", "text/uri-list"}));
}

TEST_F(DropTarget, AClickOpensAFolderPanelByDefault)
{
    QTest::mouseClick(&view, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests.front().canChooseFiles);
    EXPECT_TRUE(requests.front().canChooseDirectories);
    EXPECT_FALSE(requests.front().allowsMultipleSelection);
    // value(0) gives an empty list when nothing was received, so a missing call fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(recorder.received.value(0), QList<QUrl>{QUrl::fromLocalFile("/tmp/chosen")});
    // The presenter still hands over a URL with this answer, so a count that stays at 1 shows that
    // a cancelled panel is not passed on.
    answer = false;
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(recorder.received.size(), 1);
}

TEST_F(DropTarget, WithoutThePanelNeitherClickNorHoverDoAnything)
{
    // Switched off before the first hover, so no earlier enter event can have set the pointing
    // hand.
    view.canOpenPanel = false;
    kittest::enter(view);
    EXPECT_NE(view.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_TRUE(requests.isEmpty());
    view.canOpenPanel = true;
    kittest::enter(view);
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
}

TEST(DropTargetList, DropsReachItsOwnDelegate)
{
    Recorder recorder;
    DestinationTableView list;
    list.destinationDelegate = &recorder;
    list.setup();
    EXPECT_DOUBLE_EQ(list.lineWidth, 5.0);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/in-list")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // An item view takes its drag events through its viewport, so they are sent there and not to
    // the list itself.
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(list.isReceivingDrag());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
    EXPECT_FALSE(list.isReceivingDrag());
    EXPECT_EQ(recorder.received.value(0), QList<QUrl>{QUrl::fromLocalFile("/tmp/in-list")});
}

TEST_F(DropTarget, TheBorderFollowsTheAreasRoundedCorners)
{
    view.setWantsLayer(true);
    view.layer()->cornerRadius = 16;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/one")});
    // No drop or leave follows, so the border is still up when the view is rendered.
    ASSERT_TRUE(dragIn(data));
    QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the image transparent wherever the view
    // paints nothing, which the corner checks depend on. With a radius of 16, the centre of pixel
    // (0, 0) lies about 21.9 from the arc's centre at (16, 16), so it is outside the rounded
    // outline.
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // The corner itself stays clear; the middle of each edge is drawn.
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shot.pixel(view.width() - 1, view.height() - 1)), 0);
    EXPECT_GT(qAlpha(shot.pixel(view.width() / 2, 1)), 200);
    EXPECT_GT(qAlpha(shot.pixel(1, view.height() / 2)), 200);
}
