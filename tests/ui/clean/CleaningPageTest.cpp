/*
 * Runs the cleaning page in its two layouts and checks its feature buttons, the windows they open
 * and its dark strip. A test that needs its own module list puts it in the registry first;
 * showPage then builds the page in a host widget, and the page fills its buttons from the
 * registry. A press opens the feature's window or shows the one already kept in cleanInitWindow,
 * and logs an event either way.
 */
#include "CleanTestEnvironment.h"

#include "engines/usage/TelvaneEvent.h"
#include "platform/Appearance.h"
#include "ui/clean/BottomCleanMainViewController.h"
#include "ui/kit/BtnBackgroundView.h"
#include "ui/kit/MainBtnView.h"
#include "ui/kit/View.h"
#include "ui/shell/BottomCommontTabViewController.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/ShellScenes.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

using namespace cleantest;

namespace {

// The registry with its cleaning module replaced by the first `count` of
// `titles` (identifiers equal to positions) in variant `version`.
QList<ModuleInfoRef> registryWith(const QString &version, const QStringList &titles)
{
    // The list is a copy, and a matching feature is copied before it is changed, so the registry
    // stays as it was until the caller passes the result to setModelInfo. Features follow the
    // order of the titles, and a title without a match adds nothing.
    QList<ModuleInfoRef> modules = Modules::modelInfo();
    const ModuleInfoRef pro = modules.at(1);
    QList<FeatureInfo> features;
    for (const QString &title : titles)
        for (const FeatureInfo &f : pro->featureInfo)
            if (f.title == title) {
                features << f;
                // Button tags and window keys use this number, so it has to equal the new
                // position. Duplicate Finder is 7 in the full registry and becomes 3 as the fourth
                // title of kRegular.
                features.last().finder = features.size() - 1;
            }
    modules[1] = std::make_shared<ModuleInfo>(pro->finder, pro->kind, pro->typeID, pro->title, pro->image,
                                              pro->description, version, features);
    return modules;
}

const QStringList kRegular{"System Junk", "Similar Photo", "Large & Old Files", "Duplicate Finder"};

class CleaningPage : public ::testing::Test
{
protected:
    // The cleaning page as the main window shows it: the tab controller
    // with both layouts, shown with the module's variant.
    BottomCleanMainViewController *showPage(const QString &version)
    {
        return shelltest::showMainPage<BottomCleanMainTabView, BottomCleanMainViewController>(
            host, MainPageScene::regularClean, MainPageScene::proClean, version);
    }

    // Members are destroyed in reverse order, so the host goes while the environment still stands.
    CleanEnvironment env;
    QWidget host;
};

struct LayoutCase {
    const char *name;
    const char *version;
    int children; // child index shown
    int buttons;  // buttons of the layout
};

class Layouts : public CleaningPage, public ::testing::WithParamInterface<LayoutCase>
{};

TEST_P(Layouts, EachVariantShowsItsButtonsFromTheRegistry)
{
    const auto &c = GetParam();
    const QString version = QLatin1String(c.version);
    Modules::setModelInfo(version == "pro" ? Modules::modelInfo() : registryWith(version, kRegular));
    env.bundle.writePlist("fr.lproj/English.strings", QVariantMap{{"System Junk", "Fichiers inutiles"}});
    SwitchLanguageService::changeLanguage("fr");
    BottomCleanMainViewController *page = showPage(version);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(),
              QLatin1String(c.children == 0 ? MainPageScene::regularClean : MainPageScene::proClean));
    // A wrong count stops the test here, because the loop below reads a button at each position.
    ASSERT_EQ(page->btnDict.size(), c.buttons);
    EXPECT_EQ(page->btnBGDict.size(), c.buttons);
    EXPECT_EQ(page->btnBGShadowDict.size(), c.buttons);
    const ModuleInfoRef module = page->modelInfo().at(1);
    for (int i = 0; i < c.buttons; ++i) {
        MainBtnView *b = page->btnDict[i];
        EXPECT_EQ(BottomCleanMainViewController::tagOf(b), module->featureInfo[i].finder);
        EXPECT_EQ(b->imageName, module->featureInfo[i].image);
        EXPECT_EQ(b->btnShadowView, page->btnBGShadowDict[i]);
        ASSERT_TRUE(page->btnBGShadowDict[i]->layer());
        EXPECT_TRUE(page->btnBGShadowDict[i]->layer()->gradient.has_value());
    }
    EXPECT_EQ(page->btnDict[0]->attributedTitle().string, "Fichiers inutiles");

    // A language change reaches both layouts.
    env.bundle.writePlist("de.lproj/English.strings", QVariantMap{{"System Junk", "Systemmüll"}});
    // The page is already shown, so its existing buttons have to take the new text without another
    // showPage.
    SwitchLanguageService::changeLanguage("de");
    EXPECT_EQ(page->btnDict[0]->attributedTitle().string, QString::fromUtf8("Systemmüll"));

    // Appearing again leaves one set of buttons and lists of the layout's size.
    page->viewWillAppear();
    EXPECT_EQ(page->btnDict.size(), c.buttons);
    // Counting the child widgets catches old buttons that have left btnDict but still sit on the
    // page.
    EXPECT_EQ(page->findChildren<MainBtnView *>().size(), c.buttons);
}

INSTANTIATE_TEST_SUITE_P(Variants, Layouts,
                         ::testing::Values(LayoutCase{"regular", "regular", 0, 4}, LayoutCase{"pro", "pro", 1, 8}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CleaningPage, APressOpensTheFeatureWindowOnceAndLogsEveryPress)
{
    BottomCleanMainViewController *page = showPage("pro");
    MainBtnView *junk = page->btnDict[0];
    junk->click();
    // A missing key would give a null window, which the lines below use, so the test stops here if
    // nothing opened.
    ASSERT_TRUE(page->cleanInitWindow().contains(0));
    CleanWindowControllerProtocol *window = page->cleanInitWindow().value(0);
    auto *controller = qobject_cast<MainWindowController *>(window->windowController());
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(window->featureInfo()->title, "System Junk");
    EXPECT_EQ(window->modelInfo(), page->modelInfo().at(1)) << "the shared module record";
    ASSERT_TRUE(env.usage->waitFor(1));
    EXPECT_EQ(env.usage->events().at(0).name, TelvaneEvent::menuButton);
    EXPECT_EQ(env.usage->events().at(0).attributes.value("title").toString(), "System Junk");

    controller->close();
    // Closing keeps the entry under key 0, so this press shows the same window again. It is still
    // logged, which makes two events.
    junk->click();
    EXPECT_EQ(page->cleanInitWindow().value(0), window) << "the same window again";
    EXPECT_TRUE(controller->window()->isVisible());
    ASSERT_TRUE(env.usage->waitFor(2));

    page->btnDict[7]->click();
    ASSERT_TRUE(page->cleanInitWindow().contains(7));
    EXPECT_NE(page->cleanInitWindow().value(7), window);
    EXPECT_EQ(page->cleanInitWindow().value(7)->featureInfo()->title, "Duplicate Finder");
    EXPECT_EQ(page->cleanInitWindow().size(), 2);

    page->handleEvent(page);
    EXPECT_EQ(page->cleanInitWindow().size(), 2) << "a sender that is not a feature button does nothing";
}

TEST_F(CleaningPage, AShortRegistryLeavesTheLastButtonsUnwired)
{
    // Three features meet four buttons: buttons 0 to 2 are filled, while button 3 gets no image
    // and its press opens nothing.
    Modules::setModelInfo(registryWith("regular", kRegular.mid(0, 3)));
    BottomCleanMainViewController *page = showPage("regular");
    ASSERT_EQ(page->btnDict.size(), 4);
    EXPECT_EQ(BottomCleanMainViewController::tagOf(page->btnDict[2]), 2);
    EXPECT_TRUE(page->btnDict[3]->imageName.isEmpty());
    page->btnDict[3]->click();
    EXPECT_TRUE(page->cleanInitWindow().isEmpty());
}

TEST_F(CleaningPage, TheDarkStripFollowsTheMainWindow)
{
    BottomCleanMainViewController *page = showPage("pro");
    EXPECT_EQ(page->darkTopShadowView, nullptr) << "light: no strip is made";
    // The main window is created before the switch to dark because the strip follows its look.
    // After each switch the test calls setDrakTopShadowView itself to update the page.
    SceneFactory::instantiateWindowController("Main", "RootMainWindowController");
    Appearance::shared().setForcedName(Appearance::darkAqua);
    page->setDrakTopShadowView();
    ASSERT_NE(page->darkTopShadowView, nullptr);
    QWidget *strip = page->darkTopShadowView;
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->height(), 8);
    Appearance::shared().setForcedName(Appearance::aqua);
    page->setDrakTopShadowView();
    // Light hides the strip but keeps the object, so the next dark switch can show the same one.
    EXPECT_FALSE(strip->isVisible());
    Appearance::shared().setForcedName(Appearance::darkAqua);
    page->setDrakTopShadowView();
    EXPECT_EQ(page->darkTopShadowView, strip) << "the same strip again";
}

} // namespace
