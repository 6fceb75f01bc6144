#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <array>

// One theme entry: a font with its text colour, a fill colour, a button
// colour and gradient stops, as the theme list gives them for one key.
// Colour components are on the 0-255 scale, alphas on 0-1.
struct MyUI {
    using Stop = std::array<double, 4>; // red, green, blue (0-255), alpha

    QString name = QStringLiteral("Arial");
    double size = 12.0;
    int weight = 12; // as written in the list; nothing reads it
    double red = 0, green = 0, blue = 0;
    double alpha = 1.0;
    double bred = 0, bgreen = 0, bblue = 0;
    double balpha = 0;
    QList<Stop> gradual;

    MyUI() = default;
    MyUI(QString name, double size, int weight, double red, double green, double blue, double alpha, double bred,
         double bgreen, double bblue, double balpha, QList<Stop> gradual)
        : name(std::move(name)), size(size), weight(weight), red(red), green(green), blue(blue), alpha(alpha),
          bred(bred), bgreen(bgreen), bblue(bblue), balpha(balpha), gradual(std::move(gradual))
    {}

    // Components divided by 255, the alpha taken as it stands.
    static QColor makeColor(double r, double g, double b, double a)
    {
        return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(qBound(0.0, a, 1.0)));
    }
    QColor color() const { return makeColor(red, green, blue, alpha); }
    QColor buttonColor() const { return makeColor(bred, bgreen, bblue, balpha); }
    QList<QColor> gradualColors() const
    {
        QList<QColor> colors;
        colors.reserve(gradual.size());
        for (const Stop &s : gradual)
            colors.append(makeColor(s[0], s[1], s[2], s[3]));
        return colors;
    }

    friend bool operator==(const MyUI &, const MyUI &) = default;
};
