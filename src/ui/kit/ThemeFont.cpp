/*
 * Turns a theme's font name into a QFont by splitting off a weight word and checking that the
 * family is installed. `isInstalled` and `make` both go through `parse`, so they agree on where
 * the family ends.
 */
#include "ui/kit/ThemeFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace themefont {

namespace {

struct WeightWord {
    const char *word;
    QFont::Weight weight;
};

constexpr WeightWord kWeights[] = {
    {"Thin", QFont::Thin},           {"ExtraLight", QFont::ExtraLight}, {"UltraLight", QFont::ExtraLight},
    {"Light", QFont::Light},         {"Regular", QFont::Normal},        {"Roman", QFont::Normal},
    {"Book", QFont::Normal},         {"Medium", QFont::Medium},         {"Semibold", QFont::DemiBold},
    {"SemiBold", QFont::DemiBold},   {"DemiBold", QFont::DemiBold},     {"Bold", QFont::Bold},
    {"ExtraBold", QFont::ExtraBold}, {"Heavy", QFont::ExtraBold},       {"Black", QFont::Black},
};

} // namespace

// Only a known word after the last dash counts, with its case as listed: "DejaVu Sans-Bold" gives
// "DejaVu Sans" and bold, while "Some-Face" stays whole in normal weight. A dash in first place is
// not split off, as the family would be empty.
Name parse(const QString &name)
{
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash > 0) {
        const QString word = name.mid(dash + 1);
        for (const WeightWord &w : kWeights) {
            if (word == QLatin1String(w.word))
                return {name.left(dash), w.weight};
        }
    }
    return {name, QFont::Normal};
}

bool isInstalled(const QString &name)
{
    const Name n = parse(name);
    return !n.family.isEmpty() && QFontDatabase::hasFamily(n.family);
}

QFont make(const QString &name, double size)
{
    // The fallback keeps the application font's own weight; the weight word is dropped with the
    // family.
    QFont font = QGuiApplication::font();
    if (isInstalled(name)) {
        const Name n = parse(name);
        font = QFont(n.family);
        font.setWeight(n.weight);
    }
    // Qt refuses a pixel size of 0 or less, so a size of 0.4, which rounds to 0, becomes 1.
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

} // namespace themefont
