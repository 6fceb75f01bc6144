/*
 * Checks how a cleaning screen reads and writes the selection marks held in its feature window's
 * record. SetUp opens a window on three prepared categories and takes its root controller as the
 * screen. The selection tests call the screen's methods with a box and label of their own, then
 * read the result back through categories(). The last test switches the appearance and watches the
 * scan screen rebuild its views.
 */
#include "CleanTestEnvironment.h"
#include "ui/toolkit/ToolKitRecords.h"

#include "core/ByteCount.h"
#include "platform/Appearance.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/clean/CleanRootViewController.h"
#include "ui/clean/ScanViewController.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ScanAnimationView.h"
#include "ui/shell/RootMainWindowController.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace cleantest;

namespace {

DetailInfoRef rec(qint64 findex, qint64 size, int state, QList<DetailInfoRef> children = {})
{
    // The size comes before the state in this helper but after it in the toolkit's call, so the
    // two change places here.
    return toolkittest::record(findex, state, size, std::move(children));
}

// A System Junk window whose categories already hold results.
class ScreenOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FeatureInfo feature = CleanEnvironment::cleaning()->featureInfo.first();
        feature.categoryInfo = feature.categoryInfo.mid(0, 3);
        feature.categoryInfo[0].details = {rec(0, 1000, 0), rec(1, 2000, 0, {rec(0, 500, 0), rec(1, 1500, 0)})};
        feature.categoryInfo[1].details = {rec(0, 4000, 1)};
        feature.categoryInfo[2].details = {};
        // Every mark is cleared before category 1 is turned on to match its one ticked record. The
        // window therefore starts with marks 0, 1, 0.
        for (CategoryInfo &c : feature.categoryInfo)
            c.state = 0;
        feature.categoryInfo[1].state = 1;
        window = env.openWindow(feature);
        screen = qobject_cast<CleanRootViewController *>(window->contentViewController());
    }
    // The list is a copy, so a category's state read here is a snapshot. The detail records in it
    // are shared references, so a write to a record's state through the copy reaches the window.
    QList<CategoryInfo> categories() const { return window->featureInfo()->categoryInfo; }

    CleanEnvironment env;
    MainWindowController *window = nullptr;
    CleanSuperViewController *screen = nullptr;
    CheckBtn box;
    QLabel label;
};

TEST_F(ScreenOperations, HeadersShowTheWindowsMarks)
{
    // Marks 0, 1, 0 are neither all on nor all off, which gives the mixed value -1.
    screen->updateLaftSelectAll(&box, &label);
    EXPECT_EQ(box.state(), -1);
    EXPECT_EQ(label.text(), "Select All");
    screen->updateRightSelectAll(&box, &label, 1);
    EXPECT_EQ(box.state(), 1);
    EXPECT_EQ(label.text(), "Deselect All");
    screen->updateRightSelectAll(&box, &label, -1);
    EXPECT_EQ(box.state(), 0);
    EXPECT_EQ(label.text(), "Select All");
}

TEST_F(ScreenOperations, ACategoryRowOfAFilteredListWritesTheWindowsRecord)
{
    box.setState(-1);
    int current = 5;
    EXPECT_EQ(screen->getAndUpdatLeftState(&box, nullptr, current), -1) << "a box outside any table has no row";
    EXPECT_EQ(current, -1);
    EXPECT_EQ(box.state(), 1) << "a click never leaves the box mixed";

    // Row 1 of this list is the window's category 0, so the write has to find its target by the
    // category and not by the row number.
    const QList<CategoryInfo> shown{categories()[2], categories()[0]};
    screen->leftCategoryClickUpdateInfo(1, &box, shown);
    EXPECT_EQ(categories()[0].state, 1);
    EXPECT_EQ(categories()[0].details[1]->children[1]->state, 1);
    screen->leftCategoryClickUpdateInfo(0, &box, shown);
    EXPECT_EQ(categories()[2].state, 0) << "a category without records stays off";
}

TEST_F(ScreenOperations, TheItemHeaderWritesEveryItemOfTheShownCategory)
{
    box.setState(1);
    screen->rightDetailClickUpdateInfo(&box, 0, nullptr);
    EXPECT_EQ(categories()[0].state, 1);
    EXPECT_EQ(categories()[0].details[0]->state, 1);
    EXPECT_EQ(categories()[0].details[1]->children[0]->state, 1);
    EXPECT_EQ(categories()[1].state, 1) << "other categories keep their marks";
}

TEST_F(ScreenOperations, SelectionLabelAndRecomputedMarksFollowTheRecords)
{
    screen->updateSelectSizeTextFieldInCategory(categories(), &label);
    EXPECT_EQ(label.text(), "Selection " + ByteCount::string(4000));
    categories()[0].details[0]->state = 1;
    // Category 0 now has its 1000 record on and its 2000 record off, so its recomputed mark is
    // mixed.
    screen->duplicateUpdateLeftCategoryState();
    EXPECT_EQ(categories()[0].state, -1);
    EXPECT_EQ(categories()[2].state, 0);
}

TEST_F(ScreenOperations, TheScanScreenFollowsTheAppearance)
{
    auto *tabs = qobject_cast<CleanBottomTabViewController *>(screen->childViewController(1));
    auto *scan = qobject_cast<ScanViewController *>(tabs->childViewController(0));
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->darkTopShadowView, nullptr) << "light: no strip";
    SceneFactory::instantiateWindowController("Main", "RootMainWindowController");
    // A QPointer turns null once its object is deleted, which tells a rebuilt view from a
    // repainted one.
    const QPointer<ScanAnimationView> lightSweep = scan->animaCycle;
    Appearance::shared().setForcedName(Appearance::darkAqua);
    ASSERT_NE(scan->darkTopShadowView, nullptr);
    EXPECT_TRUE(scan->darkTopShadowView->isVisible());
    EXPECT_TRUE(lightSweep.isNull()) << "the rings were built again in the dark theme";
    EXPECT_NE(scan->animaCycle, nullptr);
    Appearance::shared().setForcedName(Appearance::aqua);
    EXPECT_FALSE(scan->darkTopShadowView->isVisible());
}

} // namespace
