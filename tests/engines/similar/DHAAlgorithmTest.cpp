/*
 * Checks the difference hash that DHAAlgorithm computes from picture files, where 1 means that a
 * cell is brighter than its right neighbour. Two tables drive most of the work: each case carries
 * a function that writes one file into the test's temporary folder, and the test hashes the path
 * it returns. Readable pictures must give exact values, while unreadable files must give random
 * values instead of an error. Separate tests cover orientation tags, another grid size, the
 * truncating grey formula and the closeness of altered copies.
 */
#include "engines/similar/DHAAlgorithm.h"

#include "PictureFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace {

// Builds a whole expected hash from one row of it: 8 values repeated 8 times give the 64 that a 9
// x 8 grid yields.
QList<qint64> repeatRow(const QList<qint64> &row, int rows)
{
    QList<qint64> all;
    for (int i = 0; i < rows; ++i)
        all += row;
    return all;
}

// kHashCases copies these lists while globals are being initialised, which runs in order of
// definition within a source file, so they must stay above it.
const QList<qint64> kZeros(64, 0);
const QList<qint64> kOnes(64, 1);
// White in columns 0-3, half in column 4, black from column 5: the two steps
// down are positions 3 and 4 of every row.
const QList<qint64> kStepDown = repeatRow({0, 0, 0, 1, 1, 0, 0, 0}, 8);

QColor grey(int v)
{
    return QColor(v, v, v);
}

// Flips left and right but not top and bottom, so a picture that darkens to the right now
// brightens to the right and its expected values turn from 1 to 0.
QImage mirrored(const QImage &image)
{
    return image.mirrored(true, false);
}

// The picture is given as a function, not as a path, because the folder it goes into exists only
// once the test's fixture has been built.
struct HashCase {
    const char *name;
    // Writes the picture into the folder and returns its path.
    std::function<QString(const QString &dir)> make;
    // One value for each pair of neighbouring columns, row after row: (9 - 1) * 8 = 64.
    QList<qint64> expected;
};

// GoogleTest finds this by argument lookup when it reports a parameter; without it the struct
// would be printed as raw bytes.
void PrintTo(const HashCase &c, std::ostream *os)
{
    *os << c.name;
}

// Wraps pictures::save, which returns nothing, so that a case can write its file and return the
// path in one expression. The format alone picks the encoder; the name may carry a different
// extension, as the misnamed cases need.
QString saved(const QString &dir, const QString &name, const QImage &image, const char *format)
{
    const QString path = dir + QLatin1Char('/') + name;
    pictures::save(image, path, format);
    return path;
}

class HashOfPicture : public ::testing::TestWithParam<HashCase>
{
protected:
    // Each case gets a new fixture and so its own folder, which is deleted with the fixture. Cases
    // can therefore reuse file names.
    QTemporaryDir dir;
};

TEST_P(HashOfPicture, GivesTheExpectedBits)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().make(dir.path());
    // Nine columns are asked for to get eight comparisons in each of the eight rows.
    const QHash<QString, HashTerm> result = DHAAlgorithm::grayImage(path, 9, 8);
    // The key is spelled out here, while the later tests use DHAAlgorithm::DHA, so a changed key
    // text fails in this test.
    ASSERT_TRUE(result.contains(QStringLiteral("DHA")));
    const HashTerm hash = result.value(QStringLiteral("DHA"));
    EXPECT_EQ(hash.values(), GetParam().expected);
    // A hash made only of 0 and 1 must report itself as packed; the test for unreadable files
    // expects the opposite.
    EXPECT_TRUE(hash.isPacked());
}

const HashCase kHashCases[] = {
    {"UniformJpeg",
     [](const QString &d) {
         return saved(d, "u.jpg", pictures::paint(200, 150, [](int, int) { return QColor(30, 140, 200); }), "jpg");
     },
     kZeros},
    {"UniformPng",
     [](const QString &d) {
         // 31 x 17 does not divide evenly into 9 x 8 cells, so cell edges fall inside pixels.
         // Equal colours must still come out equal, since a rounding difference between two
         // neighbours could show up as a false 1.
         return saved(d, "u.png", pictures::paint(31, 17, [](int, int) { return QColor(250, 10, 90); }), "png");
     },
     kZeros},
    {"DarkerToTheRightJpeg",
     [](const QString &d) { return saved(d, "g.jpg", pictures::darkeningToTheRight(720, 640), "jpg"); }, kOnes},
    {"DarkerToTheRightPng",
     [](const QString &d) { return saved(d, "g.png", pictures::darkeningToTheRight(200, 100), "png"); }, kOnes},
    {"BrighterToTheRightJpeg",
     [](const QString &d) { return saved(d, "m.jpg", mirrored(pictures::darkeningToTheRight(720, 640)), "jpg"); },
     kZeros},
    {"BrighterToTheRightPng",
     [](const QString &d) { return saved(d, "m.png", mirrored(pictures::darkeningToTheRight(200, 100)), "png"); },
     kZeros},
    {"GreyscaleJpeg",
     [](const QString &d) {
         return saved(d, "grey.jpg", pictures::darkeningToTheRight(300, 200).convertToFormat(QImage::Format_Grayscale8),
                      "jpg");
     },
     kOnes},
    {"PalettePng",
     [](const QString &d) {
         // The 90 columns hold 90 different greys, few enough for a palette of 256 entries.
         return saved(d, "pal.png", pictures::darkeningToTheRight(90, 80).convertToFormat(QImage::Format_Indexed8),
                      "png");
     },
     kOnes},
    {"SixteenBitPng",
     [](const QString &d) {
         return saved(d, "16.png", pictures::darkeningToTheRight(90, 80).convertToFormat(QImage::Format_RGBA64), "png");
     },
     kOnes},
    // A picture 4000 pixels wide and 10 high is stretched like any other.
    {"VeryWideJpeg",
     [](const QString &d) { return saved(d, "wide.jpg", pictures::darkeningToTheRight(4000, 10), "jpg"); }, kOnes},
    // Transparent parts count as black, whatever colour they hold.
    {"TransparentHalfPng",
     [](const QString &d) {
         // Both halves hold white and differ only in alpha, so ignoring alpha would give 64 zeros.
         // Each of the nine cells is 10 pixels wide; the edge at 45 cuts column 4 (pixels 40 to
         // 49) in half, which causes the two steps down.
         return saved(
             d, "t.png",
             pictures::paint(
                 90, 80, [](int x, int) { return x < 45 ? QColor(255, 255, 255) : QColor(255, 255, 255, 0); }, true),
             "png");
     },
     kStepDown},
    {"FullyTransparentPng",
     [](const QString &d) {
         return saved(d, "clear.png",
                      pictures::paint(
                          40, 40, [](int x, int) { return QColor(x * 6, 255, 255, 0); }, true),
                      "png");
     },
     kZeros},
    // Smaller than the hash: enlarged by the same averaging.
    {"TwoByTwoPng",
     [](const QString &d) {
         // Each source pixel spreads over 4.5 of the nine columns, so column 4 is half white and
         // half black.
         return saved(d, "tiny.png", pictures::paint(2, 2, [](int x, int) { return x == 0 ? grey(255) : grey(0); }),
                      "png");
     },
     kStepDown},
    // One dark pixel at row 2, column 5 of a 9 x 8 picture: position 2*8 + 4.
    {"BitOrder",
     [](const QString &d) {
         // The picture has exactly the size of the grid, so each pixel is its own cell. White to
         // dark at position 4 gives 1, and the way back up from dark to white at position 5 gives
         // 0.
         return saved(d, "dot.png",
                      pictures::paint(9, 8, [](int x, int y) { return x == 5 && y == 2 ? grey(0) : grey(255); }),
                      "png");
     },
     [] {
         QList<qint64> v(64, 0);
         v[20] = 1;
         return v;
     }()},
    // The content decides the decoder, not the name.
    {"PngNamedJpg",
     [](const QString &d) { return saved(d, "really-png.jpg", pictures::darkeningToTheRight(90, 80), "png"); }, kOnes},
    {"JpegNamedPng",
     [](const QString &d) { return saved(d, "really-jpeg.png", pictures::darkeningToTheRight(90, 80), "jpg"); }, kOnes},
    {"BmpNamedJpg",
     [](const QString &d) { return saved(d, "bitmap.jpg", pictures::darkeningToTheRight(90, 80), "bmp"); }, kOnes},
};

// The case name becomes the end of the test's name. GoogleTest requires it to be unique within the
// table and to consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DHAAlgorithm, HashOfPicture, ::testing::ValuesIn(kHashCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- unreadable files

struct UnreadableCase {
    const char *name;
    std::function<QString(const QString &dir)> make;
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.name;
}

class HashOfUnreadable : public ::testing::TestWithParam<UnreadableCase>
{
protected:
    QTemporaryDir dir;
};

// Hashes the same path twice, because the random values must be drawn again for each call and not
// be fixed per file.
TEST_P(HashOfUnreadable, GivesRandomValuesFromZeroToFourAnewEachCall)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = GetParam().make(dir.path());
    const HashTerm first = DHAAlgorithm::grayImage(path, 9, 8).value(DHAAlgorithm::DHA);
    const HashTerm second = DHAAlgorithm::grayImage(path, 9, 8).value(DHAAlgorithm::DHA);
    // The sizes are asserted first because all_of is true for an empty list, so the range check
    // below would pass on a hash without values.
    ASSERT_EQ(first.size(), 64);
    ASSERT_EQ(second.size(), 64);
    const QList<qint64> values = first.values();
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](qint64 v) { return v >= 0 && v <= 4; }));
    // 64 values from 0 to 4 that all happen to be 0 or 1: (2/5)^64.
    EXPECT_FALSE(first.isPacked());
    EXPECT_NE(first, second);
    // Far from any real hash and from each other.
    EXPECT_GT(HashTerm::distance(first, HashTerm(kZeros)), 20);
    EXPECT_GT(HashTerm::distance(first, second), 20);
}

// Cuts a valid file to half its length, so it still begins like a JPEG but its data stops early.
// The size is read before the file is shortened.
QString truncatedJpeg(const QString &dir)
{
    const QString path = dir + QStringLiteral("/cut.jpg");
    pictures::save(pictures::scene(3, 640, 480), path, "jpg");
    pictures::truncate(path, QFileInfo(path).size() / 2);
    return path;
}

QString truncatedPng(const QString &dir)
{
    const QString path = dir + QStringLiteral("/cut.png");
    pictures::save(pictures::scene(4, 300, 300), path, "png");
    pictures::truncate(path, QFileInfo(path).size() / 2);
    return path;
}

QString written(const QString &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir + QLatin1Char('/') + name;
    testsupport::writeFile(path, content);
    return path;
}

const UnreadableCase kUnreadableCases[] = {
    {"TruncatedJpeg", truncatedJpeg},
    {"TruncatedPng", truncatedPng},
    {"TextNamedJpg",
     [](const QString &d) { return written(d, "notes.jpg", "These are not the pixels you are looking for.\n"); }},
    {"EmptyFile", [](const QString &d) { return written(d, "a.jpg", QByteArray()); }},
    {"JpegHeaderOnly", [](const QString &d) { return written(d, "head.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4)); }},
    {"MissingFile", [](const QString &d) { return d + QStringLiteral("/nothing-here.png"); }},
    {"Folder",
     [](const QString &d) {
         testsupport::makeDir(d + "/album.jpg");
         return d + QStringLiteral("/album.jpg");
     }},
    // A pipe must not hold the caller waiting for a writer.
    {"PipeNamedJpg",
     [](const QString &d) {
         // Opening a pipe for reading normally blocks until someone opens it for writing, and
         // nobody does here. A reader that simply opened the path would hang the test run, not
         // fail an expectation.
         const QString p = d + QStringLiteral("/pipe.jpg");
         EXPECT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0);
         return p;
     }},
};

INSTANTIATE_TEST_SUITE_P(DHAAlgorithm, HashOfUnreadable, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --- orientation tags

// A JPEG with an Exif orientation tag (3: upside down, 6: camera turned) right after its start marker.
QString taggedJpeg(const QString &dir, const QImage &image, quint8 orientation)
{
    // EXPECT is used in this function because GoogleTest's ASSERT macros return without a value
    // and so do not compile in a function that returns a path.
    const QString path = dir + QStringLiteral("/tagged.jpg");
    pictures::save(image, path, "jpg");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The lengths are passed explicitly because the data contains zero bytes, at which a plain C
    // string would end. The literal is split before "Exif" because a hex escape takes in every hex
    // digit that follows, and E is one. The orientation byte lands at index 29, giving 29 + 1 + 6
    // = 36 bytes in all.
    const QByteArray exif = QByteArray("\xFF\xE1\x00\x22"
                                       "Exif\0\0"
                                       "MM\x00\x2A\x00\x00\x00\x08"
                                       "\x00\x01"
                                       "\x01\x12\x00\x03\x00\x00\x00\x01\x00",
                                       29)
        + char(orientation)
        + QByteArray("\x00\x00"
                     "\x00\x00\x00\x00",
                     6);
    // The start marker is two bytes long, so the segment goes in at offset 2.
    bytes.insert(2, exif);
    testsupport::writeFile(path, bytes);
    return path;
}

TEST(DHAAlgorithm, APictureWithAnOrientationTagIsHashedAsStored)
{
    QTemporaryDir dir;
    // Both turns would change the result if they were applied: upside down, the grey would
    // brighten to the right, and after a quarter turn it would change from top to bottom. Only the
    // stored layout gives 64 ones.
    for (const quint8 orientation : {quint8(3), quint8(6)}) {
        const QString path = taggedJpeg(dir.path(), pictures::darkeningToTheRight(180, 160), orientation);
        // The tag is there: a reader that honours it would turn the picture.
        QImageReader reader(path);
        // Without this check a malformed tag would be ignored by every reader, and the hash below
        // would match for the wrong reason.
        EXPECT_NE(reader.transformation(), QImageIOHandler::TransformationNone) << int(orientation);
        EXPECT_EQ(DHAAlgorithm::grayImage(path, 9, 8).value(DHAAlgorithm::DHA).values(), kOnes) << int(orientation);
    }
}

// --- other sizes

TEST(DHAAlgorithm, ThreeByTwoGivesFourValuesRowByRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.png"));
    // Row 0: white, black, white -> 1, 0. Row 1: black, black, white -> 0, 0.
    const int pixels[2][3] = {{255, 0, 255}, {0, 0, 255}};
    pictures::save(pictures::paint(3, 2, [&](int x, int y) { return grey(pixels[y][x]); }), path, "png");
    EXPECT_EQ(DHAAlgorithm::grayImage(path, 3, 2).value(DHAAlgorithm::DHA).values(), QList<qint64>({1, 0, 0, 0}));
    // An unreadable file must also follow the requested grid: (3 - 1) * 2 = 4 values, not a fixed
    // 64.
    EXPECT_EQ(DHAAlgorithm::grayImage(dir.filePath("missing.png"), 3, 2).value(DHAAlgorithm::DHA).size(), 4);
}

TEST(DHAAlgorithm, GreyTruncatesEachProductSoWhiteIs254)
{
    // 0.3 * 255 = 76.5, 0.59 * 255 = 150.45 and 0.11 * 255 = 28.05 become 76 + 150 + 28 = 254.
    EXPECT_EQ(DHAAlgorithm::grey(255, 255, 255), 254);
    EXPECT_EQ(DHAAlgorithm::grey(0, 0, 0), 0);
    // 0.3 * 9 = 2.7 and 0.59 * 9 = 5.31 and 0.11 * 9 = 0.99 each lose their fraction.
    EXPECT_EQ(DHAAlgorithm::grey(9, 9, 9), 7);
}

TEST(DHAAlgorithm, NeighboursEqualAfterTruncationGiveZero)
{
    // (9, 9, 9) sums to 9.0 but weighs 2 + 5 + 0 = 7, as (0, 12, 0) does: a
    // formula that truncated or rounded the sum would see a drop here.
    ASSERT_EQ(DHAAlgorithm::grey(9, 9, 9), DHAAlgorithm::grey(0, 12, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flat.png"));
    // PNG keeps the colours exact and the picture is as large as the grid, so the two colours
    // reach the grey formula without being mixed or altered.
    pictures::save(pictures::paint(9, 8, [](int x, int) { return x % 2 ? QColor(0, 12, 0) : QColor(9, 9, 9); }), path,
                   "png");
    EXPECT_EQ(DHAAlgorithm::grayImage(path, 9, 8).value(DHAAlgorithm::DHA).values(), kZeros);
}

TEST(DHAAlgorithm, ResizedAndRecompressedCopiesStayClose)
{
    QTemporaryDir dir;
    const QImage base = pictures::scene(11, 640, 480);
    pictures::save(base, dir.filePath("base.png"), "png");
    // The copy goes through two changes at once, half the size and JPEG quality 60, and may still
    // move the distance by no more than 5.
    pictures::save(base.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), dir.filePath("half.jpg"),
                   "jpg", 60);
    pictures::save(pictures::scene(12, 640, 480), dir.filePath("other.jpg"), "jpg");
    const auto hash = [&](const char *name) {
        return DHAAlgorithm::grayImage(dir.filePath(name), 9, 8).value(DHAAlgorithm::DHA);
    };
    EXPECT_LE(HashTerm::distance(hash("base.png"), hash("half.jpg")), 5);
    // Uses the same limit from the other side: a different seed must land beyond it, or a hash
    // that is equal for all pictures would pass.
    EXPECT_GT(HashTerm::distance(hash("base.png"), hash("other.jpg")), 5);
}

} // namespace
