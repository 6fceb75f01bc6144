/*
 * Checks how a feature is matched to its scanner, which scanners need full disk access, how the
 * progress sum becomes a percentage, and how the size of the found files is totalled. The first
 * two groups run from tables of inputs and expected results. The last builds categories that share
 * records or repeat a path in separate records, to pin down when two entries count as one file.
 */
#include "ui/junk/ConcisionScanRoute.h"

#include <gtest/gtest.h>

namespace {

struct RouteCase {
    const char *name;
    qint64 finder;
    FeatureKind kind;
    const char *title;
    ConcisionScanRoute route;
    // First scan and re-scan have separate flags because they can differ: the Similar route needs
    // access for the first and not for the second, while the Photos and Mail routes need it for
    // both.
    bool fullDiskAccess;
    bool rescanFullDiskAccess;
};

class RouteTest : public ::testing::TestWithParam<RouteCase>
{};

TEST_P(RouteTest, TheFeatureKindAndTitleChooseTheScanner)
{
    const RouteCase &c = GetParam();
    // Only the finder, kind and title are filled in, so the route must follow from these three.
    FeatureInfo feature;
    feature.finder = c.finder;
    feature.kind = c.kind;
    feature.title = QString::fromUtf8(c.title);
    // No single field is enough. Finder 2 with kind Clean stands in the table both as "Email Junk"
    // and as "Large & Old Files", so there only the title decides. Finder 6 with kind Clean and
    // the title "Large Files" must give None.
    const ConcisionScanRoute route = concisionscan::routeOf(feature);
    EXPECT_EQ(route, c.route);
    // Asked of the route that was returned, not of the expected one, so a wrong route can fail
    // these lines too.
    EXPECT_EQ(concisionscan::needsFullDiskAccess(route), c.fullDiskAccess);
    EXPECT_EQ(concisionscan::rescanNeedsFullDiskAccess(route), c.rescanFullDiskAccess);
}

// The "pro" registry numbers the features 1 (Photos) to 7 (duplicates); the
// "regular" one numbers Similar Photo 1, Large & Old Files 2 and Duplicate
// Finder 3, which the identifiers alone would send to the Photos, Mail and
// Similar scanners.
INSTANTIATE_TEST_SUITE_P(
    Registry, RouteTest,
    ::testing::Values(
        RouteCase{"ProPhotos", 1, FeatureKind::Clean, "iPhoto Junk", ConcisionScanRoute::iPhotoJunk, true, true},
        RouteCase{"ProMail", 2, FeatureKind::Clean, "Email Junk", ConcisionScanRoute::EmailJunk, true, true},
        RouteCase{"ProSimilar", 3, FeatureKind::Similar, "Similar Photo", ConcisionScanRoute::Similar, true, false},
        RouteCase{"ProTrash", 5, FeatureKind::Clean, "Trash Bins", ConcisionScanRoute::TrashBins, false, false},
        // The registry has no word for the large-and-old kind: it gives `Clean`.
        RouteCase{"ProLargeOld", 6, FeatureKind::Clean, "Large & Old Files", ConcisionScanRoute::LargeAndOldFiles,
                  false, false},
        RouteCase{"LargeOldByKind", 6, FeatureKind::LargeAndOldFiles, "Large & Old Files",
                  ConcisionScanRoute::LargeAndOldFiles, false, false},
        RouteCase{"ProDuplicates", 7, FeatureKind::Duplicate, "Duplicate Finder", ConcisionScanRoute::Duplicate, false,
                  false},
        RouteCase{"RegularSimilar", 1, FeatureKind::Similar, "Similar Photo", ConcisionScanRoute::Similar, true, false},
        RouteCase{"RegularLargeOld", 2, FeatureKind::Clean, "Large & Old Files", ConcisionScanRoute::LargeAndOldFiles,
                  false, false},
        RouteCase{"RegularDuplicates", 3, FeatureKind::Duplicate, "Duplicate Finder", ConcisionScanRoute::Duplicate,
                  false, false},
        RouteCase{"SystemJunkIsNotThisScreens", 0, FeatureKind::Clean, "System Junk", ConcisionScanRoute::None, false,
                  false},
        RouteCase{"DeviceBackupsAreNotThisScreens", 4, FeatureKind::Clean, "iTunes Junk", ConcisionScanRoute::None,
                  false, false},
        RouteCase{"AnUnknownTitleHasNoScanner", 6, FeatureKind::Clean, "Large Files", ConcisionScanRoute::None, false,
                  false}),
    [](const ::testing::TestParamInfo<RouteCase> &info) { return std::string(info.param.name); });

struct PercentCase {
    // Sum of the progress steps, which is complete at 1.1 rather than 1. A sum of 0.5 gives 45.45
    // and so "45%", and 0.01 gives 0.9 and so "0%". At 0.55 and 1.1 the result is a whole number,
    // where a rounding error downwards would show as 49% or 99%.
    float sum;
    const char *text;
};

class PercentTest : public ::testing::TestWithParam<PercentCase>
{};

TEST_P(PercentTest, TheSumOverOnePointOneInPerCentTruncated)
{
    EXPECT_EQ(concisionscan::percentText(GetParam().sum), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Sums, PercentTest,
                         ::testing::Values(PercentCase{0.0f, "0%"}, PercentCase{0.5f, "45%"}, PercentCase{0.55f, "50%"},
                                           PercentCase{1.0f, "90%"}, PercentCase{1.1f, "100%"},
                                           PercentCase{0.01f, "0%"}));

} // namespace

namespace {

// Each call makes a new record, so two calls with one path give two records of the same file. An
// empty path leaves the URL empty, and such a record cannot be recognised by its path.
DetailInfoRef routeRecord(const char *path, qint64 size)
{
    return DetailInfo::make({.state = 0,
                             .findex = 0,
                             .title = QString(),
                             .size = size,
                             .url = *path ? QUrl::fromLocalFile(QString::fromUtf8(path)) : QUrl(),
                             .description = QString(),
                             .childrenInfos = {}});
}

CategoryInfo routeCategory(QList<DetailInfoRef> details)
{
    CategoryInfo c;
    // Summed before the list is moved away below. This size counts repeats: the four categories of
    // "LargeAndOld" add up to 200 + 8 + 201 + 8 = 417, while the expected total is 209.
    for (const DetailInfoRef &d : details)
        c.size += d->size;
    c.details = std::move(details);
    return c;
}

} // namespace

// "Found Files" counts every listed file once, however many categories list it.
TEST(FoundSize, EachRecordCountsOnce)
{
    // The sizes differ so that a total tells which records were counted: 209 is 200 + 8 + 1, and 6
    // is 5 + 1.
    const DetailInfoRef film = routeRecord("/home/u/film.mkv", 200);
    const DetailInfoRef album = routeRecord("/home/u/album.flac", 8);
    const DetailInfoRef notes = routeRecord("/home/u/notes.txt", 1);
    const DetailInfoRef pathless = routeRecord("", 5);
    struct Case {
        const char *name;
        QList<CategoryInfo> categories;
        qint64 total;
    };
    // Two records with the same path count as one file (200). Without a path the record itself is
    // what counts: one shared by two categories adds 5 once, while two separate ones add 5 + 5 =
    // 10.
    const QList<Case> cases{
        {"Disjoint", {routeCategory({film}), routeCategory({album, notes})}, 209},
        {"LargeAndOld",
         {routeCategory({film}), routeCategory({album}), routeCategory({film, notes}), routeCategory({album})},
         209},
        {"SameFileAnotherRecord", {routeCategory({film}), routeCategory({routeRecord("/home/u/film.mkv", 200)})}, 200},
        {"PathlessSharedRecord", {routeCategory({pathless}), routeCategory({pathless, notes})}, 6},
        {"PathlessRecordsApart", {routeCategory({pathless}), routeCategory({routeRecord("", 5)})}, 10},
        {"NoCategories", {}, 0},
    };
    for (const Case &c : cases) {
        FeatureInfo feature;
        feature.categoryInfo = c.categories;
        EXPECT_EQ(concisionscan::foundSize(feature), c.total) << c.name;
    }
}
