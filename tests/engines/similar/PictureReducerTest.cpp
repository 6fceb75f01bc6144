/*
 * Checks how PictureReducer turns a file into a small grid or a thumbnail, and which files it
 * refuses. The reduce tests read an empty optional as a refusal and mostly pair it with a nearly
 * identical input that is accepted, so the refusal can be pinned to the one thing that differs.
 * The thumbnail tests compare sizes and expect a null image for a file that is no picture. The
 * pixel budget is shared by the whole process, so the fixture that changes it also resets it.
 */
#include "engines/similar/PictureReducer.h"

#include "PictureFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>

namespace {

// If the file cannot be opened, the failure is recorded and an empty array comes back.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

struct BudgetCase {
    const char *name;
    const char *format;
};

class PixelBudget : public ::testing::TestWithParam<BudgetCase>
{
protected:
    // The budget is set through a static call and would outlive the test. TearDown also runs after
    // a failed assertion, so the tiny budget does not carry over into later tests.
    void TearDown() override { PictureReducer::setMaxPixelsForTesting(0); }
    QTemporaryDir dir;
};

} // namespace

// The header decides: a picture of more pixels than the budget is not
// decoded at all, one of exactly the budget is.
TEST_P(PixelBudget, PicturesAboveTheBudgetAreRefusedFromTheirHeader)
{
    const QString path = dir.filePath(QStringLiteral("p.") + QLatin1String(GetParam().format));
    pictures::save(pictures::scene(2, 300, 200), path, GetParam().format);

    // The picture has 60,000 pixels. The first call shows that the file can be read at exactly
    // that budget; the second lowers only the budget, to 59,999, so the refusal cannot come from
    // the file itself.
    PictureReducer::setMaxPixelsForTesting(300 * 200);
    EXPECT_TRUE(PictureReducer::reduce(path, 9, 8).has_value());
    PictureReducer::setMaxPixelsForTesting(300 * 200 - 1);
    EXPECT_FALSE(PictureReducer::reduce(path, 9, 8).has_value());
}

INSTANTIATE_TEST_SUITE_P(PictureReducer, PixelBudget,
                         ::testing::Values(BudgetCase{"Jpeg", "jpg"}, BudgetCase{"Png", "png"},
                                           BudgetCase{"QtReader", "bmp"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PictureReducer, AHeaderClaimingHugeSizeIsRefusedBeforeDecoding)
{
    // The claimed size is 4,225,000,000 pixels, more than a signed 32-bit integer can hold, and at
    // four bytes each nearly 17 GB. This test sets no budget of its own.
    QTemporaryDir dir;
    // 65,000 x 65,000 RGBA, as a header may claim; no pixel data follows.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\xfd\xe8\x00\x00\xfd\xe8\x08\x06"
                                      "\x00\x00\x00",
                                      29)
        + QByteArray(4, '\0');
    const QString path = dir.filePath(QStringLiteral("huge.png"));
    testsupport::writeFile(path, png);
    EXPECT_FALSE(PictureReducer::reduce(path, 9, 8).has_value());
}

// A warning the picture survives (bytes left between the data and the end
// marker) is no reason to call a photo unreadable; a cut-off file still is.
TEST(PictureReducer, OnlyFatalJpegErrorsMakeAPictureUnreadable)
{
    QTemporaryDir dir;
    const QString clean = dir.filePath(QStringLiteral("clean.jpg"));
    pictures::save(pictures::scene(5, 320, 240), clean, "jpg");
    const QByteArray bytes = readAll(clean);
    // The insertion below counts back two bytes from the end, so it relies on the end marker being
    // the last thing in the file.
    ASSERT_TRUE(bytes.endsWith("\xFF\xD9"));

    QByteArray stray = bytes;
    // The two stray bytes go in just before the end marker, leaving the picture data in front of
    // them untouched.
    stray.insert(stray.size() - 2, QByteArray("\x12\x34", 2));
    const QString strayPath = dir.filePath(QStringLiteral("stray.jpg"));
    testsupport::writeFile(strayPath, stray);

    const auto original = PictureReducer::reduce(clean, 9, 8);
    ASSERT_TRUE(original.has_value());
    const auto withWarning = PictureReducer::reduce(strayPath, 9, 8);
    ASSERT_TRUE(withWarning.has_value());
    // Surviving the warning is not enough: the reduced result must equal that of the undamaged
    // file.
    EXPECT_EQ(*withWarning, *original);

    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    // Keeps the first two thirds, so the end marker and part of the picture data are gone.
    testsupport::writeFile(cut, bytes.left(bytes.size() * 2 / 3));
    EXPECT_FALSE(PictureReducer::reduce(cut, 9, 8).has_value());
}

TEST(PictureReducer, ALinkIsNotOpened)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.png"));
    pictures::save(pictures::scene(1, 64, 48), target, "png");
    const QString link = dir.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(target, link));
    // The target is reduced first to show that the picture is readable, which leaves the link as
    // the only reason for the refusal.
    EXPECT_TRUE(PictureReducer::reduce(target, 9, 8).has_value());
    EXPECT_FALSE(PictureReducer::reduce(link, 9, 8).has_value());
}

// Thumbnails keep the picture's proportions, fit the asked size and are
// never enlarged; what is no picture gives none.
struct ThumbnailCase {
    const char *name;
    int width, height;
    const char *format; // null: a text file named like a picture
    // Longest side allowed, applied to width and height alike.
    int max;
    QSize expected; // empty: no thumbnail
};

class PictureThumbnail : public ::testing::TestWithParam<ThumbnailCase>
{};

TEST_P(PictureThumbnail, FitsTheSizeAndKeepsTheProportions)
{
    const ThumbnailCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A case without a format still gets a .jpg name, so the content, not the extension, has to
    // give it away.
    const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(c.format ? c.format : "jpg"));
    if (c.format)
        pictures::save(pictures::scene(3, c.width, c.height), path, c.format);
    else
        testsupport::writeFile(path, "not a picture at all");
    const QImage thumbnail = PictureReducer::thumbnail(path, c.max);
    if (c.expected.isEmpty())
        EXPECT_TRUE(thumbnail.isNull());
    else
        EXPECT_EQ(thumbnail.size(), c.expected);
    if (!c.expected.isEmpty()) {
        // A picture, not a blank: its pixels differ.
        QSet<QRgb> colours;
        // Looking at every fourth pixel is enough: even the 50 x 30 thumbnail gives 13 * 8 = 104
        // samples, spread over many cells of the scene's 12 x 12 grid.
        for (int y = 0; y < thumbnail.height(); y += 4)
            for (int x = 0; x < thumbnail.width(); x += 4)
                colours.insert(thumbnail.pixel(x, y));
        EXPECT_GT(colours.size(), 1);
    }
}

TEST(PictureThumbnail, APhotoTakenSidewaysIsShownUpright)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("portrait.jpg"));
    // Writes the file directly because pictures::save offers no way to set a transformation.
    QImageWriter writer(path, "jpg");
    // Without this option no tag would be written and the picture would rightly stay wide, so the
    // test is skipped instead of failing.
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        GTEST_SKIP() << "this Qt writes no orientation tag";
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(pictures::scene(5, 640, 320)));
    // Stored 640 x 320, seen 320 x 640.
    EXPECT_EQ(PictureReducer::thumbnail(path, 128).size(), QSize(64, 128));
}

// 640 x 320 shrinks by 128 / 640 to 128 x 64, and 300 x 600 by 128 / 600 to 64 x 128. 50 x 30
// already fits within 128 and keeps its size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureThumbnail,
    ::testing::Values(ThumbnailCase{"WideJpeg", 640, 320, "jpg", 128, QSize(128, 64)},
                      ThumbnailCase{"TallPng", 300, 600, "png", 128, QSize(64, 128)},
                      ThumbnailCase{"SmallerThanAskedStaysAsItIs", 50, 30, "png", 128, QSize(50, 30)},
                      ThumbnailCase{"NotAPicture", 0, 0, nullptr, 128, QSize()}),
    [](const ::testing::TestParamInfo<ThumbnailCase> &info) { return std::string(info.param.name); });
