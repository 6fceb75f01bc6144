#include "ui/kit/BtnBackgroundView.h"

#include "ui/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

using kittest::enter;
using kittest::leave;

} // namespace

TEST(HoverShadows, FeatureBackgroundTightensOnHover)
{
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
