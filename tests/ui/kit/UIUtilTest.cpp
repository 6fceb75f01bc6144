/*
 * Checks the dialogs and widget styling that UIUtil offers, from the alert description to painted
 * pixels. The question tests put an AlertRecorder in place of the user: it presses a chosen button
 * and keeps the alerts, whose titles, style and Return button are then compared. The styling tests
 * hand a MyUI straight to the setters, while the KitLooks tests render real widgets in both modes
 * and compare pixels with the colours UIInfo gives. Whatever takes its look from the theme needs a
 * bundle in place first, and the recorder has to exist before the dialog is asked.
 */
#include "ui/kit/UIUtil.h"

#include "core/SwitchLanguageService.h"
#include "platform/Appearance.h"
#include "support/TestSupport.h"
#include "ui/kit/Button.h"
#include "ui/kit/KitTestSupport.h"
#include "ui/kit/UIInfo.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

struct AnswerCase {
    const char *name;
    bool okCancel;
    // An index into the alert's buttons, so 0 is Confirm and 1 is Cancel in the two-button
    // question.
    int pressed; // -1: the Return key
    bool expected;
};

class StandardQuestions : public ::testing::TestWithParam<AnswerCase>
{
protected:
    kittest::BuiltBundle bundle;
};

} // namespace

TEST_P(StandardQuestions, AnswerTrueOnlyForTheFirstButton)
{
    const AnswerCase &c = GetParam();
    // Answers the dialog in the user's place; without it the call below would have nobody to press
    // a button.
    kittest::AlertRecorder recorder(c.pressed);
    const bool answer = c.okCancel ? UIUtil::dialogOKCancel("Clean?", "Are you sure to delete the selected files?")
                                   : UIUtil::dialogAlert("Done", "All clean");
    EXPECT_EQ(answer, c.expected);
    ASSERT_EQ(recorder.alerts.size(), 1);
}

// Return is no synonym for the first button. In the question it lands on Cancel, index 1, and
// gives false; the plain alert has one button, so there it gives index 0 and true.
INSTANTIATE_TEST_SUITE_P(Dialogs, StandardQuestions,
                         ::testing::Values(AnswerCase{"ConfirmIsTrue", true, 0, true},
                                           AnswerCase{"CancelIsFalse", true, 1, false},
                                           AnswerCase{"ReturnPressesCancel", true, -1, false},
                                           AnswerCase{"AlertAcknowledged", false, 0, true},
                                           AnswerCase{"AlertByReturn", false, -1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A plain TEST does not derive from the fixture class of the same name above, so these tests
// create their own bundle where they need one.
TEST(StandardQuestions, OkCancelIsAWarningWithConfirmFirst)
{
    kittest::BuiltBundle bundle;
    kittest::AlertRecorder recorder;
    UIUtil::dialogOKCancel("Confirmation", "Are you sure to delete the selected files?");
    const UIUtil::Alert &alert = recorder.alerts.front();
    EXPECT_EQ(alert.style, UIUtil::Alert::Style::Warning);
    EXPECT_EQ(alert.messageText, "Confirmation");
    EXPECT_EQ(alert.informativeText, "Are you sure to delete the selected files?");
    // The order is part of the contract: the answer is true only for index 0, and returnKeyButton
    // 1 points at Cancel, so pressing Return without reading deletes nothing.
    EXPECT_EQ(alert.buttons, (QStringList{"Confirm", "Cancel"}));
    EXPECT_EQ(alert.returnKeyButton, 1);
}

TEST(StandardQuestions, AlertIsInformationalWithOneButton)
{
    kittest::BuiltBundle bundle;
    kittest::AlertRecorder recorder;
    UIUtil::dialogAlert("Title", "Text");
    EXPECT_EQ(recorder.alerts.front().style, UIUtil::Alert::Style::Informational);
    EXPECT_EQ(recorder.alerts.front().buttons, QStringList{"Confirmation"});
}

TEST(StandardQuestions, ButtonTitlesPassTheEditionSettingsThenTheTranslation)
{
    kittest::BuiltBundle bundle;
    testsupport::TestBundle settings;
    // The settings map the title "Confirm" to the English "Cancel". A German first title can then
    // only come out if the translation runs after this substitution.
    settings.writePlist("ZentidyProSetting.plist", QVariantMap{{"Confirm", "Cancel"}});
    SwitchLanguageService::setPreferredLanguagesForTesting(QStringList{"de-DE"});
    kittest::AlertRecorder recorder;
    UIUtil::dialogOKCancel("Frage", "Text");
    UIUtil::dialogAlert("Titel", "Text");
    ASSERT_EQ(recorder.alerts.size(), 2);
    // "Confirm" became "Cancel", shown in German; the texts stay as given.
    EXPECT_EQ(recorder.alerts[0].buttons, (QStringList{"Abbrechen", "Abbrechen"}));
    EXPECT_EQ(recorder.alerts[0].messageText, "Frage");
    // The plain alert's one button is called "Confirmation" in the code; it is not in the
    // settings, so only the translation to "OK" applies.
    EXPECT_EQ(recorder.alerts[1].buttons, QStringList{"OK"});
}

TEST(StandardQuestions, FixedAlertsShowTheirTextsAsTheyStand)
{
    kittest::AlertRecorder recorder;
    UIUtil::showEmptyInfoModule();
    UIUtil::showOpenFileFail();
    UIUtil::showCannotOpenFile();
    // Guards the indexing below; the alerts are recorded in the order of the three calls.
    ASSERT_EQ(recorder.alerts.size(), 3);
    EXPECT_EQ(recorder.alerts[0].informativeText, "This category is empty!");
    EXPECT_EQ(recorder.alerts[1].messageText, "Open File Fail");
    EXPECT_EQ(recorder.alerts[1].iconName, "AppIcon");
    EXPECT_EQ(recorder.alerts[2].informativeText, "This file can not be opened!");
    for (const auto &alert : recorder.alerts)
        EXPECT_EQ(alert.buttons, QStringList{"OK"});
}

TEST(StandardQuestions, TheBoxMakesCancelTheReturnButton)
{
    kittest::BuiltBundle bundle; // the box wears the theme
    UIUtil::Alert alert;
    alert.messageText = "Q";
    alert.buttons = {"Confirm", "Cancel"};
    // An index into the buttons given just above, so Return goes to "Cancel".
    alert.returnKeyButton = 1;
    const auto box = UIUtil::makeMessageBox(alert);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), "Cancel");
    // The alert's style was not set, so this also pins down which icon a default Alert leads to.
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == "Confirm") {
            // In a dialog, an autoDefault push button becomes the default while it has the focus.
            // Left on, Return could confirm as soon as the focus moved to this button.
            EXPECT_FALSE(static_cast<QPushButton *>(b)->autoDefault());
        }
    }
}

namespace {

// The bold face is given in the name only, and weight keeps its default, so a bold font in a test
// must come from the "-Bold" suffix. With bred at 255, a painted background is easy to tell from
// the text colour 10, 20, 30.
MyUI entry(double balpha)
{
    MyUI ui;
    ui.name = "DejaVu Sans-Bold";
    ui.size = 15;
    ui.red = 10;
    ui.green = 20;
    ui.blue = 30;
    ui.bred = 255;
    ui.balpha = balpha;
    return ui;
}

} // namespace

TEST(Styling, ButtonBackgroundOnlyWhenTheButtonAlphaIsAboveZero)
{
    Button plain;
    UIUtil::setBtnAttribute(&plain, "Scan", entry(0));
    // With balpha 0 no layer is created at all, rather than a transparent one, even though bred is
    // set.
    EXPECT_EQ(plain.layer(), nullptr);
    EXPECT_EQ(plain.text(), "Scan");
    EXPECT_EQ(plain.attributedTitle().attributes.foregroundColor, QColor(10, 20, 30));
    EXPECT_EQ(plain.bezelStyle(), Button::BezelStyle::TexturedSquare);

    Button painted;
    UIUtil::setBtnAttribute(&painted, "Scan", entry(0.3));
    ASSERT_NE(painted.layer(), nullptr);
    EXPECT_EQ(painted.layer()->backgroundColor.red(), 255);
    EXPECT_NEAR(painted.layer()->backgroundColor.alphaF(), 0.3, 1e-3);
    EXPECT_EQ(painted.attributedTitle().attributes.font.weight(), QFont::Bold);
}

TEST(Styling, TextIsStyledAsItStandsAndAnEmptyFieldStaysEmpty)
{
    QLabel empty;
    UIUtil::setTextAttribute(&empty, entry(0), Qt::AlignRight);
    EXPECT_TRUE(empty.text().isEmpty());

    QLabel label("12 MB");
    MyUI missing = entry(0);
    // Where UIInfo::nsFont stops the program for an unknown family, setTextAttribute falls back to
    // the application's family and still applies size, colour and alignment.
    missing.name = "No Such Family";
    UIUtil::setTextAttribute(&label, missing, Qt::AlignRight);
    EXPECT_EQ(label.text(), "12 MB");
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(10, 20, 30));
    EXPECT_EQ(label.font().family(), QGuiApplication::font().family());
    EXPECT_EQ(label.font().pixelSize(), 15);
    // Tested as a flag, since the alignment may carry a vertical part as well.
    EXPECT_TRUE(label.alignment() & Qt::AlignRight);
}

TEST(Styling, ThreeColoursLieAtZeroHalfAndOneAlongTheVerticalAxis)
{
    const QList<QColor> colors{Qt::red, Qt::green, Qt::blue};
    const GradientLayer layer = UIUtil::getLayer(QRectF(0, 0, 100, 200), colors);
    const QLinearGradient g = layer.gradient();
    // The stops are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(g.stops().size(), 3);
    EXPECT_DOUBLE_EQ(g.stops()[0].first, 0.0);
    EXPECT_DOUBLE_EQ(g.stops()[1].first, 0.5);
    EXPECT_DOUBLE_EQ(g.stops()[2].first, 1.0);
    // The first colour at y = 0 of a y-up layer: the bottom edge.
    EXPECT_EQ(g.start(), QPointF(0, 200));
    // Qt counts y downwards, so in a rectangle 200 high the layer's y = 0 is Qt's 200 and the last
    // colour ends up at Qt's 0, the top.
    EXPECT_EQ(g.finalStop(), QPointF(0, 0));
    EXPECT_EQ(g.stops()[0].second, QColor(Qt::red));
}

TEST(Styling, TextWidthGrowsWithTheText)
{
    kittest::BuiltBundle bundle;
    const double one = UIUtil::getTextWidth("dashboard_graphic_font", "CPU");
    const double two = UIUtil::getTextWidth("dashboard_graphic_font", "CPU CPU CPU");
    EXPECT_GT(one, 0);
    // The longer text repeats the word three times with two spaces between, so it must be more
    // than twice as wide whatever font is in use.
    EXPECT_GT(two, one * 2);
}

namespace {

// Compares channel by channel and ignores alpha. With the default tolerance, red 20 matches 26 but
// not 27.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

class KitLooks : public ::testing::TestWithParam<const char *>
{
protected:
    // Fixture members are built before SetUp and destroyed after TearDown, so the bundle is in
    // place during both mode changes. Going back to Light keeps a Dark run from leaking into later
    // tests.
    void SetUp() override { UIInfo::setColorModel(GetParam()); }
    void TearDown() override { UIInfo::setColorModel("Light"); }
    kittest::BuiltBundle bundle;
};

// A confirmation as a result screen asks it, laid out.
std::unique_ptr<QMessageBox> deleteAlert()
{
    UIUtil::Alert alert;
    alert.messageText = "Delete the selected files?";
    alert.informativeText = "They go for good.";
    alert.buttons = {"Confirm", "Cancel"};
    auto box = UIUtil::makeMessageBox(alert);
    // Gives the box its final size without showing it, so that the mask, the grabbed image and the
    // sampled positions agree.
    box->adjustSize();
    return box;
}

} // namespace

TEST_P(KitLooks, AlertsAreRoundedPanelsInTheThemesColours)
{
    const auto box = deleteAlert();
    const QImage shot = box->grab().toImage();
    const QColor background = UIInfo::nsColor("clean_main_bg_color");
    // The corners are cut from the window (no translucent window, which shows
    // black without a compositor); inside, the panel has the theme's background.
    const QRegion shape = box->mask();
    ASSERT_FALSE(shape.isEmpty());
    // One pixel in from the upper corners lies outside the rounded shape, while the centre must
    // lie inside; a mask that is merely non-empty would not prove the rounding.
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    EXPECT_FALSE(shape.contains(QPoint(box->width() - 2, 1)));
    EXPECT_TRUE(shape.contains(QPoint(box->width() / 2, box->height() / 2)));
    EXPECT_FALSE(box->testAttribute(Qt::WA_TranslucentBackground));
    const QColor inside = shot.pixelColor(20, shot.height() - 20);
    EXPECT_TRUE(near(inside, background)) << inside.name().toStdString() << " " << background.name().toStdString();
}

// An alert open while the desktop switches between light and dark takes the
// new mode once the windows have switched the theme to it.
TEST_P(KitLooks, AnOpenAlertFollowsASwitchOfMode)
{
    const QString other = QString(GetParam()) == "Dark" ? "Light" : "Dark";
    // What every window does on the switch, before the alert hears of it.
    QObject window;
    // The local object is the connection's context, so the connection ends with the test. Qt calls
    // slots in the order they were connected, which is why this is done before the box is made.
    QObject::connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, &window,
                     [] { UIInfo::setColorModel(UIInfo::modelForAppearance(Appearance::shared().currentName())); });
    const auto box = deleteAlert();
    box->show();
    const QColor before = box->grab().toImage().pixelColor(20, box->height() - 20);
    // Makes sure the alert starts in the old mode; otherwise the later match could be true without
    // any change.
    ASSERT_TRUE(near(before, UIInfo::nsColor("clean_main_bg_color")));

    Appearance::shared().setForcedName(other == "Dark" ? Appearance::darkAqua : Appearance::aqua);
    ASSERT_EQ(UIInfo::colorModel(), other);
    const QColor background = UIInfo::nsColor("clean_main_bg_color");
    // If both modes had nearly the same background, the wait below would succeed at once and prove
    // nothing.
    ASSERT_FALSE(near(before, background)) << "the two modes share a background";
    // The alert may restyle itself only once events are processed, so it is grabbed anew on each
    // try instead of once after the switch.
    const bool followed = testsupport::spinUntil(
        [&] { return near(box->grab().toImage().pixelColor(20, box->height() - 20), background); });
    EXPECT_TRUE(followed) << "the alert kept the old mode";
    // The object name QMessageBox itself gives to the label with the informative text; the text
    // colour has to follow the switch as well as the panel.
    const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(near(label->palette().color(label->foregroundRole()), UIInfo::nsMyUI("table_title_font").color()));
    Appearance::shared().setForcedName(std::nullopt);
}

TEST_P(KitLooks, ThePopUpMenuIsRoundedWithTheThemesBorder)
{
    QComboBox menu;
    menu.addItems({"Name", "Size"});
    menu.resize(150, 28);
    UIUtil::setPopUpStyle(&menu);
    QImage shot(menu.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // Only the children are drawn, without the window background, onto a transparent image. The
    // corner therefore keeps alpha 0 unless the style paints a square there.
    menu.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
    const QColor edge = shot.pixelColor(menu.width() / 2, 0);
    EXPECT_TRUE(near(edge, UIInfo::nsColor("clean_junkfile_seachfield_color"), 12)) << edge.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, KitLooks, ::testing::Values("Light", "Dark"));
