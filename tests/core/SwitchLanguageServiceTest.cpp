/*
 * Checks how the interface language is chosen, remembered and used for look-ups. A valid stored
 * choice comes first; without one, the first preferred language of the system decides, and the
 * first text look-up stores the outcome. changeLanguage stores a choice, switches the table and
 * then notifies observers before it returns. The service's state is static, so the fixture resets
 * it around each test and keeps the defaults in a temporary folder. The last test compares the
 * shipped tables with each other.
 */
#include "core/SwitchLanguageService.h"

#include "core/NotificationCenter.h"
#include "core/PropertyList.h"
#include "core/UserDefaults.h"
#include "support/TestBundle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(defaultsDir.isValid());
        UserDefaults::setDirectoryForTesting(defaultsDir.path());
        SwitchLanguageService::resetForTesting();
        // A known starting point for tests that don't care about detection. Those that do replace
        // it before their first look-up, because that look-up fixes the language.
        SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"en-US"});
    }
    void TearDown() override
    {
        // Both calls undo static state: first the made-up system languages, then whatever language
        // the test left loaded.
        SwitchLanguageService::setPreferredLanguagesForTesting(std::nullopt);
        SwitchLanguageService::resetForTesting();
    }
    // Reads the defaults entry directly and not through the service, so a test can tell a language
    // that was only detected from one that was saved.
    static QVariant stored() { return UserDefaults::standard()->value("ZentidyProSwitchLanguageService"); }
    // Plants a value under the service's key without going through changeLanguage, which makes it
    // possible to store things that the service itself would refuse.
    static void store(const QVariant &value)
    {
        auto d = UserDefaults::standard();
        d->setValue("ZentidyProSwitchLanguageService", value);
        d->sync();
    }

    testsupport::TestBundle bundle;
    QTemporaryDir defaultsDir;
};

// The system's preferred languages as one comma-separated text, and the code that detection should
// give for them.
struct DetectCase {
    const char *preferred;
    const char *code;
};

class DetectTest : public ::testing::TestWithParam<DetectCase>
{};

} // namespace

TEST_P(DetectTest, FirstPreferredLanguageDecides)
{
    // Skipping empty parts turns the empty text into an empty list; otherwise it would be a list
    // holding one empty language.
    const QStringList preferred = QString::fromUtf8(GetParam().preferred).split(',', Qt::SkipEmptyParts);
    EXPECT_EQ(SwitchLanguageService::detectLanguage(preferred), QString::fromUtf8(GetParam().code));
}

// Detection goes by the start of the first entry and minds the case, so "fr-CA" gives "fr" but
// "FR-fr" falls back to "en". Later entries aren't considered: "sv-SE,fr-FR" gives "en" although
// French is available. Spanish and Chinese also fall back, even though tables for them exist.
INSTANTIATE_TEST_SUITE_P(Prefixes, DetectTest,
                         ::testing::Values(DetectCase{"fr-CA", "fr"}, DetectCase{"en-GB", "en"},
                                           DetectCase{"ja-JP", "ja"}, DetectCase{"de-AT", "de"}, DetectCase{"ko", "ko"},
                                           DetectCase{"nl-BE", "nl"}, DetectCase{"pl-PL", "pl"}, DetectCase{"ru", "ru"},
                                           DetectCase{"it-CH", "it"}, DetectCase{"es-ES", "en"},
                                           DetectCase{"zh-Hant-TW", "en"}, DetectCase{"pt-BR", "en"},
                                           DetectCase{"FR-fr", "en"}, DetectCase{"", "en"},
                                           DetectCase{"sv-SE,fr-FR", "en"}),
                         [](const ::testing::TestParamInfo<DetectCase> &info) {
                             QString name = QString::fromUtf8(info.param.preferred);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             // Other characters than letters and digits become underscores, and
                             // the index keeps the names unique and never empty: "fr-CA" is
                             // p0_fr_CA, and the empty input is p13_.
                             return QStringLiteral("p%1_%2").arg(info.index).arg(name).toStdString();
                         });

TEST_F(LanguageTest, FirstLookUpDetectsStoresAndTranslates)
{
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"fr-BE", "en"});
    // Shows that the value found after the look-up was put there by the look-up itself.
    EXPECT_FALSE(stored().isValid());
    EXPECT_EQ(SwitchLanguageService::getLocalString("Settings"), QStringLiteral("Réglages"));
    EXPECT_EQ(stored().toString(), "fr");
}

TEST_F(LanguageTest, CurrentLanguageBeforeAnyLookUpIsDetectedButNotStored)
{
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"ko-KR"});
    EXPECT_EQ(SwitchLanguageService::getCurrentLanguage(), "ko");
    // Asking for the current language has no lasting effect. Only a text look-up or an explicit
    // change writes the choice.
    EXPECT_FALSE(stored().isValid());
}

TEST_F(LanguageTest, AStoredChoiceWinsOverTheSystem)
{
    store("ja");
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"de-DE"});
    EXPECT_EQ(SwitchLanguageService::getCurrentLanguage(), "ja");
    EXPECT_EQ(SwitchLanguageService::getLocalString("Cancel"), QStringLiteral("キャンセル"));
}

TEST_F(LanguageTest, AStoredValueThatIsNotOneOfTheElevenIsNoChoice)
{
    // A value of the wrong type, a text shaped like a path, and a plausible but unsupported code.
    // Each has to be treated as if nothing were stored.
    for (const QVariant &bad :
         {QVariant(qint64(3)), QVariant(QStringLiteral("../../etc")), QVariant(QStringLiteral("sv"))}) {
        // The round before left a loaded language and a stored "de". The reset and the planted
        // value replace both, so that each bad value is met afresh.
        SwitchLanguageService::resetForTesting();
        store(bad);
        SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"de-CH"});
        EXPECT_FALSE(SwitchLanguageService::userLanguage().has_value());
        EXPECT_EQ(SwitchLanguageService::getCurrentLanguage(), "de");
        EXPECT_EQ(SwitchLanguageService::getLocalString("Cancel"), QStringLiteral("Abbrechen"));
        // The look-up doesn't just ignore the bad value, it overwrites it with the detected
        // language.
        EXPECT_EQ(stored().toString(), "de");
    }
}

TEST_F(LanguageTest, SpanishAndChineseComeOnlyFromTheMenu)
{
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"es-MX"});
    EXPECT_EQ(SwitchLanguageService::getLocalString("Cancel"), "Cancel");
    // The fallback is stored like any other result, so a Spanish system stays with English until
    // changeLanguage is called.
    EXPECT_EQ(stored().toString(), "en");
    SwitchLanguageService::changeLanguage("es");
    EXPECT_EQ(SwitchLanguageService::getLocalString("Cancel"), "Cancelar");
    SwitchLanguageService::changeLanguage("zh-Hant");
    EXPECT_EQ(SwitchLanguageService::getLocalString("Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(stored().toString(), "zh-Hant");
}

TEST_F(LanguageTest, ChangeAnnouncesSynchronouslyEvenForTheSameLanguage)
{
    int calls = 0;
    QString seenInHandler;
    // The handler looks up a text itself, as a screen would when it redraws. It must already get
    // the new language, so the table has to be switched before the notice goes out.
    const auto token =
        NotificationCenter::defaultCenter().addObserver("ZentidyProchangeLanguage", [&](const QVariantMap &) {
            ++calls;
            seenInHandler = SwitchLanguageService::getLocalString("Language");
        });
    SwitchLanguageService::changeLanguage("nl");
    // Checked straight after the call, with no event loop in between, so delivery has to be
    // synchronous.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenInHandler, "Taal");
    // Kept to compare the table's identity across the second change: observers are told again, but
    // the loaded table stays the same object.
    const auto table = SwitchLanguageService::getBundle();
    SwitchLanguageService::changeLanguage("nl");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(SwitchLanguageService::getBundle(), table) << "the same language is not loaded again";
    // The handler refers to local variables of this test, so it must be gone before they are.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(LanguageTest, ACodeOutsideTheElevenIsNeitherStoredNorLoaded)
{
    SwitchLanguageService::changeLanguage("pl");
    // A valid language is set first, so the refusal can be seen to leave both the stored code and
    // the loaded table as they were.
    SwitchLanguageService::changeLanguage("../pl");
    EXPECT_EQ(stored().toString(), "pl");
    EXPECT_EQ(SwitchLanguageService::getLocalString("Language"), QStringLiteral("Język"));
}

TEST_F(LanguageTest, KeysMatchExactlyAndMissingKeysShowThemselves)
{
    // Replaces the bundle's English table before the first look-up loads it. The two similar keys
    // differ only by a leading blank, so trimming would mix them up, and the number shows that an
    // entry which isn't a text counts as missing.
    bundle.writePlist("en.lproj/English.strings",
                      QVariantMap{{" in Total", "(with blank)"}, {"in Total", "(without)"}, {"n", qint64(1)}});
    EXPECT_EQ(SwitchLanguageService::getLocalString(" in Total"), "(with blank)");
    EXPECT_EQ(SwitchLanguageService::getLocalString("in Total"), "(without)");
    EXPECT_EQ(SwitchLanguageService::getLocalString("In Total"), "In Total");
    EXPECT_EQ(SwitchLanguageService::getLocalString("n"), "n");
}

TEST_F(LanguageTest, AMissingLanguageFolderShowsTheKeysAndIsTriedAgain)
{
    bundle.remove("it.lproj");
    store("it");
    EXPECT_EQ(SwitchLanguageService::getLocalString("Cancel"), "Cancel");
    // A failed load leaves no table, and it isn't remembered as final: once the file exists, the
    // next look-up finds it without a reset or a change of language.
    EXPECT_EQ(SwitchLanguageService::getBundle(), nullptr);
    bundle.writePlist("it.lproj/English.strings", QVariantMap{{"Cancel", "Annulla"}});
    EXPECT_EQ(SwitchLanguageService::getLocalString("Cancel"), "Annulla");
}

TEST_F(LanguageTest, EveryShippedTableHoldsEveryEnglishKey)
{
    const auto english = PropertyList::readFile(bundle.path("en.lproj/English.strings"));
    ASSERT_TRUE(english.has_value());
    const QVariantMap en = english->toMap();
    // An empty table would let the loops below pass without comparing anything.
    ASSERT_FALSE(en.isEmpty());
    // English shows each key as it is written, but for the keys whose shown
    // text mends a misspelling or the platform's name (the keys stay as the
    // screens look them up).
    const auto mended = [](const QString &key) {
        // These keys have to match as a whole, so that a longer key beginning with the same word
        // isn't let through. The second list holds only the beginnings of longer texts.
        static const QStringList whole{"FileManager", "Medias", "Picutre", "WiFi", "Unkown"};
        static const QStringList starts{"File in ***kb",     "Cann't",       "(1) Make your Mac", "(2) Make your Mac",
                                        "(3) Make your Mac", "(1) lnability"};
        return whole.contains(key)
            || std::any_of(starts.cbegin(), starts.cend(), [&](const QString &s) { return key.startsWith(s); });
    };
    // The exceptions are checked the other way round: a listed key must show a different text. One
    // that no longer needs mending therefore has to leave the list.
    for (auto it = en.cbegin(); it != en.cend(); ++it) {
        if (mended(it.key()))
            EXPECT_NE(it.value().toString(), it.key()) << it.key().toStdString();
        else
            EXPECT_EQ(it.value().toString(), it.key()) << "English maps each key to itself";
    }
    for (const auto &language : SwitchLanguageService::languages()) {
        const auto table = PropertyList::readFile(bundle.path(language.code + ".lproj/English.strings"));
        ASSERT_TRUE(table.has_value()) << language.code.toStdString();
        const QVariantMap map = table->toMap();
        // The keys of a QVariantMap come out sorted, so the order within the files doesn't matter.
        // Extra keys fail as well as missing ones.
        EXPECT_EQ(map.keys(), en.keys()) << language.code.toStdString();
        if (language.code != "en") {
            // A table copied from English and left untranslated would have all the right keys. One
            // word that differs from English in each of the other languages exposes it.
            EXPECT_NE(map.value("Settings"), en.value("Settings")) << language.code.toStdString();
        }
    }
}
