/*
 * Scans photo library folders laid out in the home folder of HomeFixture and checks what
 * iPhotoJunkService collects and how it reports it. A test writes files under Pictures, describes
 * the categories with feature() and category(), and hands the photos wrapper to runScan. The
 * returned log is then read for the results by category index and for the events, where 's' marks
 * a finished category, 'p' progress and 'd' the end of the scan. The files have to be in place
 * before runScan, since the scan works on what it finds on disk.
 */
#include "ScanHarness.h"

#include "engines/scanners/iPhotoJunkService.h"

#include <QDir>
#include <QSet>

using testsupport::makeDir;
using testsupport::writeSized;

namespace {

// Wraps the static function in a generic callable, so that it can be handed to runScan as an
// object whatever its parameter types are. The arguments are passed on as lvalues, so a parameter
// that takes only rvalues would not compile here.
const auto photos = [](auto &&...args) { iPhotoJunkService::scaniPhotoJunk(args...); };

class iPhotoJunkTest : public HomeFixture
{
protected:
    QString library(const QString &name = QStringLiteral("Photos Library.photoslibrary"))
    {
        const QString lib = home("Pictures/" + name);
        makeDir(lib);
        return lib;
    }

    // Titles are compared as a set because the order of the records is not part of the
    // expectation. A set also hides a title that occurs twice; the size total checked in the first
    // test would show that.
    QSet<QString> names(const QList<DetailInfoRef> &list)
    {
        QSet<QString> s;
        for (const auto &d : list)
            s.insert(d->title);
        return s;
    }
};

} // namespace

TEST_F(iPhotoJunkTest, PicturesInTheThreeCacheFoldersAreCollected)
{
    const QString lib = library();
    writeSized(lib + "/resources/media/face/IMG_1.jpg", 10);
    writeSized(lib + "/resources/media/master/2020/IMG_2.jpeg", 20);
    writeSized(lib + "/resources/Version/thumb.png", 30);
    // Matches although .tmp comes last: the picture extension only has to occur in the name. The
    // upper-case .JPG and .PNG below stay out because case matters, and so do .heic and the hidden
    // file.
    writeSized(lib + "/resources/Version/a.png.tmp", 40);
    writeSized(lib + "/resources/Version/IMG_3.JPG", 50);
    writeSized(lib + "/resources/Version/scan.PNG", 60);
    writeSized(lib + "/resources/Version/photo.heic", 70);
    writeSized(lib + "/resources/Version/.hidden.jpg", 80);
    writeSized(lib + "/resources/media/master/album.jpg/inner.jpg", 5);
    writeSized(lib + "/resources/media/other/skip.jpg", 90);

    const FeatureInfo f = feature(1, {category(0, CategoryKind::PhotoCache, 1)});
    auto log = runScan(photos, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, 1);
    ASSERT_TRUE(log->results.contains(0));
    const auto &[records, totals] = log->results[0];
    EXPECT_EQ(names(records),
              (QSet<QString>{"IMG_1.jpg", "IMG_2.jpeg", "thumb.png", "a.png.tmp", "album.jpg", "inner.jpg"}));
    for (int i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]->findex, i);
        EXPECT_EQ(records[i]->state, 1);
    }
    // the folder named like a picture counts its contents; its file again on its own
    EXPECT_EQ(totals->fileSize + totals->folderSize, 10 + 20 + 30 + 40 + 5 + 5);
    ASSERT_EQ(log->of('s').size(), 1u);
    EXPECT_EQ(log->of('s')[0].b, totals->fileSize + totals->folderSize);
    EXPECT_TRUE(log->of('s')[0].onMain);
    EXPECT_FLOAT_EQ(log->shares(), 1.0f);
}

TEST_F(iPhotoJunkTest, TheLastLibraryThePicturesFolderListsIsScanned)
{
    const QString a = library("A.photoslibrary");
    const QString b = library("B.photoslibrary");
    // This plain file passes the name filter below as well, while the upper-case folder does not,
    // as contains() is case-sensitive.
    writeSized(home("Pictures/photoslibrary-notes.txt"), 1);
    makeDir(home("Pictures/Library.PHOTOSLIBRARY"));
    writeSized(a + "/resources/media/face/a.jpg", 1);
    writeSized(b + "/resources/media/face/b.jpg", 1);
    QString last;
    // Rebuilds the expected pick from an unsorted listing, because that order depends on the file
    // system: either library or the text file may come last. A fixed name here could pass on one
    // machine and fail on another.
    for (const QString &n :
         QDir(home("Pictures")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (n.contains("photoslibrary"))
            last = n;
    const auto found = iPhotoJunkService::getPhotoslibraryPath();
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->toLocalFile().contains(last)) << found->toString().toStdString();
}

TEST_F(iPhotoJunkTest, WithoutALibraryEveryCategoryStillReportsEmpty)
{
    const FeatureInfo f = feature(1, {category(0, CategoryKind::PhotoCache), category(1, CategoryKind::PhotoCache)});
    auto log = runScan(photos, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto singles = log->of('s');
    ASSERT_EQ(singles.size(), 2u);
    // The two categories may finish in either order, so it is only checked that their indexes
    // differ.
    EXPECT_NE(singles[0].a, singles[1].a);
    EXPECT_EQ(singles[0].b + singles[1].b, 0);
    ASSERT_EQ(log->results.size(), 2);
    EXPECT_TRUE(log->results[0].first.isEmpty());
    EXPECT_TRUE(log->results[1].first.isEmpty());
    EXPECT_EQ(log->stateAtDone, 1);
}

TEST_F(iPhotoJunkTest, EveryCategoryReportsOnceAndNoProgressFollowsItsSingleDone)
{
    const QString lib = library();
    for (int i = 0; i < 20; ++i)
        writeSized(lib + QString("/resources/media/master/%1.jpg").arg(i), 100 + i);
    const FeatureInfo f = feature(1,
                                  {category(0, CategoryKind::PhotoCache), category(1, CategoryKind::PhotoCache),
                                   category(2, CategoryKind::PhotoCache)});
    auto log = runScan(photos, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->results.size(), 3);
    EXPECT_EQ(log->of('s').size(), 3u);
    // The shares are floats added up over many events, so rounding has to be allowed for.
    EXPECT_NEAR(log->shares(), 1.0f, 1e-5);
    EXPECT_EQ(log->events.back().what, 'd') << "done comes last, right after the last singleDone";
    EXPECT_EQ(log->events[log->events.size() - 2].what, 's');
    // Three categories go over the same 20 pictures, which gives 3 x 20 = 60 events.
    EXPECT_EQ(log->of('p').size(), 60u);
}

TEST_F(iPhotoJunkTest, CategoriesItCannotScanAreReportedEmptySoTheScanEnds)
{
    const QString lib = library();
    writeSized(lib + "/resources/media/face/x.jpg", 3);
    // The Clean category comes first and must still deliver an empty result, while the photo
    // category after it finds its one picture as usual.
    const FeatureInfo f = feature(1, {category(0, CategoryKind::Clean), category(1, CategoryKind::PhotoCache)});
    auto log = runScan(photos, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_TRUE(log->results[0].first.isEmpty());
    EXPECT_EQ(log->results[1].first.size(), 1);
}

struct IPhotoEndCase {
    const char *name;
    const char *version;
    int categories;
};

// Joins the plain fixture with the parameter interface, so that TEST_P can use the helpers and
// home folder of iPhotoJunkTest.
class iPhotoJunkEndTest : public iPhotoJunkTest, public ::testing::WithParamInterface<IPhotoEndCase>
{};

// A pro scan without a library reports its categories as empty; these runs report no category at
// all and go straight to done. Either the version is not one that scans, or the category list is
// empty.
TEST_P(iPhotoJunkEndTest, AScanWithNothingToDoStillEndsOnce)
{
    QList<CategoryInfo> cats;
    for (int i = 0; i < GetParam().categories; ++i)
        cats.append(category(i, CategoryKind::PhotoCache));
    auto log = runScan(photos, feature(1, cats), GetParam().version);
    EXPECT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, 1);
    EXPECT_TRUE(log->results.isEmpty());
    EXPECT_TRUE(log->of('s').empty());
    EXPECT_EQ(Service::ScanStatus::value(1), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, iPhotoJunkEndTest,
                         ::testing::Values(IPhotoEndCase{"Regular", "regular", 1}, IPhotoEndCase{"Unknown", "lite", 1},
                                           IPhotoEndCase{"NoCategories", "pro", 0}),
                         [](const auto &info) { return std::string(info.param.name); });
