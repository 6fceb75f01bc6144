/*
 * Checks how the edition's file name and company are read from a bundle's Info.plist and how a
 * company is classed as maker or partner. EditionTest points the main bundle at a temporary
 * directory and clears the values AppModuleService keeps, so a test must write its list before the
 * first read. CompanyClassTest passes strings straight to the classifiers, and ShippedEditionTest
 * opens the edition directories of the source tree.
 */
#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/PropertyList.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The bundle root and the kept values belong to the whole process, so the fixture changes both
// before a test and puts both back afterwards.
class EditionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Bundle::setMainRoot(dir.path());
        // Without this, a value read by an earlier test would be returned in place of the one the
        // test writes.
        AppModuleService::resetForTesting();
    }
    void TearDown() override
    {
        AppModuleService::resetForTesting();
        // Later tests in the same program expect the shared fixture bundle as the main one.
        Bundle::setMainRoot(testsupport::fixture("bundle"));
    }
    void writeInfo(const QVariantMap &info) { ASSERT_TRUE(testsupport::writePlist(dir.filePath("Info.plist"), info)); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(EditionTest, ReadsBothValuesVerbatim)
{
    // The leading and the trailing space must survive the read, and "ombrith " with its space
    // still counts as a partner.
    writeInfo({{"File Name", " SweepdaleVorn"}, {"Company", "ombrith "}});
    EXPECT_EQ(AppModuleService::fileName(), QStringLiteral(" SweepdaleVorn"));
    EXPECT_EQ(AppModuleService::companyName(), QStringLiteral("ombrith "));
    EXPECT_TRUE(AppModuleService::isPartnerEdition());
    EXPECT_FALSE(AppModuleService::isMakerEdition());
}

TEST_F(EditionTest, ValuesAreReadOnceAndEditsWhileRunningChangeNothing)
{
    writeInfo({{"File Name", "Zentidy"}, {"Company", "moraxi"}});
    EXPECT_EQ(AppModuleService::fileName(), QStringLiteral("Zentidy"));
    EXPECT_EQ(AppModuleService::companyName(), QStringLiteral("moraxi"));
    // The file on disk now differs from what was read, so the old values below can only come from
    // memory.
    writeInfo({{"File Name", "Sweepdale"}, {"Company", "kestrove"}});
    EXPECT_EQ(AppModuleService::fileName(), QStringLiteral("Zentidy"));
    EXPECT_EQ(AppModuleService::companyName(), QStringLiteral("moraxi"));
}

TEST_F(EditionTest, ConcurrentFirstReadsAllSeeTheSameText)
{
    writeInfo({{"File Name", "ZentidyPro"}, {"Company", "quorvex"}});
    std::vector<std::thread> threads;
    std::vector<QString> seen(16);
    // Each thread writes its own element, so the vector needs no lock. The index is captured by
    // value because the loop goes on changing it while the threads start.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = AppModuleService::fileName(); });
    // The joins make every write visible before the main thread compares the texts.
    for (auto &t : threads)
        t.join();
    for (const QString &s : seen)
        EXPECT_EQ(s, QStringLiteral("ZentidyPro"));
}

TEST_F(EditionTest, FormedNamesAreBareConcatenations)
{
    writeInfo({{"File Name", "Zentidy"}, {"Company", "moraxi"}});
    const QString f = AppModuleService::fileName();
    EXPECT_EQ(f + "Setting", QStringLiteral("ZentidySetting"));
    EXPECT_EQ(f + "Light" + "UI", QStringLiteral("ZentidyLightUI"));
    // No separator is added and no letter is raised, hence the small c in the middle.
    EXPECT_EQ(f + "changeLanguage", QStringLiteral("ZentidychangeLanguage"));
}

using EditionDeathTest = EditionTest;

TEST_F(EditionDeathTest, MissingFileNameStopsNamingTheKey)
{
    writeInfo({{"Company", "quorvex"}});
    // EXPECT_EXIT runs the call in a child process and matches the text against its stderr, so the
    // exit does not end the test program.
    EXPECT_EXIT(AppModuleService::fileName(), ::testing::ExitedWithCode(1), "\"File Name\"");
}

TEST_F(EditionDeathTest, NonTextCompanyStopsNamingTheKey)
{
    // The number is a valid list value but not text. The file name beside it still reads, so the
    // stop concerns the company alone.
    writeInfo({{"File Name", "ZentidyPro"}, {"Company", qint64(3)}});
    EXPECT_EQ(AppModuleService::fileName(), QStringLiteral("ZentidyPro"));
    EXPECT_EXIT(AppModuleService::companyName(), ::testing::ExitedWithCode(1), "\"Company\"");
}

TEST_F(EditionDeathTest, BundleWithoutInformationListStops)
{
    // No list was written: the temporary directory is still empty.
    EXPECT_EXIT(AppModuleService::companyName(), ::testing::ExitedWithCode(1), "Company");
}

struct CompanyCase {
    const char *company;
    bool maker;
    bool partner;
};

class CompanyClassTest : public ::testing::TestWithParam<CompanyCase>
{};

TEST_P(CompanyClassTest, MatchesWordsCaseSensitivelyMakerFirst)
{
    const QString company = QString::fromUtf8(GetParam().company);
    EXPECT_EQ(AppModuleService::isMakerCompany(company), GetParam().maker);
    EXPECT_EQ(AppModuleService::isPartnerCompany(company), GetParam().partner);
}

// The words match anywhere in the text, as in "aquorvexb", but "Quorvex" with a capital matches
// neither class. "moraxi ombrith" holds a word of each class and counts as maker only.
INSTANTIATE_TEST_SUITE_P(Words, CompanyClassTest,
                         ::testing::Values(CompanyCase{"quorvex", true, false}, CompanyCase{"com.quorvex", true, false},
                                           CompanyCase{"aquorvexb", true, false},
                                           CompanyCase{"the moraxi", true, false}, CompanyCase{"Quorvex", false, false},
                                           CompanyCase{"kestrove", false, true}, CompanyCase{"xombrith", false, true},
                                           CompanyCase{"moraxi ombrith", true, false}, CompanyCase{"", false, false},
                                           CompanyCase{"acme", false, false}));

struct EditionCase {
    const char *edition;
    bool maker;
};

class ShippedEditionTest : public ::testing::TestWithParam<EditionCase>
{};

TEST_P(ShippedEditionTest, InfoListNamesItsEditionAndCompanyClass)
{
    // The bundle is opened by its path, so neither the main root nor the kept values play a part.
    const auto info =
        Bundle(QStringLiteral(ZENTIDY_SOURCE_DIR "/resources/editions/") + QString::fromUtf8(GetParam().edition))
            .infoDictionary();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->value("File Name").toString(), QString::fromUtf8(GetParam().edition));
    const QString company = info->value("Company").toString();
    EXPECT_EQ(AppModuleService::isMakerCompany(company), GetParam().maker);
    // A shipped edition must fall in exactly one class, so the partner answer is the opposite of
    // the maker one.
    EXPECT_EQ(AppModuleService::isPartnerCompany(company), !GetParam().maker);
    EXPECT_FALSE(info->value("CFBundleIdentifier").toString().isEmpty());
    EXPECT_FALSE(info->value("CFBundleShortVersionString").toString().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(All, ShippedEditionTest,
                         ::testing::Values(EditionCase{"ZentidyPro", true}, EditionCase{"Zentidy", true},
                                           EditionCase{"Sweepdale", false}, EditionCase{"SweepdaleVorn", false}));
