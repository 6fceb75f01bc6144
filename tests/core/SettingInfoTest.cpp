/*
 * Checks how product settings are looked up in the edition's property list. Most tests write a
 * small list into a temporary test bundle and then ask for single values or for the whole map;
 * another goes through the four shipped editions. A key without a text entry answers with its own
 * name, whereas a list that is missing or isn't a dictionary ends the program. Nothing is kept
 * between look-ups, so a rewritten file counts at once.
 */
#include "core/SettingInfo.h"

#include "support/TestBundle.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

class SettingInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four of the six entries are texts, the other two a number and a list. Both a prefixed
        // and a plain support link are present, with different values, so a look-up that mixed up
        // the two keys would be seen.
        bundle.writePlist(QStringLiteral("ZentidyProSetting.plist"),
                          QVariantMap{{"quorvexsupport_link", "https://support.test/"},
                                      {"product_name", "Zentidy Pro"},
                                      {"Confirm", "Delete"},
                                      {"count", qint64(3)},
                                      {"list", QVariantList{"a", "b"}},
                                      {"support_link", "https://unprefixed.test/"}});
    }
    testsupport::TestBundle bundle;
};

} // namespace

TEST_F(SettingInfoTest, TextEntriesAnswerAndMissingKeysStandForThemselves)
{
    EXPECT_EQ(SettingInfo::valueOf("quorvexsupport_link"), "https://support.test/");
    EXPECT_EQ(SettingInfo::valueOf("product_name"), "Zentidy Pro");
    EXPECT_EQ(SettingInfo::valueOf("Confirm"), "Delete");
    // An absent key comes back unchanged, so a caller can't tell a missing entry from one whose
    // text equals its key.
    EXPECT_EQ(SettingInfo::valueOf("Cancel"), "Cancel");
    EXPECT_EQ(SettingInfo::valueOf("quorvexhome_link"), "quorvexhome_link");
}

TEST_F(SettingInfoTest, EntriesThatAreNotTextsAreLeftOut)
{
    EXPECT_EQ(SettingInfo::valueOf("count"), "count");
    EXPECT_EQ(SettingInfo::valueOf("list"), "list");
    const auto all = SettingInfo::AllSettings();
    EXPECT_FALSE(all.contains("count"));
    // Six entries were written, and the number and the list are dropped, which leaves four.
    EXPECT_EQ(all.size(), 4);
}

TEST_F(SettingInfoTest, EveryLookUpReadsTheResourceAgain)
{
    EXPECT_EQ(SettingInfo::valueOf("product_name"), "Zentidy Pro");
    // Replaces the whole file after a first successful look-up. A cached dictionary would still
    // answer with the old name.
    bundle.writePlist(QStringLiteral("ZentidyProSetting.plist"), QVariantMap{{"product_name", "Renamed"}});
    EXPECT_EQ(SettingInfo::valueOf("product_name"), "Renamed");
}

TEST(SettingInfoShippedTest, EveryEditionNamesItsProductAndPrefixesItsLinks)
{
    testsupport::TestBundle bundle;
    // Each edition is paired with the prefix its link keys carry: for ZentidyPro the support link
    // is stored under "quorvexsupport_link".
    const std::pair<const char *, const char *> editions[] = {
        {"ZentidyPro", "quorvex"}, {"Zentidy", "moraxi"}, {"Sweepdale", "kestrove"}, {"SweepdaleVorn", "ombrith"}};
    for (const auto &[fileName, company] : editions) {
        // The edition decides which property list is read, so it has to be set before the settings
        // are fetched in each round.
        bundle.setEdition(fileName, company);
        const auto all = SettingInfo::AllSettings();
        EXPECT_TRUE(all.contains("product_name")) << fileName;
        for (const char *link : {"support_link", "home_link", "product_link", "help_link", "feedback_link",
                                 "facebook_link", "ntfs-guide_link", "update_link"}) {
            const QString key = QLatin1String(company) + QLatin1String(link);
            EXPECT_TRUE(all.contains(key)) << fileName << " " << link;
            // The shipped editions name no real host: every address, a mail
            // address too, is under ".example".
            const QUrl url(all.value(key));
            const QString host =
                url.scheme() == QLatin1String("mailto") ? url.path().section(QLatin1Char('@'), -1) : url.host();
            EXPECT_TRUE(host.endsWith(QLatin1String(".example")))
                << fileName << " " << link << ": " << url.toString().toStdString();
        }
    }
}

using SettingInfoDeathTest = SettingInfoTest;

// EXPECT_EXIT runs the look-up in a child process, so the exit doesn't end the test run. It asks
// for exit code 1 and for the name of the file in the error output.
TEST_F(SettingInfoDeathTest, AMissingResourceStopsTheProgram)
{
    bundle.remove(QStringLiteral("ZentidyProSetting.plist"));
    EXPECT_EXIT(SettingInfo::valueOf("product_name"), ::testing::ExitedWithCode(1), "ZentidyProSetting");
}

TEST_F(SettingInfoDeathTest, AResourceThatIsNotADictionaryStopsTheProgram)
{
    // The file is a readable property list, but its root is a list. This has to be told apart from
    // a missing file, which is why another message is expected.
    bundle.writePlist(QStringLiteral("ZentidyProSetting.plist"), QVariantList{"a"});
    EXPECT_EXIT(SettingInfo::valueOf("product_name"), ::testing::ExitedWithCode(1), "not a property-list");
}
