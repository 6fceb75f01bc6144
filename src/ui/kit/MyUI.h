#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <array>

// One theme entry: a font with its text colour, a fill colour, a button
// colour and gradient stops, as the theme list gives them for one key.
struct MyUI {
    QString name = QStringLiteral("Arial");
    double size = 12.0;
    int weight = 12;
    double red = 0, green = 0, blue = 0; // 0-255
    double alpha = 1.0;                  // 0-1
    double bred = 0, bgreen = 0, bblue = 0;
    double balpha = 0;
    QList<std::array<double, 4>> gradual; // red, green, blue (0-255), alpha

    QColor color() const { return QColor::fromRgbF(float(red / 255), float(green / 255), float(blue / 255), float(alpha)); }
    QColor buttonColor() const
    {
        return QColor::fromRgbF(float(bred / 255), float(bgreen / 255), float(bblue / 255), float(balpha));
    }
};
