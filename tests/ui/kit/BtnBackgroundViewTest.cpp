/*
 * Checks the shadow shapes that the hover backgrounds give their layers, by sending enter and
 * leave events or calling the animation step directly. Expected rectangles are the view's bounds
 * inset equally on each side, so they follow from the size set in each test. The last test renders
 * a plain View and measures the shadow's pixels.
 */
#include "ui/kit/BtnBackgroundView.h"

#include "ui/kit/KitTestSupport.h"
#include "ui/kit/View.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace {

using kittest::enter;
using kittest::leave;

} // namespace

TEST(HoverShadows, FeatureBackgroundTightensOnHover)
{
    // For 200 x 100, an inset of 10 leaves 180 x 80 while hovered, and an inset of 13 leaves 174 x
    // 74 after leaving.
    BtnBackgroundView view;
    view.resize(200, 100);
    enter(view);
    ASSERT_NE(view.layer(), nullptr);
    EXPECT_EQ(view.layer()->shadowPath, QRectF(10, 10, 180, 80));
    EXPECT_FLOAT_EQ(view.layer()->shadowOpacity, 0.2f);
    EXPECT_EQ(view.layer()->shadowColor, QColor(Qt::black));
    EXPECT_EQ(view.layer()->shadowOffset, QPointF(0, 0));
    leave(view);
    EXPECT_EQ(view.layer()->shadowPath, QRectF(13, 13, 174, 74));
    EXPECT_FLOAT_EQ(view.layer()->shadowOpacity, 1.0f);
}

TEST(HoverShadows, StepsWidenThreeTimesThenStopTheTimer)
{
    BtnBackgroundView view;
    view.resize(200, 100);
    view.setWantsLayer(true);
    QTimer timer;
    // The view only borrows the timer, which lives on the stack. No event loop runs, so each step
    // comes from a direct call: insets 12, 11, 10. The fourth call stops the timer and drops the
    // pointer, and a fifth must cope with having none.
    view.timer = &timer;
    timer.start(1000);
    const QList<QRectF> expected{QRectF(12, 12, 176, 76), QRectF(11, 11, 178, 78), QRectF(10, 10, 180, 80)};
    for (const QRectF &r : expected) {
        view.updateStep();
        EXPECT_EQ(view.layer()->shadowPath, r);
    }
    view.updateStep();
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(view.timer, nullptr);
    view.updateStep();
    EXPECT_EQ(view.layer()->shadowPath, expected.back());
}

TEST(HoverShadows, ScanBackgroundWithoutALayerOnlySetsTheCursor)
{
    ScanBtnBGView view;
    view.resize(120, 40);
    // Leaving must not create a layer, while entering does. The inset of 8 turns 120 x 40 into 104
    // x 24.
    leave(view);
    EXPECT_EQ(view.layer(), nullptr);
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    enter(view);
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    ASSERT_NE(view.layer(), nullptr);
    EXPECT_EQ(view.layer()->shadowPath, QRectF(8, 8, 104, 24));
    leave(view);
    EXPECT_EQ(view.layer()->shadowOffset, QPointF(4, 4));
    EXPECT_EQ(view.layer()->shadowColor.alpha(), 0);
}

TEST(HoverShadows, AShadowFadesSoftlyOutward)
{
    View view;
    view.resize(120, 80);
    view.setWantsLayer(true);
    Layer *layer = view.layer();
    layer->shadowOpacity = 1.0f;
    layer->shadowColor = Qt::black;
    layer->shadowOffset = QPointF(0, 0);
    layer->shadowRadius = 6;
    layer->shadowPath = QRectF(30, 20, 60, 40);
    QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the alpha values come from the
    // shadow.
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    // From inside the shape outward along its middle row: dark well inside,
    // a softened edge, then a fade in small steps down to nothing, never
    // growing (bands would step by a seventh of the strength at a time).
    const int y = 40;
    EXPECT_GT(qAlpha(shot.pixel(60, y)), 200);
    EXPECT_LT(qAlpha(shot.pixel(30, y)), 200);
    int previous = qAlpha(shot.pixel(35, y));
    // The shape's left edge is at x = 30, so the walk starts 4 pixels inside and ends 20 outside.
    // A drop of up to 25 out of 255 per pixel is accepted.
    for (int x = 34; x >= 10; --x) {
        const int alpha = qAlpha(shot.pixel(x, y));
        EXPECT_LE(alpha, previous) << x;
        EXPECT_LE(previous - alpha, 25) << x;
        previous = alpha;
    }
    EXPECT_EQ(qAlpha(shot.pixel(5, y)), 0);
}
