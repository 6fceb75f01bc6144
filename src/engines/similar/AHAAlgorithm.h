#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Average colours of a picture's boxes: the picture turned upright, cut into
// blockCount x blockCount boxes, and each box's mean red, green and blue.
// Nothing in the finder calls it; it stands beside the difference hash as a
// second way to compare pictures. Stateless; any thread.
class AHAAlgorithm
{
public:
    AHAAlgorithm() = delete;

    struct Block {
        int red = 0;
        int green = 0;
        int blue = 0;
        friend bool operator==(const Block &, const Block &) = default;
    };

    // One block per box, at index row x blockCount + column. `orientation` is
    // the Exif orientation (2 to 8 are turned upright, anything else is taken
    // as stored). A file that is no readable picture (missing, not a picture,
    // damaged or cut short) gives 16 blocks sharing one random colour (each
    // value from 0 to 254).
    static QList<Block> block_Osx_Getblocks(const QString &path, int blockCount, int orientation);

    // The integer mean colour of the box (boxX, boxY, boxW, boxH) of a
    // premultiplied RGBA bitmap of imageWidth x imageHeight; the parts of the
    // box outside the bitmap do not count, and an empty box is black.
    static Block getBlock(const QImage &bitmap, int imageWidth, int imageHeight, int boxX, int boxY, int boxW,
                          int boxH);

    // A zero-filled (transparent black) premultiplied RGBA bitmap.
    static QImage MyCreateBitmapContext(int width, int heigth);

    static int min(int one, int two) { return one < two ? one : two; }
};
