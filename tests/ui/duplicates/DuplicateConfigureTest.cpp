#include "ShellTestEnvironment.h"

#include "engines/duplicates/DuplicateService.h"
#include "ui/duplicates/DuplicateConfigureViewController.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/UIUtil.h"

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
    screen.viewWillAppear();
    EXPECT_EQ(screen.bottomEnterValueTextField->text(), "512");
    screen.bottomEnterValueTextField->setText(QString::fromUtf8(GetParam().text));
    screen.bottomOKBtn->click();
    if (GetParam().stored) {
        EXPECT_EQ(DuplicateService::limitSize(), *GetParam().stored);
        EXPECT_TRUE(alerts.isEmpty());
    } else {
        EXPECT_EQ(DuplicateService::limitSize(), 512);
        EXPECT_EQ(alerts, QStringList{"Fail|The number entered can only be an integer"});
        EXPECT_EQ(screen.bottomEnterValueTextField->text(), QString::fromUtf8(GetParam().text));
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, DuplicateConfigure,
                         ::testing::Values(EntryCase{"Plain", "1024", 1024}, EntryCase{"Zero", "0", 0},
                                           EntryCase{"BlanksAround", " 42 ", 42}, EntryCase{"Plus", "+42", 42},
                                           EntryCase{"Negative", "-3", std::nullopt},
                                           EntryCase{"Empty", "", std::nullopt},
                                           EntryCase{"Fraction", "4.5", std::nullopt},
                                           EntryCase{"TooLarge", "8796093022209", std::nullopt},
                                           EntryCase{"Hexadecimal", "0x10", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
