/*
 * Draws test pictures in memory, writes them to disk and damages them on request. The drawing
 * functions go through paint, which asks a colour function for each pixel, and the random layouts
 * depend only on the seed, so a run can be repeated exactly. save and truncate report failures
 * through GoogleTest, so they must be called from within a running test.
 */
#include "PictureFixtures.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>

namespace pictures {

QImage paint(int width, int height, const std::function<QColor(int, int)> &colour, bool alpha)
{
    // RGB32 stores no transparency, so a colour function that returns alpha values has an effect
    // only when alpha is true.
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, colour(x, y));
    return image;
}

QImage darkeningToTheRight(int width, int height)
{
    return paint(width, height, [width](int x, int) {
        // Dividing by width - 1 makes the last column exactly 0, and so needs a width of at least
        // 2. With width 90, x = 1 gives 255 - 255 / 89 = 253 and x = 89 gives 0.
        const int v = 255 - x * 255 / (width - 1);
        return QColor(v, v, v);
    });
}

QImage scene(int seed, int width, int height)
{
    QRandomGenerator random(quint32(seed) * 7919u + 1u);
    // A coarse grid of random greys, so neighbouring columns differ clearly.
    int cells[12][12];
    for (auto &row : cells)
        for (int &cell : row)
            cell = int(random.bounded(256));
    return paint(width, height, [&](int x, int y) {
        // Multiplying before dividing keeps the index within 0 to 11: at width 320, x = 319 gives
        // 3828 / 320 = 11.
        const int v = cells[y * 12 / height][x * 12 / width];
        // Green wraps round at 256: for seed 3, v = 200 gives (200 + 120) % 256 = 64, with blue at
        // 55.
        return QColor(v, (v + seed * 40) % 256, 255 - v);
    });
}

QImage tinted(int seed, Tint tint, int width, int height)
{
    QRandomGenerator random(quint32(seed) * 104729u + 3u);
    // bounded(91) yields 0 to 90, so the greys run from 80 to 170 and leave room for the tint on
    // both sides.
    int cells[12][12];
    for (auto &row : cells)
        for (int &cell : row)
            cell = 80 + int(random.bounded(91));
    // Solves 0.3 * red + 0.59 * green + 0.11 * blue = 0 for blue. Red 11 and green 0 give -30, so
    // grey 100 becomes (111, 100, 70), which still weighs 33.3 + 59 + 7.7 = 100. Blue moves
    // furthest because its weight is smallest: red 20 alone needs about -54.5.
    const double blue = -(0.3 * tint.red + 0.59 * tint.green) / 0.11;
    const auto clip = [](double v) { return qBound(0, int(v + 0.5), 255); };
    return paint(width, height, [&](int x, int y) {
        const int v = cells[y * 12 / height][x * 12 / width];
        return QColor(clip(v + tint.red), clip(v + tint.green), clip(v + blue));
    });
}

QImage brightened(const QImage &image, int percent)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QColor c = out.pixelColor(x, y);
            // Scales the lightness instead of adding to it: 0.5 raised by 20 percent is 0.6. The
            // cap matters because 0.9 would become 1.08, which fromHslF rejects as out of range.
            const float lightness = qMin(1.0f, c.lightnessF() * (100 + percent) / 100.0f);
            out.setPixelColor(x, y, QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), lightness));
        }
    return out;
}

std::vector<unsigned char> flatCells(int cells, unsigned char red, unsigned char green, unsigned char blue)
{
    std::vector<unsigned char> rgb;
    for (int i = 0; i < cells; ++i)
        rgb.insert(rgb.end(), {red, green, blue});
    return rgb;
}

void save(const QImage &image, const QString &path, const char *format, int quality)
{
    testsupport::makeDir(QFileInfo(path).absolutePath());
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    // A failed ASSERT leaves only this function. The test is marked as failed, but the caller
    // continues unless it checks for that.
    ASSERT_TRUE(writer.write(image)) << path.toStdString() << ": " << writer.errorString().toStdString();
}

void truncate(const QString &path, qint64 bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(bytes)) << path.toStdString();
}

HashTerm bitsAt(std::initializer_list<int> positions)
{
    // Position p is bit p of the word, so {0, 3} gives 1 + 8 = 9. Positions must lie within 0 to
    // 63, and the 64-bit 1 is needed for shifts beyond an int; a repeated position changes
    // nothing.
    quint64 bits = 0;
    for (int p : positions)
        bits |= quint64(1) << p;
    return HashTerm::fromBits(bits, 64);
}

} // namespace pictures
