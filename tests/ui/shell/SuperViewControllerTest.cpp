/*
 * Checks what SuperViewController gives its pages: the lookup tables, access to the module
 * registry and the language change notice. A page registers for the notice when it appears and
 * drops its registrations when hidden, so the tests show, hide or delete pages around
 * changeLanguage() and count the calls that arrive.
 */
#include "ShellTestEnvironment.h"

#include "core/Modules.h"
#include "core/SwitchLanguageService.h"

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

class PageBaseTest : public ::testing::Test
{
protected:
    // Runs after env is constructed; the constructor resets the registry and would otherwise wipe
    // these modules.
    void SetUp() override { Modules::setModelInfo(makeModules(3)); }
    ShellEnvironment env;
};

// A page that does not re-apply texts.
class PlainPage : public SuperViewController
{};

} // namespace

TEST_F(PageBaseTest, TablesNameTheStoryboardsAndScenes)
{
    PlainPage page;
    // The fallback of -1 keeps a missing key apart from the valid index 0 of "regular".
    EXPECT_EQ(SuperViewController::versionDict().value("pro", -1), 1);
    EXPECT_EQ(SuperViewController::versionDict().value("regular", -1), 0);
    EXPECT_EQ(page.storyBoardCleanDict.value("pro"), "proCleanModel");
    EXPECT_EQ(page.storyBoardCleanDict.value("regular"), "regularCleanModel");
    EXPECT_EQ(page.storyBoardToolKitDict.value("pro"), "proToolKitModel");
    EXPECT_EQ(page.storyBoardToolKitDict.value("regular"), "regularToolKitModel");
    EXPECT_EQ(page.cleanProWindowNameDict.keys(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(page.cleanProWindowNameDict.value(7), "MainWindowController");
    // These keys continue where the cleaning table ends at 7, so the two ranges do not overlap.
    EXPECT_EQ(page.toolKitProWindowNameDict.keys(), QList<int>({8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(page.toolKitProWindowNameDict.value(8), "ToolKitMainWindowController");
    EXPECT_EQ(page.classification.value("Clean"), 1);
    EXPECT_EQ(page.modelInfo().size(), 3);
    // Compares the shared pointers, so an equal copy of the record would fail.
    EXPECT_EQ(page.modelInfo()[1], Modules::modelInfo()[1]) << "the records are the registry's own";
    EXPECT_TRUE(page.cleanInitWindow().isEmpty());
    EXPECT_TRUE(page.toolKitInitWindow().isEmpty());
}

TEST_F(PageBaseTest, AShownPageHearsALanguageChangeOnceAHiddenOneNot)
{
    RecordingPage page("page", nullptr);
    page.show();
    SwitchLanguageService::changeLanguage("it");
    EXPECT_EQ(page.languageCalls, 1) << "synchronously, before the change returns";

    page.hide();
    SwitchLanguageService::changeLanguage("ko");
    EXPECT_EQ(page.languageCalls, 1);

    page.show();
    SwitchLanguageService::changeLanguage("ja");
    EXPECT_EQ(page.languageCalls, 2);
}

TEST_F(PageBaseTest, EveryAppearanceWithoutADisappearanceAddsARegistration)
{
    RecordingPage page("page", nullptr);
    page.show();
    // show() made the first registration and this direct call makes a second, so one language
    // change calls the page twice. A single hide() then removes both.
    page.viewWillAppear();
    EXPECT_EQ(page.languageRegistrations(), 2);
    SwitchLanguageService::changeLanguage("nl");
    EXPECT_EQ(page.languageCalls, 2);
    page.hide();
    EXPECT_EQ(page.languageRegistrations(), 0);
}

TEST_F(PageBaseTest, APageWithoutTheProtocolIgnoresTheChange)
{
    PlainPage page;
    page.show();
    SwitchLanguageService::changeLanguage("pl");
    page.SwitchLanguage({}); // nothing to forward to
    // The page is registered even though it has no texts to re-apply; the change reaches the base
    // class and ends there.
    EXPECT_EQ(page.languageRegistrations(), 1);
}

TEST_F(PageBaseTest, ADestroyedPageIsNotCalled)
{
    QStringList log;
    auto *page = new RecordingPage("page", &log);
    page->show();
    delete page;
    // Anything logged before or during deletion is dropped, so an entry found below could come
    // only from the language change.
    log.clear();
    SwitchLanguageService::changeLanguage("ru");
    EXPECT_TRUE(log.isEmpty());
}
