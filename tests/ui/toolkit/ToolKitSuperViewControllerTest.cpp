/*
 * Checks the base screen of the toolkit as the link between its widgets and the feature record
 * held by its window. Header clicks go from the check box through the screen into the window's
 * categories, and header updates go the other way, from the categories to the box and label. The
 * screen reaches the record through windowDelegate, which each test sets itself when it needs one,
 * so the case without a window can be tried as well. The selection label and the open panel are
 * static helpers and use no window.
 */
#include "ToolKitRecords.h"
#include "ToolKitTestEnvironment.h"

#include "core/ByteCount.h"
#include "ui/kit/CheckBtn.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>

using namespace toolkittest;

namespace {

// A window protocol holding a feature record, as the toolkit window does.
class FakeWindow : public ToolKitWindowProtocol
{
public:
    // The controller, the module record and the first responder are stubs: null or empty to read,
    // and ignored when set.
    QObject *windowController() const override { return nullptr; }
    void setWindowController(QObject *) override {}
    std::optional<FeatureInfo> featureInfo() const override { return feature; }
    void setFeatureInfo(std::optional<FeatureInfo> f) override
    {
        feature = std::move(f);
        // Counts the writes that come through the protocol. Tests fill the feature field directly,
        // so their own set-up is not counted.
        ++writes;
    }
    ModuleInfoRef modelInfo() const override { return {}; }
    void setModelInfo(ModuleInfoRef) override {}
    QObject *firstResponse() const override { return nullptr; }
    void setFirstResponse(QObject *) override {}

    std::optional<FeatureInfo> feature;
    int writes = 0;
};

// The window is declared before the screen and so outlives it, which keeps the screen's plain
// pointer to it valid. The pointer is not set here.
class ToolKitScreen : public ::testing::Test
{
protected:
    ToolKitEnvironment env;
    FakeWindow window;
    ToolKitSuperViewController screen;
    CheckBtn box;
    QLabel label;
};

TEST_F(ToolKitScreen, TheItemHeaderClickIsWrittenBackIntoTheWindowsFeature)
{
    const DetailInfoRef first = record(0, 0, 10, {record(0, 0, 4), record(1, 0, 6)});
    const DetailInfoRef second = record(1, 0, 5);
    FeatureInfo feature;
    feature.categoryInfo = {category({first, second}, 0)};
    window.feature = feature;
    screen.windowDelegate = &window;

    box.setState(1);
    // The box already holds its new state when this is called, as after a real click, and the
    // screen passes that state on to category 0.
    screen.rightDetailClickUpdateInfo(&box, 0);
    EXPECT_EQ(window.feature->categoryInfo[0].state, 1);
    // The items are shared records, so the change can be read from the test's own references, down
    // to the children.
    for (const DetailInfoRef &d : {first, first->children[0], first->children[1], second})
        EXPECT_EQ(d->state, 1);

    // Switching off must reach just as far as switching on did.
    box.setState(0);
    screen.rightDetailClickUpdateInfo(&box, 0);
    EXPECT_EQ(window.feature->categoryInfo[0].state, 0);
    for (const DetailInfoRef &d : {first, first->children[0], first->children[1], second})
        EXPECT_EQ(d->state, 0);
}

TEST_F(ToolKitScreen, WithoutAWindowAHeaderClickChangesNothingAndHeadersReadEmpty)
{
    const DetailInfoRef item = record(0, 0, 1);
    box.setState(1);
    // No delegate is set yet, so there is no feature to change and the call has to return quietly.
    screen.rightDetailClickUpdateInfo(&box, 0);
    EXPECT_EQ(item->state, 0);

    // Set to on first, so that the 0 expected below can only come from the update.
    box.setState(1);
    screen.updateRightSelectAll(&box, &label, 0);
    EXPECT_EQ(box.state(), 0);
    EXPECT_EQ(label.text(), "Select All");

    // The other empty case: a window is there and has a feature, but its category list is empty.
    window.feature = FeatureInfo{}; // a window without categories
    screen.windowDelegate = &window;
    box.setState(1);
    screen.updateLaftSelectAll(&box, &label);
    EXPECT_EQ(box.state(), 0);
    EXPECT_EQ(window.writes, 0) << "headers only read";
}

TEST_F(ToolKitScreen, HeadersReadTheGivenListBeforeTheWindows)
{
    FeatureInfo feature;
    feature.categoryInfo = {category({record(0, 1, 1), record(1, 1, 1)}, 1)};
    window.feature = feature;
    screen.windowDelegate = &window;

    // No list is passed, so the window's category decides: both items are on, which gives 1.
    screen.updateRightSelectAll(&box, &label, 0);
    EXPECT_EQ(box.state(), 1);
    EXPECT_EQ(label.text(), "Deselect All");

    // Made to differ from the window's list in both headers: the items of the first category are
    // on and off, and the categories' own marks are 0 and 1.
    const QList<CategoryInfo> given{category({record(0, 1, 1), record(1, 0, 1)}, 0), category({record(0, 1, 1)}, 1)};
    screen.updateRightSelectAll(&box, &label, 0, given);
    EXPECT_EQ(box.state(), -1);
    EXPECT_EQ(label.text(), "Select All");

    // The marks 0 and 1 give a mixed box. The next call leaves the list out and falls back to the
    // window's single category, which is on.
    screen.updateLaftSelectAll(&box, &label, given);
    EXPECT_EQ(box.state(), -1);
    screen.updateLaftSelectAll(&box, &label);
    EXPECT_EQ(box.state(), 1) << "the window's categories";
}

TEST_F(ToolKitScreen, TheSelectionLabelShowsTheSelectedSize)
{
    const QList<CategoryInfo> categories{
        category({record(0, 1, 100), record(1, -1, 30, {record(0, 1, 10), record(1, 0, 20)}), record(2, 0, 50)}, -1)};
    ToolKitSuperViewController::updateSelectSizeTextFieldInCategory(categories, &label);
    // 100 from the selected item plus 10 from the selected child of the mixed one; the item of 50
    // is off and adds nothing.
    EXPECT_EQ(label.text(), "Selection " + ByteCount::string(110));
    ToolKitSuperViewController::updateSelectSizeTextFieldInCategory({}, &label);
    EXPECT_EQ(label.text(), "Selection " + ByteCount::string(0));
}

TEST_F(ToolKitScreen, AnOpenPanelIsMadeAsAskedAndHidesHiddenFiles)
{
    struct Case {
        bool files, dirs, multiple;
        QFileDialog::FileMode mode;
    };
    // Allowing several files changes the mode from ExistingFile to ExistingFiles, and asking for
    // folders only gives Directory.
    for (const Case &c :
         {Case{true, false, false, QFileDialog::ExistingFile}, Case{true, false, true, QFileDialog::ExistingFiles},
          Case{false, true, false, QFileDialog::Directory}}) {
        // The panel is handed over to the caller, so the test owns it and deletes it after each
        // case.
        std::unique_ptr<QFileDialog> panel(ToolKitSuperViewController::getOpenPanel(c.files, c.dirs, c.multiple));
        EXPECT_EQ(panel->fileMode(), c.mode);
        EXPECT_FALSE(panel->filter() & QDir::Hidden);
        // The panel is only made here; showing it is left to the caller.
        EXPECT_FALSE(panel->isVisible());
    }
}

} // namespace
