// The registries' titles and descriptions are shown through the strings
// tables; a text a table lacks shows in English whatever the language.
#include "core/PropertyList.h"
#include "core/SwitchLanguageService.h"
#include "core/UserDefaults.h"
#include "support/TestBundle.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

namespace {

// The tables and registries are read from the source tree here, so they can be compared with what
// the built bundle shows in the last test.
const QString kSource = QStringLiteral(ZENTIDY_SOURCE_DIR "/resources/bundle/");

// Walks a property list of any depth and gathers the texts stored under "title" or "description".
// Maps and lists are entered recursively; other values end the descent. Because the result is a
// set, a title shared by several editions is kept once.
void collect(const QVariant &node, QSet<QString> &texts)
{
    if (node.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = node.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if ((it.key() == QLatin1String("title") || it.key() == QLatin1String("description"))
                && it.value().typeId() == QMetaType::QString)
                texts.insert(it.value().toString());
            // Done for each value, whatever its key, since categories with titles of their own lie
            // deeper down.
            collect(it.value(), texts);
        }
    } else if (node.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : node.toList())
            collect(item, texts);
    }
}

// Every title and description of the four editions' registries, both
// generations.
QSet<QString> registryTexts()
{
    QSet<QString> texts;
    for (const char *edition : {"ZentidyPro", "Zentidy", "Sweepdale", "SweepdaleVorn"}) {
        for (const char *kind : {"Modules", "Feature"}) {
            const QString path = kSource + QLatin1String(edition) + QLatin1String(kind) + QStringLiteral(".plist");
            const auto root = PropertyList::readFile(path);
            EXPECT_TRUE(root.has_value()) << path.toStdString();
            // A file that fails to load has already been reported, and the remaining ones are
            // still collected.
            if (root)
                collect(*root, texts);
        }
    }
    return texts;
}

// Loads one language's table from the source tree. On failure it returns an empty map, so the
// translation test then lists every text as missing besides the failure reported here.
QVariantMap table(const QString &code)
{
    const auto root = PropertyList::readFile(kSource + code + QStringLiteral(".lproj/English.strings"));
    EXPECT_TRUE(root && root->typeId() == QMetaType::QVariantMap) << code.toStdString();
    return root ? root->toMap() : QVariantMap();
}

// Runs each test once per language code, against a built bundle and a defaults folder of its own.
class StringsCoverage : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(defaultsDir.isValid());
        // Language changes are stored in the user defaults, so these are pointed at a temporary
        // folder. The preferred languages are fixed as well; otherwise the machine's own settings
        // could decide the starting language.
        UserDefaults::setDirectoryForTesting(defaultsDir.path());
        SwitchLanguageService::resetForTesting();
        SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"en-US"});
    }
    void TearDown() override
    {
        // The override and the loaded language are static and would otherwise reach into the next
        // test. Passing nullopt takes the override away.
        SwitchLanguageService::setPreferredLanguagesForTesting(std::nullopt);
        SwitchLanguageService::resetForTesting();
    }

    testsupport::TestBundle bundle;
    QTemporaryDir defaultsDir;
};

TEST(RegistryTexts, AreFoundInTheShippedRegistries)
{
    const QSet<QString> texts = registryTexts();
    // A few the screens show, so an empty collection cannot pass below.
    for (const char *text : {"User Cache Files", "Caches that applications keep.", "Similar Pictures", "Uninstaller"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text;
}

TEST_P(StringsCoverage, EveryRegistryTitleAndDescriptionHasATranslation)
{
    const QString code = QLatin1String(GetParam());
    const QVariantMap entries = table(code);
    QStringList missing;
    for (const QString &text : registryTexts()) {
        const QVariant value = entries.value(text);
        // An entry of another type or one made up of blanks counts as missing, since it would
        // leave nothing readable on the screen.
        if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty())
            missing << text;
    }
    // A QSet has no fixed order, so the list is sorted to give the same message on every run.
    // Gathering first also names all missing texts at once.
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << code.toStdString() << " lacks: " << missing.join(" | ").toStdString();
}

TEST_P(StringsCoverage, TheBuiltBundleShowsTheTablesTextsInTheChosenLanguage)
{
    const QString code = QLatin1String(GetParam());
    const QVariantMap entries = table(code);
    SwitchLanguageService::changeLanguage(code);
    // A refused code would leave another language active, and each comparison below would then
    // fail for a misleading reason.
    ASSERT_EQ(SwitchLanguageService::getCurrentLanguage(), code);
    // Compares the service's answer with the source table. If an entry is missing, the expected
    // text is empty while the service shows the key, so the gap fails here too.
    for (const QString &text : registryTexts())
        EXPECT_EQ(SwitchLanguageService::getLocalString(text), entries.value(text).toString())
            << code.toStdString() << ": " << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, StringsCoverage,
                         ::testing::Values("en", "de", "es", "fr", "it", "ja", "ko", "nl", "pl", "ru", "zh-Hant"),
                         [](const auto &info) {
                             // gtest doesn't accept a hyphen in a test name, so "zh-Hant" becomes
                             // "zhHant".
                             QString name = QLatin1String(info.param);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

} // namespace
