/*
 * Checks the colour averages that block_Osx_Getblocks takes over a grid of boxes, given a path,
 * the number of boxes per side and an orientation. The tests draw small pictures with known
 * colours into a temporary folder, so the expected averages can be worked out by hand. The blocks
 * come back row by row from the top left, after the picture has been turned upright. Files that
 * cannot be decoded take a different path and give a fixed number of boxes.
 */
#include "engines/similar/AHAAlgorithm.h"

#include "PictureFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

using Block = AHAAlgorithm::Block;

const Block R{255, 0, 0}, G{0, 255, 0}, B{0, 0, 255}, W{255, 255, 255};

// Stored as red | green over blue | white, 40 x 20 pixels.
QString quarters(const QString &dir)
{
    const QString path = dir + QStringLiteral("/quarters.png");
    // With two boxes per side a box is 20 x 10 pixels and covers exactly one colour, so no average
    // mixes two of them. The unequal sides make a mix-up of width and height visible in the turned
    // cases, and PNG keeps the colours exact.
    pictures::save(pictures::paint(40, 20,
                                   [](int x, int y) {
                                       if (y < 10)
                                           return x < 20 ? QColor(255, 0, 0) : QColor(0, 255, 0);
                                       return x < 20 ? QColor(0, 0, 255) : QColor(255, 255, 255);
                                   }),
                   path, "png");
    return path;
}

struct OrientationCase {
    int orientation;
    QList<Block> blocks; // top left, top right, bottom left, bottom right
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, so it has
// to stay in the namespace of OrientationCase.
void PrintTo(const OrientationCase &c, std::ostream *os)
{
    *os << "orientation " << c.orientation;
}

class BoxAverages : public ::testing::TestWithParam<OrientationCase>
{};

TEST_P(BoxAverages, TurnThePictureUprightFirst)
{
    QTemporaryDir dir;
    EXPECT_EQ(AHAAlgorithm::block_Osx_Getblocks(quarters(dir.path()), 2, GetParam().orientation), GetParam().blocks);
}

// The values 0 and 9 lie outside the valid range of 1 to 8 and are treated like 1. Orientation 6
// is a quarter turn clockwise: the stored rows R G and B W become B R and W G.
INSTANTIATE_TEST_SUITE_P(AHAAlgorithm, BoxAverages,
                         ::testing::Values(OrientationCase{1, {R, G, B, W}}, OrientationCase{0, {R, G, B, W}},
                                           OrientationCase{9, {R, G, B, W}}, OrientationCase{2, {G, R, W, B}},
                                           OrientationCase{3, {W, B, G, R}}, OrientationCase{4, {B, W, R, G}},
                                           OrientationCase{5, {R, B, G, W}}, OrientationCase{6, {B, R, W, G}},
                                           OrientationCase{7, {W, G, B, R}}, OrientationCase{8, {G, W, R, B}}),
                         [](const auto &info) { return "Orientation" + std::to_string(info.param.orientation); });

TEST(AHAAlgorithm, AveragesAreWholeNumbersAndTransparencyIsBlack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stripes.png"));
    // Columns alternate white and black; the right half is fully transparent.
    pictures::save(pictures::paint(
                       8, 4,
                       [](int x, int) {
                           // The hidden colour is white, so a result of 0 shows that the alpha
                           // value is taken into account.
                           if (x >= 4)
                               return QColor(255, 255, 255, 0);
                           return x % 2 ? QColor(0, 0, 0) : QColor(255, 255, 255);
                       },
                       true),
                   path, "png");
    const QList<Block> blocks = AHAAlgorithm::block_Osx_Getblocks(path, 2, 1);
    // 255 / 2 = 127.5 is cut to 127.
    EXPECT_EQ(blocks, QList<Block>({{127, 127, 127}, {0, 0, 0}, {127, 127, 127}, {0, 0, 0}}));
}

TEST(AHAAlgorithm, BoxesCoverAPictureThatDoesNotDivideEvenly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.png"));
    // 5 x 5: boxes of 2 pixels, the last row and column of boxes 1 pixel wide.
    pictures::save(
        pictures::paint(5, 5, [](int x, int y) { return x == 4 || y == 4 ? QColor(0, 0, 255) : QColor(255, 0, 0); }),
        path, "png");
    // The box side is 5 / 3 rounded up, so box 2 covers only column 4 and is blue. Rounded down to
    // 1, it would cover column 2 and come out red.
    const QList<Block> blocks = AHAAlgorithm::block_Osx_Getblocks(path, 3, 1);
    ASSERT_EQ(blocks.size(), 9);
    EXPECT_EQ(blocks[0], R);
    EXPECT_EQ(blocks[2], B);
    EXPECT_EQ(blocks[8], B);
}

TEST(AHAAlgorithm, AnUnreadableFileGivesSixteenBoxesOfOneRandomColour)
{
    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath(QStringLiteral("notes.jpg")), "not a picture");
    // Opening a pipe for reading blocks until a writer appears, and there is none here, so an
    // ordinary open would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    for (const char *format : {"jpg", "png"}) {
        const QString cut = dir.filePath(QStringLiteral("cut.") + QLatin1String(format));
        pictures::save(pictures::scene(3, 640, 480), cut, format);
        // Half the file keeps the header but loses picture data, so the format is recognised and
        // decoding fails later.
        pictures::truncate(cut, QFileInfo(cut).size() / 2);
    }
    for (const char *name : {"notes.jpg", "missing.png", "pipe.png", "cut.jpg", "cut.png"}) {
        const QList<Block> blocks = AHAAlgorithm::block_Osx_Getblocks(dir.filePath(QString::fromLatin1(name)), 3, 1);
        // Three boxes per side would give 9; the count of 16 does not depend on the argument.
        ASSERT_EQ(blocks.size(), 16) << name;
        for (const Block &b : blocks) {
            // The colour differs from call to call, so only its sameness within one list and its
            // range can be checked.
            EXPECT_EQ(b, blocks.first()) << name;
            for (int v : {b.red, b.green, b.blue}) {
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 254);
            }
        }
    }
}

} // namespace
