/*
 * Checks how UIInfo turns theme entries into MyUI values and how its look-ups behave on lists
 * written to disk. Table rows first go straight through UIInfo::convert, the good ones compared
 * field by field and the faulty ones refused with a message. The ThemeLists tests then write Light
 * and Dark lists into a temporary bundle and read them back through the look-ups; those that end
 * the program run as exit tests. The colour mode is static state of UIInfo, so a test sets it
 * before its look-up, and FirstMode resets it around each case.
 */
#include "ui/kit/UIInfo.h"

#include "core/Bundle.h"
#include "support/TestSupport.h"
#include "ui/kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>

using kittest::rgb;
using kittest::rgba;

namespace {

// The map comes in by value, so the caller's map stays as it was. An existing key is overwritten:
// with(rgb(1, 2, 3), "red", 200.0) gives red 200 and leaves 2 and 3 alone.
QVariantMap with(QVariantMap map, const QString &key, const QVariant &value)
{
    map.insert(key, value);
    return map;
}

QVariantMap stops(const QVariantList &list)
{
    return {{QStringLiteral("colors"), list}};
}

// One row of the conversion table: the key matters as much as the entry, because its words decide
// which fields of the entry are read.
struct EntryCase {
    const char *name;
    QString key;
    QVariantMap entry;
    MyUI expected;
};

// The four button components default to 0, so a row that leaves them out also asserts that no
// button colour was picked up.
MyUI ui(QString name, double size, int weight, double r, double g, double b, double a, double br = 0, double bg = 0,
        double bb = 0, double ba = 0, QList<MyUI::Stop> gradual = {})
{
    return MyUI(std::move(name), size, weight, r, g, b, a, br, bg, bb, ba, std::move(gradual));
}

const MyUI kDefaults;

std::vector<EntryCase> entryCases()
{
    // A complete font entry with an alpha of its own; the button row extends a copy of it, so one
    // row exercises font, text and button fields together.
    QVariantMap font = rgba(10, 20, 30, 0.5);
    font.insert(QStringLiteral("name"), QStringLiteral("DejaVu Sans"));
    font.insert(QStringLiteral("size"), 18.0);
    font.insert(QStringLiteral("weight"), qint64(5));
    QVariantMap button =
        with(with(with(with(font, QStringLiteral("bred"), qint64(1)), QStringLiteral("bgreen"), qint64(2)),
                  QStringLiteral("bblue"), qint64(3)),
             QStringLiteral("balpha"), 0.3);
    // The expected values show what falls back. "title_font" has a size but no name, so it gets
    // Times-Roman at 14 with weight 12, while "bg_color" ignores the name it is given and keeps
    // Arial at 12. In the gradient row, four list elements yield three stops, since the string is
    // passed over; its last stop, built with rgb(), ends with alpha 0, whereas a colour entry
    // built with rgb() ends with alpha 1.0.
    return {
        {"ButtonFontYieldsFontTextAndButtonColours", QStringLiteral("clean_scan_button_font"), button,
         ui("DejaVu Sans", 18, 5, 10, 20, 30, 0.5, 1, 2, 3, 0.3)},
        {"FontWithoutNameIsTimesRoman", QStringLiteral("title_font"), with(rgb(1, 2, 3), "size", 14.0),
         ui("Times-Roman", 14, 12, 1, 2, 3, 1.0)},
        {"ColourKeepsArialAt12", QStringLiteral("bg_color"), with(rgb(200, 0, 0), "name", "Ignored"),
         ui("Arial", 12, 12, 200, 0, 0, 1.0)},
        {"KeyWithoutWordsKeepsEveryDefault", QStringLiteral("plain_key"), rgb(9, 9, 9), kDefaults},
        {"FontWithOnlyComponents", QStringLiteral("x_font"), rgb(255, 128, 0),
         ui("Times-Roman", 12, 12, 255, 128, 0, 1.0)},
        {"WholeRealIsAWholeNumber", QStringLiteral("x_color"), with(rgb(1, 2, 3), "red", 200.0),
         ui("Arial", 12, 12, 200, 2, 3, 1.0)},
        {"ButtonFieldsNeedTheButtonWord", QStringLiteral("x_font"), with(rgb(1, 1, 1), "balpha", 1.0),
         ui("Times-Roman", 12, 12, 1, 1, 1, 1.0)},
        {"GradientStopsInOrder", QStringLiteral("x_gradual"),
         stops({rgba(1, 2, 3, 1), rgba(4, 5, 6, 0), QStringLiteral("not a stop"), rgb(7, 8, 9)}),
         ui("Arial", 12, 12, 0, 0, 0, 1.0, 0, 0, 0, 0, {{1, 2, 3, 1}, {4, 5, 6, 0}, {7, 8, 9, 0}})},
        {"GradientWithoutColours", QStringLiteral("x_gradual"), {}, kDefaults},
        {"ColoursThatAreNotAListCountAsAbsent",
         QStringLiteral("x_gradual"),
         {{QStringLiteral("colors"), QStringLiteral("red")}},
         kDefaults},
    };
}

class EntryConversion : public ::testing::TestWithParam<EntryCase>
{};

} // namespace

TEST_P(EntryConversion, FieldsFollowTheWordsOfTheKey)
{
    const EntryCase &c = GetParam();
    QString error;
    const auto converted = UIInfo::convert(c.key, c.entry, &error);
    // Must be an ASSERT: the lines below dereference the result, which is empty when the entry is
    // refused.
    ASSERT_TRUE(converted) << error.toStdString();
    EXPECT_EQ(converted->name, c.expected.name);
    EXPECT_DOUBLE_EQ(converted->size, c.expected.size);
    EXPECT_EQ(converted->weight, c.expected.weight);
    // Covers the colours and gradient stops too; the three checks above it only make a wrong name,
    // size or weight readable in the failure output.
    EXPECT_EQ(*converted, c.expected);
}

// The row's name becomes the suffix of the test name, so it has to be unique within the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Theme, EntryConversion, ::testing::ValuesIn(entryCases()),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// The entry is a plain QVariant rather than a map, so that a row can pass something that is no
// dictionary at all.
struct FaultCase {
    const char *name;
    QString key;
    QVariant entry;
};

class EntryFaults : public ::testing::TestWithParam<FaultCase>
{};

} // namespace

TEST_P(EntryFaults, AreRefused)
{
    QString error;
    EXPECT_FALSE(UIInfo::convert(GetParam().key, GetParam().entry, &error));
    EXPECT_FALSE(error.isEmpty());
}

// These mark the edge of what convert takes: red 12.5 is refused although 200.0 passes as a whole
// number, and the text "12" is not read as a number. Alpha 0.5 is fine in a colour entry but
// refused inside a gradient stop.
INSTANTIATE_TEST_SUITE_P(Theme, EntryFaults,
                         ::testing::Values(FaultCase{"FractionalRed", "x_color", with(rgb(0, 0, 0), "red", 12.5)},
                                           FaultCase{"TextForANumber", "x_color", with(rgb(0, 0, 0), "green", "12")},
                                           FaultCase{"NumberForAName", "x_font", with(rgb(0, 0, 0), "name", qint64(3))},
                                           FaultCase{"FractionalStopField", "x_gradual", stops({rgba(0, 0, 0, 0.5)})},
                                           FaultCase{"EntryNotADictionary", "x_color", QStringLiteral("red")}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ThemeColour, AlphaIsTakenAsItStandsAndComponentsOver255)
{
    MyUI entry;
    entry.red = 255;
    entry.alpha = 0.5;
    const QColor c = entry.color();
    EXPECT_FLOAT_EQ(c.redF(), 1.0f);
    EXPECT_FLOAT_EQ(c.greenF(), 0.0f);
    // QColor keeps a channel in 16 bits, so 0.5 comes back only approximately and needs a
    // tolerance.
    EXPECT_NEAR(c.alphaF(), 0.5, 1e-4);
}

namespace {

class ThemeLists : public ::testing::Test
{
protected:
    // Built anew for each test, so no list written by one test is there for the next.
    kittest::ThemeBundle bundle;
};

} // namespace

TEST_F(ThemeLists, LookUpsReadTheListOfTheCurrentMode)
{
    bundle.writeTheme("Light", {{"bg_color", rgb(255, 255, 255)}, {"ring_gradual", stops({rgb(1, 1, 1)})}});
    bundle.writeTheme("Dark", {{"bg_color", rgb(20, 20, 20)}, {"ring_gradual", stops({rgb(2, 2, 2), rgb(3, 3, 3)})}});
    UIInfo::setColorModel("Light");
    EXPECT_EQ(UIInfo::nsColor("bg_color"), QColor(255, 255, 255));
    UIInfo::setColorModel("Dark");
    EXPECT_EQ(UIInfo::nsColor("bg_color"), QColor(20, 20, 20));
    // Two stops exist only in the Dark list; the Light one has a single stop, so a look-up still
    // on the old mode would show here.
    EXPECT_EQ(UIInfo::nsGradualColor("ring_gradual").size(), 2);
    EXPECT_EQ(UIInfo::nsFontColor("bg_color"), UIInfo::nsColor("bg_color"));
    EXPECT_EQ(UIInfo::AllUIs().size(), 2);
}

TEST_F(ThemeLists, AChangedListIsSeenAtTheNextLookUp)
{
    UIInfo::setColorModel("Light");
    bundle.writeTheme("Light", {{"bg_color", rgb(1, 1, 1)}});
    // This look-up has to come before the second write: it makes UIInfo read the first list, so
    // that the later one proves a re-read.
    EXPECT_EQ(UIInfo::nsColor("bg_color"), QColor(1, 1, 1));
    const QString list = Bundle::main().pathForResource(QStringLiteral("TestLightUI"), QStringLiteral("plist"));
    ASSERT_FALSE(list.isEmpty());
    const QDateTime first = QFileInfo(list).lastModified();
    bundle.writeTheme("Light", {{"bg_color", rgb(2, 2, 2)}, {"more_color", rgb(3, 3, 3)}});
    // Both writes can fall in one tick of a coarse file clock: give the second its own time.
    testsupport::setModified(list, first.addSecs(1));
    EXPECT_EQ(UIInfo::nsColor("bg_color"), QColor(2, 2, 2));
}

TEST_F(ThemeLists, AbsentKeyIsLeftToTheCallerOfTheWholeList)
{
    UIInfo::setColorModel("Light");
    bundle.writeTheme("Light", {{"bg_color", rgb(1, 1, 1)}});
    EXPECT_FALSE(UIInfo::AllUIs().contains("missing_color"));
}

TEST_F(ThemeLists, MissingKeyStopsTheProgram)
{
    UIInfo::setColorModel("Light");
    bundle.writeTheme("Light", {{"bg_color", rgb(1, 1, 1)}});
    // EXPECT_EXIT runs the look-up in a child process and matches the pattern against its stderr,
    // so the test program itself goes on after the exit.
    EXPECT_EXIT(UIInfo::nsColor("missing_color"), ::testing::ExitedWithCode(1), "missing_color");
}

TEST_F(ThemeLists, MissingListStopsTheProgram)
{
    // No Dark list is written in this test, so the look-up fails on the list itself and the
    // message names TestDarkUI rather than the key.
    UIInfo::setColorModel("Dark");
    EXPECT_EXIT(UIInfo::nsMyUI("bg_color"), ::testing::ExitedWithCode(1), "TestDarkUI");
}

TEST_F(ThemeLists, MalformedEntryStopsTheProgramNamingTheKey)
{
    UIInfo::setColorModel("Light");
    bundle.writeTheme("Light", {{"bg_color", rgb(1, 1, 1)}, {"bad_color", with(rgb(0, 0, 0), "red", 1.5)}});
    // The key asked for is well formed. The program stops all the same, because another entry of
    // the same list cannot be converted.
    EXPECT_EXIT(UIInfo::nsColor("bg_color"), ::testing::ExitedWithCode(1), "bad_color");
}

TEST_F(ThemeLists, FontThatIsNotInstalledStopsOnlyTheFontLookUp)
{
    UIInfo::setColorModel("Light");
    bundle.writeTheme("Light",
                      {{"a_font", with(rgb(1, 1, 1), "name", "No Such Family")},
                       {"b_font", with(rgb(1, 1, 1), "name", "DejaVu Sans-Bold")}});
    // a_font sits in the same list, yet b_font resolves: a family that is not installed matters
    // only when its own font is asked for. The "-Bold" suffix turns into the weight and leaves the
    // family name.
    EXPECT_EQ(UIInfo::nsFont("b_font").family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(UIInfo::nsFont("b_font").weight(), QFont::Bold);
    EXPECT_EXIT(UIInfo::nsFont("a_font"), ::testing::ExitedWithCode(1), "No Such Family");
}

namespace {

struct ModeCase {
    const char *name;
    // Three states are told apart: nullopt registers no main source at all, a null QString is a
    // source that has no appearance to name, and otherwise it is the appearance name.
    std::optional<QString> mainWindow;
    std::optional<QString> extractionWindow;
    const char *mode;
};

class FirstMode : public ::testing::TestWithParam<ModeCase>
{
protected:
    // The mode and the sources are static, so they are cleared before the case as well as after
    // it.
    void SetUp() override { UIInfo::resetForTesting(); }
    void TearDown() override { UIInfo::resetForTesting(); }
};

} // namespace

TEST_P(FirstMode, ComesFromTheRegisteredWindows)
{
    const ModeCase &c = GetParam();
    if (c.mainWindow)
        UIInfo::setAppearanceSource([c] { return c.mainWindow; });
    UIInfo::setExtractionAppearanceSource([c] { return c.extractionWindow; });
    EXPECT_EQ(UIInfo::colorModel(), QLatin1String(c.mode));
    // Taken once: a later change of the windows does not move it.
    UIInfo::setAppearanceSource([] { return std::optional<QString>("NSAppearanceNameDarkAqua"); });
    // The source now says dark, so in the rows that expect Light a second reading would show up
    // here.
    EXPECT_EQ(UIInfo::colorModel(), QLatin1String(c.mode));
}

// A registered main source decides even when its name is null: with a dark extraction window
// beside it the mode is still Light. The extraction window counts only when there is no main
// source, and the high contrast dark name is not taken as dark.
INSTANTIATE_TEST_SUITE_P(
    Theme, FirstMode,
    ::testing::Values(ModeCase{"NoWindows", std::nullopt, std::nullopt, "Light"},
                      ModeCase{"DarkMainWindow", QString("NSAppearanceNameDarkAqua"), std::nullopt, "Dark"},
                      ModeCase{"LightMainWindowWins", QString("NSAppearanceNameAqua"),
                               QString("NSAppearanceNameDarkAqua"), "Light"},
                      ModeCase{"MainControllerWithoutWindow", QString(), QString("NSAppearanceNameDarkAqua"), "Light"},
                      ModeCase{"DarkExtractionWindow", std::nullopt, QString("NSAppearanceNameDarkAqua"), "Dark"},
                      ModeCase{"HighContrastDarkIsLight", QString("NSAppearanceNameAccessibilityHighContrastDarkAqua"),
                               std::nullopt, "Light"}),
    [](const auto &info) { return std::string(info.param.name); });
