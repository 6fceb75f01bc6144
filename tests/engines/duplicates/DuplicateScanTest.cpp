/*
 * Runs whole duplicate scans over small folder trees and checks which files become candidates, in
 * which order the callbacks arrive and which sets come out. start() hands the service four
 * callbacks that store their arguments under one mutex, wait() spins until done has left a result,
 * and sets() reduces that result to relative paths without any order. Settings and scan status
 * belong to the process, so they are reset around each test. A queue that can be held shut lets a
 * test change settings or status after the call but before the walk, and the last suite repeats a
 * scan with the root on different kinds of mounts.
 */
#include "engines/duplicates/DuplicateService.h"

#include "DuplicateFixture.h"
#include "platform/Paths.h"
#include "support/MountSet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

using dupfixture::pattern;
using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// The key under which the scan's status is read and set; it has to match the feature start()
// passes.
constexpr qint64 kScanFeature = dupfixture::kDuplicateFeature;
using dupfixture::duplicateFeature;

// A serial queue held shut until release(), so a test can act between the
// call and the scan's first step.
class HeldQueue
{
public:
    // The first block on the serial queue waits for release(), so every block added later has to
    // wait behind it.
    HeldQueue() : queue(DispatchQueue::create(QStringLiteral("scanDispatch")))
    {
        queue->async([this] {
            std::unique_lock lock(mutex);
            // The condition is checked before waiting and after each wake-up, so a release() that
            // comes before this block runs is not missed.
            cv.wait(lock, [this] { return open; });
        });
    }
    // Lets the waiting block go when a test ends early; otherwise it would wait for ever. A second
    // release() after one in the test does no harm.
    ~HeldQueue() { release(); }

    void release()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        // Called after the lock is given up, so the woken block can take the mutex at once.
        cv.notify_all();
    }

    // Handed to start() in place of the usual concurrent queue.
    DispatchQueueRef queue;

private:
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
};

// Fixture for whole scans. The tree to be scanned lies in a subfolder of the temporary folder,
// which leaves room beside it for places the scan must not look at.
class DuplicateScanTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString root;
    std::mutex mutex;
    QStringList events;         // worker-thread calls and done, in order
    std::set<QString> accepted; // paths reported through progress
    QList<float> percents;
    // Starts true and stays so until one step arrives on another thread. It is also true when no
    // step came at all, so it means something only together with the list of steps.
    bool percentsOnMain = true;
    std::optional<FeatureInfo> result;
    qint64 total = -1;

    // The reset comes before setScanPath(), as it would otherwise put the default path back and
    // the scan would leave the test's tree.
    void SetUp() override
    {
        Service::ScanStatus::resetForTesting();
        DuplicateService::resetForTesting();
        root = dir.filePath(QStringLiteral("root"));
        makeDir(root);
        DuplicateService::setScanPath(root);
    }
    // Takes the scan path and size limit back out of the shared settings, so that they do not
    // reach the next test.
    void TearDown() override { DuplicateService::resetForTesting(); }

    QString at(const QString &relative) const { return root + QLatin1Char('/') + relative; }
    // Cleaning the path drops a folder's final slash, so files and folders are both written
    // without one in the expected sets.
    QString relative(const QString &path) const { return QDir(root).relativeFilePath(QDir::cleanPath(path)); }
    // Content depends on size and seed: two calls with the same pair make duplicates, and the same
    // size with another seed makes files that only their bytes tell apart.
    void write(const QString &relative, qsizetype size, int seed = 0) { writeFile(at(relative), pattern(size, seed)); }

    // Starts a scan and returns without waiting. `version` selects the edition, which decides the
    // folder to be scanned; without a queue a concurrent one is made.
    void start(const QString &version = QStringLiteral("pro"), const DispatchQueueRef &queue = {})
    {
        const DispatchQueueRef dispatch =
            queue ? queue : DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
        DuplicateService::scanDuplicate(
            duplicateFeature(), version,
            [this](const QString &path, qint64 size) {
                std::lock_guard lock(mutex);
                // The one progress callback serves two purposes. Files and folders that are taken
                // arrive on the main thread with their size, while the stage texts carry 0;
                // telling them apart keeps `events` free of paths whose order is not fixed.
                if (DispatchQueue::isMainThread() && size > 0)
                    accepted.insert(relative(path));
                else
                    events << QStringLiteral("progress %1 %2").arg(path).arg(size);
            },
            [this](float step) {
                std::lock_guard lock(mutex);
                percents << step;
                percentsOnMain = percentsOnMain && DispatchQueue::isMainThread();
            },
            [this](qint64 index, qint64 size) {
                std::lock_guard lock(mutex);
                events << QStringLiteral("singleDone %1 %2").arg(index).arg(size);
            },
            [this](const FeatureInfo &f, qint64 t) {
                std::lock_guard lock(mutex);
                // Written under the same lock as the result, so once wait() sees the result the
                // list of events ends with done.
                events << QStringLiteral("done %1").arg(t);
                result = f;
                total = t;
            },
            dispatch);
    }

    // Polls under the mutex until done has stored a result. A test that scans twice has to clear
    // the old result first, or the second wait would end at once.
    void wait()
    {
        ASSERT_TRUE(testsupport::spinUntil([this] {
            std::lock_guard lock(mutex);
            return result.has_value();
        }));
        QCoreApplication::processEvents(); // progress posted just before done
    }

    void scan(const QString &version = QStringLiteral("pro"))
    {
        start(version);
        wait();
    }

    // Every file and folder path below the sets of the result.
    std::set<std::set<QString>> sets() const
    {
        // Sets of sets, because neither the order of the sets nor that of the copies matters to
        // the tests that use it. The sets are read from the first category, All.
        std::set<std::set<QString>> found;
        for (const DetailInfoRef &set : result->categoryInfo.front().details) {
            std::set<QString> copies;
            for (const DetailInfoRef &c : set->children)
                copies.insert(relative(Service::handleURLToString(c->url)));
            found.insert(copies);
        }
        return found;
    }
};

} // namespace

// The limit of 1 means 1024 bytes, so 1024 passes and 1023 does not. Below the root's entries a
// folder is left out with all it holds when its name contains a listed word: MyApplications and
// my.apps are out, while lower-case applications stays. The rule does not touch the file
// notes.app.txt or the root's own entry Applications, whose tool folder is walked. Hidden names
// are skipped.
TEST_F(DuplicateScanTest, CandidatesReachTheMinimumAndPassTheNameRule)
{
    DuplicateService::setLimitSize(1);
    write("top/exact", 1024);
    write("top/short", 1023);
    write("top/notes.app.txt", 2000);
    write("top/Foo.app/inside", 2000);
    write("top/MyApplications/inside", 2000);
    write("top/my.apps/inside", 2000);
    write("top/Bar.framework/inside", 2000);
    write("top/Assets.xcassets/inside", 2000);
    write("top/applications/inside", 2000);
    write("top/.hidden", 2000);
    write("top/.hiddenfolder/inside", 2000);
    write("Applications/tool/inside", 2000);
    write("Applications/Tool.app/inside", 2000);
    write("loose", 5000);
    scan();
    // The folders directly below the root are walked but are not reported themselves, which is why
    // neither "top" nor "Applications" is in the list.
    EXPECT_EQ(accepted,
              (std::set<QString>{"top/exact", "top/notes.app.txt", "top/applications", "top/applications/inside",
                                 "Applications/tool", "Applications/tool/inside", "loose"}));
}

// One file lies exactly on the boundary of 512 x 1024 = 524288 bytes and one a byte below it; the
// boundary itself belongs to the candidates.
TEST_F(DuplicateScanTest, TheDefaultMinimumIsHalfAMebibyte)
{
    write("a/at", 524288);
    write("a/below", 524287);
    scan();
    EXPECT_EQ(accepted, (std::set<QString>{"a/at"}));
}

// A limit of 0 still leaves out what has no bytes: the empty file and the empty folder are not
// reported, the file of one byte is.
TEST_F(DuplicateScanTest, NoMinimumLetsEverythingWithBytesThrough)
{
    DuplicateService::setLimitSize(0);
    write("a/one", 1);
    writeFile(at("a/empty"), QByteArray());
    makeDir(at("a/hollow"));
    scan();
    EXPECT_EQ(accepted, (std::set<QString>{"a/one"})); // nothing of 0 bytes becomes a record
}

// The permitted depth grows with the depth of the root itself. With a root of 3 named parts, d6 is
// the deepest folder reported and the file inside it, at level 7, the deepest file.
TEST_F(DuplicateScanTest, FoldersAreEnteredDownToTheDepthRule)
{
    DuplicateService::setLimitSize(0);
    // Below a root of k named parts, folders down to level k + 3 are entered.
    const qint64 k = QDir::cleanPath(root).count(QLatin1Char('/'));
    QString chain = QStringLiteral("entry");
    // Builds two levels more than may be entered, so that the walk has to stop by rule and not for
    // lack of folders.
    for (qint64 level = 1; level <= k + 5; ++level) {
        chain += QStringLiteral("/d%1").arg(level);
        write(chain + "/f", 10);
    }
    scan();
    qint64 deepestFile = 0, deepestFolder = 0;
    for (const QString &path : accepted) {
        const qint64 level = path.count(QLatin1Char('/')); // below the top-level entry
        // Picks the counter to raise: the files are all called "f", so any other path is a folder.
        qint64 &deepest = path.endsWith(QLatin1String("/f")) ? deepestFile : deepestFolder;
        deepest = std::max(deepest, level);
    }
    EXPECT_EQ(deepestFolder, k + 3);
    EXPECT_EQ(deepestFile, k + 4);
}

// The level is the number of pieces between slashes, including the empty one before the first.
// "/Users/ann/missing" has 4. A folder that exists counts as if it ended in a slash, which adds an
// empty piece at the end, so it comes out level with a file directly inside it.
TEST(DuplicatePathLevel, PiecesCountTheEmptyEndsAndAFoldersFinalSlash)
{
    QTemporaryDir dir;
    // The blank and the "%20" have to be taken as they stand: decoding them would name a folder
    // that does not exist, and the final piece would be lost.
    const QString folder = dir.filePath(QStringLiteral("a b%20c"));
    makeDir(folder);
    const qint64 parts = QDir::cleanPath(dir.path()).count(QLatin1Char('/'));
    EXPECT_EQ(DuplicateService::calculationPathLevel(folder), parts + 3);
    EXPECT_EQ(DuplicateService::calculationPathLevel(folder + "/"), parts + 3);
    EXPECT_EQ(DuplicateService::calculationPathLevel(folder + "/file"), parts + 3);
    EXPECT_EQ(DuplicateService::calculationPathLevel(QStringLiteral("/Users/ann/missing")), 4);
    EXPECT_EQ(DuplicateService::calculationPathLevel(std::nullopt), 0);
}

// A package below a root entry is one record and its inside is not reported. As an entry of the
// root itself it is walked like a plain folder, so there the inner file is reported.
TEST_F(DuplicateScanTest, PackagesAreRecordsWholeButNeverEntered)
{
    DuplicateService::setLimitSize(0);
    write("pics/Holiday.photoslibrary/database", 3000);
    write("pics/Holiday.photoslibrary/.hidden", 500);
    write("Top.photoslibrary/inner", 700);
    scan();
    EXPECT_EQ(accepted, (std::set<QString>{"pics/Holiday.photoslibrary", "Top.photoslibrary/inner"}));
}

// Each entry of the root gives one singleDone and one step, whether it is a folder or a file too
// small to be a candidate. Only after the last one do the sorting and listing stages report,
// followed by done.
TEST_F(DuplicateScanTest, ThreeEntriesReportInOrder)
{
    DuplicateService::setLimitSize(1);
    write("a/x", 3000, 1);
    write("b/x", 3000, 1);
    write("c", 10);
    scan();
    EXPECT_EQ(events,
              (QStringList{"singleDone -1 0", "singleDone -1 0", "singleDone -1 0", "progress Sorting Data 0",
                           "progress Make List 0", "done 3000"}));
    // The steps are shares to be added up, not running totals: three entries give a third each.
    EXPECT_EQ(percents, (QList<float>{1.0f / 3, 1.0f / 3, 1.0f / 3}));
    EXPECT_TRUE(percentsOnMain);
    EXPECT_EQ(sets(), (std::set<std::set<QString>>{{"a/x", "b/x"}}));
    EXPECT_EQ(Service::ScanStatus::value(kScanFeature), rawValue(ScanState::end));
}

TEST_F(DuplicateScanTest, EveryEntryOfTheRootIsWalkedWhenTheyAreWalkedSideBySide)
{
    // More entries than walks go side by side: entry i holds its own file
    // and a copy of entry i+1's, so each set spans two walks.
    DuplicateService::setLimitSize(1);
    constexpr int kEntries = 40;
    std::set<std::set<QString>> expected;
    // Wraps at the end, so the entry after e39 is e00, and pads the number to two digits.
    const auto entry = [](int i) { return QStringLiteral("e%1").arg(i % kEntries, 2, 10, QLatin1Char('0')); };
    // Sizes start at 3000 and go up by one per entry, so each size occurs in exactly two files.
    // e01/own and e00/next, for example, both have 3001 bytes and the same seed. A walk that got
    // lost would break the sets on both sides of it.
    for (int i = 0; i < kEntries; ++i) {
        write(entry(i) + "/own", 3000 + i, i);
        write(entry(i) + "/next", 3000 + (i + 1) % kEntries, (i + 1) % kEntries);
        expected.insert({entry(i + 1) + "/own", entry(i) + "/next"});
    }
    scan();
    EXPECT_EQ(sets(), expected);
    // All 40 entries must have reported before the records are handed on, since a set built
    // earlier could miss a copy from a walk still running.
    const qsizetype handedOver = events.indexOf(QStringLiteral("progress Sorting Data 0"));
    ASSERT_EQ(handedOver, kEntries) << events.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(events.mid(0, kEntries), QStringList(kEntries, QStringLiteral("singleDone -1 0")));
}

// No visible entry means no singleDone and no step, so nothing counts down to the end. The scan
// must still pass through both later stages to done, and the same holds for a root that does not
// exist.
TEST_F(DuplicateScanTest, ARootWithNothingVisibleStillHandsOver)
{
    write(".only-hidden", 5000);
    scan();
    EXPECT_EQ(events, (QStringList{"progress Sorting Data 0", "progress Make List 0", "done 0"}));
    EXPECT_TRUE(percents.isEmpty());

    // The second scan uses the same fixture: old events would mix with new ones, and an old result
    // would end the wait before the scan does.
    events.clear();
    result.reset();
    DuplicateService::setScanPath(dir.filePath(QStringLiteral("missing")));
    scan();
    EXPECT_EQ(events, (QStringList{"progress Sorting Data 0", "progress Make List 0", "done 0"}));
}

// Brings together equal files, equal folders, a file of the same size with other bytes, a hard
// link and a symbolic link. The first two make sets, the rest must not.
TEST_F(DuplicateScanTest, DuplicatesHardLinksAndFoldersEndToEnd)
{
    DuplicateService::setLimitSize(1);
    write("music/song.mp3", 40000, 1);
    write("backup/song.mp3", 40000, 1);
    write("music/other.mp3", 40000, 2); // same size, other bytes
    write("photos/a/pic.png", 20000, 3);
    write("photos/a/note.txt", 5000, 4);
    write("photos/b/pic.png", 20000, 3);
    write("photos/b/note.txt", 5000, 4);
    write("big/file", 70000, 5);
    dupfixture::hardLink(at("big/file"), at("big/link")); // one file under two names
    // If the walk followed the link, the files in music would turn up a second time as copies of
    // themselves.
    dupfixture::symLink(at("music"), at("through-link"));
    scan();
    EXPECT_EQ(sets(),
              (std::set<std::set<QString>>{{"backup/song.mp3", "music/song.mp3"},
                                           {"photos/a", "photos/b"},
                                           {"photos/a/pic.png", "photos/b/pic.png"},
                                           {"photos/a/note.txt", "photos/b/note.txt"}}));
    // What the sets free: the files inside the spare folder go with it (as jdupes -rm counts them too).
    EXPECT_EQ(total, 40000 + 25000);
    // Position 5 in the default list of categories; the one folder set is photos/a with photos/b.
    EXPECT_EQ(result->categoryInfo[5].title, QStringLiteral("Folder"));
    EXPECT_EQ(result->categoryInfo[5].details.size(), 1);
}

// Checks that a set's description is that of its first copy, for a song, a text, plain data and a
// folder.
TEST_F(DuplicateScanTest, EachSetShowsTheKindTextOfItsFirstCopy)
{
    DuplicateService::setLimitSize(1);
    write("a/song.mp3", 30000, 1);
    write("b/song.mp3", 30000, 1);
    write("a/notes.txt", 9000, 2);
    write("b/notes.txt", 9000, 2);
    write("c/x/data.bin", 7000, 3);
    write("d/x/data.bin", 7000, 3);
    scan();
    // The texts depend on the installed database and the language, so the expected ones are looked
    // up by MIME type instead of being written out here.
    const QMimeDatabase db;
    auto textOf = [&](const char *mime) { return db.mimeTypeForName(QLatin1String(mime)).comment(); };
    const std::map<QString, QString> expected{{"a/song.mp3", textOf("audio/mpeg")},
                                              {"a/notes.txt", textOf("text/plain")},
                                              {"c/x/data.bin", textOf("application/octet-stream")},
                                              {"c/x", textOf("inode/directory")}};
    std::map<QString, QString> found;
    for (const DetailInfoRef &set : result->categoryInfo.front().details) {
        ASSERT_FALSE(set->children.isEmpty());
        EXPECT_EQ(set->description, set->children.front()->description);
        QString path = relative(Service::handleURLToString(set->children.front()->url));
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        found[path] = set->description;
    }
    EXPECT_EQ(found, expected);
}

// Finding a kind or a digest costs a read, so a file that ends up in no set must not be opened at
// all. Files that are in a set get an icon, a kind and their categories.
TEST_F(DuplicateScanTest, OnlyTheCopiesListedAreTypedAndTheRestAreNeverRead)
{
    DuplicateService::setLimitSize(1);
    const QByteArray pdf = QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") + pattern(3000, 1);
    writeFile(at("a/blob"), pdf);
    writeFile(at("b/blob"), pdf);
    write("a/clip.mp4", 5000, 2);
    write("b/clip.mp4", 5000, 2);
    write("c/x/pic.png", 6000, 3);
    write("d/x/pic.png", 6000, 3);
    // Sizes no other file has: in no set, whatever their names leave open.
    writeFile(at("lonely"), pdf + "more");
    writeFile(at("lonely.bin"), QByteArray(7000, 'w'));
    // Starts after the two files are written and before the scan, so it covers the whole walk, the
    // hashing and the filing.
    dupfixture::ReadWatch watch({at("lonely"), at("lonely.bin")});
    ASSERT_TRUE(watch.valid());
    scan();

    EXPECT_EQ(watch.read(), QStringList());
    std::map<QString, QString> icons;
    std::map<QString, std::set<QString>> filed;
    for (const CategoryInfo &category : result->categoryInfo) {
        for (const DetailInfoRef &set : category.details) {
            QString first = relative(Service::handleURLToString(set->children.front()->url));
            // Gathers the titles per set under its first copy's path, as one set appears in
            // several categories.
            filed[first].insert(category.title);
            EXPECT_EQ(set->icon, set->children.front()->icon) << first.toStdString();
            for (const DetailInfoRef &copy : set->children)
                icons[relative(Service::handleURLToString(copy->url))] = copy->icon.source;
        }
    }
    // The icon follows from the name alone: blob has the icon for unknown data, although its
    // content files it under Documents below.
    EXPECT_EQ(icons,
              (std::map<QString, QString>{{"a/blob", "application-octet-stream"},
                                          {"b/blob", "application-octet-stream"},
                                          {"a/clip.mp4", "video-mp4"},
                                          {"b/clip.mp4", "video-mp4"},
                                          {"c/x", "folder"},
                                          {"d/x", "folder"},
                                          {"c/x/pic.png", "image-png"},
                                          {"d/x/pic.png", "image-png"}}));
    EXPECT_EQ(filed,
              (std::map<QString, std::set<QString>>{{"a/blob", {"All", "File", "Documents"}},
                                                    {"a/clip.mp4", {"All", "File", "Medias"}},
                                                    {"c/x", {"All", "Folder"}},
                                                    {"c/x/pic.png", {"All", "File", "Picutre"}}}));

    // The watch sees a read when there is one.
    QFile lonely(at("lonely"));
    ASSERT_TRUE(lonely.open(QIODevice::ReadOnly));
    lonely.read(16);
    EXPECT_EQ(watch.read(), QStringList{at("lonely")});
}

// The scan path and the limit are taken over when scanDuplicate() is called, so a change made
// while the scan waits in its queue must not alter it.
TEST_F(DuplicateScanTest, SettingsAreReadWhenTheScanIsAskedFor)
{
    DuplicateService::setLimitSize(1);
    write("a/x", 3000, 1);
    write("b/x", 3000, 1);
    HeldQueue held;
    start(QStringLiteral("pro"), held.queue);
    // Either change would empty the result if it took effect: 100 units are 102400 bytes, far
    // above the 3000 of these files, and the new folder does not exist.
    DuplicateService::setLimitSize(100);
    DuplicateService::setScanPath(dir.filePath(QStringLiteral("elsewhere")));
    held.release();
    wait();
    EXPECT_EQ(sets(), (std::set<std::set<QString>>{{"a/x", "b/x"}}));
}

// The stop is set while the scan waits in the held queue, after it was asked for and before its
// first step. No file is reported, yet both root entries still give their singleDone, because the
// later stages wait for every entry.
TEST_F(DuplicateScanTest, AStopDropsWhatIsLeftAndTheScanStillEnds)
{
    DuplicateService::setLimitSize(0);
    write("a/x", 3000, 1);
    write("b/x", 3000, 1);
    HeldQueue held;
    start(QStringLiteral("pro"), held.queue);
    Service::ScanStatus::setValue(kScanFeature, ScanState::suspend);
    held.release();
    wait();
    EXPECT_TRUE(accepted.empty());
    EXPECT_EQ(events,
              (QStringList{"singleDone -1 0", "singleDone -1 0", "progress Sorting Data 0", "progress Make List 0",
                           "done 0"}));
    EXPECT_EQ(Service::ScanStatus::value(kScanFeature), rawValue(ScanState::end));
}

// The regular edition ignores the chosen scan path. The equal pair p/y and q/y lies there and must
// not be found, while the pair in ann's Documents must.
TEST_F(DuplicateScanTest, TheRegularScanKeepsToTheDocumentsFolder)
{
    const Paths paths = Paths::forRoot(dir.path(), Paths::Table::Linux, QStringLiteral("ann"));
    Paths::setCurrentForTesting(&paths);
    DuplicateService::setLimitSize(1);
    // Read after the paths are switched; before that it would name the real Documents folder, and
    // the test would write into it.
    const QString documents = DuplicateService::scanRegularPath();
    writeFile(documents + "/one/x", pattern(3000, 1));
    writeFile(documents + "/two/x", pattern(3000, 1));
    write("p/y", 3000, 2);
    write("q/y", 3000, 2);
    scan(QStringLiteral("regular"));
    // Done before the assertion that could end the test, as the pointer refers to a local object.
    Paths::setCurrentForTesting(nullptr);
    ASSERT_EQ(result->categoryInfo.front().details.size(), 1);
    EXPECT_EQ(Service::handleURLToString(result->categoryInfo.front().details[0]->url), documents + "/one/x");
}

// A version that is neither "pro" nor "regular" gets no callback of any kind, not even done. The
// file is above the default limit, so a walk that did start would have something to report.
TEST_F(DuplicateScanTest, AnUnknownVariantStartsNothing)
{
    write("a/x", 600000, 1);
    start(QStringLiteral("lite"));
    QCoreApplication::processEvents();
    // Waits for something that must not happen: running into the 200 ms limit is the good outcome
    // here.
    EXPECT_FALSE(testsupport::spinUntil([this] { return !events.isEmpty() || !percents.isEmpty(); },
                                        std::chrono::milliseconds(200)));
    EXPECT_EQ(Service::ScanStatus::value(kScanFeature), rawValue(ScanState::start));
}

// The folder the user scans (a picked one, or the regular edition's
// Documents) is walked whatever mount it is: a volume of its own (a tmpfs,
// a btrfs subvolume) or a view (a bind mount of a folder, a FUSE view). The
// same files give the same sets on each.
namespace {

// One way of putting the scanned folder on a mount, along with the edition that scans it.
struct RootMountCase {
    const char *name;
    MountSet::Shown shown;
    bool regular; // the regular edition's Documents, else a picked folder
};

// googletest finds the function by its name and argument type and uses it in messages; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const RootMountCase &c, std::ostream *os)
{
    *os << c.name;
}

// The base fixture is a plain test class, so the parameter is added through the separate
// interface.
class DuplicateRootMounts : public DuplicateScanTest, public ::testing::WithParamInterface<RootMountCase>
{};

} // namespace

// Runs the same small tree on each kind of mount and expects the one set a plain folder gives,
// without the song of equal size and other bytes.
TEST_P(DuplicateRootMounts, FindWhatThePlainFolderGives)
{
    const RootMountCase &c = GetParam();
    // A kind of mount that the machine cannot provide skips the case, with the reason as its
    // message, instead of failing it.
    if (const std::string missing = MountSet::unavailable(c.shown); !missing.empty())
        GTEST_SKIP() << missing;
    const Paths paths = Paths::forRoot(dir.path(), Paths::Table::Linux, QStringLiteral("ann"));
    Paths::setCurrentForTesting(&paths);
    // Clears the pointer on every way out, including a failed assertion. It is declared after
    // `paths`, so it runs before that object is destroyed.
    const auto restore = qScopeGuard([] { Paths::setCurrentForTesting(nullptr); });
    if (c.regular) {
        // Moves the fixture's root to the Documents folder, so that write() and sets() work on the
        // folder the regular edition scans.
        root = DuplicateService::scanRegularPath();
        makeDir(root);
    }
    MountSet mounts;
    const QString source = dir.filePath(QStringLiteral("persist"));
    makeDir(source);
    ASSERT_TRUE(mounts.show(c.shown, source, root, dir.filePath(QStringLiteral("scratch"))));
    DuplicateService::setLimitSize(1);
    // Written after the mount is in place: files put there earlier would lie in the folder beneath
    // and be hidden by it.
    write("music/song.mp3", 40000, 1);
    write("backup/song.mp3", 40000, 1);
    write("music/other.mp3", 40000, 2);

    scan(c.regular ? QStringLiteral("regular") : QStringLiteral("pro"));

    EXPECT_EQ(sets(), (std::set<std::set<QString>>{{"backup/song.mp3", "music/song.mp3"}}));
}

// A picked folder is tried on all four kinds of mounts, the Documents folder on a bind mount and a
// subvolume.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateRootMounts,
    ::testing::Values(RootMountCase{"PickedFolderIsATmpfs", MountSet::Shown::Tmpfs, false},
                      RootMountCase{"PickedFolderIsABtrfsSubvolume", MountSet::Shown::BtrfsSubvolume, false},
                      RootMountCase{"PickedFolderIsABindMount", MountSet::Shown::Bind, false},
                      RootMountCase{"PickedFolderIsABindfs", MountSet::Shown::Bindfs, false},
                      RootMountCase{"DocumentsIsABindMount", MountSet::Shown::Bind, true},
                      RootMountCase{"DocumentsIsABtrfsSubvolume", MountSet::Shown::BtrfsSubvolume, true}),
    [](const ::testing::TestParamInfo<RootMountCase> &info) { return std::string(info.param.name); });
