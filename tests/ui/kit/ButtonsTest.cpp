/*
 * Checks the kit's buttons and their cells: which picture, cursor, title and rectangle each one
 * shows for a state, a hover or a press. Pictures are compared pixel by pixel with the named
 * image, so a test notices a wrong image and not just a missing one. Hovering is simulated with
 * enter and leave events. The cell tests paint into an image and compare the rectangles handed on
 * or returned.
 */
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/Images.h"
#include "ui/kit/KitTestSupport.h"
#include "ui/kit/MainBtnView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

namespace {

// Both icons are rendered at the same 24 x 24 size, so equal images mean equal pictures.
QImage picture(const QIcon &icon)
{
    return icon.isNull() ? QImage() : icon.pixmap(QSize(24, 24)).toImage();
}

bool shows(const Button &button, const QString &image)
{
    // The null check is needed: a button without an icon and an unknown image name both give an
    // empty QImage, and those would compare equal.
    return !button.icon().isNull() && picture(button.icon()) == picture(Images::named(image));
}

using kittest::enter;
using kittest::leave;

struct StateCase {
    int state;
    const char *image;
};

class CheckBoxPicture : public ::testing::TestWithParam<StateCase>
{
protected:
    kittest::BuiltBundle bundle;
};

} // namespace

TEST_P(CheckBoxPicture, FollowsEveryWriteOfTheState)
{
    CheckBtn box;
    box.setState(GetParam().state);
    EXPECT_EQ(box.state(), GetParam().state);
    EXPECT_TRUE(shows(box, GetParam().image));
    // The icon is removed so that the second write has something to restore. A setter that
    // returned early on an unchanged value would fail here.
    box.setIcon(QIcon());
    box.setState(GetParam().state); // the same value again still shows it
    EXPECT_TRUE(shows(box, GetParam().image));
}

INSTANTIATE_TEST_SUITE_P(Kit, CheckBoxPicture,
                         ::testing::Values(StateCase{1, "On"}, StateCase{0, "Off"}, StateCase{-1, "Mix"}));

TEST(CheckBox, MadeInCodeShowsNothingUntilItsStateIsWritten)
{
    kittest::BuiltBundle bundle;
    CheckBtn box;
    EXPECT_TRUE(box.icon().isNull());
    // Loading from a nib is what gives the box its first picture; the constructor leaves it blank.
    box.awakeFromNib();
    EXPECT_TRUE(shows(box, "Off"));
}

TEST(CheckBox, OtherStatesKeepThePictureAndMissingImagesShowNone)
{
    kittest::BuiltBundle bundle;
    CheckBtn box;
    box.setState(1);
    // 7 is none of the three known states, so the picture of the last known one stays. A known
    // state whose image cannot be found clears the picture instead.
    box.setState(7);
    EXPECT_TRUE(shows(box, "On"));
    box.mixedStateImage = "NoSuchImage";
    box.setState(-1);
    EXPECT_TRUE(box.icon().isNull());
}

TEST(CheckBox, AClickAdvancesThroughTheThreeStatesBeforeTheAction)
{
    kittest::BuiltBundle bundle;
    CheckBtn box;
    QList<int> seen;
    // The state is read inside the click handler, so the list shows what an action sees. Starting
    // from 0 the order is -1, 1, 0: each value is already the new one when the action runs.
    QObject::connect(&box, &QAbstractButton::clicked, [&] { seen << box.state(); });
    box.setState(0);
    box.click();
    box.click();
    box.click();
    EXPECT_EQ(seen, (QList<int>{-1, 1, 0}));
}

namespace {

// An empty entered or exited name means that hovering changes only the cursor and the button keeps
// its own image.
struct HoverCase {
    const char *name;
    std::function<Button *()> make;
    const char *entered;
    const char *exited;
};

class HoverButtons : public ::testing::TestWithParam<HoverCase>
{
protected:
    kittest::BuiltBundle bundle;
};

} // namespace

TEST_P(HoverButtons, CursorAndImageFollowThePointer)
{
    // The factory returns a new button without a parent, so the test has to own it.
    std::unique_ptr<Button> button(GetParam().make());
    button->setImage(Images::named("AppIcon"));
    enter(*button);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    // Looks at the first character, which is the terminator when the name is empty.
    if (*GetParam().entered)
        EXPECT_TRUE(shows(*button, GetParam().entered));
    else
        EXPECT_TRUE(shows(*button, "AppIcon"));
    leave(*button);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    if (*GetParam().exited)
        EXPECT_TRUE(shows(*button, GetParam().exited));
    else
        EXPECT_TRUE(shows(*button, "AppIcon"));
}

INSTANTIATE_TEST_SUITE_P(Kit, HoverButtons,
                         ::testing::Values(HoverCase{"Home", [] { return new HomeBackView; }, "cHome", "Home"},
                                           HoverCase{"Back", [] { return new NewBackBtnView; }, "cBack", "Back"},
                                           HoverCase{"Plain", [] { return new BtnView; }, "", ""},
                                           HoverCase{"Watch", [] { return new WatchBtnView; }, "", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HoverButtons, PlacedInAWindowAwayFromThePointerShowsTheExitLook)
{
    kittest::BuiltBundle bundle;
    QWidget window;
    auto *home = new HomeBackView(&window);
    // Starts with the hovered picture on purpose. No enter or leave event is sent, so showing the
    // window alone must bring the normal one.
    home->setImage(Images::named("cHome"));
    window.show();
    EXPECT_TRUE(shows(*home, "Home"));
}

TEST(HoverButtons, APressRunsTheActionOnce)
{
    HomeBackView home;
    home.resize(40, 40);
    int actions = 0;
    QObject::connect(&home, &QAbstractButton::clicked, [&] { ++actions; });
    QTest::mouseClick(&home, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
}

namespace {

// Records where the bezel and the image are drawn.
template <class Cell>
class Spy : public Cell
{
public:
    void drawBezelWithFrame(QPainter &p, const QRectF &frame, Button *control) override
    {
        // Notes the frame and then lets the real cell draw, so the spy does not change the result.
        bezel = frame;
        Cell::drawBezelWithFrame(p, frame, control);
    }
    QRectF bezel;
};

} // namespace

TEST(ButtonCells, BackCellOverhangsTheFrameAndRaisesTheTitle)
{
    Button button;
    auto cell = std::make_unique<Spy<BackBtnCellView>>();
    // The button takes ownership of the cell; the raw pointer stays usable as long as the button
    // lives and keeps this cell.
    auto *spy = cell.get();
    button.setCell(std::move(cell));
    QImage image(100, 30, QImage::Format_ARGB32);
    QPainter painter(&image);
    spy->drawWithFrame(painter, QRectF(0, 0, 100, 30), &button);
    // The bezel extends 10 beyond each side, so 100 x 30 becomes 120 x 50. The title moves up by
    // 1, from 8 to 7.
    EXPECT_EQ(spy->bezel, QRectF(-10, -10, 120, 50));
    EXPECT_EQ(spy->drawTitle(painter, AttributedString{"Back", {}}, QRectF(20, 8, 60, 14), &button),
              QRectF(20, 7, 60, 14));
}

TEST(ButtonCells, CenterCellRaisesTheTitleByAnEighthOfItsHeight)
{
    Button button;
    button.setText("Scan");
    auto cell = std::make_unique<Spy<CenterBtnCellView>>();
    auto *spy = cell.get();
    button.setCell(std::move(cell));
    QImage image(100, 30, QImage::Format_ARGB32);
    QPainter painter(&image);
    spy->drawWithFrame(painter, QRectF(0, 0, 100, 30), &button);
    // The overhang is uneven here: 7.5 above and 12.5 below, which still makes a height of 50.
    EXPECT_EQ(spy->bezel, QRectF(-10, -7.5, 120, 50));

    ButtonCell plain;
    plain.setControlView(&button);
    const QRectF bounds(0, 0, 100, 30);
    // The expected position is worked out from a plain cell on the same button, so it holds for
    // whatever font is in use. A title 16 high would move up by 2.
    const double natural = button.attributedTitle().size().height();
    QRectF expected = plain.titleRectForBounds(bounds);
    expected.moveTop(expected.top() - natural / 8);
    EXPECT_EQ(spy->titleRectForBounds(bounds), expected);
    EXPECT_EQ(spy->drawingRectForBounds(bounds), bounds);
}

TEST(ButtonCells, HomeButtonCellPlacesTheImageAndLowersTheTitle)
{
    Button button;
    MainbtnCellView cell;
    QImage image(200, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The image keeps its size and only its position changes. The title is lowered by 8, from 100
    // to 108.
    EXPECT_EQ(cell.drawImage(painter, QIcon(), QRectF(10, 5, 64, 64), &button), QRectF(45, 23, 64, 64));
    EXPECT_EQ(cell.drawTitle(painter, AttributedString{"Junk", {}}, QRectF(0, 100, 200, 20), &button),
              QRectF(0, 108, 200, 20));
}

namespace {

class FeatureButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both widgets are children of the window, which deletes them; the plain pointers here do
        // not own anything. The shadow view is a sibling of the button and receives the gradient
        // on its behalf.
        shadow = new View(&window);
        shadow->setGeometry(10, 10, 180, 160);
        button = new MainBtnView(&window);
        button->setGeometry(20, 20, 160, 140);
        button->setText("System Junk");
        button->imageName = "SystemJunk";
        button->btnShadowView = shadow;
    }

    kittest::BuiltBundle bundle;
    QWidget window;
    View *shadow = nullptr;
    MainBtnView *button = nullptr;
};

} // namespace

TEST_F(FeatureButton, EnterAndExitSwapGradientImageAndTitle)
{
    enter(*button);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    ASSERT_TRUE(shadow->layer() && shadow->layer()->gradient);
    EXPECT_EQ(shadow->layer()->gradient->colors, UIInfo::nsGradualColor("clean_main_btn_select_gradual"));
    EXPECT_EQ(shadow->layer()->cornerRadius, 5);
    EXPECT_TRUE(shadow->layer()->masksToBounds);
    // The hovered picture is the image name with "c" in front: "SystemJunk" becomes "cSystemJunk".
    EXPECT_TRUE(shows(*button, "cSystemJunk"));
    EXPECT_EQ(button->attributedTitle().attributes.foregroundColor, UIInfo::nsColor("bottom_selectbotton_font"));
    EXPECT_EQ(button->bezelStyle(), Button::BezelStyle::TexturedSquare);

    leave(*button);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(shadow->layer()->gradient->colors, UIInfo::nsGradualColor("clean_main_btn_unselect_gradual"));
    EXPECT_TRUE(shows(*button, "SystemJunk"));
    EXPECT_EQ(button->attributedTitle().attributes.foregroundColor, UIInfo::nsColor("bottom_unselectbotton_font"));
}

TEST_F(FeatureButton, LooksAreKeptUntilRebuiltForTheOtherTheme)
{
    // The first enter and leave make the button build both looks under the starting theme. After
    // the switch it still shows the old gradient, and it takes the new colours only once
    // updateCellView() has run.
    enter(*button);
    leave(*button);
    UIInfo::setColorModel("Dark");
    enter(*button);
    EXPECT_NE(shadow->layer()->gradient->colors, UIInfo::nsGradualColor("clean_main_btn_select_gradual"));
    button->updateCellView();
    leave(*button);
    enter(*button);
    EXPECT_EQ(shadow->layer()->gradient->colors, UIInfo::nsGradualColor("clean_main_btn_select_gradual"));
}

TEST_F(FeatureButton, AnEmptyImageNameAsksForTheImageC)
{
    // An empty name leaves just the prefix "c". No such image exists, so nothing is stored and the
    // icon ends up empty.
    button->imageName.clear();
    enter(*button);
    EXPECT_FALSE(button->cImage.has_value());
    EXPECT_TRUE(button->icon().isNull());
}

TEST_F(FeatureButton, EveryPressIsToldWhereverItIsReleased)
{
    int told = 0;
    int actions = 0;
    button->clickEvent = [&] { ++told; };
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++actions; });
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // The release lies outside the 160 x 140 button, so Qt counts no click, but clickEvent has
    // already fired on the press. The full click that follows raises both counters, to 2 and 1.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(500, 500));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(actions, 0);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(told, 2);
    EXPECT_EQ(actions, 1);
}
