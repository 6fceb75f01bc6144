/*
 * Checks how DuplicateService brings the duplicate lists up to date after files were deleted, how
 * it counts the space a set can free, and which texts it takes as a size limit. The clean-up tests
 * build sets in the first category, All, delete copies on disk and call filterAllFile, which
 * returns the categories filled anew. Records are held by reference, so the filter's changes to a
 * set show through the handles a test took before the call.
 */
#include "engines/duplicates/DuplicateService.h"

#include "DuplicateFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using dupfixture::duplicateFeature;
using dupfixture::record;
using testsupport::writeFile;

namespace {

// The pointer leads into the list passed in, so that list must outlive it and stay unchanged; a
// temporary will not do. A title that is not found gives null.
const CategoryInfo *categoryTitled(const QList<CategoryInfo> &categories, const QString &title)
{
    for (const CategoryInfo &c : categories)
        if (c.title == title)
            return &c;
    return nullptr;
}

TEST(DuplicateAfterClean, ASetWhoseFirstCopyWentShowsItsFirstRemainingCopy)
{
    QTemporaryDir dir;
    // The first copy was a picture, named otherwise; the two left are text.
    QList<DetailInfoRef> copies;
    for (const char *name : {"photo.png", "notes.txt", "notes-copy.txt"}) {
        // All three files hold the same 4000 bytes, so only the names can tell the picture from
        // the texts.
        writeFile(dir.filePath(QLatin1String(name)), QByteArray(4000, 'n'));
        copies << record(dir.filePath(QLatin1String(name)), 4000);
        copies.back()->title = QLatin1String(name);
    }
    FeatureInfo f = duplicateFeature();
    // Grouped as the scan does: the set in All, its kind and File.
    f.categoryInfo[0].details = {DetailInfo::make({.state = 0,
                                                   .findex = 0,
                                                   .title = copies[0]->title,
                                                   .size = 3 * 4000,
                                                   .url = copies[0]->url,
                                                   .description = {},
                                                   .childrenInfos = {},
                                                   .children = copies})};
    // Refers to the very record listed in All. It still carries the title and URL of photo.png and
    // a size of 12000, which the filter has to replace.
    const DetailInfoRef set = f.categoryInfo[0].details.front();
    QFile::remove(dir.filePath(QStringLiteral("photo.png")));
    set->children.removeFirst(); // as the clean leaves it

    const QList<CategoryInfo> after = DuplicateService::filterAllFile(f.categoryInfo, 0);

    EXPECT_EQ(set->title, QStringLiteral("notes.txt"));
    EXPECT_EQ(set->url, copies[1]->url);
    // Two copies left: what the set still frees is one copy.
    EXPECT_EQ(set->size, 4000);
    EXPECT_EQ(set->childrenInfos.totalNumber, 2);
    ASSERT_TRUE(categoryTitled(after, QStringLiteral("Documents")));
    EXPECT_EQ(categoryTitled(after, QStringLiteral("Documents"))->details, QList<DetailInfoRef>{set});
    // Titles are compared letter by letter, so this one is spelt as duplicateFeature lists it.
    EXPECT_TRUE(categoryTitled(after, QStringLiteral("Picutre"))->details.isEmpty());
}

TEST(DuplicateAfterClean, CopiesGoneFromTheDiskLeaveTheListsAndASetOfOneIsNoSet)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    // Folder copies A/ and B/ of f, a file set of f listing the copy in each,
    // and a song kept three times.
    for (const char *name : {"A/f", "B/f"})
        writeFile(at(name), QByteArray(3000, 'f'));
    for (const char *name : {"x/song.mp3", "y/song.mp3", "z/song.mp3"})
        writeFile(at(name), QByteArray(5000, 's'));
    const QList<DetailInfoRef> folders{record(at("A"), 3000, DetailKind::Folder),
                                       record(at("B"), 3000, DetailKind::Folder)};
    const QList<DetailInfoRef> files{record(at("A/f"), 3000), record(at("B/f"), 3000)};
    const QList<DetailInfoRef> songs{record(at("x/song.mp3"), 5000), record(at("y/song.mp3"), 5000),
                                     record(at("z/song.mp3"), 5000)};
    // Makes sure the folder records end in a slash, so that the filter is tried with such paths
    // when it looks for them on disk.
    ASSERT_TRUE(folders[0]->url.toLocalFile().endsWith(QLatin1Char('/')));
    files[1]->state = 1; // the copy left to tick is B/f
    FeatureInfo f = duplicateFeature();
    for (const QList<DetailInfoRef> &copies : {folders, files, songs})
        f.categoryInfo[0].details.append(DetailInfo::make({.state = 0,
                                                           .findex = f.categoryInfo[0].details.size(),
                                                           .title = copies[0]->title,
                                                           .size = copies[0]->size,
                                                           .url = copies[0]->url,
                                                           .description = {},
                                                           .childrenInfos = {},
                                                           .children = copies}));
    // The sets were appended as folders, files, songs, so index 2 is the songs. findex took the
    // list's length before each append: 0, 1, 2.
    const DetailInfoRef songSet = f.categoryInfo[0].details[2];
    // A clean removed the folder A/ (its record pruned by the clean) and,
    // in a file manager meanwhile, one song went too.
    ASSERT_TRUE(QDir(at("A")).removeRecursively());
    ASSERT_TRUE(QFile::remove(at("y/song.mp3")));
    // Only the folder set is pruned by hand. The file set still lists A/f and the song set
    // y/song.mp3, so the filter has to find out from the disk that these are gone.
    f.categoryInfo[0].details[0]->children.removeFirst();

    const QList<CategoryInfo> after = DuplicateService::filterAllFile(f.categoryInfo, 0);

    // B/f is the last copy of f: no longer offered as a spare one.
    ASSERT_EQ(after[0].details, QList<DetailInfoRef>{songSet});
    EXPECT_EQ(songSet->children, (QList<DetailInfoRef>{songs[0], songs[2]}));
    EXPECT_EQ(songSet->size, 5000);
    EXPECT_EQ(songSet->childrenInfos.totalNumber, 2);
    // record() gives each copy findex 0, so the 1 shows that the remaining copies were numbered
    // anew by their place in the set.
    EXPECT_EQ(songSet->children[1]->findex, 1);
    for (const CategoryInfo &category : after)
        for (const DetailInfoRef &set : category.details)
            EXPECT_EQ(set, songSet) << category.title.toStdString();
}

TEST(DuplicateAfterClean, ASetFreesAllButOneCopy)
{
    QList<DetailInfoRef> copies;
    // No copies must give 0, not the negative size that "count minus one" would yield. The loop
    // then expects 0, 250, 500 and 750 for one to four copies.
    EXPECT_EQ(DuplicateService::reclaimableSize(copies), 0);
    for (int i = 0; i < 4; ++i) {
        copies << DetailInfo::make({.state = 0,
                                    .findex = i,
                                    .title = QStringLiteral("x"),
                                    .size = 250,
                                    .description = {},
                                    .childrenInfos = {}});
        EXPECT_EQ(DuplicateService::reclaimableSize(copies), 250 * i);
    }
}

struct LimitCase {
    const char *name;
    const char *text;
    // No value means that the text is refused, which keeps a refusal apart from the accepted limit
    // 0.
    std::optional<qint64> value;
};

class LimitSizeParse : public ::testing::TestWithParam<LimitCase>
{};

TEST_P(LimitSizeParse, OnlyWholeNumbersFromZeroToTheLargestExactSizePass)
{
    EXPECT_EQ(DuplicateService::parseLimitSize(QString::fromUtf8(GetParam().text)), GetParam().value)
        << GetParam().text;
}

// The largest entry is 2^53 / 1024 = 8796093022208; times 1024 it is 2^53, up to which a double
// holds every whole number exactly. One more is refused, and so is a number beyond 64 bits, which
// must not wrap round to a small limit. Blanks are dropped at the ends but not between digits, and
// digits of other scripts do not count.
INSTANTIATE_TEST_SUITE_P(
    Entries, LimitSizeParse,
    ::testing::Values(LimitCase{"Plain", "1024", 1024}, LimitCase{"Zero", "0", 0}, LimitCase{"Plus", "+42", 42},
                      LimitCase{"BlanksAround", " 42 ", 42}, LimitCase{"TabAndNewline", "\t7\n", 7},
                      LimitCase{"Largest", "8796093022208", (qint64(1) << 53) / 1024},
                      LimitCase{"OneTooLarge", "8796093022209", std::nullopt},
                      LimitCase{"Beyond64Bits", "99999999999999999999999", std::nullopt},
                      LimitCase{"Negative", "-3", std::nullopt}, LimitCase{"Empty", "", std::nullopt},
                      LimitCase{"OnlyBlanks", "   ", std::nullopt}, LimitCase{"SignAlone", "+", std::nullopt},
                      LimitCase{"Fraction", "4.5", std::nullopt}, LimitCase{"Letters", "12abc", std::nullopt},
                      LimitCase{"Hexadecimal", "0x10", std::nullopt}, LimitCase{"InnerBlank", "4 2", std::nullopt},
                      LimitCase{"ArabicDigits", "\u0664\u0662", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
