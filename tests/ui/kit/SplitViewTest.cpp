/*
 * Checks how wide the dividers of the split views are and that a divider key is a four-character
 * prefix followed by the index.
 */
#include "ui/kit/SplitView.h"

#include <gtest/gtest.h>

TEST(SplitViews, DividerThicknesses)
{
    SplitView hidden;
    EXPECT_DOUBLE_EQ(hidden.dividerThickness(), 0.0);
    MainViewSplitView main;
    EXPECT_DOUBLE_EQ(main.dividerThickness(), 0.0);
    main.setShowThickness(1.0);
    EXPECT_DOUBLE_EQ(main.dividerThickness(), 1.0);
    main.resize(100, 100);
    main.show();
    EXPECT_EQ(main.handleWidth(), 1);
}

TEST(SplitViews, DividerKeysArePrefixAndIndex)
{
    const QString prefix = JSplitView::dividerKeyPrefix();
    ASSERT_EQ(prefix.size(), 4);
    EXPECT_TRUE(prefix.endsWith('_'));
    EXPECT_EQ(JSplitView::dividerKeyFromIndex(0), prefix + "0");
    EXPECT_EQ(JSplitView::dividerKeyFromIndex(12), prefix + "12");
    // A negative index keeps its sign and is not clamped.
    EXPECT_EQ(JSplitView::dividerKeyFromIndex(-3), prefix + "-3");
    // Both calls must return the same queue, or its serial order would mean nothing between
    // callers.
    EXPECT_EQ(JSplitView::quene(), JSplitView::quene());
    EXPECT_TRUE(JSplitView::quene()->isSerial());
}
