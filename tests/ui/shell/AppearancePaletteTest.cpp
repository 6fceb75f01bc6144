// Qt's own widgets follow the appearance the screens draw in.
#include "platform/Appearance.h"
#include "ui/shell/AppearancePalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QScrollBar>

#include <optional>

namespace {

// Compares the background with the text instead of using a fixed limit. The light palette below
// has 240 against 0, so it is not dark.
bool isDark(const QPalette &p)
{
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(240, 240, 240));
    p.setColor(QPalette::WindowText, Qt::black);
    return p;
}

struct PaletteCase {
    const char *name;
    bool platformDark;                // the palette the platform hands out
    std::optional<QString> requested; // the desktop's (here: forced) appearance
    bool installed;                   // a dark palette of ours is in place
};

class AppearancePaletteTest : public ::testing::TestWithParam<PaletteCase>
{
protected:
    // The palette and the forced appearance belong to the whole process, so both are put back
    // after each case.
    void SetUp() override { saved = QApplication::palette(); }
    void TearDown() override
    {
        Appearance::shared().setForcedName(std::nullopt);
        QApplication::setPalette(saved);
    }
    QPalette saved;
};

TEST_P(AppearancePaletteTest, MenusAndScrollBarsFollowTheRequestedAppearance)
{
    const PaletteCase &c = GetParam();
    const QPalette platform = c.platformDark ? AppearancePalette::darkPalette() : lightPalette();
    QApplication::setPalette(platform);
    Appearance::shared().setForcedName(c.requested);
    {
        AppearancePalette follower;
        EXPECT_EQ(follower.installed(), c.installed);
        // Without a request the platform decides, so the NoRequest case on a light platform
        // expects light widgets.
        const bool darkWanted = c.requested ? *c.requested == Appearance::darkAqua : c.platformDark;
        QMenuBar bar;
        QScrollBar scroll;
        EXPECT_EQ(isDark(QApplication::palette()), darkWanted);
        EXPECT_EQ(isDark(bar.palette()), darkWanted);
        EXPECT_EQ(isDark(scroll.palette()), darkWanted);

        // The request goes: the platform's own palette comes back.
        Appearance::shared().setForcedName(Appearance::aqua);
        // Setting aqua just before makes this a real change even in the NoRequest case, where the
        // forced name was already empty.
        Appearance::shared().setForcedName(std::nullopt);
        EXPECT_FALSE(follower.installed());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
    }
    // Checked again after the follower is destroyed, since its end must not leave a palette of its
    // own behind.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), platform.color(QPalette::Window));
}

// A dark palette is installed only where the request and the platform differ. On a dark platform a
// dark request is already met, so installed is false there.
INSTANTIATE_TEST_SUITE_P(Requests, AppearancePaletteTest,
                         ::testing::Values(PaletteCase{"DarkOnALightPlatform", false, Appearance::darkAqua, true},
                                           PaletteCase{"LightOnALightPlatform", false, Appearance::aqua, false},
                                           PaletteCase{"NoRequest", false, std::nullopt, false},
                                           PaletteCase{"DarkOnADarkPlatform", true, Appearance::darkAqua, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
