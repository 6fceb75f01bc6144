#include "platform/Appearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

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
    void TearDown() override
    {
        Appearance::shared().setForcedName(std::nullopt);
        QApplication::setPalette(original);
    }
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
    QCoreApplication::processEvents();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(Appearance::shared().currentName(), "NSAppearanceNameDarkAqua");
}
