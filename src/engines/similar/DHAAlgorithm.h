#pragma once

#include "engines/similar/HashTerm.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The difference hash of a picture: the picture shrunk to width x height grey
// pixels, each compared with its left neighbour, row by row from the top:
// 1 where the left neighbour is brighter, 0 otherwise ((width - 1) x height
// values; 64 for the 9 x 8 the scan asks for). Stateless; any thread.
class DHAAlgorithm
{
public:
    DHAAlgorithm() = delete;

    // The key of the hash in the result.
    static inline const QString DHA = QStringLiteral("DHA");

    // {"DHA": hash}. A file that is no readable picture gets as many random
    // values from 0 to 4, new ones on every call, so it practically never
    // matches anything.
    static QHash<QString, HashTerm> grayImage(const QString &path, int imageWidth, int imageHeight);
    // The same hash of a picture already shrunk by PictureReducer::reduce to
    // width x height (nothing: the random values of an unreadable file).
    static HashTerm hashOf(const std::optional<std::vector<unsigned char>> &pixels, int width, int height);

    // The grey value of one premultiplied pixel, as the hash weighs it.
    static unsigned char grey(unsigned char r, unsigned char g, unsigned char b);
};
