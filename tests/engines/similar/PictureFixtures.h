#pragma once

// Pictures made at test time for the similar-image tests.

#include "engines/similar/HashTerm.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace pictures {

// A width x height picture whose pixel (x, y) is colour(x, y).
QImage paint(int width, int height, const std::function<QColor(int x, int y)> &colour, bool alpha = false);

// Grey falling from white at the left edge to black at the right.
QImage darkeningToTheRight(int width, int height);

// A picture with some structure (blocks and stripes), different for each seed.
QImage scene(int seed, int width = 320, int height = 240);

// One brightness layout (a coarse grid of greys, different for each seed)
// coloured by `tint`: a red, green and blue offset that leaves the grey a
// difference hash sees unchanged, so pictures of one seed share their hash
// whatever their tint. Greys stay within 80-170 so no offset up to about 60
// clips.
struct Tint {
    int red;
    int green; // blue follows, so that the offsets weigh nothing in grey
};
QImage tinted(int seed, Tint tint, int width = 320, int height = 240);

// The picture with each pixel's lightness raised by `percent`, hue and
// saturation kept (as photo editors brighten).
QImage brightened(const QImage &image, int percent);

// The 3-byte cells (red, green, blue) of a picture of `cells` cells all of one colour.
std::vector<unsigned char> flatCells(int cells, unsigned char red, unsigned char green, unsigned char blue);

// Saves through Qt's writers ("jpg", "png"); fails the test on error.
void save(const QImage &image, const QString &path, const char *format, int quality = 90);

// Keeps only the first `bytes` bytes of the file.
void truncate(const QString &path, qint64 bytes);

// A 64-value hash with 1 at the given positions.
HashTerm bitsAt(std::initializer_list<int> positions);

} // namespace pictures
