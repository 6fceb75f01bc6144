/*
 * Drives the Wi-Fi tool's screens with a fake wireless backend: the intro page, the detail page
 * with its two categories, the speed test button and the chooser that opens the network list. The
 * tests act through the controllers' own methods instead of mouse events, then read labels,
 * visibility and tab indexes. Moves between intro and detail page slide, so a test has to wait for
 * the tab index before it reads the next page. The Wi-Fi sources, the speed program and the list
 * window are static state, which is why they are reset when a test ends.
 */
#include "FakeWifi.h"
#include "ToolKitTestEnvironment.h"

#include "engines/wifi/WiFiInfo.h"
#include "support/TestSupport.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/View.h"
#include "ui/wifi/WiFiDetailCategoryDD.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/TableView.h"
#include "ui/wifi/WIFIDetailViewController.h"
#include "ui/wifi/WIFIInfoViewController.h"
#include "ui/wifi/WIFINetworkSpeedViewController.h"
#include "ui/wifi/WIFINetworkSweepingViewController.h"
#include "ui/wifi/WIFIOverViewViewController.h"
#include "ui/wifi/WifiScenes.h"
#include "ui/wifi/WifiSystemCheck.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using toolkittest::ToolKitEnvironment;

class WifiScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerWifiScenes();
        backend = std::make_shared<FakeWifiBackend>();
        backend->states.append(FakeWifiBackend::station(QStringLiteral("wlan0"), QStringLiteral("Cafe")));
        WiFiInfo::setDefaultSources(backend, std::make_shared<FakeHostFiles>(env.temp.path()));
    }
    // The list window is held by a static pointer and outlives the test body that opened it; left
    // open, it would be reused by the next test that asks for the list. It is deleted before the
    // fake sources are removed, since its screen was built on them.
    void TearDown() override
    {
        if (WIFIInfoWindowController::windowController)
            delete WIFIInfoWindowController::windowController.data();
        WiFiInfo::setDefaultSources(nullptr, nullptr);
        WifiSystemCheck::setRestrictedForTesting(std::nullopt);
    }

    // A move between screens ends with its slide; true once `tab` is shown.
    static bool shows(ToolKitBottomViewTabViewController *tabs, int tab)
    {
        // The slide needs a running event loop, so the index is polled through spinUntil instead
        // of being read right after the action.
        return testsupport::spinUntil([tabs, tab] { return tabs->selectedTabViewItemIndex() == tab; });
    }

    ToolKitEnvironment env;
    std::shared_ptr<FakeWifiBackend> backend;
};

TEST_F(WifiScreens, TheIntroPageLeadsToThePageAndBack)
{
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool(QStringLiteral("WiFi")));
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(w);
    // In this window tab 4 holds the intro page and tab 5 the detail page; the tool opens on 4.
    auto *intro = qobject_cast<WIFIOverViewViewController *>(tabs->childViewController(4));
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 4);
    EXPECT_EQ(intro->titleLabel->text(), SwitchLanguageService::getLocalString(QStringLiteral("WiFi Analysis")));
    EXPECT_FALSE(intro->descLabel->text().isEmpty());
    EXPECT_FALSE(intro->imageView->image().isNull()) << "the intro picture";
    intro->setView();
    EXPECT_EQ(intro->analysisBgView->layer()->cornerRadius, 20);

    intro->analysisAction();
    ASSERT_TRUE(shows(tabs, 5));
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 5);
    auto *page = qobject_cast<WIFIDetailViewController *>(tabs->childViewController(5));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    // The page takes the window's whole height.
    EXPECT_FALSE(ToolKitEnvironment::rootOf(w)->splitView->widget(0)->isVisible());

    page->backAction();
    ASSERT_TRUE(shows(tabs, 4));
    EXPECT_EQ(tabs->selectedTabViewItemIndex(), 4);
    EXPECT_EQ(ToolKitEnvironment::rootOf(w)->viewStatus.value(QStringLiteral("WiFi")),
              ToolKitSuperViewController::statusEnum::overview);
    EXPECT_TRUE(ToolKitEnvironment::rootOf(w)->splitView->widget(0)->isVisible());
}

TEST_F(WifiScreens, CategoriesSwitchThePagesAndTheTestButton)
{
    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool(QStringLiteral("WiFi")));
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(w);
    qobject_cast<WIFIOverViewViewController *>(tabs->childViewController(4))->analysisAction();
    ASSERT_TRUE(shows(tabs, 5));
    auto *page = qobject_cast<WIFIDetailViewController *>(tabs->childViewController(5));
    ASSERT_NE(page, nullptr);
    const FeatureInfo wifi = ToolKitEnvironment::tool(QStringLiteral("WiFi"));
    ASSERT_EQ(wifi.categoryInfo.size(), 2);
    const QString first = SwitchLanguageService::getLocalString(wifi.categoryInfo[0].title);
    const QString second = SwitchLanguageService::getLocalString(wifi.categoryInfo[1].title);

    EXPECT_EQ(page->categoryTableView->model()->rowCount(), 2);
    EXPECT_EQ(page->currentCategoryIndex(), 0);
    EXPECT_EQ(page->topFeatureTitleTextField->text(), first);
    EXPECT_EQ(page->featureTitleTextField->text(), first);
    // Above the page, its title is read once.
    const auto titlesShown = [&page](const QString &title) {
        // Two fields of the page hold this title, so their texts alone cannot show that it is read
        // once. Labels in the top bar that are visible and carry the title add 1, others 0; a
        // second visible copy would make the sum 2.
        int shown = 0;
        for (QLabel *label : page->rightTopCustomView->findChildren<QLabel *>())
            shown += label->isVisible() && label->text() == title;
        return shown;
    };
    EXPECT_EQ(titlesShown(first), 1);
    EXPECT_EQ(page->featureTextField->text(),
              SwitchLanguageService::getLocalString(QStringLiteral("WiFi")) + " "
                  + SwitchLanguageService::getLocalString(QStringLiteral("Analysis")));
    EXPECT_TRUE(page->cleanBtn->isVisible());
    EXPECT_EQ(page->childTabViewController->selectedTabViewItemIndex(), 0);

    // Calls the delegate as choosing row 1 in the table would. The category index, the child page
    // and the title change before the call returns, so the checks need no wait. The Test button
    // belongs to the first category, so it and its background are hidden here.
    page->cateDD->shouldSelectRow(page->categoryTableView, 1);
    EXPECT_EQ(page->currentCategoryIndex(), 1);
    EXPECT_EQ(page->childTabViewController->selectedTabViewItemIndex(), 1);
    EXPECT_EQ(page->featureTitleTextField->text(), second);
    EXPECT_FALSE(page->cleanBtn->isVisible());
    EXPECT_FALSE(page->cleanBtnBg->isVisible());
    EXPECT_NE(qobject_cast<WIFINetworkSweepingViewController *>(page->childTabViewController->childViewController(1)),
              nullptr);

    // Back and forward again: the same row and page.
    page->backAction();
    ASSERT_TRUE(shows(tabs, 4));
    qobject_cast<WIFIOverViewViewController *>(tabs->childViewController(4))->analysisAction();
    ASSERT_TRUE(shows(tabs, 5));
    // The page object is kept while the intro is shown, so the category chosen before the trip is
    // still selected.
    EXPECT_EQ(page->currentCategoryIndex(), 1);
    EXPECT_EQ(page->childTabViewController->selectedTabViewItemIndex(), 1);

    page->cateDD->shouldSelectRow(page->categoryTableView, 0);
    EXPECT_TRUE(page->cleanBtn->isVisible());
    EXPECT_EQ(page->cleanBtn->text(), SwitchLanguageService::getLocalString(QStringLiteral("Test")));
}

TEST_F(WifiScreens, TheTestButtonSaysTestingWhileATestRuns)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("speed"));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The pause keeps the program running long enough for the checks below to see the busy button.
    // The last line is what the speed page later shows as its download value.
    f.write("#!/bin/sh\nsleep 0.3\necho 'Download: 1 Mbit/s'\n");
    f.close();
    // The shell named in the script's first line has to read the file, and starting it needs the
    // execute bit, so both permissions are set.
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    WIFINetworkSpeedViewController::setSpeedTestProgramForTesting(program);

    ToolKitMainWindowController *w = env.openWindow(ToolKitEnvironment::tool(QStringLiteral("WiFi")));
    ToolKitBottomViewTabViewController *tabs = ToolKitEnvironment::tabsOf(w);
    qobject_cast<WIFIOverViewViewController *>(tabs->childViewController(4))->analysisAction();
    ASSERT_TRUE(shows(tabs, 5));
    auto *page = qobject_cast<WIFIDetailViewController *>(tabs->childViewController(5));
    auto *speed = qobject_cast<WIFINetworkSpeedViewController *>(page->childTabViewController->childViewController(0));
    ASSERT_NE(speed, nullptr);

    page->featureAction();
    EXPECT_FALSE(page->cleanBtn->isEnabled());
    EXPECT_EQ(page->cleanBtn->text(), SwitchLanguageService::getLocalString(QStringLiteral("Testing")));
    // Restyling during the test keeps the running title.
    page->setView();
    EXPECT_EQ(page->cleanBtn->text(), SwitchLanguageService::getLocalString(QStringLiteral("Testing")));

    // The spy can be connected after the start because the end of the test arrives through the
    // event loop, which wait runs.
    QSignalSpy ended(speed, &WIFINetworkSpeedViewController::speedTestEnded);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(page->cleanBtn->isEnabled());
    EXPECT_EQ(page->cleanBtn->text(), SwitchLanguageService::getLocalString(QStringLiteral("Test")));
    EXPECT_EQ(speed->downloadTextField->text(), QStringLiteral("1 Mbit/s"));
    // The program path is static, so it is cleared here; a later speed test would otherwise look
    // for a script whose folder is deleted with this test.
    WIFINetworkSpeedViewController::setSpeedTestProgramForTesting(std::nullopt);
}

TEST_F(WifiScreens, TheChooserOpensOneListWindowInTheModeAsked)
{
    WIFINetworkSweepingViewController chooser;
    chooser.show();
    EXPECT_EQ(chooser.historyTextField->text(),
              SwitchLanguageService::getLocalString(QStringLiteral("Historical Connection")));
    EXPECT_EQ(chooser.nearbyBtn->text(), SwitchLanguageService::getLocalString(QStringLiteral("Show")));

    // Both chooser actions share one static window. The first call creates it; later ones reuse it
    // and switch the kind of the list inside, 1 for history and 0 for nearby.
    chooser.historyAction();
    QPointer<WindowController> first = WIFIInfoWindowController::windowController;
    ASSERT_TRUE(first);
    auto *list = qobject_cast<WIFIInfoViewController *>(first->contentViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, 1);
    EXPECT_EQ(list->featureTextField->text(), SwitchLanguageService::getLocalString(QStringLiteral("History WiFi")));

    chooser.historyAction();
    EXPECT_EQ(WIFIInfoWindowController::windowController, first) << "the same window comes forward";

    chooser.nearByAction();
    EXPECT_EQ(WIFIInfoWindowController::windowController, first);
    EXPECT_EQ(list->kind, 0);

    // Where the system refuses it, the nearby button only says so.
    WifiSystemCheck::setRestrictedForTesting(true);
    // Set back to 1 by hand, since the step before left it at 0: a refused nearByAction that still
    // changed the mode would then be noticed.
    list->kind = 1;
    chooser.nearByAction();
    EXPECT_EQ(list->kind, 1);
    ASSERT_FALSE(env.dialogs.isEmpty());
    EXPECT_EQ(env.dialogs.last().title, SwitchLanguageService::getLocalString(QStringLiteral("Error")));
    EXPECT_EQ(env.dialogs.last().text,
              SwitchLanguageService::getLocalString(QStringLiteral("This feature cannot be used above macOS 10.14")));
}

} // namespace
