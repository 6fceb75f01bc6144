#pragma once

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

// Reads the first picture of a file and shrinks it to a tiny bitmap by area
// averaging, as drawing it into a zero-filled, premultiplied bitmap of that
// size would: transparent parts count as black. The file's content decides
// the decoder (its name does not): JPEG through libjpeg-turbo at the
// smallest DCT scale that still covers the target, PNG through libpng one row
// at a time, anything else through Qt's image readers. The picture is taken
// as stored (no orientation tag is applied).
class PictureReducer
{
public:
    PictureReducer() = delete;

    // A picture whose header claims more pixels than this counts as unreadable.
    static constexpr qint64 kMaxPixels = 200'000'000;
    // Tests only: another pixel budget (0: back to kMaxPixels).
    static void setMaxPixelsForTesting(qint64 pixels);
    // What all pictures being decoded at once may hold; a decode that would
    // need more on its own counts as unreadable.
    static constexpr qint64 kDecodeBudgetBytes = qint64(1) << 30;

    // width x height pixels, row 0 at the top, 3 bytes each (premultiplied
    // red, green, blue); nothing when the file is not a picture that decodes
    // completely (missing, empty, damaged or cut short; a JPEG that only warns
    // of a harmless fault still decodes).
    static std::optional<std::vector<unsigned char>> reduce(const QString &path, int width, int height);

    // The picture fitted into max x max pixels, its proportions kept and
    // never enlarged, by the same decoding (JPEG at a DCT scale near the
    // size), turned upright by its orientation tag; a null image when the
    // file is no readable picture. For list thumbnails, off the interface
    // thread.
    static QImage thumbnail(const QString &path, int max);

    // A read-only descriptor of the file when it is a regular file, opened
    // without waiting (a pipe or device named like a picture cannot hold the
    // caller); -1 otherwise. The caller closes it.
    static int openRegularFile(const QString &path);
};
