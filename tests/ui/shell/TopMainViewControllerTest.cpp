/*
 * Tests the row of module buttons above the tab pages, in a main window the fixture opens with a
 * given number of modules. A button click or a flick only queues the move, so a test calls
 * settle() before it looks at the selection. A move is then followed to the places it must reach:
 * selected index, icon names, bars, transition signal and visible page. The other tests cover the
 * layout arithmetic, the rebuild after a language change and the looks that depend on the theme.
 */
#include "MainWindowFixture.h"

#include "core/SwitchLanguageService.h"
#include "platform/Appearance.h"
#include "ui/kit/UIInfo.h"
#include "ui/shell/BottomCommontTabViewController.h"

#include <QLabel>
#include <QSignalSpy>

using namespace shelltest;

namespace {

// The expected x origins for a bar of this width. With an odd count the middle button starts 30
// left of the middle and the steps are 150: 300 - 30 = 270, with 120 and 420 beside it. With an
// even count the inner two start 90 to either side of the middle, 400 - 90 = 310 and 400 + 90 =
// 490, and the outer two lie 150 further out, at 160 and 640.
struct LayoutCase {
    int modules;
    int width;
    std::vector<int> xs;
};

class TopBarLayoutTest : public MainWindowFixture, public ::testing::WithParamInterface<LayoutCase>
{};

class TopBarTest : public MainWindowFixture
{};

using Transition = TabViewController::Transition;

} // namespace

TEST_P(TopBarLayoutTest, ButtonsSitAtTheirOriginsWithBarsCentredBelow)
{
    const LayoutCase &c = GetParam();
    for (int i = 0; i < c.modules; ++i)
        EXPECT_EQ(TopMainViewController::calculateFrame(i, c.modules, c.width / 2.0), QPointF(c.xs[size_t(i)], 6))
            << "button " << i;

    open(c.modules);
    // The origins hold only for this width, so a container of another size stops the test here.
    ASSERT_EQ(top->featureCustomView()->width(), c.width);
    ASSERT_EQ(top->btnArray().size(), c.modules);
    const int h = top->featureCustomView()->height();
    for (int i = 0; i < c.modules; ++i) {
        const QRect b = button(i)->geometry();
        EXPECT_EQ(b.x(), c.xs[size_t(i)]) << "button " << i;
        EXPECT_EQ(h - (b.y() + b.height()), 6) << "6 points above the container's bottom";
        EXPECT_EQ(b.size(), QSize(100, 63));
        const QRect r = bar(i)->geometry();
        EXPECT_EQ(r.height(), 3);
        // QRect::bottom() is y + height - 1, so a bar flush with the container's end gives h - 1,
        // not h.
        EXPECT_EQ(r.bottom(), h - 1) << "the bar lies on the container's bottom";
        // In whole points a bar of odd width can sit half a point off the button's middle, hence
        // the tolerance.
        EXPECT_NEAR(r.x() + r.width() / 2.0, b.x() + 50.0, 1.0) << "bar " << i << " centred under its button";
        EXPECT_EQ(button(i)->property("tag").toLongLong(), i);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, TopBarLayoutTest,
                         ::testing::Values(LayoutCase{2, 600, {210, 390}}, LayoutCase{3, 600, {120, 270, 420}},
                                           LayoutCase{4, 800, {160, 310, 490, 640}}),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) {
                             return std::to_string(info.param.modules) + "modules";
                         });

TEST(TopBarFrameTest, OneModuleSitsJustLeftOfTheMiddle)
{
    // No window is needed, only the middle: 250 - 30 = 220 for a single button. Of five, the third
    // is the middle one at 400 - 30 = 370, and the first lies two steps of 150 before it, at 70.
    EXPECT_EQ(TopMainViewController::calculateFrame(0, 1, 250), QPointF(220, 6));
    EXPECT_EQ(TopMainViewController::calculateFrame(2, 5, 400), QPointF(370, 6));
    EXPECT_EQ(TopMainViewController::calculateFrame(0, 5, 400), QPointF(70, 6));
}

TEST_F(TopBarTest, TheFirstModuleStartsSelected)
{
    open(3);
    EXPECT_EQ(top->currentBtnFinder(), 0);
    // The selected module's icon name has a leading c; the others keep the plain name.
    EXPECT_EQ(button(0)->property("imageName").toString(), "cStatus");
    EXPECT_EQ(button(1)->property("imageName").toString(), "Clean");
    EXPECT_EQ(button(2)->property("imageName").toString(), "ToolKit");
    EXPECT_TRUE(bar(0)->isVisible());
    EXPECT_FALSE(bar(1)->isVisible());
    EXPECT_FALSE(bar(2)->isVisible());
    EXPECT_EQ(button(0)->text(), "Status");
    const auto titleColor = [this](int i) { return button(i)->attributedTitle().attributes.foregroundColor; };
    EXPECT_NE(titleColor(0), titleColor(1)) << "selected and unselected title styles differ";
    EXPECT_EQ(titleColor(1), titleColor(2));
    EXPECT_EQ(top->productName()->text(), "Zentidy Pro");
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 0);
}

TEST_F(TopBarTest, PressingAModuleMovesTheSelectionAndSlidesItsPageIn)
{
    open(3, "pro");
    QSignalSpy transitions(tabs, &TabViewController::transitionStarted);
    auto *toolkitPage = qobject_cast<BottomCommontTabViewController *>(tabs->childViewController(2));
    ASSERT_NE(toolkitPage, nullptr);
    // A page gets its version with the move to it, so it is still empty here and "pro" afterwards.
    EXPECT_TRUE(toolkitPage->version.isEmpty());

    button(2)->click();
    EXPECT_EQ(top->currentBtnFinder(), 0) << "the move waits on the main queue";
    settle();

    EXPECT_EQ(top->currentBtnFinder(), 2);
    EXPECT_FALSE(bar(0)->isVisible());
    EXPECT_TRUE(bar(2)->isVisible());
    EXPECT_EQ(button(0)->property("imageName").toString(), "Status");
    EXPECT_EQ(button(2)->property("imageName").toString(), "cToolKit");
    ASSERT_EQ(transitions.count(), 1);
    // The signal's third argument is the transition. The move from 0 to 2 goes to a higher index,
    // so the pages slide left.
    EXPECT_EQ(transitions.at(0).at(2).value<Transition>(), Transition::SlideLeft);
    EXPECT_EQ(toolkitPage->version, "pro");
    EXPECT_EQ(toolkitPage->currentIndex, 1);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 2);
    EXPECT_TRUE(toolkitPage->isVisible());
    EXPECT_TRUE(log.contains("page2-pro:appear"));
    EXPECT_FALSE(log.contains("page2-regular:appear"));
    EXPECT_FALSE(tabs->childViewController(0)->isVisible());
}

TEST_F(TopBarTest, TheRegularVariantShowsTheRegularLayout)
{
    open(3, "regular");
    button(1)->click();
    settle();
    auto *page = qobject_cast<BottomCommontTabViewController *>(tabs->childViewController(1));
    EXPECT_EQ(page->version, "regular");
    EXPECT_EQ(page->currentIndex, 0);
    EXPECT_TRUE(page->childViewController(0)->isVisible());
    EXPECT_FALSE(page->childViewController(1)->isVisible());
}

TEST_F(TopBarTest, PressingTheSelectedButtonDoesNothing)
{
    open(3);
    QSignalSpy transitions(tabs, &TabViewController::transitionStarted);
    const QColor style = button(0)->attributedTitle().attributes.foregroundColor;
    button(0)->click();
    settle();
    EXPECT_EQ(transitions.count(), 0);
    EXPECT_EQ(top->currentBtnFinder(), 0);
    EXPECT_EQ(button(0)->attributedTitle().attributes.foregroundColor, style);
    top->btnEvent(tabs); // not a button
    settle();
    EXPECT_EQ(transitions.count(), 0);
}

TEST_F(TopBarTest, FlicksOverThePagesStepThroughTheModulesAndWrap)
{
    open(3);
    QSignalSpy transitions(tabs, &TabViewController::transitionStarted);
    // A negative delta steps forward: 0, 1, 2 and back to 0. The slide follows the indices, so the
    // wrapping step slides right although the flick is the same.
    fullFlick(tabs, -40);
    EXPECT_EQ(top->currentBtnFinder(), 1);
    fullFlick(tabs, -40);
    EXPECT_EQ(top->currentBtnFinder(), 2);
    fullFlick(tabs, -40);
    EXPECT_EQ(top->currentBtnFinder(), 0);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 0);
    ASSERT_EQ(transitions.count(), 3);
    EXPECT_EQ(transitions.at(0).at(2).value<Transition>(), Transition::SlideLeft);
    EXPECT_EQ(transitions.at(2).at(2).value<Transition>(), Transition::SlideRight)
        << "from the last page back to the first, the new page enters from the left";
}

TEST_F(TopBarTest, APositiveOrZeroDeltaGoesBackAndWraps)
{
    open(3);
    // A step back from 0 wraps to 2. A delta of zero also counts as a step back and gives 1.
    fullFlick(tabs, 40);
    EXPECT_EQ(top->currentBtnFinder(), 2);
    fullFlick(tabs, 0);
    EXPECT_EQ(top->currentBtnFinder(), 1);
}

TEST_F(TopBarTest, OnlyTheStartOfMomentumCounts)
{
    open(3);
    for (Qt::ScrollPhase phase : {Qt::NoScrollPhase, Qt::ScrollBegin, Qt::ScrollUpdate, Qt::ScrollEnd}) {
        flick(tabs, phase, -40);
        flick(top, phase, -40);
    }
    settle();
    EXPECT_EQ(top->currentBtnFinder(), 0) << "a mouse wheel or a lifted finger without momentum";
    // With no end phase between them these events are one flick, and the later two are ignored.
    // Three steps would have wrapped round to 0 again.
    flick(tabs, Qt::ScrollMomentum, -40);
    flick(tabs, Qt::ScrollMomentum, -40);
    flick(tabs, Qt::ScrollMomentum, -40);
    settle();
    EXPECT_EQ(top->currentBtnFinder(), 1) << "one flick, one step";
}

TEST_F(TopBarTest, FlicksOverTheTopBarFollowTheSameRule)
{
    open(4);
    fullFlick(top, 25);
    EXPECT_EQ(top->currentBtnFinder(), 3);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 3);
    fullFlick(top, -25);
    EXPECT_EQ(top->currentBtnFinder(), 0);
}

TEST_F(TopBarTest, TwoFlicksBeforeTheMoveRunsBothStartFromTheShownPage)
{
    open(3);
    flick(tabs, Qt::ScrollMomentum, -40);
    // The end phase closes the first flick, so the next one counts as new. Both work out their
    // target from module 0, because no queued move has run yet, and so both lead to 1 and not to
    // 2.
    flick(tabs, Qt::ScrollEnd, 0);
    flick(tabs, Qt::ScrollMomentum, -40);
    settle();
    EXPECT_EQ(top->currentBtnFinder(), 1);
}

TEST_F(TopBarTest, TwoModulesSwitchBothWays)
{
    open(2);
    button(1)->click();
    settle();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 1);
    button(0)->click();
    settle();
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 0);
    EXPECT_TRUE(tabs->childViewController(0)->isVisible());
}

TEST_F(TopBarTest, ALanguageChangeRebuildsTheButtonsInTheNewLanguage)
{
    open(3);
    button(1)->click();
    settle();
    // No settle() follows, as the buttons must be rebuilt by the time this returns. The selection
    // has to survive the rebuild.
    SwitchLanguageService::changeLanguage("de");
    EXPECT_EQ(button(0)->text(), "Status");
    EXPECT_EQ(button(1)->text(), "Bereinigen");
    EXPECT_EQ(button(2)->text(), "Werkzeuge");
    EXPECT_EQ(top->currentBtnFinder(), 1);
    EXPECT_TRUE(bar(1)->isVisible());
    EXPECT_EQ(button(1)->property("imageName").toString(), "cClean");

    // Another rebuild must replace the old set at once. Old buttons and bars still waiting for
    // deletion would be counted below, 12 children instead of 6.
    top->SwitchLanguage();
    const auto buttons = top->featureCustomView()->findChildren<BtnView *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_EQ(top->featureCustomView()->children().size(), 6) << "one button and one bar per module";
}

TEST_F(TopBarTest, TheExactDarkNameGivesTheGradientOtherNamesTheWhiteBar)
{
    open(3);
    EXPECT_FALSE(top->hasDarkBackground());
    EXPECT_TRUE(top->transitView()->isVisible());

    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_TRUE(top->hasDarkBackground());
    EXPECT_FALSE(top->transitView()->isVisible());

    // The theme counts this name as dark too, while the bar goes by the exact name, so here the
    // two disagree.
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAquaHighContrast"));
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_FALSE(top->hasDarkBackground()) << "only the exact name darkens the bar";
    EXPECT_TRUE(top->transitView()->isVisible());
}

TEST_F(TopBarTest, AMissingFontGivesBarsOf45Points)
{
    QVariantMap theme{{"top_productname_font", QVariantMap{{"name", "DejaVu Sans"}, {"size", 17.0}}},
                      {"top_select_btn_font", QVariantMap{{"name", "No Such Font Family"}, {"size", 13.0}}},
                      {"top_unselect_btn_font", QVariantMap{{"name", "DejaVu Sans"}}},
                      {"top_bg_gradual", QVariantMap{}},
                      {"top_transit_view_color", QVariantMap{}},
                      {"dark_status_shadow_top_color", QVariantMap{}},
                      {"status_bg_color", QVariantMap{}}};
    // Written before open(), so that the window is built with it. The selected style names a font
    // family that is not installed, and the unselected style has no size.
    env.bundle.writePlist("ZentidyProLightUI.plist", theme);
    open(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar(i)->width(), 45) << i;
}
