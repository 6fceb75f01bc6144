#pragma once

// Pictures made at test time for the similar-image tests.

#include "engines/similar/HashTerm.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

namespace pictures {

// A width x height picture whose pixel (x, y) is colour(x, y).
QImage paint(int width, int height, const std::function<QColor(int x, int y)> &colour, bool alpha = false);

// Grey falling from white at the left edge to black at the right.
QImage darkeningToTheRight(int width, int height);

// A picture with some structure (blocks and stripes), different for each seed.
QImage scene(int seed, int width = 320, int height = 240);

// Saves through Qt's writers ("jpg", "png"); fails the test on error.
void save(const QImage &image, const QString &path, const char *format, int quality = 90);

// Keeps only the first `bytes` bytes of the file.
void truncate(const QString &path, qint64 bytes);

// A 64-value hash with 1 at the given positions.
HashTerm bitsAt(std::initializer_list<int> positions);

} // namespace pictures
