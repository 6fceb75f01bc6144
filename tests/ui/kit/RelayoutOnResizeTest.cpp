#include "ui/kit/RelayoutOnResize.h"

#include <QResizeEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A screen whose child fills its left half, placed by hand; its own
// resizeEvent() notes where the child stood at that moment.
class HalfScreen : public QWidget
{
public:
    HalfScreen()
    {
        child = new QWidget(this);
        relayoutOnResize(this, [this] {
            ++layouts;
            child->setGeometry(0, 0, width() / 2, height());
        });
    }

    QWidget *child = nullptr;
    int layouts = 0;
    QRect childSeenByResizeEvent;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        childSeenByResizeEvent = child->geometry();
    }
};

struct ResizeCase {
    const char *name;
    bool shownFirst; // resized while shown, or resized hidden and shown after
    QSize size;
};

class RelayoutOnResize : public ::testing::TestWithParam<ResizeCase>
{};

TEST_P(RelayoutOnResize, TheLayoutFollowsEachSizeBeforeTheViewsOwnResizeEvent)
{
    const ResizeCase &c = GetParam();
    HalfScreen screen;
    // Laid out once when it is asked for, before any resize.
    EXPECT_EQ(screen.layouts, 1);
    if (c.shownFirst)
        screen.show();
    screen.resize(c.size);
    if (!c.shownFirst)
        screen.show();
    const QRect expected(0, 0, c.size.width() / 2, c.size.height());
    EXPECT_EQ(screen.child->geometry(), expected);
    EXPECT_EQ(screen.childSeenByResizeEvent, expected);
    EXPECT_GT(screen.layouts, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RelayoutOnResize,
                         ::testing::Values(ResizeCase{"WhileShown", true, QSize(300, 120)},
                                           ResizeCase{"WhileHidden", false, QSize(240, 90)},
                                           ResizeCase{"ShrunkWhileShown", true, QSize(41, 17)}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
