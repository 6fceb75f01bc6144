/*
 * Reduces a picture file to a grid of mean colours. The file must first pass the strict reducer
 * and is then decoded in full, turned upright, painted onto a cleared bitmap and averaged box by
 * box, row after row. If either decode fails, the result is 16 equal blocks whatever blockCount
 * is, so callers cannot rely on the list's length being blockCount squared.
 */
#include "engines/similar/AHAAlgorithm.h"

#include "engines/similar/PictureReducer.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <unistd.h>

namespace {

// Exif orientations: how the stored picture must be turned to stand upright.
QImage upright(const QImage &image, int orientation)
{
    // For 5 and 7 the mirroring must come before the turn: swapping the two steps would give the
    // result of the other value. Values 5 to 8 also swap the sides, so 40 x 30 becomes 30 x 40,
    // which is why the caller measures the turned picture.
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.transformed(QTransform().rotate(180));
    case 4: return image.mirrored(false, true);
    case 5: return image.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

QImage readPicture(const QString &path)
{
    const int fd = PictureReducer::openRegularFile(path);
    if (fd < 0)
        return {};
    QFile file;
    // Once opened, the file object owns the descriptor and closes it; after a failed open it is
    // still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    // The reader must not apply the orientation itself, or upright() would turn the picture a
    // second time.
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace

QImage AHAAlgorithm::MyCreateBitmapContext(int width, int heigth)
{
    QImage bitmap(qMax(width, 0), qMax(heigth, 0), QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds uninitialised memory, so it has to be filled before anything is blended
    // onto it.
    bitmap.fill(Qt::transparent);
    return bitmap;
}

AHAAlgorithm::Block AHAAlgorithm::getBlock(const QImage &bitmap, int imageWidth, int imageHeight, int boxX, int boxY,
                                           int boxW, int boxH)
{
    // Clipped to the bitmap as well as to the stated size, so no read runs past a row. With boxX
    // 8, boxW 4 and width 10, only columns 8 and 9 count.
    const int right = min(min(boxX + boxW, imageWidth), bitmap.width());
    const int bottom = min(min(boxY + boxH, imageHeight), bitmap.height());
    const int left = qMax(boxX, 0), top = qMax(boxY, 0);
    // 64-bit sums, because an int would overflow after about 8.4 million pixels of value 255.
    qint64 sum[3] = {0, 0, 0};
    qint64 count = 0;
    for (int y = top; y < bottom; ++y) {
        const uchar *row = bitmap.constScanLine(y);
        for (int x = left; x < right; ++x) {
            // Each pixel takes four bytes in the order red, green, blue, alpha; alpha is left out.
            for (int c = 0; c < 3; ++c)
                sum[c] += row[x * 4 + c];
            ++count;
        }
    }
    if (count == 0)
        return {};
    return {int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)};
}

QList<AHAAlgorithm::Block> AHAAlgorithm::block_Osx_Getblocks(const QString &path, int blockCount, int orientation)
{
    // The strict decoders first: a picture cut short or damaged is
    // unreadable here too, not a half-grey picture.
    const QImage image = PictureReducer::reduce(path, 1, 1) ? readPicture(path) : QImage();
    if (image.isNull()) {
        QRandomGenerator *random = QRandomGenerator::global();
        const Block any{int(random->generate() % 255), int(random->generate() % 255), int(random->generate() % 255)};
        return QList<Block>(16, any);
    }
    const QImage turned = upright(image, orientation);
    const int w = turned.width(), h = turned.height();
    // Drawn into a cleared bitmap, so transparent parts count as black.
    QImage bitmap = MyCreateBitmapContext(w, h);
    {
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, turned);
    }
    // A blockCount of zero or less returns this list empty, before it can be used as a divisor.
    QList<Block> blocks;
    if (blockCount <= 0)
        return blocks;
    // Boxes as wide as needed to cover the picture; the last ones are cut at its edge.
    const int boxW = (w + blockCount - 1) / blockCount;
    // Rounded up: height 10 in 4 rows gives boxes of 3, starting at 0, 3, 6 and 9, the last cut to
    // one line. Height 5 gives boxes of 2, and the row starting at 6 is empty and so black.
    const int boxH = (h + blockCount - 1) / blockCount;
    blocks.reserve(qsizetype(blockCount) * blockCount);
    for (int row = 0; row < blockCount; ++row)
        for (int column = 0; column < blockCount; ++column)
            blocks.append(getBlock(bitmap, w, h, column * boxW, row * boxH, boxW, boxH));
    return blocks;
}
