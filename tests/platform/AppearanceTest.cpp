/*
 * Checks which appearance name wins among three sources: a forced name, the colour scheme
 * announced by the desktop portal, and the application palette. The tests work on the process-wide
 * Appearance::shared(), so the fixtures put back the forced name, the palette and the followed bus
 * afterwards. The portal tests run a mock portal on a private bus: answerRead() fixes what a Read
 * returns, followDesktopSetting() points the shared object at that bus, and announce() sends later
 * changes.
 */
#include "platform/Appearance.h"

#include "PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

namespace {

QPalette paletteWith(QColor window, QColor text)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    return p;
}

class AppearanceTest : public ::testing::Test
{
protected:
    // Appearance::shared() and the application palette outlive a test, so a forced name or dark
    // palette left behind would decide the next test's result.
    void TearDown() override
    {
        Appearance::shared().setForcedName(std::nullopt);
        QApplication::setPalette(original);
    }
    // Filled when the fixture object is built, before SetUp() and the test body, so it holds the
    // palette from before the test's own changes.
    QPalette original = QApplication::palette();
};

} // namespace

TEST_F(AppearanceTest, ThePaletteTellsDarkFromLight)
{
    EXPECT_EQ(Appearance::nameForPalette(paletteWith(QColor(30, 30, 34), QColor(230, 230, 230))),
              "NSAppearanceNameDarkAqua");
    EXPECT_EQ(Appearance::nameForPalette(paletteWith(QColor(240, 240, 240), QColor(20, 20, 20))),
              "NSAppearanceNameAqua");
}

TEST_F(AppearanceTest, AForcedNameWinsAndIsAnnounced)
{
    // The spy is made before the first change so that its counts are exact: one signal for forcing
    // the name, a second for clearing it. The white palette passed in between would give the light
    // name by itself.
    QSignalSpy changed(&Appearance::shared(), &Appearance::effectiveAppearanceChanged);
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Appearance::shared().effectiveAppearanceName(paletteWith(Qt::white, Qt::black)),
              "NSAppearanceNameDarkAqua");
    EXPECT_EQ(Appearance::shared().currentName(), "NSAppearanceNameDarkAqua");
    Appearance::shared().setForcedName(std::nullopt);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(AppearanceTest, AChangeOfTheApplicationPaletteIsAnnounced)
{
    QSignalSpy changed(&Appearance::shared(), &Appearance::effectiveAppearanceChanged);
    QApplication::setPalette(paletteWith(QColor(20, 20, 24), QColor(240, 240, 240)));
    // Lets a notification that is delivered through the event loop arrive before the count is
    // read. The test asks for at least one signal and leaves open how many a palette change
    // causes.
    QCoreApplication::processEvents();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(Appearance::shared().currentName(), "NSAppearanceNameDarkAqua");
}

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");

// A desktop portal on the test's own bus whose colour scheme is `scheme`.
class PortalTest : public AppearanceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isUp()) << "dbus-daemon did not start";
        ASSERT_TRUE(bus.mock(kPortal, kPortalPath, kSettings));
    }
    void TearDown() override
    {
        // Moves the shared object to an unconnected connection while the bus still runs; the bus
        // is a fixture member and is destroyed only after TearDown().
        Appearance::shared().followDesktopSetting(QDBusConnection(QString()));
        AppearanceTest::TearDown();
    }
    // Must run before followDesktopSetting(), so that the first question already finds an answer.
    // The Python line runs inside the mock: answerRead(1) yields 1 for the colour-scheme key and 0
    // for other keys.
    void answerRead(int scheme)
    {
        // The portal's Read answers a variant inside a variant.
        ASSERT_TRUE(bus.addMethod(kPortal, kPortalPath, kSettings, "Read", "ss", "v",
                                  QStringLiteral("ret = dbus.UInt32(%1, variant_level=2) if args[0] == "
                                                 "'org.freedesktop.appearance' and args[1] == 'color-scheme' "
                                                 "else dbus.UInt32(0, variant_level=2)")
                                      .arg(scheme)));
    }
    void announce(int scheme)
    {
        // EmitSignal takes the interface, the signal's name, its signature and the list of
        // arguments. The scheme is wrapped in a QDBusVariant because the last argument of "ssv" is
        // itself a variant.
        QDBusMessage emitSignal =
            QDBusMessage::createMethodCall(kPortal, kPortalPath, "org.freedesktop.DBus.Mock", "EmitSignal");
        emitSignal << kSettings << QStringLiteral("SettingChanged") << QStringLiteral("ssv")
                   << QVariant::fromValue(QVariantList{QStringLiteral("org.freedesktop.appearance"),
                                                       QStringLiteral("color-scheme"),
                                                       QVariant::fromValue(QDBusVariant(uint(scheme)))});
        // The reply only shows that the mock has handled the request. The signal reaches
        // Appearance through the event loop, so callers still have to wait for its effect.
        ASSERT_EQ(bus.bus().call(emitSignal).type(), QDBusMessage::ReplyMessage);
    }

    PrivateSessionBus bus;
};

} // namespace

TEST_F(PortalTest, TheDesktopsDarkSettingWinsOverALightPalette)
{
    // With a light palette the dark name can only come from the portal.
    QApplication::setPalette(paletteWith(QColor(240, 240, 240), QColor(20, 20, 20)));
    answerRead(1);
    QSignalSpy changed(&Appearance::shared(), &Appearance::effectiveAppearanceChanged);
    Appearance::shared().followDesktopSetting(bus.bus());
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return Appearance::shared().currentName() == QString("NSAppearanceNameDarkAqua"); }, 10000));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(Appearance::shared().effectiveAppearanceName(paletteWith(Qt::white, Qt::black)),
              "NSAppearanceNameDarkAqua");
}

TEST_F(PortalTest, ChangesOfTheSettingAreFollowed)
{
    answerRead(0);
    QApplication::setPalette(paletteWith(QColor(240, 240, 240), QColor(20, 20, 20)));
    Appearance::shared().followDesktopSetting(bus.bus());
    struct Step {
        int scheme;
        const char *name;
    };
    // 1 prefers dark, 2 prefers light, 0 leaves it to the (light) palette.
    for (const Step step : {Step{1, "NSAppearanceNameDarkAqua"}, Step{2, "NSAppearanceNameAqua"},
                            Step{1, "NSAppearanceNameDarkAqua"}, Step{0, "NSAppearanceNameAqua"}}) {
        announce(step.scheme);
        // Each scheme differs from the one before it, so the wait cannot end on the previous
        // step's value. The name is then checked without further waiting, so it has to be right as
        // soon as the scheme is.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Appearance::shared().desktopColorScheme() == step.scheme; }, 10000))
            << step.scheme;
        EXPECT_EQ(Appearance::shared().currentName(), step.name);
    }
    // A forced name still wins over the desktop.
    announce(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Appearance::shared().desktopColorScheme() == 1; }, 10000));
    // The desktop prefers dark at this point, so the light name can only be the forced one.
    Appearance::shared().setForcedName(QStringLiteral("NSAppearanceNameAqua"));
    EXPECT_EQ(Appearance::shared().currentName(), "NSAppearanceNameAqua");
}

// A launch asks for the scheme before its first window or alert, without
// going through the event loop.
TEST_F(PortalTest, TheFirstAnswerIsAwaitedWithoutTheLoop)
{
    QApplication::setPalette(paletteWith(QColor(240, 240, 240), QColor(20, 20, 20)));
    answerRead(1);
    Appearance::shared().followDesktopSetting(bus.bus());
    // No qWaitFor() here: the scheme has to be known when this call returns. The ten seconds are
    // the limit passed to the wait.
    Appearance::shared().awaitDesktopSetting(std::chrono::seconds(10));
    EXPECT_EQ(Appearance::shared().desktopColorScheme(), 1);
    EXPECT_EQ(Appearance::shared().currentName(), "NSAppearanceNameDarkAqua");
}

// Without a portal the wait ends at once and the palette decides.
TEST_F(AppearanceTest, WithoutAPortalTheWaitEndsAndThePaletteDecides)
{
    PrivateSessionBus empty;
    ASSERT_TRUE(empty.isUp()) << "dbus-daemon did not start";
    QApplication::setPalette(paletteWith(QColor(240, 240, 240), QColor(20, 20, 20)));
    Appearance::shared().followDesktopSetting(empty.bus());
    Appearance::shared().awaitDesktopSetting(std::chrono::seconds(10));
    EXPECT_EQ(Appearance::shared().desktopColorScheme(), 0);
    EXPECT_EQ(Appearance::shared().currentName(), "NSAppearanceNameAqua");
    // This bus is local to the test and goes before the fixture's TearDown(), which does not
    // change the followed connection, so it is let go here.
    Appearance::shared().followDesktopSetting(QDBusConnection(QString()));
}
