/*
 * Checks the screen that sets the size limit of the duplicate search: which typed texts are
 * stored, which are refused with a dialog, and what a change of appearance does to the field. The
 * limit lives in DuplicateService, outside the screen, so each test starts and ends with a reset.
 * The tests work the screen through its text field and OK button.
 */
#include "ShellTestEnvironment.h"

#include "engines/duplicates/DuplicateService.h"
#include "platform/Appearance.h"
#include "ui/duplicates/DuplicateConfigureViewController.h"
#include "ui/duplicates/DuplicateScenes.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/shell/NeighbourScreens.h"
#include "ui/shell/SceneFactory.h"
#include "ui/shell/WindowController.h"

#include <QMainWindow>

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

struct EntryCase {
    const char *name;
    const char *text;
    std::optional<qint64> stored; // none: the "Fail" dialog, nothing stored
};

class DuplicateConfigure : public ::testing::TestWithParam<EntryCase>
{
protected:
    void SetUp() override
    {
        env = std::make_unique<shelltest::ShellEnvironment>();
        DuplicateService::resetForTesting();
        // Joins title and text with a bar so that one comparison covers the whole dialog, and
        // answers 0 at once so that no test waits for a click.
        UIUtil::setDialogPresenterForTesting([this](const UIUtil::Alert &alert) {
            alerts << alert.messageText + QLatin1Char('|') + alert.informativeText;
            return 0;
        });
    }
    void TearDown() override
    {
        DuplicateService::resetForTesting();
        env.reset();
    }
    std::unique_ptr<shelltest::ShellEnvironment> env;
    QStringList alerts;
};

TEST_P(DuplicateConfigure, OnlyAWholeSizeInRangeIsStored)
{
    DuplicateConfigureViewController screen;
    // Called by hand because the test never shows the screen; it fills the field with the stored
    // limit, 512 after the reset.
    screen.viewWillAppear();
    EXPECT_EQ(screen.bottomEnterValueTextField->text(), "512");
    screen.bottomEnterValueTextField->setText(QString::fromUtf8(GetParam().text));
    screen.bottomOKBtn->click();
    // Asks whether a value is present, not whether it is non-zero, so the "Zero" case with a
    // stored 0 comes this way.
    if (GetParam().stored) {
        EXPECT_EQ(DuplicateService::limitSize(), *GetParam().stored);
        EXPECT_TRUE(alerts.isEmpty());
    } else {
        EXPECT_EQ(DuplicateService::limitSize(), 512);
        EXPECT_EQ(alerts, QStringList{"Fail|The number entered can only be an integer"});
        EXPECT_EQ(screen.bottomEnterValueTextField->text(), QString::fromUtf8(GetParam().text));
    }
}

// Blanks around the number and a plus sign are accepted. 8796093022209 is 2^43 + 1 and fits a
// qint64, so its refusal comes from a range limit and not from an overflowing conversion.
INSTANTIATE_TEST_SUITE_P(Entries, DuplicateConfigure,
                         ::testing::Values(EntryCase{"Plain", "1024", 1024}, EntryCase{"Zero", "0", 0},
                                           EntryCase{"BlanksAround", " 42 ", 42}, EntryCase{"Plus", "+42", 42},
                                           EntryCase{"Negative", "-3", std::nullopt},
                                           EntryCase{"Empty", "", std::nullopt},
                                           EntryCase{"Fraction", "4.5", std::nullopt},
                                           EntryCase{"TooLarge", "8796093022209", std::nullopt},
                                           EntryCase{"Hexadecimal", "0x10", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

// Runs once and without a parameter, so GetParam() must not be called here.
TEST_F(DuplicateConfigure, TheWindowIsTitledAndRestyledOnAnAppearanceChange)
{
    registerDuplicateScenes();
    WindowController *controller = SceneFactory::instantiateWindowController(
        QStringLiteral("Main"), QStringLiteral("DuplicateConfigureWindowController"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(DuplicateConfigureWindowController::windowController, controller);
    EXPECT_EQ(controller->window()->windowTitle(), "Duplicate Configure");
    auto *screen = qobject_cast<DuplicateConfigureViewController *>(controller->contentViewController());
    ASSERT_NE(screen, nullptr);
    screen->viewWillAppear();
    screen->bottomEnterValueTextField->setText(QStringLiteral("77"));

    // The appearance object is shared beyond this test, so the earlier setting is kept here and
    // put back before the end.
    const std::optional<QString> forced = Appearance::shared().forcedName();
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Dark");
    EXPECT_EQ(screen->bottomEnterValueTextField->text(), "512") << "restyled, so the stored value is shown again";
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameAqua"));
    EXPECT_EQ(UIInfo::colorModel(), "Light");
    Appearance::shared().setForcedName(forced);
    delete controller;
}

} // namespace
