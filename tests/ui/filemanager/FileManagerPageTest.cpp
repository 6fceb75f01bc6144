// The file manager's page in a real toolkit window.

#include "ToolKitTestEnvironment.h"
#include "support/TestSupport.h"

#include "ui/filemanager/FileManagerOverViewViewController.h"
#include "ui/filemanager/FileManagerScenes.h"
#include "ui/kit/BtnView.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

// Opens the tool in a window, checks the page's texts, then clicks through to the file view and
// checks the selected tab and the recorded status.
TEST(FileManagerPage, ShowsTheToolAndMovesToViewFiles)
{
    toolkittest::ToolKitEnvironment env;
    registerFileManagerScenes();
    ToolKitMainWindowController *w = env.openWindow(toolkittest::ToolKitEnvironment::tool("FileManager"));
    ToolKitBottomViewTabViewController *tabs = toolkittest::ToolKitEnvironment::tabsOf(w);
    ASSERT_EQ(tabs->selectedTabViewItemIndex(), 8);
    auto *page = qobject_cast<FileManagerOverViewViewController *>(tabs->childViewController(8));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->titleLabel->text(), "File Manager");
    EXPECT_FALSE(page->descLabel->text().isEmpty());
    EXPECT_EQ(page->backBtn->toolTip(), "Back to Home");

    QTest::mouseClick(page->viewFileBtn, Qt::LeftButton);
    // The tab change may land after the click returns, so it is waited for; the status is read
    // only once tab 11 is selected.
    ASSERT_TRUE(testsupport::spinUntil([tabs] { return tabs->selectedTabViewItemIndex() == 11; }));
    // The status map is keyed by the same identifier the window was opened with.
    EXPECT_EQ(toolkittest::ToolKitEnvironment::rootOf(w)->viewStatus.value("FileManager"),
              ToolKitSuperViewController::statusEnum::watchFile);
}
