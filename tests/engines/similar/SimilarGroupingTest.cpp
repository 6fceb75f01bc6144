/*
 * Checks how pictures join groups by hash distance and colour, how groups are titled and
 * renumbered, and how hashes leave the hasher. The grouping tests fill a BK tree and path-keyed
 * tables of hashes, colours and records, by hand or through a PictureHasher, and give them to
 * run(), which starts analyzingData on a worker and waits for its callback. Tree and hash table
 * hold the same paths, while a path may lack a record. Scan status and threshold are process-wide,
 * so the fixture resets the first before a test and the second after it.
 */
#include "engines/similar/DHAAlgorithm.h"
#include "engines/similar/PictureHasher.h"
#include "engines/similar/SimilarService.h"

#include "PictureFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace {

using pictures::bitsAt;

constexpr qint64 kFeature = 42;

struct Picture {
    QString path;
    HashTerm hash;
    qint64 size = 100; // 0: hashed but never recorded
};

// What the result callback delivered. A total of -1 cannot be a sum of file sizes, so an outcome
// that was not filled in also fails a comparison with 0.
struct Outcome {
    FeatureInfo feature;
    qint64 total = -1;
    bool onMainThread = false;
};

// The placeholder category and URL are there to be dropped: the test without pictures expects both
// lists empty, so a result appended to them would fail.
FeatureInfo similarFeature()
{
    FeatureInfo feature;
    feature.finder = kFeature;
    feature.kind = FeatureKind::Similar;
    feature.title = QStringLiteral("Similar Photo");
    // What the registry lists before a scan; the scan's result replaces it.
    feature.categoryInfo.append(CategoryInfo(1, 0, QStringLiteral("Registry"), QString(), std::nullopt, 7, QString(),
                                             CategoryKind::Similar, {}));
    feature.categoryURL.append(CategoryURL(0, {}, QStringLiteral("icon")));
    return feature;
}

// Builds the record of one file. The title is the part after the last slash, so "/p/a.jpg" gives
// "a.jpg", and state 0 is the unticked state that results are expected to keep.
DetailInfoRef record(const QString &path, qint64 size)
{
    return DetailInfo::make({.state = 0,
                             .findex = 0,
                             .title = path.section('/', -1),
                             .size = size,
                             .kind = DetailKind::File,
                             .url = QUrl::fromLocalFile(path),
                             .description = {},
                             .childrenInfos = {}});
}

class SimilarGrouping : public ::testing::Test
{
protected:
    void SetUp() override { Service::ScanStatus::resetForTesting(); }
    // ThreeAtDistanceFour changes this static setting. Restoring it here also covers a failed
    // ASSERT, which leaves the test body early but still runs TearDown.
    void TearDown() override { SimilarService::setThreshold(SimilarService::defaultThreshold); }

    // Puts the pictures into a tree in the given order and groups them.
    Outcome group(const QList<Picture> &pictures)
    {
        auto tree = std::make_shared<BKTreeService>();
        SimilarService::PictureTable data;
        SimilarService::RecordTable records;
        // The order of the list matters to the tree: the first picture put becomes its root. The
        // tables are keyed by path.
        for (const Picture &p : pictures) {
            data.insert(p.path, p.hash);
            tree->put(p.hash, p.path);
            if (p.size > 0)
                records.insert(p.path, record(p.path, p.size));
        }
        return run(std::move(data), std::move(records), tree);
    }

    // Runs one analysis to its end and returns what it reported. The callback writes to a local of
    // this function by reference, so the function waits for it. The wait spins because the result
    // arrives on the main thread, the one that is waiting; blocking it would hold up the very
    // callback it waits for.
    Outcome run(SimilarService::PictureTable data, SimilarService::RecordTable records,
                std::shared_ptr<BKTreeService> tree, SimilarService::ColourTable colours = {})
    {
        // Beginning at start gives the later check its meaning: reading end shows that the
        // analysis moved the status on.
        Service::ScanStatus::setValue(kFeature, Service::ScanState::start);
        std::optional<Outcome> outcome;
        // Called from a worker, so that a true onMainThread proves a hand-over and not just a
        // callback on the calling thread.
        DispatchQueue::global()->async(
            [&, data = std::move(data), records = std::move(records), tree, colours = std::move(colours)] {
                SimilarService::analyzingData(
                    data, colours, records, tree, similarFeature(), {}, {}, {},
                    [&](const FeatureInfo &feature, qint64 total) {
                        outcome = Outcome{feature, total, DispatchQueue::isMainThread()};
                    },
                    DispatchQueue::global());
            });
        EXPECT_TRUE(testsupport::spinUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(Service::ScanStatus::value(kFeature), rawValue(Service::ScanState::end));
        return outcome.value_or(Outcome{});
    }
};

QStringList pathsOf(const CategoryInfo &category)
{
    QStringList paths;
    for (const DetailInfoRef &d : category.details)
        paths.append(d->url.toLocalFile());
    return paths;
}

QSet<QString> setOf(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end());
}

TEST_F(SimilarGrouping, AChainGroupsOnlyTheFirstPairTheFarEndStaysAlone)
{
    // a-b 3, b-c 3, a-c 6; threshold 5. a's query takes a and b; b's query
    // then finds only c, which makes no group but claims it.
    const Outcome out =
        group({{"/p/a.jpg", bitsAt({})}, {"/p/b.jpg", bitsAt({0, 1, 2})}, {"/p/c.jpg", bitsAt({0, 1, 2, 3, 4, 5})}});
    // c was claimed but makes no category, as its query found a single picture. Had a's query
    // reached c at distance 6, the size below would be 300.
    ASSERT_EQ(out.feature.categoryInfo.size(), 1);
    const CategoryInfo &group = out.feature.categoryInfo.first();
    EXPECT_EQ(pathsOf(group), QStringList({"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_EQ(group.title, QStringLiteral("a"));
    EXPECT_EQ(group.size, 200);
    EXPECT_EQ(out.total, 200);
}

// The same pictures as in the chain test. If c also asked first, it would take b at distance 3 and
// miss a at 6, giving the group b and c; the expected a and b show that the path decides.
TEST_F(SimilarGrouping, QueriesFollowPathOrderNotInsertionOrder)
{
    // Put the far end first: it becomes the root, but a still asks first.
    const Outcome out =
        group({{"/p/c.jpg", bitsAt({0, 1, 2, 3, 4, 5})}, {"/p/b.jpg", bitsAt({0, 1, 2})}, {"/p/a.jpg", bitsAt({})}});
    ASSERT_EQ(out.feature.categoryInfo.size(), 1);
    EXPECT_EQ(setOf(pathsOf(out.feature.categoryInfo.first())), QSet<QString>({"/p/a.jpg", "/p/b.jpg"}));
}

struct TriangleCase {
    int threshold;
    int groupSize; // 0: no group
};

void PrintTo(const TriangleCase &c, std::ostream *os)
{
    *os << "threshold " << c.threshold;
}

// Uses WithParamInterface because SimilarGrouping already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class ThreeAtDistanceFour : public SimilarGrouping, public ::testing::WithParamInterface<TriangleCase>
{};

// The three lie 4 bits from one another: y and z, for example, differ in bits 2, 3, 4 and 5. The
// limit is inclusive, so threshold 4 still joins all three, while 3 joins none.
TEST_P(ThreeAtDistanceFour, GroupTogetherOnlyWithinTheThreshold)
{
    SimilarService::setThreshold(GetParam().threshold);
    const Outcome out =
        group({{"/p/x.png", bitsAt({})}, {"/p/y.png", bitsAt({0, 1, 2, 3})}, {"/p/z.png", bitsAt({0, 1, 4, 5})}});
    if (GetParam().groupSize == 0) {
        EXPECT_TRUE(out.feature.categoryInfo.isEmpty());
        EXPECT_EQ(out.total, 0);
        return;
    }
    ASSERT_EQ(out.feature.categoryInfo.size(), 1);
    EXPECT_EQ(out.feature.categoryInfo.first().details.size(), GetParam().groupSize);
}

INSTANTIATE_TEST_SUITE_P(SimilarGrouping, ThreeAtDistanceFour,
                         ::testing::Values(TriangleCase{5, 3}, TriangleCase{4, 3}, TriangleCase{3, 0}),
                         [](const auto &info) { return "Threshold" + std::to_string(info.param.threshold); });

TEST_F(SimilarGrouping, IdenticalCopiesMakeOneGroupOfTwoTitledAfterOne)
{
    // The copies are at distance 0. The third picture shares no bit with them, so it is 2 + 10 =
    // 12 away, far beyond the threshold of 5.
    const Outcome out = group({{"/p/copy.jpg", bitsAt({9, 40})},
                               {"/p/orig.jpg", bitsAt({9, 40})},
                               {"/p/else.jpg", bitsAt({1, 2, 3, 4, 5, 6, 7, 8, 10, 11})}});
    ASSERT_EQ(out.feature.categoryInfo.size(), 1);
    const CategoryInfo &group = out.feature.categoryInfo.first();
    EXPECT_EQ(setOf(pathsOf(group)), QSet<QString>({"/p/copy.jpg", "/p/orig.jpg"}));
    EXPECT_EQ(group.title, QFileInfo(pathsOf(group).first()).completeBaseName());
}

// One hash, two colours: the tree keeps the four under one node, and each
// query takes only the pictures of its own colour; the others stay for the
// next query.
TEST_F(SimilarGrouping, EqualHashesGroupOnlyWithTheirOwnColours)
{
    // 72 cells of one colour, as many as a 9 by 8 grid has. red and redder differ by 4 in red and
    // 2 in green and count as one colour; blue is far from both.
    const std::vector<unsigned char> red = pictures::flatCells(72, 200, 40, 40);
    const std::vector<unsigned char> redder = pictures::flatCells(72, 204, 38, 40);
    const std::vector<unsigned char> blue = pictures::flatCells(72, 40, 60, 200);
    auto tree = std::make_shared<BKTreeService>();
    SimilarService::PictureTable data;
    SimilarService::ColourTable colours;
    SimilarService::RecordTable records;
    for (const auto &[path, cells] :
         {std::pair{QStringLiteral("/p/a1.jpg"), red}, std::pair{QStringLiteral("/p/b1.jpg"), blue},
          std::pair{QStringLiteral("/p/a2.jpg"), redder}, std::pair{QStringLiteral("/p/b2.jpg"), blue},
          std::pair{QStringLiteral("/p/c.jpg"), blue}}) {
        // c.jpg has one more bit and so sits at distance 1 from the others. This checks that
        // colours decide between near hashes too, not just between equal ones.
        const HashTerm hash = path == QLatin1String("/p/c.jpg") ? bitsAt({9, 40, 41}) : bitsAt({9, 40});
        data.insert(path, hash);
        colours.insert(path, PictureColours(cells.data(), 72));
        tree->put(hash, path);
        records.insert(path, record(path, 10));
    }
    const Outcome out = run(data, records, tree, colours);
    QSet<QSet<QString>> groups;
    for (const CategoryInfo &category : out.feature.categoryInfo)
        groups.insert(setOf(pathsOf(category)));
    EXPECT_EQ(groups, QSet<QSet<QString>>({{"/p/a1.jpg", "/p/a2.jpg"}, {"/p/b1.jpg", "/p/b2.jpg", "/p/c.jpg"}}));
    // Five records of 10, each counted once: 20 for the red group and 30 for the blue one.
    EXPECT_EQ(out.total, 50);
}

// A smooth picture of 9 x 8 grey cells (a wall with one bright column) and a
// copy of it: some cells raised by one grey level (a faint step that now
// points the other way, as saving again or brightening does to a sky), some
// by four (a clear step turned), and maybe tinted with the greys kept.
struct SmoothCase {
    const char *name;
    int faint; // steps turned by raising a cell one level
    int clear; // steps turned by raising a cell four levels
    bool tinted;
    bool grouped;
};

void PrintTo(const SmoothCase &c, std::ostream *os)
{
    *os << c.name;
}

class SmoothCopies : public SimilarGrouping, public ::testing::WithParamInterface<SmoothCase>
{};

// Turned steps are differing hash bits, but just the clear ones count against the threshold of 5.
// Twenty faint steps put the hashes 20 bits apart and the pictures still join; eight faint and
// five clear make 13 bits and join, and a sixth clear step separates them. A tinted copy stays
// apart even at distance 0.
TEST_P(SmoothCopies, JoinWhenTheirClearStepsStayWithinTheThreshold)
{
    const SmoothCase &c = GetParam();
    constexpr int kWidth = 9, kHeight = 8;
    // Grey 90 reads as 89 in the hash's weighing, 91 as 90 and 94 as 93.
    std::vector<int> original(kWidth * kHeight, 90);
    for (int y = 0; y < kHeight; ++y)
        original[size_t(y * kWidth + 4)] = 120;
    // Cells apart from each other and from the bright column: raising one
    // turns only the step to its right neighbour.
    std::vector<size_t> spots;
    // Four cells in each of eight rows give 32 spots. A flat step and a rising one have the same
    // hash bit, so raising x = 2 from 90 to 91 makes the step from 2 to 3 fall and turns its bit,
    // while the step from 1 to 2 keeps its own. If two neighbours were raised alike, the step
    // between them would stay flat and the count would be off.
    for (int y = 0; y < kHeight; ++y)
        for (int x : {0, 2, 5, 7})
            spots.push_back(size_t(y * kWidth + x));
    ASSERT_LE(size_t(c.faint + c.clear), spots.size());
    std::vector<int> copy = original;
    // Faint cells come first: with 8 faint and 5 clear, spots 0 to 7 get 91 and spots 8 to 12 get
    // 94.
    for (int i = 0; i < c.faint + c.clear; ++i)
        copy[spots[size_t(i)]] = i < c.faint ? 91 : 94;

    const auto cells = [](const std::vector<int> &greys, bool tinted) {
        std::vector<unsigned char> rgb;
        for (int v : greys) {
            if (!tinted) {
                rgb.insert(rgb.end(), {(unsigned char)v, (unsigned char)v, (unsigned char)v});
                continue;
            }
            // Redder, with less green, weighing the same grey.
            const int red = v + 36;
            int green = v;
            // The extra 36 of red makes the cell weigh more, so green goes down one level at a
            // time until the weight is no longer above that of plain grey.
            while (green > 0 && DHAAlgorithm::grey(red, green, v) > DHAAlgorithm::grey(v, v, v))
                --green;
            // The loop may end below the target. The weight has to be exactly equal, or the hashes
            // would differ for a reason other than the raised cells.
            EXPECT_EQ(DHAAlgorithm::grey(red, green, v), DHAAlgorithm::grey(v, v, v));
            rgb.insert(rgb.end(), {(unsigned char)red, (unsigned char)green, (unsigned char)v});
        }
        return rgb;
    };
    auto tree = std::make_shared<BKTreeService>();
    SimilarService::PictureTable data;
    SimilarService::ColourTable colours;
    SimilarService::RecordTable records;
    for (const auto &[path, rgb] : {std::pair{QStringLiteral("/p/a.jpg"), cells(original, false)},
                                    std::pair{QStringLiteral("/p/b.jpg"), cells(copy, c.tinted)}}) {
        const HashTerm hash = DHAAlgorithm::hashOf(rgb, kWidth, kHeight);
        data.insert(path, hash);
        colours.insert(path, PictureColours(rgb.data(), kWidth * kHeight));
        tree->put(hash, path);
        records.insert(path, record(path, 10));
    }
    // The steps turned are exactly those the copy was made with.
    ASSERT_EQ(HashTerm::distance(data.value("/p/a.jpg"), data.value("/p/b.jpg")), c.faint + c.clear);
    const Outcome out = run(data, records, tree, colours);
    if (c.grouped) {
        ASSERT_EQ(out.feature.categoryInfo.size(), 1);
        EXPECT_EQ(pathsOf(out.feature.categoryInfo.first()), QStringList({"/p/a.jpg", "/p/b.jpg"}));
    } else {
        EXPECT_TRUE(out.feature.categoryInfo.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(SimilarGrouping, SmoothCopies,
                         ::testing::Values(SmoothCase{"few_steps_turned", 3, 2, false, true},
                                           SmoothCase{"eight_faint_steps_turned", 8, 0, false, true},
                                           SmoothCase{"twenty_faint_steps_turned", 20, 0, false, true},
                                           SmoothCase{"faint_and_five_clear", 8, 5, false, true},
                                           SmoothCase{"faint_and_six_clear", 8, 6, false, false},
                                           SmoothCase{"six_clear_steps_turned", 0, 6, false, false},
                                           SmoothCase{"faint_steps_turned_other_colour", 8, 0, true, false},
                                           SmoothCase{"same_greys_other_colour", 0, 0, true, false}),
                         [](const ::testing::TestParamInfo<SmoothCase> &info) { return std::string(info.param.name); });

// A flat picture of 9 by 8 cells has 8 steps in each of 8 rows, and all 64 are faint. Missing
// colours or another size give nullopt and not 0, because 0 would read as a perfect match.
TEST(PictureColours, ClearStepsApartNeedsColoursOfOneSize)
{
    const std::vector<unsigned char> grey = pictures::flatCells(72, 90, 90, 90);
    const std::vector<unsigned char> fewer = pictures::flatCells(63, 90, 90, 90);
    const PictureColours a(grey.data(), 72);
    EXPECT_EQ(PictureColours::clearStepsApart(a, a, 9), 0);
    EXPECT_EQ(a.faintSteps(9), 64);
    EXPECT_EQ(PictureColours::clearStepsApart(a, PictureColours(), 9), std::nullopt);
    EXPECT_EQ(PictureColours::clearStepsApart(PictureColours(), a, 9), std::nullopt);
    EXPECT_EQ(PictureColours::clearStepsApart(a, PictureColours(fewer.data(), 63), 9), std::nullopt);
    EXPECT_EQ(PictureColours().faintSteps(9), 0);
}

// alike has to tolerate an even change of brightness, yet notice another hue and the same colours
// in other places. The altered versions all come from one gradient, so each comparison differs in
// one respect.
TEST(PictureColours, AlteredCellsStayAlikeOtherColoursOrLayoutsDoNot)
{
    const auto colours = [](const std::vector<unsigned char> &cells) {
        return PictureColours(cells.data(), int(cells.size() / 3));
    };
    // Red runs from 60 to 202, green from 90 to 161 and blue from 200 down to 129. All values fit
    // a byte and no two cells are equal, so a moved cell shows.
    std::vector<unsigned char> layout;
    for (int i = 0; i < 72; ++i)
        layout.insert(layout.end(), {(unsigned char)(60 + i * 2), (unsigned char)(90 + i), (unsigned char)(200 - i)});
    std::vector<unsigned char> brighter, swapped, shuffled;
    for (size_t i = 0; i < layout.size(); ++i)
        brighter.push_back((unsigned char)qMin(255, layout[i] * 108 / 100));
    for (size_t i = 0; i < layout.size(); i += 3)
        swapped.insert(swapped.end(), {layout[i + 2], layout[i + 1], layout[i]});
    for (size_t i = 0; i < 72; ++i) {
        // 37 and 72 share no factor, so the index visits each cell exactly once: 0, 37, 2, 39 and
        // so on. The shuffled picture has the same colours and the same average, just in other
        // places.
        const size_t from = ((i * 37) % 72) * 3;
        shuffled.insert(shuffled.end(), {layout[from], layout[from + 1], layout[from + 2]});
    }
    EXPECT_TRUE(PictureColours::alike(colours(layout), colours(layout)));
    EXPECT_TRUE(PictureColours::alike(colours(layout), colours(brighter)));
    EXPECT_FALSE(PictureColours::alike(colours(layout), colours(swapped)));
    EXPECT_FALSE(PictureColours::alike(colours(layout), colours(shuffled)));
    // A picture that could not be read has no colours: its hash alone decides.
    EXPECT_TRUE(PictureColours::alike(colours(layout), PictureColours()));
    EXPECT_FALSE(PictureColours::alike(colours(layout), colours(pictures::flatCells(63, 60, 90, 200))));
}

// With no hashes there is nothing to query, yet the callback must still come, or a caller waiting
// for it would wait forever.
TEST_F(SimilarGrouping, NoPicturesReportsNothingAndEndsTheScan)
{
    const Outcome out = run({}, {}, std::make_shared<BKTreeService>());
    EXPECT_TRUE(out.onMainThread);
    EXPECT_TRUE(out.feature.categoryInfo.isEmpty());
    EXPECT_TRUE(out.feature.categoryURL.isEmpty());
    EXPECT_EQ(out.total, 0);
}

// Each pair is one bit apart and the pairs are at least 10 bits from each other, so they cannot
// mix. The small sizes make a lost or doubled record visible: 100 + 100 + 5 + 6 = 211.
TEST_F(SimilarGrouping, ResultIsTheFeatureWithOneUntickedCategoryPerGroup)
{
    const Outcome out = group({{"/p/a1.jpg", bitsAt({1})},
                               {"/p/a2.jpg", bitsAt({1, 2})},
                               {"/p/b1.png", bitsAt({30, 31, 32, 33, 34, 35, 36, 37, 38, 39}), 5},
                               {"/p/b2.png", bitsAt({30, 31, 32, 33, 34, 35, 36, 37, 38}), 6}});
    EXPECT_TRUE(out.onMainThread);
    EXPECT_EQ(out.feature.finder, kFeature);
    EXPECT_EQ(out.feature.title, QStringLiteral("Similar Photo"));
    ASSERT_EQ(out.feature.categoryInfo.size(), 2);
    ASSERT_EQ(out.feature.categoryURL.size(), 2);
    qint64 sum = 0;
    for (qsizetype i = 0; i < 2; ++i) {
        const CategoryInfo &c = out.feature.categoryInfo[i];
        // finder is the group's index, and the URL entry at that index carries the same number,
        // which ties the two lists together.
        EXPECT_EQ(c.finder, i);
        EXPECT_EQ(c.state, 0);
        EXPECT_EQ(c.type, CategoryKind::Similar);
        EXPECT_TRUE(c.image.isEmpty());
        EXPECT_TRUE(c.description.isEmpty());
        EXPECT_FALSE(c.realImage.has_value());
        for (const DetailInfoRef &d : c.details)
            EXPECT_EQ(d->state, 0);
        EXPECT_EQ(out.feature.categoryURL[i].finder, i);
        ASSERT_EQ(out.feature.categoryURL[i].url.size(), 1);
        EXPECT_EQ(out.feature.categoryURL[i].url.first().state, 0);
        sum += c.size;
    }
    EXPECT_EQ(out.total, 211);
    EXPECT_EQ(sum, out.total);
}

TEST_F(SimilarGrouping, APictureWithoutRecordIsLeftOutOfItsGroup)
{
    // An empty a.jpg is hashed (randomly) but never recorded; here it shares
    // a hash only to show that the group keeps its place without it.
    const Outcome out = group({{"/p/a.jpg", bitsAt({5}), 0}, {"/p/b.jpg", bitsAt({5, 6})}});
    // The group was formed from two hashes, so it is kept with one record and not dropped as a
    // single picture.
    ASSERT_EQ(out.feature.categoryInfo.size(), 1);
    EXPECT_EQ(pathsOf(out.feature.categoryInfo.first()), QStringList({"/p/b.jpg"}));
    EXPECT_EQ(out.total, 100);
}

struct TitleCase {
    const char *path;
    const char *title;
};

void PrintTo(const TitleCase &c, std::ostream *os)
{
    *os << c.path;
}

class GroupTitle : public SimilarGrouping, public ::testing::WithParamInterface<TitleCase>
{};

// Both pictures have the same hash, which makes the group certain and leaves the title as the
// question. Just the last extension goes: photo.jpg.zip becomes photo.jpg.
TEST_P(GroupTitle, IsTheFirstFileNameWithoutItsLastExtension)
{
    const QString first = QString::fromUtf8(GetParam().path);
    // The other picture sorts after the first, so the first query's list starts with it.
    const Outcome out = group({{first, bitsAt({})}, {QStringLiteral("/zzz/other.jpg"), bitsAt({})}});
    ASSERT_EQ(out.feature.categoryInfo.size(), 1);
    EXPECT_EQ(out.feature.categoryInfo.first().title, QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(SimilarGrouping, GroupTitle,
                         ::testing::Values(TitleCase{"/p/a.b.jpg", "a.b"}, TitleCase{"/p/photo.jpg.zip", "photo.jpg"},
                                           TitleCase{"/p/Ferien Bild.PNG", "Ferien Bild"}),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

// Of the groups of 3, 1, 2 and 0 pictures, those of 3 and 2 stay in their order, and the second
// moves from index 2 to 1.
TEST(SimilarService, UpdateCateogryDropsGroupsBelowTwoAndRenumbers)
{
    QList<CategoryInfo> categories;
    for (int n : {3, 1, 2, 0}) {
        QList<DetailInfoRef> details;
        for (int i = 0; i < n; ++i)
            details.append(record(QStringLiteral("/p/%1-%2.jpg").arg(n).arg(i), 10));
        // 99 is no valid position in these groups, so a number left untouched is noticed. Finder 7
        // serves the same end below.
        for (const DetailInfoRef &d : details)
            d->findex = d->hashValue = 99;
        categories.append(CategoryInfo(1, 7, QStringLiteral("g%1").arg(n), QString(), std::nullopt, 555, QString(),
                                       CategoryKind::Similar, details));
    }
    const DetailInfoRef shared = categories[2].details[1];
    const QList<CategoryInfo> kept = SimilarService::updateCateogry(categories);
    ASSERT_EQ(kept.size(), 2);
    // Titles that name none of the pictures left take the first one's name.
    EXPECT_EQ(kept[0].title, QStringLiteral("3-0"));
    EXPECT_EQ(kept[1].title, QStringLiteral("2-0"));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].finder, i);
        EXPECT_EQ(kept[i].size, 555); // not recomputed
        EXPECT_EQ(kept[i].state, 1);
        for (qsizetype j = 0; j < kept[i].details.size(); ++j) {
            EXPECT_EQ(kept[i].details[j]->findex, j);
            EXPECT_EQ(kept[i].details[j]->hashValue, j);
        }
    }
    // The records are shared: the caller's copy sees the new numbers.
    EXPECT_EQ(shared->findex, 1);
}

struct RenameCase {
    const char *name;
    QStringList left; // the pictures left in the group "beach", in order
    const char *title;
};

class GroupAfterClean : public ::testing::TestWithParam<RenameCase>
{};

// A group keeps its name while the picture it is named after stays, and
// otherwise is named after the first picture left.
TEST_P(GroupAfterClean, IsNamedAfterAPictureThatIsLeft)
{
    const RenameCase &c = GetParam();
    QList<DetailInfoRef> details;
    for (const QString &path : c.left)
        details.append(record(path, 10));
    // Each case leaves two pictures, since a smaller group would be dropped and have no title to
    // compare.
    const QList<CategoryInfo> kept = SimilarService::updateCateogry({CategoryInfo(
        0, 0, QStringLiteral("beach"), QString(), std::nullopt, 30, QString(), CategoryKind::Similar, details)});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].title, QString::fromUtf8(c.title));
}

// The title is compared with whole names without extension: "beach 2" does not count as "beach",
// although it starts with it. In NamesakeStaysSecond the title stays although dunes.png comes
// first, so the position does not matter.
INSTANTIATE_TEST_SUITE_P(
    SimilarService, GroupAfterClean,
    ::testing::Values(RenameCase{"NamesakeStays", {"/p/beach.jpg", "/p/beach 2.jpg"}, "beach"},
                      RenameCase{"NamesakeStaysSecond", {"/p/dunes.png", "/p/beach.jpg"}, "beach"},
                      RenameCase{"NamesakeDeleted", {"/p/beach 2.jpg", "/p/beach copy.jpg"}, "beach 2"},
                      RenameCase{"NamesakeDeletedOtherFolder", {"/q/sea.jpeg", "/p/beach 2.jpg"}, "sea"}),
    [](const auto &info) { return std::string(info.param.name); });

// --- from picture files

TEST_F(SimilarGrouping, CopiesOfAPictureGroupWithItAndUnreadableFilesNeverDo)
{
    QTemporaryDir dir;
    const QImage base = pictures::scene(21, 640, 480);
    pictures::save(base, dir.filePath("base.jpg"), "jpg");
    pictures::save(base.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), dir.filePath("small.png"),
                   "png");
    pictures::save(base, dir.filePath("recompressed.jpg"), "jpg", 35);
    QImage brighter = base;
    for (int y = 0; y < brighter.height(); ++y)
        for (int x = 0; x < brighter.width(); ++x) {
            const QColor c = brighter.pixelColor(x, y);
            brighter.setPixelColor(
                x, y, QColor(qMin(255, c.red() + 12), qMin(255, c.green() + 12), qMin(255, c.blue() + 12)));
        }
    pictures::save(brighter, dir.filePath("brighter.jpg"), "jpg");
    pictures::save(pictures::scene(22, 640, 480), dir.filePath("other.jpg"), "jpg");
    // Three files named like pictures with no picture inside. They still get a hash, so eight
    // entries are expected below, but they must join no group, not even with each other.
    testsupport::writeFile(dir.filePath("notes.jpg"), "not a picture");
    testsupport::writeFile(dir.filePath("also-notes.png"), "not a picture either");
    testsupport::writeFile(dir.filePath("empty.jpg"), QByteArray());

    auto tree = std::make_shared<BKTreeService>();
    SimilarService::PictureTable data;
    SimilarService::ColourTable colours;
    SimilarService::RecordTable records;
    {
        // The block ends the hasher's life before the tables are read. finish() is not called
        // here, so destroying the hasher has to hand over the pictures still in work. The tables
        // are captured by reference and therefore declared outside.
        PictureHasher hasher([&](const QString &path, const HashTerm &hash, const PictureColours &picture) {
            data.insert(path, hash);
            colours.insert(path, picture);
            tree->put(hash, path);
        });
        for (const char *name : {"base.jpg", "small.png", "recompressed.jpg", "brighter.jpg", "other.jpg", "notes.jpg",
                                 "also-notes.png", "empty.jpg"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            hasher.add(path);
            if (QFileInfo(path).size() > 0)
                records.insert(path, record(path, QFileInfo(path).size()));
        }
    }
    ASSERT_EQ(data.size(), 8);
    const Outcome out = run(data, records, tree, colours);
    ASSERT_EQ(out.feature.categoryInfo.size(), 1);
    EXPECT_EQ(setOf(pathsOf(out.feature.categoryInfo.first())),
              QSet<QString>({dir.filePath("base.jpg"), dir.filePath("small.png"), dir.filePath("recompressed.jpg"),
                             dir.filePath("brighter.jpg")}));
}

// Pictures may be finished in any order but must be reported in the order of add(). Each hash is
// also compared with one computed directly from its file, so a result given to the wrong path is
// noticed even when the paths come in order.
TEST(PictureHasher, HandsHashesOverInTheOrderPicturesCameIn)
{
    QTemporaryDir dir;
    QStringList added;
    for (int i = 0; i < 60; ++i) {
        // Large and tiny pictures alternate, so the pool finishes them out of order.
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(i));
        const int side = i % 2 ? 8 : 700;
        pictures::save(pictures::scene(i, side, side), path, "png");
        added.append(path);
    }
    QStringList handed;
    QHash<QString, HashTerm> hashes;
    QHash<QString, bool> coloured;
    PictureHasher hasher([&](const QString &path, const HashTerm &hash, const PictureColours &colours) {
        handed.append(path);
        hashes.insert(path, hash);
        coloured.insert(path, !colours.isEmpty());
    });
    for (const QString &path : added)
        hasher.add(path);
    // The hasher is still alive when the lists are compared, so the rest has to be handed over by
    // this call and not by its destruction.
    hasher.finish();
    EXPECT_EQ(handed, added);
    for (const QString &path : added) {
        EXPECT_EQ(hashes.value(path), DHAAlgorithm::grayImage(path, 9, 8).value(DHAAlgorithm::DHA))
            << path.toStdString();
        EXPECT_TRUE(coloured.value(path)) << path.toStdString();
    }
}

} // namespace
