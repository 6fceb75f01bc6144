/*
 * Checks the outline of the two side bands and the pixels and colour of the left one, rendering it
 * into a transparent image.
 */
#include "ui/kit/LeftScanView.h"

#include <gtest/gtest.h>

#include <QImage>

TEST(SidePanels, BandsAreAPairTurnedHalfATurn)
{
    const QRectF left = LeftScanView::bandOutline().boundingRect();
    EXPECT_NEAR(left.left(), 0, 0.1);
    EXPECT_NEAR(left.right(), 137.12, 0.1);
    EXPECT_LT(left.bottom(), 138);
    const QRectF right = RightScanView::bandOutline().boundingRect();
    // A half turn maps (x, y) to (137 - x, 274 - y), so a left band ending at x 137.12 puts the
    // right one's left edge at -0.12.
    EXPECT_NEAR(right.left(), 137 - left.right(), 0.01);
    EXPECT_NEAR(right.top(), 274 - left.bottom(), 0.01);
}

TEST(SidePanels, TheBandIsPaintedAtTheBottomLeftAndNothingElse)
{
    LeftScanView view;
    view.resize(200, 200);
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // On the band near its top end (y up 120 at x 3) and off it (the centre).
    EXPECT_GT(qAlpha(image.pixel(3, 200 - 120)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 100)), 0);
    EXPECT_EQ(qAlpha(image.pixel(150, 10)), 0);
    EXPECT_EQ(view.gradientColor(), QColor::fromRgbF(171 / 255.f, 225 / 255.f, 243 / 255.f, 0.6f));
}
