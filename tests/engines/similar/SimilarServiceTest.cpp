/*
 * Runs whole scans over real files in a temporary home and checks which files are taken, what is
 * reported on which thread, and which groups come out. The fixture points the process-wide Paths
 * at the temporary root; scan() then calls scanSimilar from a concurrent queue, gathers the
 * callbacks in a ScanLog and spins the main thread until done has run. Tests read the log after
 * that. Scan path and scan status are static too and are reset around each test, so one test's
 * folder or state does not reach the next.
 */
#include "engines/similar/DHAAlgorithm.h"
#include "engines/similar/SimilarService.h"

#include "PictureFixtures.h"
#include "platform/Paths.h"
#include "support/CallbackLog.h"
#include "support/TestSupport.h"
#include "support/Undeletable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mutex>
#include <set>
#include <string>

#include <unistd.h>

namespace {

constexpr qint64 kServiceFeature = 7;

// What one scan reported, in the order the callbacks ran.
struct ScanLog : CallbackLog {
    // The fields down to stateAtDone are written by the done callback and read after the wait,
    // both on the main thread, so they need no lock. The worker touches the two flags below as
    // well.
    FeatureInfo feature;
    qint64 total = -1;
    int doneCalls = 0;
    std::optional<int> stateAtDone;
    bool returned = false;         // guarded by mutex
    bool zeroBeforeReturn = false; // guarded by mutex

    QSet<QString> progressPaths()
    {
        QSet<QString> paths;
        for (const Event &e : of('p'))
            paths.insert(e.path);
        return paths;
    }
};

FeatureInfo serviceFeature()
{
    FeatureInfo feature;
    feature.finder = kServiceFeature;
    feature.kind = FeatureKind::Similar;
    feature.title = QStringLiteral("Similar Photo");
    return feature;
}

class SimilarScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The Linux table is named outright, so the folders lie at the same places under the root
        // on whatever system the test runs. pictures() and desktop() read this object, so it has
        // to exist before the folders are made.
        paths = std::make_unique<Paths>(Paths::forRoot(tmp.path(), Paths::Table::Linux));
        Paths::setCurrentForTesting(paths.get());
        SimilarService::resetPathForTesting();
        Service::ScanStatus::resetForTesting();
        testsupport::makeDir(pictures());
        testsupport::makeDir(desktop());
    }
    void TearDown() override
    {
        // Paths was given a plain pointer to an object the fixture owns, so the pointer is taken
        // back before the object goes.
        Paths::setCurrentForTesting(nullptr);
        SimilarService::resetPathForTesting();
        Service::ScanStatus::resetForTesting();
    }

    // Shares its name with the pictures namespace. Inside the fixture, pictures("a.jpg") is this
    // method, while pictures::save still finds the namespace, because a name before :: is looked
    // up without regard to functions.
    QString pictures(const QString &relative = {}) const { return under(Paths::Location::Pictures, relative); }
    QString desktop(const QString &relative = {}) const { return under(Paths::Location::Desktop, relative); }

    // Calls the scan as the scan screen does: from a work item of a
    // concurrent queue, which it also passes; then waits for done.
    std::shared_ptr<ScanLog> scan(const QString &version = QStringLiteral("pro"),
                                  std::function<void()> onSingleDone = {}, bool expectDone = true)
    {
        auto log = std::make_shared<ScanLog>();
        const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
        queue->async([=] {
            SimilarService::scanSimilar(
                serviceFeature(), version,
                [log](const QString &path, qint64 size) {
                    // The fields are kind, a, b, path, share and onMain. Tests read onMain as true
                    // for these events although false is passed here, so add() is what fills in
                    // the thread.
                    log->add({'p', 0, size, path, 0, false});
                },
                [log](float share) {
                    {
                        // The inner block gives the mutex back before add() is called, so add() is
                        // free to lock it.
                        std::lock_guard lock(log->mutex);
                        if (share == 0 && !log->returned)
                            log->zeroBeforeReturn = true;
                    }
                    log->add({'%', 0, 0, {}, share, false});
                },
                [log, onSingleDone](qint64 category, qint64 size) {
                    log->add({'s', category, size, {}, 0, false});
                    // Runs inside the scan's own callback, so whatever it sets, such as the
                    // suspend state, is in place before the scan goes on.
                    if (onSingleDone)
                        onSingleDone();
                },
                [log](const FeatureInfo &feature, qint64 total) {
                    log->stateAtDone = Service::ScanStatus::value(kServiceFeature);
                    log->feature = feature;
                    log->total = total;
                    log->doneCalls += 1;
                    log->add({'d', 0, 0, {}, 0, false});
                },
                queue);
            std::lock_guard lock(log->mutex);
            log->returned = true;
        });
        // When no done is expected there is nothing to wait for, so a fixed 300 ms has to show
        // that nothing comes; after a done, 30 ms are enough to catch stragglers.
        if (expectDone) {
            EXPECT_TRUE(testsupport::spinUntil([&] { return log->doneCalls > 0; }));
        }
        // Anything arriving late would be a fault: give it a moment to show.
        testsupport::spinUntil([] { return false; }, std::chrono::milliseconds(expectDone ? 30 : 300));
        return log;
    }

    QTemporaryDir tmp;
    std::unique_ptr<Paths> paths;

private:
    QString under(Paths::Location location, const QString &relative) const
    {
        const QString base = paths->path(location);
        return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
    }
};

QSet<QString> groupPaths(const CategoryInfo &category)
{
    QSet<QString> set;
    for (const DetailInfoRef &d : category.details)
        set.insert(d->url.toLocalFile());
    return set;
}

// The extension may stand anywhere in the last path component, so "my.png notes.txt" counts as a
// picture, but the spelling matters: JPEG and PNG pass, Jpg does not. checkIsBackPicture is true
// for names that are not thumbnails, whatever their type, so photo.gif passes it. A missing name
// is neither a picture nor a thumbnail.
TEST(SimilarService, PictureNameChecks)
{
    struct Case {
        const char *path;
        bool picture;
        bool notThumbnail;
    };
    const Case cases[] = {
        {"/p/photo.jpg", true, true},     {"/p/photo.JPEG", true, true},        {"/p/scan.PNG", true, true},
        {"/p/photo.Jpg", false, true},    {"/p/photo.gif", false, true},        {"/p/photo.heic", false, true},
        {"/p/photo.jpg.zip", true, true}, {"/p/my.png notes.txt", true, true},  {"/p/img_thumb_01.jpg", true, false},
        {"/p/x_mini_.png", true, false},  {"/p/_thumb_/photo.jpg", true, true}, // only the last component counts
        {"/p/a.jpg/", true, true},        {"/p.jpg/photo", false, true},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(SimilarService::checkIsPicture(path), c.picture) << c.path;
        EXPECT_EQ(SimilarService::checkIsBackPicture(path), c.notThumbnail) << c.path;
    }
    EXPECT_FALSE(SimilarService::checkIsPicture(std::nullopt));
    EXPECT_TRUE(SimilarService::checkIsBackPicture(std::nullopt));
}

// The files hold just "x": progress is reported by name, before it matters whether the content can
// be read. A path set with setPath takes the place of Pictures for "pro".
TEST_F(SimilarScan, ProScansThePicturesFolderOfTheAccountsHome)
{
    EXPECT_EQ(SimilarService::path(), paths->home() + QStringLiteral("/Pictures"));
    EXPECT_EQ(SimilarService::regularPath(), paths->home() + QStringLiteral("/Desktop"));
    testsupport::writeFile(pictures("p.jpg"), "x");
    testsupport::writeFile(desktop("d.jpg"), "x");
    EXPECT_EQ(scan("pro")->progressPaths(), QSet<QString>({pictures("p.jpg")}));
    EXPECT_EQ(scan("regular")->progressPaths(), QSet<QString>({desktop("d.jpg")}));

    const QString chosen = tmp.filePath(QStringLiteral("chosen"));
    testsupport::writeFile(chosen + QStringLiteral("/c.png"), "x");
    SimilarService::setPath(chosen);
    EXPECT_EQ(scan("pro")->progressPaths(), QSet<QString>({chosen + QStringLiteral("/c.png")}));
}

TEST_F(SimilarScan, HashesJpegAndPngByNameOnly)
{
    // These mark the edges of the rule: a second extension does not hurt, "thumb" and "mini"
    // without underscores are ordinary names, and a .photoslibrary folder is walked like any
    // other.
    const char *hashed[] = {"photo.jpg",     "photo.JPEG",           "scan.PNG",
                            "photo.jpg.zip", "notes.png.txt",        "thumb.jpg",
                            "mini.png",      "Album/deep/inner.png", "Lib.photoslibrary/masters/kept.jpg"};
    // A leading dot excludes a file and also everything shown here below a hidden folder.
    const char *skipped[] = {"photo.Jpg",        "photo.gif",   "photo.heic",  "photo.tiff",
                             "img_thumb_01.jpg", "x_mini_.png", ".hidden.jpg", ".secret/in-hidden-folder.jpg",
                             "Album/.dot.png"};
    QSet<QString> expected;
    for (const char *name : hashed) {
        testsupport::writeFile(pictures(name), "bytes");
        expected.insert(pictures(name));
    }
    for (const char *name : skipped)
        testsupport::writeFile(pictures(name), "bytes");
    EXPECT_EQ(scan()->progressPaths(), expected);
}

// Four visible entries, two files and two folders, carry 1/4 each, whether or not they hold a
// picture. With the opening 0 that makes five share reports. The zero has to come before
// scanSimilar returns, and the single reports come off the main thread.
TEST_F(SimilarScan, ReportsAShareForEachTopLevelEntryAndDoneOnTheMainThread)
{
    testsupport::writeFile(pictures("one.jpg"), "x");
    testsupport::writeFile(pictures("two.txt"), "x");
    testsupport::writeFile(pictures("Album/three.png"), "x");
    testsupport::makeDir(pictures("Empty"));
    testsupport::writeFile(pictures(".hidden.jpg"), "x"); // not an entry

    const auto log = scan();
    const auto shares = log->of('%');
    ASSERT_EQ(shares.size(), 5u);
    EXPECT_EQ(shares[0].share, 0.0f);
    EXPECT_TRUE(log->zeroBeforeReturn);
    for (size_t i = 1; i < shares.size(); ++i) {
        EXPECT_FLOAT_EQ(shares[i].share, 0.25f);
        EXPECT_TRUE(shares[i].onMain);
    }
    const auto singles = log->of('s');
    ASSERT_EQ(singles.size(), 4u);
    for (const auto &s : singles) {
        EXPECT_EQ(s.a, -1);
        EXPECT_EQ(s.b, 0);
        EXPECT_FALSE(s.onMain);
    }
    for (const auto &p : log->of('p'))
        EXPECT_TRUE(p.onMain);
    EXPECT_EQ(log->doneCalls, 1);
    EXPECT_TRUE(log->of('d').front().onMain);
    EXPECT_EQ(log->stateAtDone, rawValue(Service::ScanState::end));
}

// The second round needs the first: it removes the folder that was just scanned empty. Neither
// round has entries, so the opening zero is the one share reported, yet done still comes with the
// end state.
TEST_F(SimilarScan, AnEmptyOrMissingRootReportsZeroThenNothingFound)
{
    for (const bool missing : {false, true}) {
        if (missing) {
            ASSERT_TRUE(QDir(pictures()).removeRecursively());
        }
        const auto log = scan();
        ASSERT_EQ(log->of('%').size(), 1u);
        EXPECT_EQ(log->of('%').front().share, 0.0f);
        EXPECT_TRUE(log->of('s').empty());
        EXPECT_TRUE(log->feature.categoryInfo.isEmpty());
        EXPECT_EQ(log->total, 0);
        EXPECT_EQ(log->stateAtDone, rawValue(Service::ScanState::end));
    }
}

// There are two empty files and two unreadable ones on purpose: if all failures had one fixed
// hash, they would form a false group among themselves.
TEST_F(SimilarScan, GroupsCopiesAcrossFoldersAndLeavesUnreadableAndEmptyFilesAlone)
{
    const QImage base = pictures::scene(5, 640, 480);
    pictures::save(base, pictures("trip/base.jpg"), "jpg");
    pictures::save(base.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), pictures("copies/small.png"),
                   "png");
    pictures::save(pictures::scene(6, 640, 480), pictures("trip/other.jpg"), "jpg");
    testsupport::writeFile(pictures("a.jpg"), QByteArray());
    testsupport::writeFile(pictures("b.jpg"), QByteArray());
    testsupport::writeFile(pictures("text.jpg"), "plain text");
    testsupport::writeFile(pictures("text2.png"), "plain text");

    const auto log = scan();
    ASSERT_EQ(log->feature.categoryInfo.size(), 1);
    const CategoryInfo &group = log->feature.categoryInfo.first();
    EXPECT_EQ(groupPaths(group), QSet<QString>({pictures("trip/base.jpg"), pictures("copies/small.png")}));
    EXPECT_EQ(group.type, CategoryKind::Similar);
    const qint64 sizes = QFileInfo(pictures("trip/base.jpg")).size() + QFileInfo(pictures("copies/small.png")).size();
    EXPECT_EQ(group.size, sizes);
    EXPECT_EQ(log->total, sizes);
    for (const DetailInfoRef &d : group.details) {
        EXPECT_EQ(d->state, 0);
        EXPECT_EQ(d->kind, DetailKind::File);
        EXPECT_TRUE(d->canModify);
    }
    // Empty and unreadable pictures are found and hashed like any other.
    for (const char *name : {"a.jpg", "b.jpg", "text.jpg", "text2.png"})
        EXPECT_TRUE(log->progressPaths().contains(pictures(name))) << name;
}

// Two pictures of one brightness layout in different colours share their
// difference hash: in a large collection such matches come by chance, and a
// user trusting the group would delete a picture that has no copy. Each
// stays in its own group, with its own altered copies.
struct HueCase {
    const char *name;
    pictures::Tint first;
    pictures::Tint second;
};

void PrintTo(const HueCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimilarScanColours : public SimilarScan, public ::testing::WithParamInterface<HueCase>
{};

// Both pictures come from the same scene number and differ in tint. Each has copies that were
// saved again, and the first also a smaller and a brighter one, so the colour check has to part
// the two without losing the altered copies.
TEST_P(SimilarScanColours, PicturesSharingAHashInOtherColoursStayApartTheirCopiesStayWithThem)
{
    const QImage first = pictures::tinted(11, GetParam().first, 640, 480);
    const QImage second = pictures::tinted(11, GetParam().second, 640, 480);
    pictures::save(first, pictures("first.jpg"), "jpg");
    pictures::save(first.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                   pictures("copies/first_small.png"), "png");
    pictures::save(first, pictures("copies/first_q40.jpg"), "jpg", 40);
    pictures::save(pictures::brightened(first, 8), pictures("copies/first_bright.jpg"), "jpg");
    pictures::save(second, pictures("second.png"), "png");
    pictures::save(second, pictures("copies/second_q40.jpg"), "jpg", 40);

    const HashTerm a = DHAAlgorithm::grayImage(pictures("first.jpg"), 9, 8).value(DHAAlgorithm::DHA);
    const HashTerm b = DHAAlgorithm::grayImage(pictures("second.png"), 9, 8).value(DHAAlgorithm::DHA);
    // Without this the test could pass for the wrong reason: hashes further apart would keep the
    // pictures separate before their colours were compared.
    ASSERT_LE(HashTerm::distance(a, b), SimilarService::threshold()) << "the two must share a hash";

    const auto log = scan();
    // File names, so that a failure reads.
    std::set<std::set<std::string>> groups;
    for (const CategoryInfo &category : log->feature.categoryInfo) {
        std::set<std::string> names;
        for (const QString &path : groupPaths(category))
            names.insert(QFileInfo(path).fileName().toStdString());
        groups.insert(names);
    }
    EXPECT_EQ(groups,
              (std::set<std::set<std::string>>{{"first.jpg", "first_small.png", "first_q40.jpg", "first_bright.jpg"},
                                               {"second.png", "second_q40.jpg"}}));
}

INSTANTIATE_TEST_SUITE_P(SimilarScan, SimilarScanColours,
                         ::testing::Values(HueCase{"WarmAndCool", {40, -15}, {-40, 15}},
                                           HueCase{"GreenAndMagenta", {-20, 20}, {20, -20}},
                                           HueCase{"YellowAndBlue", {9, 9}, {-9, -9}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Deleting the "copy" that is a link or a second name of the original, or
// the original while keeping its link, loses the picture: only regular
// files are pictures, each file once, and no link leads the walk out of the
// chosen folder.
TEST_F(SimilarScan, LinksAndSecondNamesOfAPictureAreNeverItsCopies)
{
    // a.png and hard.png are two names of one file, link.png points to it, and copy.png has its
    // own data. Outside is a link to a folder beyond the root with one more equal picture. Just
    // two of these files may form the group.
    const QImage base = pictures::scene(7, 320, 240);
    pictures::save(base, pictures("a.png"), "png");
    pictures::save(base, pictures("copy.png"), "png"); // a real copy
    ASSERT_TRUE(QFile::link(pictures("a.png"), pictures("link.png")));
    ASSERT_EQ(
        ::link(QFile::encodeName(pictures("a.png")).constData(), QFile::encodeName(pictures("hard.png")).constData()),
        0);
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    pictures::save(base, outside + QStringLiteral("/elsewhere.png"), "png");
    ASSERT_TRUE(QFile::link(outside, pictures("Outside")));

    const auto log = scan();
    ASSERT_EQ(log->feature.categoryInfo.size(), 1);
    const QSet<QString> group = groupPaths(log->feature.categoryInfo.first());
    EXPECT_EQ(group.size(), 2);
    EXPECT_TRUE(group.contains(pictures("copy.png")));
    // For two bools, != is true when exactly one holds. Which of the two names the walk meets
    // first is not fixed, so either is accepted.
    EXPECT_TRUE(group.contains(pictures("a.png")) != group.contains(pictures("hard.png")))
        << "one name of the file, never both";
    // The links must not even be reported as progress, which is stricter than being absent from
    // the group.
    for (const QString &path : log->progressPaths()) {
        EXPECT_FALSE(path.endsWith(QLatin1String("link.png"))) << path.toStdString();
        EXPECT_FALSE(path.contains(QLatin1String("elsewhere"))) << path.toStdString();
    }
}

// The callback suspends the scan after the first folder. That folder's pair must still be grouped
// and the status must go on to end, since a caller would otherwise be left without a result. The
// files of a pair are exact copies, so they are certain to match.
TEST_F(SimilarScan, StoppingStillEndsWithTheGroupsFoundSoFar)
{
    // Three folders, each holding two copies of its own picture.
    for (int i = 0; i < 3; ++i) {
        const QString folder = pictures(QStringLiteral("set%1").arg(i));
        pictures::save(pictures::scene(30 + i, 320, 240), folder + QStringLiteral("/a.jpg"), "jpg");
        ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/b.jpg")));
    }
    // The screen stops the scan as soon as the first folder has been walked.
    const auto log = scan(QStringLiteral("pro"),
                          [] { Service::ScanStatus::setValue(kServiceFeature, Service::ScanState::suspend); });
    EXPECT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, rawValue(Service::ScanState::end));
    // The folders that were not searched are still reported, so the shares add up to 1 and a
    // progress bar fed from them gets to its end.
    EXPECT_EQ(log->of('s').size(), 3u);
    float sum = 0;
    for (const auto &e : log->of('%'))
        sum += e.share;
    EXPECT_FLOAT_EQ(sum, 1.0f);
    ASSERT_EQ(log->feature.categoryInfo.size(), 1);
    const QSet<QString> group = groupPaths(log->feature.categoryInfo.first());
    ASSERT_EQ(group.size(), 2);
    // Which folder is walked first is not fixed, so the test asks that both pictures lie in the
    // same one.
    EXPECT_EQ(QFileInfo(*group.begin()).path(), QFileInfo(*std::next(group.begin())).path());
    EXPECT_EQ(log->progressPaths(), group);
}

TEST_F(SimilarScan, RegularKeepsOnlyPicturesTheUserMayDelete)
{
    testsupport::writeFile(desktop("free.jpg"), "x");
    testsupport::writeFile(desktop("Locked/kept.jpg"), "x");
    QSet<QString> regular, pro;
    {
        // The guard lives for the two scans alone; its block ends before the results are compared
        // and the temporary folder is removed.
        Undeletable guard(desktop("Locked"));
        if (!guard.ok())
            GTEST_SKIP() << "this machine cannot make a folder undeletable";
        regular = scan("regular")->progressPaths();
        // "pro" would look in Pictures, so it is pointed at the Desktop. Both versions then see
        // the same files, and the locked one is what tells them apart.
        SimilarService::setPath(desktop());
        pro = scan("pro")->progressPaths();
    }
    EXPECT_EQ(regular, QSet<QString>({desktop("free.jpg")}));
    EXPECT_EQ(pro, QSet<QString>({desktop("free.jpg"), desktop("Locked/kept.jpg")}));
}

// The version is compared with its exact case, so "Pro" is unknown. No callback comes, not even
// the opening zero, and the status stays at start.
TEST_F(SimilarScan, AnUnknownVersionOnlyMarksTheScanStarted)
{
    testsupport::writeFile(pictures("p.jpg"), "x");
    const auto log = scan(QStringLiteral("Pro"), {}, false);
    EXPECT_TRUE(log->events.empty());
    EXPECT_EQ(Service::ScanStatus::value(kServiceFeature), rawValue(Service::ScanState::start));
}

} // namespace
