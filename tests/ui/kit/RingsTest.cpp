/*
 * Checks the shape and the animation order of the ring views by reading the paths, colours and
 * stroke ends of their layers instead of comparing pixels. The drawing tests use square views,
 * where radius, arc length and end points are easy to work out by hand. The progress tests run
 * with zero durations and let the event loop finish each step. A target that arrives during a step
 * is parked in waitEvent, and singleFinish tells that the ring is free for the next one.
 */
#include "ui/kit/AnimationSettings.h"
#include "ui/kit/DrawCyclesView.h"
#include "ui/kit/ScanAnimationView.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <cmath>

namespace {

// The path must hold at least one element; the same goes for lastPoint().
QPointF firstPoint(const QPainterPath &path)
{
    return path.elementAt(0);
}

// QPainterPath stores the control points of a curve ahead of its end point, so the last element is
// where the arc really ends.
QPointF lastPoint(const QPainterPath &path)
{
    return path.elementAt(path.elementCount() - 1);
}

// The on-screen angle of a point around a centre, in degrees counter-clockwise.
double angleOf(const QPointF &p, const QPointF &c)
{
    // Screen y grows downwards, hence the minus sign. atan2 gives -180 to 180, and negative angles
    // move up a full turn: -90 becomes 270.
    double a = std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180 / M_PI;
    return a < 0 ? a + 360 : a;
}

} // namespace

TEST(PathConversion, CopiesEveryElement)
{
    EXPECT_EQ(CGPath(QPainterPath()).elementCount(), 0);
    QPainterPath line;
    line.moveTo(1, 2);
    line.lineTo(3, 4);
    const QPainterPath copy = CGPath(line);
    ASSERT_EQ(copy.elementCount(), 2);
    EXPECT_EQ(QPointF(copy.elementAt(0)), QPointF(1, 2));
    EXPECT_EQ(QPointF(copy.elementAt(1)), QPointF(3, 4));
    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(1, 1, 2, 1, 3, 0);
    curve.closeSubpath();
    EXPECT_EQ(CGPath(curve), curve);
}

TEST(RingView, DrawIsAnArcOfAThirdOfTheWidthStoppingPiDegreesShort)
{
    DrawCyclesView view;
    view.resize(300, 300);
    view.draw(QRectF(0, 0, 300, 300), Qt::red, 8);
    ASSERT_TRUE(view.rootLayer());
    const ShapeLayer &shape = view.rootLayer()->shape;
    // A width of 300 gives a radius of 100 around (150, 150), so the arc starts at the right, at
    // (250, 150).
    const QPointF start = firstPoint(shape.path);
    EXPECT_NEAR(start.x(), 250, 1e-6);
    EXPECT_NEAR(start.y(), 150, 1e-6);
    const QPointF end = lastPoint(shape.path);
    EXPECT_NEAR(std::hypot(end.x() - 150, end.y() - 150), 100, 0.01);
    // It ran clockwise almost all the way round: it ends 3.14 degrees above its start.
    EXPECT_NEAR(angleOf(end, {150, 150}), 3.14159, 0.05);
    // The full circle measures about 628.3; without 3.14 of its 360 degrees about 622.8 remain.
    EXPECT_NEAR(shape.path.length(), 2 * M_PI * 100 * (360 - M_PI) / 360, 0.5);
    EXPECT_EQ(shape.lineCap, Qt::RoundCap);
    EXPECT_EQ(shape.fillColor.alpha(), 0);
    EXPECT_EQ(shape.strokeColor, QColor(Qt::red));
}

TEST(RingView, GradientRingTouchesTheBoundsAndIgnoresRadius)
{
    DrawCyclesView view;
    view.resize(200, 200);
    view.drawGradientCycle(QRectF(0, 0, 200, 200), {Qt::red, Qt::blue}, 2, 999, false);
    const RingLayer &ring = *view.rootLayer();
    ASSERT_TRUE(ring.gradient);
    // Half the line width of 2 stays free on each side, so that the stroke just touches the
    // bounds: 200 - 1 - 1 = 198. The 999 must have no effect.
    EXPECT_EQ(ring.shape.path.boundingRect(), QRectF(1, 1, 198, 198));
    EXPECT_EQ(ring.gradient->colors.front(), QColor(Qt::red));
    // The first colour sits at the top edge.
    EXPECT_EQ(ring.gradient->gradient().start(), QPointF(0, 0));
}

TEST(RingView, PercentSegmentsStackAndDrawReplacesThem)
{
    DrawCyclesView view;
    view.resize(300, 300);
    // The first call makes the root layer and the second adds a sublayer to it, so the quarter arc
    // is looked for on the root and the green fill below it.
    view.drawPercent(QRectF(0, 0, 300, 300), Qt::red, 10, false, std::nullopt, 0.5f, 90, 0);
    view.drawPercent(QRectF(0, 0, 300, 300), Qt::blue, 10, true, QColor(Qt::green), 0.5f, 0, 270);
    ASSERT_TRUE(view.rootLayer());
    EXPECT_EQ(view.rootLayer()->sublayers.size(), 1);
    EXPECT_EQ(view.rootLayer()->sublayers.front().shape.fillColor, QColor(Qt::green));
    // 90 -> 0 clockwise is a quarter.
    EXPECT_NEAR(view.rootLayer()->shape.path.length(), 2 * M_PI * 100 / 4, 0.5);
    view.draw(QRectF(0, 0, 300, 300), Qt::red, 8);
    EXPECT_TRUE(view.rootLayer()->sublayers.isEmpty());
}

TEST(RingView, OriginalDrawWithDefaultsDrawsNothingVisible)
{
    DrawCyclesView view;
    view.origianDraw();
    EXPECT_TRUE(view.rootLayer()->shape.path.boundingRect().isEmpty());
}

TEST(RingView, LabelSitsInTheMiddleOfTheRing)
{
    DrawCyclesView view;
    view.resize(120, 120);
    // With a view height of 120, turning the y axis round moves the label from 42 to 120 - 42 - 30
    // = 48.
    view.drawLabel(QRectF(0, 0, 120, 120), Qt::red, 4, false, AttributedString{"42%", {}});
    const auto labels = view.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    // (20, 42, 80, 30) with y up is (20, 48, 80, 30) with y down.
    EXPECT_EQ(labels.front()->geometry(), QRect(20, 48, 80, 30));
    EXPECT_EQ(labels.front()->text(), "42%");
}

namespace {

// Records the steps the ring animates.
class RecordingRing : public ScanAnimationView
{
public:
    void getAnimation(float from, float to, double duration) override
    {
        // Calls without a duration are passed on but not noted, so steps holds only the moves
        // meant to be seen.
        if (duration > 0)
            steps << QPair<float, float>(from, to);
        ScanAnimationView::getAnimation(from, to, duration);
    }
    QList<QPair<float, float>> steps;
};

class ProgressRing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before origianDraw(), or the first animation would run at its full length.
        AnimationSettings::setZeroDurationsForTesting(true);
        ring.resize(300, 300);
        ring.origianDraw(QRectF(0, 0, 300, 300), Qt::gray, {Qt::red, Qt::blue}, 32, 130);
    }
    void TearDown() override { AnimationSettings::setZeroDurationsForTesting(false); }

    // Runs the event loop until no step is running and no target is parked, for two seconds at
    // most. singleFinish alone would not tell that a parked target is still to come.
    void settle()
    {
        testsupport::spinUntil([this] { return ring.singleFinish && ring.waitEvent.isEmpty(); },
                               std::chrono::seconds(2));
    }

    RecordingRing ring;
};

} // namespace

TEST_F(ProgressRing, StartsEmptyAtTheTopAndBecomesReadyAfterItsFirstAnimation)
{
    const ShapeLayer &shape = ring.ringLayer()->shape;
    // The top of the ring: centre 150 less the radius of 130 gives a y of 20.
    EXPECT_NEAR(firstPoint(shape.path).x(), 150, 1e-6);
    EXPECT_NEAR(firstPoint(shape.path).y(), 20, 1e-6);
    EXPECT_DOUBLE_EQ(ring.presentedStrokeEnd(), 0);
    EXPECT_FALSE(ring.singleFinish);
    // A target arriving now is parked and shown as soon as the ring is ready.
    ring.start(0.5f, false);
    EXPECT_TRUE(ring.steps.isEmpty());
    settle();
    EXPECT_EQ(ring.steps, (QList<QPair<float, float>>{{0.f, 0.5f}}));
    EXPECT_DOUBLE_EQ(ring.presentedStrokeEnd(), 0.5);
}

TEST_F(ProgressRing, KeepsOnlyTheNewestParkedTarget)
{
    settle();
    // 0.2 starts at once and is not parked. 0.3 is parked and then replaced by 0.4, so the second
    // step runs from 0.2 straight to 0.4.
    ring.start(0.2f, false);
    ring.start(0.3f, false);
    ring.start(0.4f, false);
    EXPECT_EQ(ring.waitEvent, QList<float>{0.4f});
    settle();
    EXPECT_EQ(ring.steps, (QList<QPair<float, float>>{{0.f, 0.2f}, {0.2f, 0.4f}}));
    EXPECT_NEAR(ring.presentedStrokeEnd(), 0.4, 1e-6);
}

TEST_F(ProgressRing, ATargetAboveOneSaturatesUntilAReset)
{
    settle();
    ring.start(1.2f, false);
    settle();
    // The ring already stands above 1, so this target adds no step.
    ring.start(0.5f, false);
    settle();
    EXPECT_EQ(ring.steps, (QList<QPair<float, float>>{{0.f, 1.2f}}));
    // With true the ring goes back to zero and the 0.7 is not shown. After that, 0.3 starts a step
    // from 0 again.
    ring.start(0.7f, true);
    EXPECT_FLOAT_EQ(ring.toValue, 0);
    settle();
    EXPECT_DOUBLE_EQ(ring.presentedStrokeEnd(), 0);
    ring.start(0.3f, false);
    settle();
    EXPECT_EQ(ring.steps.back(), (QPair<float, float>{0.f, 0.3f}));
}

TEST_F(ProgressRing, FullRingDoesNotMoveTheNextStartingPoint)
{
    settle();
    ring.start(0.4f, false);
    settle();
    // Fills the ring to 1.0 but leaves the remembered value at 0.4, which is where the next step
    // begins.
    ring.restart();
    EXPECT_DOUBLE_EQ(ring.presentedStrokeEnd(), 1.0);
    settle();
    ring.start(0.5f, false);
    settle();
    EXPECT_EQ(ring.steps.back(), (QPair<float, float>{0.4f, 0.5f}));
}

TEST(ProgressRingWithoutLayers, StoresTargetsAndAnimatesNothing)
{
    RecordingRing ring;
    // Without origianDraw() there is nothing to animate, yet the target is kept both in toValue
    // and in waitEvent.
    ring.start(0.3f, false);
    ring.restart();
    EXPECT_FLOAT_EQ(ring.toValue, 0.3f);
    EXPECT_EQ(ring.waitEvent, QList<float>{0.3f});
    EXPECT_FALSE(ring.hasAnimation());
}
