/*
 * Checks how locale identifiers are split into subtags, what the machine's provider knows of
 * locales and their names, and how a test can put its own provider in place. The splitting cases
 * need no provider, while the other tests go through LocaleProvider::current(), which a scope
 * object redirects for as long as it lives.
 */
#include "platform/LocaleProvider.h"

#include "platform/FixedLocaleProvider.h"

#include <gtest/gtest.h>

struct PartsCase {
    const char *identifier;
    const char *language, *script, *region, *variant;
};

class LocaleProviderPartsTest : public ::testing::TestWithParam<PartsCase>
{};

TEST_P(LocaleProviderPartsTest, SplitsAnIdentifierIntoItsSubtags)
{
    const PartsCase &c = GetParam();
    const LocaleProvider::Parts p = LocaleProvider::parts(QString::fromUtf8(c.identifier));
    EXPECT_EQ(p.language, QString::fromUtf8(c.language));
    EXPECT_EQ(p.script, QString::fromUtf8(c.script));
    EXPECT_EQ(p.region, QString::fromUtf8(c.region));
    EXPECT_EQ(p.variant, QString::fromUtf8(c.variant));
}

// The shape of a subtag decides its place: Hans with four letters is a script, US and 419 are
// regions, and an empty region lets POSIX follow as the variant. The first subtag is the language
// even with four letters, as in "Base". "1x" can't be one, and then the valid US is dropped too.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, LocaleProviderPartsTest,
    ::testing::Values(PartsCase{"fr", "fr", "", "", ""}, PartsCase{"en_US", "en", "", "US", ""},
                      PartsCase{"en-US", "en", "", "US", ""}, PartsCase{"zh_Hans_CN", "zh", "Hans", "CN", ""},
                      PartsCase{"zh-Hans", "zh", "Hans", "", ""}, PartsCase{"tk_Cyrl", "tk", "Cyrl", "", ""},
                      PartsCase{"en_US_POSIX", "en", "", "US", "POSIX"}, PartsCase{"es_419", "es", "", "419", ""},
                      PartsCase{"ca_ES_VALENCIA", "ca", "", "ES", "VALENCIA"},
                      PartsCase{"en__POSIX", "en", "", "", "POSIX"}, PartsCase{"tlh", "tlh", "", "", ""},
                      PartsCase{"Base", "Base", "", "", ""}, PartsCase{"", "", "", "", ""},
                      PartsCase{"1x_US", "", "", "", ""}));

TEST(LocaleProvider, QtBackendKnowsLanguagesRegionsAndScripts)
{
    const LocaleProvider &qt = LocaleProvider::current();
    // A copy that can be changed, as removeDuplicates works in place and returns how many it took
    // out.
    QStringList ids = qt.availableIdentifiers();
    for (const char *id : {"fr", "fr_CA", "en_US", "en_GB", "zh_TW", "zh_Hant", "zh_Hant_TW", "sr_Latn"})
        EXPECT_TRUE(ids.contains(QString::fromUtf8(id))) << id;
    EXPECT_FALSE(ids.contains("C"));
    EXPECT_EQ(ids.removeDuplicates(), 0);
    EXPECT_EQ(qt.posixName("fr"), QStringLiteral("French"));
    EXPECT_EQ(qt.posixName("de"), QStringLiteral("German"));
    EXPECT_EQ(qt.displayName("fr_CA"), QStringLiteral("French (Canada)"));
    EXPECT_EQ(qt.displayName("zz"), std::nullopt);
    // parts() accepts "Base" as a language, but no such language is known, so it has no name to
    // show.
    EXPECT_EQ(qt.displayName("Base"), std::nullopt);
}

TEST(LocaleProvider, ATestProviderReplacesTheMachinesForAScope)
{
    FixedLocaleProvider fixed;
    fixed.preferred = {"ja-JP"};
    {
        ScopedLocaleProvider scope(fixed);
        EXPECT_EQ(LocaleProvider::current().preferredLanguages(), QStringList{"ja-JP"});
    }
    // Leaving the scope must take the provider out again, since `fixed` ends with this test.
    EXPECT_NE(&LocaleProvider::current(), &fixed);
}
