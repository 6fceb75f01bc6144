/*
 * Turns shrunk RGB pixels into a list of brightness steps, or into random values when there are no
 * usable pixels. The path route shrinks the picture first and then joins the pixel route, so both
 * follow the same hashing steps.
 */
#include "engines/similar/DHAAlgorithm.h"

#include "engines/similar/PictureReducer.h"

#include <QRandomGenerator>

unsigned char DHAAlgorithm::grey(unsigned char r, unsigned char g, unsigned char b)
{
    // Each product truncated on its own: white gives 76 + 150 + 28 = 254.
    return (unsigned char)(int(0.3 * r) + int(0.59 * g) + int(0.11 * b));
}

QHash<QString, HashTerm> DHAAlgorithm::grayImage(const QString &path, int imageWidth, int imageHeight)
{
    const int w = qMax(imageWidth, 0), h = qMax(imageHeight, 0);
    return {{DHA, hashOf(PictureReducer::reduce(path, w, h), w, h)}};
}

HashTerm DHAAlgorithm::hashOf(const std::optional<std::vector<unsigned char>> &pixels, int width, int height)
{
    const int w = qMax(width, 0), h = qMax(height, 0);
    const qsizetype count = qsizetype(qMax(w - 1, 0)) * h;

    // A buffer shorter than w * h * 3 bytes counts as missing, which keeps the loops below from
    // reading past its end.
    if (!pixels || pixels->size() < size_t(w) * size_t(h) * 3) {
        QList<qint64> values;
        values.reserve(count);
        QRandomGenerator *random = QRandomGenerator::global();
        for (qsizetype i = 0; i < count; ++i)
            values.append(qint64(random->generate() % 5));
        return HashTerm(values);
    }

    std::vector<unsigned char> greys(size_t(w) * size_t(h));
    for (size_t p = 0; p < greys.size(); ++p)
        greys[p] = grey((*pixels)[p * 3], (*pixels)[p * 3 + 1], (*pixels)[p * 3 + 2]);

    QList<qint64> values;
    values.reserve(count);
    for (size_t p = 1; p < greys.size(); ++p) {
        // A row's first cell has no left neighbour; without the skip it would be compared with the
        // end of the row above. With w = 9, p = 9 is skipped.
        if (p % size_t(w) == 0)
            continue;
        values.append(greys[p - 1] > greys[p] ? 1 : 0);
    }
    return HashTerm(values);
}
