// A real scan, a change on disk as a user (or someone else) makes it, then
// the clean: what is no longer the listed item stays, and is told as
// skipped. Every path lies in a temporary folder.
#include "CleanTestSupport.h"

#include "core/AppModuleService.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/ModuleCleanService.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/duplicates/DuplicateFixture.h"
#include "engines/duplicates/DuplicateService.h"
#include "engines/scanners/JunkFixtures.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "engines/scanners/SystemJunkService.h"
#include "engines/scanners/TrashBinService.h"
#include "engines/similar/PictureFixtures.h"
#include "engines/similar/SimilarService.h"
#include "engines/uninstaller/UninstallService.h"
#include "engines/uninstaller/UninstallerFixture.h"
#include "engines/uninstaller/UninstallerService.h"
#include "helper/HelperHarness.h"
#include "platform/MountView.h"
#include "privileged/ClientTestSupport.h"
#include "support/DiskUsage.h"
#include "support/MountSet.h"
#include "support/Mounted.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace cleantest;
using testsupport::setModified;
using testsupport::writeFile;
using testsupport::writeSized;
using Shown = MountSet::Shown;

namespace {

// Typed as qint64 so that products such as 6 * MiB are computed in 64 bits and compare with record
// sizes without a conversion.
constexpr qint64 MiB = 1024 * 1024;

// A file that is missing or cannot be opened gives the same empty result as an empty file.
// Comparing with content that is not empty therefore also proves that the file is there.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks at the name itself: lstat does not follow a link in the last part of the path, so a link
// counts as present even when its target is gone. Links in the folders before it are followed as
// usual. A failed lstat, for whatever reason, counts as absent.
bool present(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A failed assertion only leaves this helper, not the test that called it. Callers that must not
// go on without the link ask HasFatalFailure() afterwards.
void link(const QString &target, const QString &at)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
}

// Puts another file with the very bytes and time in place of `path`: only
// its identity differs.
void replaceBySameBytes(const QString &path)
{
    const QFileInfo before(path);
    // The time is taken before the file is touched, since the path soon names the new file.
    const QDateTime modified = before.lastModified();
    const QString aside = path + QStringLiteral(".aside");
    // The copy is made while the original still exists, so the two cannot share an inode number.
    // Removing first and writing again could hand the freed number to the new file, and then its
    // identity would not differ.
    ASSERT_TRUE(QFile::copy(path, aside));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(aside, path));
    // The copy has a modification time of its own; with the old one set back, name, size, bytes
    // and time all match what the scan saw.
    setModified(path, modified);
}

// Folder records can carry a closing slash, which is cut so that paths compare equal: "/a/b/"
// becomes "/a/b". The size check keeps "/" itself from becoming empty.
QString pathOf(const DetailInfoRef &record)
{
    QString path = Service::handleURLToString(record->url);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Gives the first match in category order, or null. It looks at the categories' own records only,
// not at the children of a duplicate set. What it returns is the listed object itself, so setting
// its state ticks the item in the list that goes to the clean.
DetailInfoRef recordAt(const QList<CategoryInfo> &categories, const QString &path)
{
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &d : category.details)
            if (pathOf(d) == path)
                return d;
    return nullptr;
}

bool listed(const QList<CategoryInfo> &categories, const QString &path)
{
    return recordAt(categories, path) != nullptr;
}

// The roots a scan left and told, each as "root <- folder (why)".
QStringList toldLeft(const QList<CategoryInfo> &categories)
{
    // Item and view are spelled out in one string so that a test can compare the whole result at
    // once, including order, count and reason.
    QStringList told;
    for (const CategoryInfo &category : categories)
        for (const LeftInView &left : category.leftInViews)
            told << left.item + " <- " + left.view
                    + (left.reason == LeftInView::Reason::Link ? QStringLiteral(" (link)") : QStringLiteral(" (view)"));
    return told;
}

// Common ground of the scan-and-clean tests. A test calls homeIsTheFixture() where paths and
// volumes matter, writes its files, scans, ticks records, changes the disk if the case asks for
// it, starts a clean with m_screen and ends with finishClean(). The order matters: the change has
// to come after the scan, or the scan would simply record the changed state.
class ScanThenCleanTest : public CleanTest
{
protected:
    // The path and volume overrides are plain pointers to objects this fixture owns. They are
    // cleared here because the members are destroyed after TearDown, and the next test in the
    // process would otherwise find pointers to freed objects.
    void TearDown() override
    {
        FolderInfo::setUserHomeDirectoryProvider({});
        Paths::setCurrentForTesting(nullptr);
        Volumes::setCurrentForTesting(nullptr);
        CleanTest::TearDown();
    }

    // Starts the helper process and makes the client talk to it over its socket, so that removals
    // take the road between processes. Call it before the clean. The time limit is set to 20
    // seconds, so an answer that does not come ends as a failure and not as an endless wait.
    void useRealHelper()
    {
        ASSERT_TRUE(m_helper.start());
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), m_helper.socketPath(), m_installer, m_printed);
        c.timeLimit = std::chrono::seconds(20);
        useClient(std::move(c));
    }

    // The fixture as the logged-in user's home, on a machine of one disk.
    void homeIsTheFixture()
    {
        // The root is copied into the provider, which is kept beyond this call.
        const QString home = m_fixture.root();
        FolderInfo::setUserHomeDirectoryProvider([home] { return home; });
        m_paths = std::make_unique<Paths>(Paths::forRoot(m_root.path(), Paths::Table::Linux, QStringLiteral("tester")));
        m_volumes = std::make_unique<Volumes>(m_root.path());
        // The machine's table has a single line, the root on device 8:1, so nothing under the home
        // appears there as a volume of its own. Tests that need a removable volume write a longer
        // table over it.
        writeFile(m_root.path() + "/proc/self/mountinfo", "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n");
        Paths::setCurrentForTesting(m_paths.get());
        Volumes::setCurrentForTesting(m_volumes.get());
    }

    // Runs the scan and puts what it delivered back into the feature's categories, as a caller has
    // to do before a clean. The result keys are indexes into categoryInfo; of each pair only the
    // first half, the records, is used here.
    QList<CategoryInfo> scanLargeAndOld()
    {
        FeatureInfo feature = largeAndOldFeature();
        const auto log = runScan([](auto &&...args) { LargeAndOldFileService::scanLargeAndOldFile(args...); }, feature,
                                 QStringLiteral("pro"));
        for (auto it = log->results.cbegin(); it != log->results.cend(); ++it)
            feature.categoryInfo[it.key()].details = it.value().first;
        return feature.categoryInfo;
    }

    // Waits for the clean's end and checks what holds for every clean here: one finish only, and
    // skips reported in order. The checks do not stop the test, so the lists come back even after
    // a timeout. As it expects a count of exactly one, m_screen serves one clean per test.
    QList<CategoryInfo> finishClean()
    {
        EXPECT_TRUE(m_screen->waitForAllFinish());
        EXPECT_EQ(m_screen->allFinishCount(), 1);
        EXPECT_TRUE(m_screen->skippedInOrder());
        return m_screen->finished();
    }

    helpertest::HelperProcess m_helper;
    std::shared_ptr<clienttest::FakeInstaller> m_installer = std::make_shared<clienttest::FakeInstaller>();
    clienttest::PrintedLines m_printed;
    Fixture m_fixture;
    // Stands for the machine's root, apart from the user's home in m_fixture. Members go in
    // reverse order, so the paths and volumes built on this folder are destroyed before the folder
    // is.
    QTemporaryDir m_root;
    std::unique_ptr<Paths> m_paths;
    std::unique_ptr<Volumes> m_volumes;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
};

// --- large and old files ---

struct LargeOldCase {
    const char *name;
    // An empty function stands for no change; the test checks for that before calling it.
    std::function<void(const Fixture &)> change; // after the scan
    // Picks who removes the file: the helper process when true, this process when false.
    bool throughHelper;
    bool removed; // the ticked file went
};

// GoogleTest prints a parameter through this when a case fails. Without it the output would be the
// raw bytes of the struct.
void PrintTo(const LargeOldCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each change leaves a file at the ticked path, so a clean that only asked whether the path exists
// would delete it. Moving the parent, changing the size and changing the time are told apart, and
// the first two are also run through the helper, which has to notice them as well.
const LargeOldCase kLargeOldCases[] = {
    {"Unchanged", {}, false, true},
    {"UnchangedThroughTheHelper", {}, true, true},
    {"ParentSwappedForALinkToAnotherFolder",
     [](const Fixture &f) {
         // The scanned file moves along to Documents.old, while the old path now leads through the
         // link to Elsewhere/report.pdf. That file has the same name and the same 6 MiB, so path
         // and size alone still look right.
         ASSERT_TRUE(QFile::rename(f.path("Documents"), f.path("Documents.old")));
         link(f.path("Elsewhere"), f.path("Documents"));
     },
     false, false},
    {"ParentSwappedForALinkThroughTheHelper",
     [](const Fixture &f) {
         ASSERT_TRUE(QFile::rename(f.path("Documents"), f.path("Documents.old")));
         link(f.path("Elsewhere"), f.path("Documents"));
     },
     true, false},
    {"SizeChanged", [](const Fixture &f) { writeSized(f.path("Documents/report.pdf"), 7 * MiB); }, false, false},
    {"SizeChangedThroughTheHelper", [](const Fixture &f) { writeSized(f.path("Documents/report.pdf"), 7 * MiB); }, true,
     false},
    {"WrittenToSinceTheScan",
     [](const Fixture &f) {
         // Size and bytes stay as they were; only the modification time differs from the scanned
         // one.
         setModified(f.path("Documents/report.pdf"), QDateTime::currentDateTimeUtc().addSecs(-3600));
     },
     false, false},
};

class LargeOldScanThenClean : public ScanThenCleanTest, public ::testing::WithParamInterface<LargeOldCase>
{};

TEST_P(LargeOldScanThenClean, OnlyTheTickedFileAsScannedGoes)
{
    const LargeOldCase &c = GetParam();
    if (c.throughHelper)
        useRealHelper();
    homeIsTheFixture();
    writeSized(m_fixture.path("Documents/report.pdf"), 6 * MiB);
    // As large as the ticked file but filled with 'E', so a comparison of the bytes afterwards
    // shows whether this file was touched.
    writeFile(m_fixture.path("Elsewhere/report.pdf"), QByteArray(6 * MiB, 'E'));
    FeatureInfo feature = largeAndOldFeature();
    feature.categoryInfo = scanLargeAndOld();
    const QString ticked = m_fixture.path("Documents/report.pdf");
    const DetailInfoRef report = recordAt(feature.categoryInfo, ticked);
    ASSERT_TRUE(report);
    // The other file is listed too but never ticked. A removal that ends there would take
    // something the user saw and left alone.
    ASSERT_TRUE(listed(feature.categoryInfo, m_fixture.path("Elsewhere/report.pdf")));
    report->state = 1;
    // This flag decides the road: a record the user can modify is deleted in process, one that is
    // not goes to the helper. It is set by hand because the fixture's files belong to the test's
    // own user either way.
    report->canModify = !c.throughHelper;
    if (c.change)
        c.change(m_fixture);
    // The change runs in functions of its own, where a failed assertion returns only from them.
    // Without this check the clean would run on a half-made change.
    if (HasFatalFailure())
        return;

    MultipleCleanService::LargeAndOldFilesCleanModel(feature.finder, feature.categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    // Whatever happened, the other folder's file is untouched.
    EXPECT_EQ(bytesOf(m_fixture.path("Elsewhere/report.pdf")), QByteArray(6 * MiB, 'E'));
    if (c.removed) {
        EXPECT_FALSE(present(ticked));
        EXPECT_FALSE(listed(after, ticked));
        EXPECT_TRUE(m_screen->skippedCounts().isEmpty());
    } else {
        // With the parent swapped, the scanned file lives on under Documents.old; in the other
        // cases it is still at its old path.
        EXPECT_TRUE(present(m_fixture.path("Documents.old/report.pdf")) || present(ticked));
        EXPECT_TRUE(listed(after, ticked));
        // A single report with the count 1, and no progress step: a skipped file must not be
        // counted as cleaned.
        EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{1});
        EXPECT_TRUE(m_screen->progresses().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeOldScanThenClean, ::testing::ValuesIn(kLargeOldCases),
                         [](const ::testing::TestParamInfo<LargeOldCase> &info) {
                             return std::string(info.param.name);
                         });

// --- similar pictures ---

struct SimilarCase {
    const char *name;
    // Receives the path of the ticked picture; empty for no change.
    std::function<void(const QString &picture)> change;
    bool removed;
};

void PrintTo(const SimilarCase &c, std::ostream *os)
{
    *os << c.name;
}

const SimilarCase kSimilarCases[] = {
    {"Unchanged", {}, true},
    {"EditedSinceTheScan",
     [](const QString &picture) {
         // One pixel is changed and the picture saved again at quality 60 to the same path, as an
         // editor would do it. It still looks like the other picture, but it is no longer the file
         // the scan compared.
         QImage edited = pictures::scene(5, 640, 480);
         edited.setPixelColor(0, 0, Qt::red);
         pictures::save(edited, picture, "jpg", 60);
     },
     false},
    {"ReplacedByAFileOfTheSameBytesAndTime", replaceBySameBytes, false},
};

class SimilarScanThenClean : public ScanThenCleanTest, public ::testing::WithParamInterface<SimilarCase>
{
protected:
    void TearDown() override
    {
        // The scan path is kept by the service for the whole process, so it is put back before the
        // next test can scan with it.
        SimilarService::resetPathForTesting();
        ScanThenCleanTest::TearDown();
    }
};

TEST_P(SimilarScanThenClean, APictureChangedSinceTheScanStays)
{
    const SimilarCase &c = GetParam();
    homeIsTheFixture();
    // Clears the state that scans share in this process, so that the outcome does not depend on a
    // scan run by an earlier test.
    Service::ScanStatus::resetForTesting();
    const QImage base = pictures::scene(5, 640, 480);
    pictures::save(base, m_fixture.path("Pictures/trip/base.jpg"), "jpg");
    // The same scene at half the width and height and in another format: alike to the eye but
    // different in every byte, so the two must end up in one group.
    pictures::save(base.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                   m_fixture.path("Pictures/trip/small.png"), "png");
    SimilarService::setPath(m_fixture.path("Pictures"));
    FeatureInfo feature;
    feature.finder = 7;
    feature.kind = FeatureKind::Similar;
    std::optional<FeatureInfo> scanned;
    const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
    // The scan is started from a task on the queue that it is also given to work with. Feature and
    // queue are copied into the task; the result is written through a reference to a local, which
    // is why the test waits for it before going on.
    queue->async([&, feature, queue] {
        SimilarService::scanSimilar(
            feature, QStringLiteral("pro"), [](const QString &, qint64) {}, [](float) {}, [](qint64, qint64) {},
            [&scanned](const FeatureInfo &out, qint64) { scanned = out; }, queue);
    });
    ASSERT_TRUE(testsupport::spinUntil([&] { return scanned.has_value(); }));
    const QString ticked = m_fixture.path("Pictures/trip/base.jpg");
    // One group is expected, holding both pictures. The ticked one is the larger JPEG.
    ASSERT_EQ(scanned->categoryInfo.size(), 1);
    const DetailInfoRef picture = recordAt(scanned->categoryInfo, ticked);
    ASSERT_TRUE(picture);
    picture->state = 1;
    if (c.change)
        c.change(ticked);
    if (HasFatalFailure())
        return;
    // Read after the change, because what has to survive is the file that is there now and not the
    // one the scan saw.
    const QByteArray onDisk = bytesOf(ticked);

    MultipleCleanService::SimilarCleanModel(scanned->finder, scanned->categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    EXPECT_TRUE(present(m_fixture.path("Pictures/trip/small.png")));
    if (c.removed) {
        EXPECT_FALSE(present(ticked));
        EXPECT_TRUE(m_screen->skippedCounts().isEmpty());
    } else {
        EXPECT_EQ(bytesOf(ticked), onDisk);
        EXPECT_TRUE(listed(after, ticked));
        EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{1});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimilarScanThenClean, ::testing::ValuesIn(kSimilarCases),
                         [](const ::testing::TestParamInfo<SimilarCase> &info) {
                             return std::string(info.param.name);
                         });

// --- the trash ---

class TrashScanThenClean : public ScanThenCleanTest
{
protected:
    // Path of the home trash, or of something below it. Without an argument it gives the trash
    // folder itself and no closing slash.
    QString trash(const QString &relative = {}) const
    {
        const QString base = m_fixture.path(QStringLiteral(".local/share/Trash"));
        return relative.isEmpty() ? base : base + QLatin1Char('/') + relative;
    }
    // Writes the two halves of a trashed file as the freedesktop trash lays them out: the entry
    // under files/ and its description under info/, with the entry's full name plus .trashinfo.
    void trashed(const QString &name, const QByteArray &content)
    {
        writeFile(trash("files/" + name), content);
        writeFile(trash("info/" + name + ".trashinfo"), "[Trash Info]\nPath=/x\nDeletionDate=2024-01-01T00:00:00\n");
    }
    FeatureInfo scan()
    {
        // Both folders are roots of the one category: files/ for the entries and info/ for
        // descriptions that have lost theirs.
        const FeatureInfo feature = junkfixtures::junkFeature(
            5, {{CategoryKind::Clean, 1, {trash("files"), trash("info")}, {}, QStringLiteral("Trash")}});
        std::optional<FeatureInfo> delivered;
        TrashBinService::scanTrashBin(
            feature, QStringLiteral("pro"), {}, {}, {}, [&](const FeatureInfo &out, qint64) { delivered = out; },
            DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent));
        EXPECT_TRUE(testsupport::spinUntil([&] { return delivered.has_value(); }));
        // When no result arrives this returns an empty feature instead of reading an empty
        // optional. Tests that then ask for exactly one category stop there.
        return delivered.value_or(FeatureInfo());
    }
};

TEST_F(TrashScanThenClean, DotNamedEntriesAreListedAndEmptiedWithTheirTrashInfo)
{
    homeIsTheFixture();
    trashed(".hidden-notes", "secret");
    // An entry that is a folder with a dot name, so its description has to be found by the
    // folder's name and not by that of the file inside.
    writeFile(trash("files/.config-backup/settings"), "s");
    writeFile(trash("info/.config-backup.trashinfo"), "[Trash Info]\n");
    trashed("visible.txt", "v");
    const FeatureInfo feature = scan();
    ASSERT_EQ(feature.categoryInfo.size(), 1);
    for (const QString &name :
         {QStringLiteral(".hidden-notes"), QStringLiteral(".config-backup"), QStringLiteral("visible.txt")})
        EXPECT_TRUE(listed(feature.categoryInfo, trash("files/" + name))) << name.toStdString();
    for (const DetailInfoRef &d : feature.categoryInfo.first().details)
        d->state = 1;

    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    // QDir leaves hidden entries out of its emptiness test unless told otherwise. With the default
    // filters a forgotten dot file would go unnoticed, and dot files are the point of this test.
    EXPECT_TRUE(QDir(trash("files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(trash("info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(after.first().details.isEmpty());
}

TEST_F(TrashScanThenClean, AnEntryReplacedSinceTheScanStaysWithItsTrashInfo)
{
    homeIsTheFixture();
    trashed("report.txt", "trashed on Monday");
    trashed("other.txt", "o");
    const FeatureInfo feature = scan();
    const QString entry = trash("files/report.txt");
    ASSERT_TRUE(listed(feature.categoryInfo, entry));
    for (const DetailInfoRef &d : feature.categoryInfo.first().details)
        d->state = 1;
    // Trashed again under the same name: another file.
    ASSERT_TRUE(QFile::remove(entry));
    // The new text is exactly as long as the old one, 17 bytes, so the size gives no hint. The
    // file has to be told apart by its identity or its times.
    writeFile(entry, "trashed on Friday");

    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    EXPECT_EQ(bytesOf(entry), "trashed on Friday");
    // The description now belongs to the new entry. Removing it while the entry stays would lose
    // the record of where that file came from.
    EXPECT_TRUE(present(trash("info/report.txt.trashinfo")));
    // One skipped entry does not stop the clean: the unchanged neighbour in the same category
    // still goes.
    EXPECT_FALSE(present(trash("files/other.txt")));
    EXPECT_TRUE(listed(after, entry));
    EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{1});
}

// A home trash that is a link, or lies below one, leads to folders that
// were never trashed: they are neither listed nor emptied.
struct LinkedTrashCase {
    const char *name;
    const char *link;   // below the home, made a link to `target`
    const char *target; // below the home
    QStringList left;   // the roots left for the link, below the home
};

void PrintTo(const LinkedTrashCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkedTrashScanThenClean : public TrashScanThenClean, public ::testing::WithParamInterface<LinkedTrashCase>
{};

TEST_P(LinkedTrashScanThenClean, TheLinkedFoldersAreNeitherListedNorEmptied)
{
    const LinkedTrashCase &c = GetParam();
    homeIsTheFixture();
    // Documents gets files/ and info/ folders of its own, so that it looks like a complete trash
    // when the whole Trash folder is a link to it. The loose files at its top are what shows when
    // only files/ is the link.
    writeFile(m_fixture.path("Documents/thesis.odt"), "years of work");
    writeFile(m_fixture.path("Documents/photos/a.jpg"), "a");
    writeFile(m_fixture.path("Documents/files/notes.txt"), "n");
    writeFile(m_fixture.path("Documents/info/notes.txt.trashinfo"), "[Trash Info]\n");
    // The folders above the link have to exist before the link can be made; the link itself must
    // not, so only the parent path is created.
    QDir().mkpath(QFileInfo(m_fixture.path(c.link)).absolutePath());
    link(m_fixture.path(c.target), m_fixture.path(c.link));
    if (HasFatalFailure())
        return;
    FeatureInfo feature = scan();
    ASSERT_EQ(feature.categoryInfo.size(), 1);
    EXPECT_TRUE(feature.categoryInfo.first().details.isEmpty());
    // Each root so left is told, with the link.
    QStringList expected;
    // What is named as the view is the link and not the root below it. With the whole Trash
    // linked, both files/ and info/ are told, each with the same link behind the arrow.
    for (const QString &root : c.left)
        expected << m_fixture.path(root) + " <- " + m_fixture.path(c.link) + " (link)";
    EXPECT_EQ(toldLeft(feature.categoryInfo), expected);
    // Ticked or not, a clean of what was listed removes nothing.
    for (const DetailInfoRef &d : feature.categoryInfo.first().details)
        d->state = 1;

    // The clean runs even though the list should be empty. If the expectation on the list fails,
    // the steps below still show whether the user's files would have been lost.
    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);
    finishClean();

    EXPECT_EQ(bytesOf(m_fixture.path("Documents/thesis.odt")), "years of work");
    EXPECT_TRUE(present(m_fixture.path("Documents/photos/a.jpg")));
    EXPECT_TRUE(present(m_fixture.path("Documents/files/notes.txt")));
    EXPECT_TRUE(present(m_fixture.path("Documents/info/notes.txt.trashinfo")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkedTrashScanThenClean,
    ::testing::Values(
        LinkedTrashCase{"FilesFolderIsALink", ".local/share/Trash/files", "Documents", {".local/share/Trash/files"}},
        LinkedTrashCase{"TrashFolderIsALink",
                        ".local/share/Trash",
                        "Documents",
                        {".local/share/Trash/files", ".local/share/Trash/info"}}),
    [](const ::testing::TestParamInfo<LinkedTrashCase> &info) { return std::string(info.param.name); });

// Only an entry of a real trash, cleaned as a trash entry, takes its
// .trashinfo: a copy of a trash elsewhere (a backup, say) keeps every file
// it holds but the one listed and ticked.
TEST_F(TrashScanThenClean, OnlyARealTrashsEntryTakesItsTrashInfo)
{
    homeIsTheFixture();
    trashed("report.txt", "trashed");
    writeFile(m_fixture.path("Backups/Trash/files/copy.txt"), "backed up");
    writeFile(m_fixture.path("Backups/Trash/info/copy.txt.trashinfo"), "[Trash Info]\n");
    // Both folders are named files and lie in a folder named Trash, and both are roots of one
    // trash category. Only the first lies in the home's real trash, so the names alone cannot
    // decide whether a description goes along.
    const FeatureInfo feature = junkfixtures::junkFeature(
        5, {{CategoryKind::Clean, 1, {trash("files"), m_fixture.path("Backups/Trash/files")}, {}, "Trash"}});
    std::optional<FeatureInfo> scanned;
    TrashBinService::scanTrashBin(
        feature, QStringLiteral("pro"), {}, {}, {}, [&](const FeatureInfo &out, qint64) { scanned = out; },
        DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent));
    ASSERT_TRUE(testsupport::spinUntil([&] { return scanned.has_value(); }));
    ASSERT_TRUE(listed(scanned->categoryInfo, trash("files/report.txt")));
    ASSERT_TRUE(listed(scanned->categoryInfo, m_fixture.path("Backups/Trash/files/copy.txt")));
    for (const DetailInfoRef &d : scanned->categoryInfo.first().details)
        d->state = 1;

    CleanServices::cleanModule(scanned->finder, scanned->categoryInfo, m_screen);
    finishClean();

    EXPECT_FALSE(present(trash("files/report.txt")));
    EXPECT_FALSE(present(trash("info/report.txt.trashinfo")));
    // The copy itself was listed and ticked, so it goes; its description was neither and has to
    // stay, unlike the one of the real trash above.
    EXPECT_FALSE(present(m_fixture.path("Backups/Trash/files/copy.txt")));
    EXPECT_TRUE(present(m_fixture.path("Backups/Trash/info/copy.txt.trashinfo")));
}

// A clean stopped between an entry and its description (a kill, a power
// cut) leaves a .trashinfo whose file is gone. It is listed as the trash's
// own junk and goes by the one road; one whose entry came back meanwhile is
// that entry's description again, and stays.
TEST_F(TrashScanThenClean, ADescriptionWhoseEntryIsGoneIsListedAndRemoved)
{
    homeIsTheFixture();
    trashed("kept.txt", "k");
    writeFile(trash("info/lost.txt.trashinfo"), "[Trash Info]\nPath=/x/lost.txt\n");
    // Lies in info/ but lacks the .trashinfo suffix, so it is neither listed nor removed.
    writeFile(trash("info/notes.txt"), "not a description");
    const FeatureInfo feature = scan();
    ASSERT_EQ(feature.categoryInfo.size(), 1);
    const DetailInfoRef lone = recordAt(feature.categoryInfo, trash("info/lost.txt.trashinfo"));
    ASSERT_TRUE(lone);
    // The two flags keep the cases apart: a lone description is removed by itself, while an entry
    // of files/ takes its description along. Here the first is set and the second is not.
    EXPECT_TRUE(lone->trashInfoAlone);
    EXPECT_FALSE(lone->trashEntry);
    EXPECT_TRUE(listed(feature.categoryInfo, trash("files/kept.txt")));
    // A description that still has its entry gets no line of its own. It is not ticked separately,
    // yet it is gone after the clean because it goes with kept.txt.
    EXPECT_FALSE(listed(feature.categoryInfo, trash("info/kept.txt.trashinfo")));
    EXPECT_FALSE(listed(feature.categoryInfo, trash("info/notes.txt")));
    for (const DetailInfoRef &d : feature.categoryInfo.first().details)
        d->state = 1;

    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    EXPECT_FALSE(present(trash("info/lost.txt.trashinfo")));
    EXPECT_FALSE(present(trash("files/kept.txt")));
    EXPECT_FALSE(present(trash("info/kept.txt.trashinfo")));
    EXPECT_TRUE(present(trash("info/notes.txt")));
    EXPECT_TRUE(after.first().details.isEmpty());
    EXPECT_TRUE(m_screen->skippedCounts().isEmpty());
}

TEST_F(TrashScanThenClean, ADescriptionWhoseEntryCameBackSinceTheScanStays)
{
    homeIsTheFixture();
    writeFile(trash("info/lost.txt.trashinfo"), "[Trash Info]\nPath=/x/lost.txt\n");
    const FeatureInfo feature = scan();
    ASSERT_TRUE(listed(feature.categoryInfo, trash("info/lost.txt.trashinfo")));
    for (const DetailInfoRef &d : feature.categoryInfo.first().details)
        d->state = 1;
    // Trashed under that name meanwhile: the description is its own again.
    writeFile(trash("files/lost.txt"), "trashed after the scan");

    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    EXPECT_TRUE(present(trash("info/lost.txt.trashinfo")));
    EXPECT_EQ(bytesOf(trash("files/lost.txt")), "trashed after the scan");
    EXPECT_TRUE(listed(after, trash("info/lost.txt.trashinfo")));
    EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{1});
}

// --- large and old files: where the walk goes ---

using LargeOldRoots = ScanThenCleanTest;

// The home's top holds one link to a folder and one to a file, both leading to a 6 MiB film
// outside the home. That is a size the scan lists for an ordinary file, so the film's absence is
// due to the links and not to its size.
TEST_F(LargeOldRoots, ALinkAtTheTopOfTheHomeIsNotWalked)
{
    homeIsTheFixture();
    writeSized(m_fixture.path("Documents/report.pdf"), 6 * MiB);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    writeSized(elsewhere.path() + "/disk/film.mkv", 6 * MiB);
    link(elsewhere.path() + "/disk", m_fixture.path("ext"));
    link(elsewhere.path() + "/disk/film.mkv", m_fixture.path("film-link.mkv"));

    const QList<CategoryInfo> categories = scanLargeAndOld();

    EXPECT_TRUE(listed(categories, m_fixture.path("Documents/report.pdf")));
    // The whole list is searched, since a followed folder link would show its files under the
    // link's path and not under their real one.
    for (const CategoryInfo &c : categories) {
        for (const DetailInfoRef &d : c.details) {
            EXPECT_FALSE(pathOf(d).startsWith(m_fixture.path("ext"))) << pathOf(d).toStdString();
            EXPECT_FALSE(pathOf(d).endsWith(QLatin1String("film-link.mkv"))) << pathOf(d).toStdString();
        }
    }
}

TEST_F(LargeOldRoots, AFileInAFolderCalledTrashFilesLeavesItsNeighboursAlone)
{
    homeIsTheFixture();
    // The folders have the names and the shape of a trash, but the file is listed by the large and
    // old scan. Removing it must not bring the trash's rule for descriptions into play.
    writeSized(m_fixture.path("Backups/Trash/files/report.bin"), 6 * MiB);
    writeFile(m_fixture.path("Backups/Trash/info/report.bin.trashinfo"), "[Trash Info]\n");
    QList<CategoryInfo> categories = scanLargeAndOld();
    const QString ticked = m_fixture.path("Backups/Trash/files/report.bin");
    const DetailInfoRef record = recordAt(categories, ticked);
    ASSERT_TRUE(record);
    record->state = 1;

    MultipleCleanService::LargeAndOldFilesCleanModel(6, categories, m_screen);
    finishClean();

    EXPECT_FALSE(present(ticked));
    EXPECT_TRUE(present(m_fixture.path("Backups/Trash/info/report.bin.trashinfo")));
}

// --- system junk ---

// A ticked cache folder holding another file system: the clean leaves the
// mount and all on it, removes the rest, and names the folder.
class MountInsideJunk : public ScanThenCleanTest, public ::testing::WithParamInterface<bool>
{};

// Runs for a folder of the user's bound into the cache and for a file system of its own mounted
// there. Both need the right to mount, so the test is skipped where no mount can be made.
TEST_P(MountInsideJunk, TheMountStaysAndTheFolderIsNamed)
{
    const bool bind = GetParam();
    homeIsTheFixture();
    writeFile(m_fixture.path(".cache/app/blob"), QByteArray(1000, 'j'));
    writeFile(m_fixture.path("Documents/thesis.odt"), "years of work");
    testsupport::makeDir(m_fixture.path(".cache/app/share"));
    // An empty source asks for a new file system in place of a bind.
    Mounted mount(bind ? m_fixture.path("Documents") : QString(), m_fixture.path(".cache/app/share"));
    if (!mount.mounted())
        GTEST_SKIP() << "needs root and a mount";
    // Written after the mount, so that it lies on the mounted file system and not hidden under it.
    // In the bind case the same write would land in the user's Documents, so it is left out there.
    if (!bind)
        writeFile(m_fixture.path(".cache/app/share/remote.dat"), QByteArray(3000, 'r'));
    Service::ScanStatus::resetForTesting();
    const FeatureInfo feature = junkfixtures::junkFeature(0, {{CategoryKind::Clean, 1, {m_fixture.path(".cache")}}});
    const auto log =
        runScan([](auto &&...args) { SystemJunkService::scanSystemJunk(args...); }, feature, QStringLiteral("pro"));
    QList<CategoryInfo> categories = feature.categoryInfo;
    for (auto it = log->results.cbegin(); it != log->results.cend(); ++it)
        categories[it.key()].details = it.value().first;
    const DetailInfoRef app = recordAt(categories, m_fixture.path(".cache/app"));
    ASSERT_TRUE(app);
    // Listed as what the clean can remove: its own file system only.
    EXPECT_EQ(app->size, 1000);
    app->state = 1;
    // Measured before the clean, because the blob can no longer be asked afterwards. Only this
    // file is expected to free space.
    const qint64 leaving = testsupport::leavingBytes(m_fixture.path(".cache/app/blob"));

    CleanServices::cleanModule(feature.finder, categories, m_screen);
    const QList<CategoryInfo> after = finishClean();

    EXPECT_FALSE(present(m_fixture.path(".cache/app/blob")));
    // What went around the mount left the disk all the same.
    EXPECT_EQ(m_screen->freedReports(), QList<qint64>{leaving});
    // The mount point cannot go while something is mounted on it, and so the folder app around it
    // stays too. That is why app is still listed and is the one folder named as holding a mount.
    EXPECT_TRUE(present(m_fixture.path(".cache/app/share")));
    if (bind) {
        EXPECT_EQ(bytesOf(m_fixture.path(".cache/app/share/thesis.odt")), "years of work");
    } else {
        EXPECT_EQ(bytesOf(m_fixture.path(".cache/app/share/remote.dat")), QByteArray(3000, 'r'));
    }
    EXPECT_EQ(bytesOf(m_fixture.path("Documents/thesis.odt")), "years of work");
    EXPECT_EQ(m_screen->heldMountItems(), QStringList{m_fixture.path(".cache/app")});
    EXPECT_TRUE(listed(after, m_fixture.path(".cache/app")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MountInsideJunk, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "BindMount" : "Tmpfs");
                         });

// --- roots that are views of a folder shown elsewhere ---

// Every file below `folder` with its bytes, hidden ones too.
QMap<QString, QByteArray> contentsBelow(const QString &folder)
{
    // Keys are paths relative to the folder, so two snapshots can be compared directly: a lost,
    // added or rewritten file makes them differ. Folders have no entry, so an empty folder does
    // not show. Links to folders are not entered, as the iterator is not asked to follow them.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), bytesOf(path));
    }
    return files;
}

// A user's own files, as a trash, a cache or a volume's trash would take
// them if the folder showing them were taken for one.
void writeUsersFiles(const QString &folder)
{
    // The layout fits each role in which Documents may be shown. Its top can pass for files/,
    // info/ or a cache, while proj has files/ and info/ and can pass for a whole trash.
    writeFile(folder + "/thesis.odt", "years of work");
    // This name would be the description of the report.txt that the tests put in the trash. With
    // Documents shown as info/, cleaning that entry could take the user's file along.
    writeFile(folder + "/report.txt.trashinfo", "my own notes");
    writeFile(folder + "/app/blob", "a program's data I keep");
    writeFile(folder + "/proj/files/thesis.odt", "the project");
    writeFile(folder + "/proj/info/thesis.odt.trashinfo", "[Trash Info]\nPath=/x\n");
    writeFile(folder + "/proj/app/blob", "the project's blob");
}

// A category's folder (a trash, a cache, a volume's trash, or a folder on
// their way) that is a view of the user's Documents: what it shows is
// neither listed nor removed, at the scan or, mounted after it, at the deed,
// and the clean names the folder. One that is a volume of its own is
// listed and cleaned.
struct MountedRootCase {
    const char *name;
    const char *mounted; // below the home, or below the volume ("<volume>/...")
    // Empty means Documents itself.
    const char *source;  // below Documents: what a view shows there
    Shown shown;
    bool afterScan = false; // mounted between the scan and the clean
};

void PrintTo(const MountedRootCase &c, std::ostream *os)
{
    *os << c.name;
}

// Prepares a home, a removable volume and the case's mount for the tests in which a category's
// folder is a mount. A test calls prepare() first, scans with scan() or scanJunk(), ticks, calls
// mount() if the case comes after the scan, and cleans. The state to compare at the end is
// m_documentsBefore, taken before the mount is made.
class MountedCategoryRoot : public TrashScanThenClean
{
protected:
    // A removable volume at /media/tester/USB (a tmpfs of its own on disk)
    // as the machine's mount table and block devices show it.
    QString volume()
    {
        const QString point = m_root.path() + "/media/tester/USB";
        // Set up on the first call only, so that place() can be called as often as needed and
        // still gives the same mounted folder.
        if (!m_volumeMounted) {
            testsupport::makeDir(point);
            m_volumeMounted = m_mounts.tmpfs(point);
            // Replaces the one-line table with one that also shows device 8:17 at the volume's
            // place. The path is written as the machine would see it, without the test's root in
            // front.
            writeFile(m_root.path() + "/proc/self/mountinfo",
                      "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                      "20 1 8:17 / /media/tester/USB rw - vfat /dev/sdb1 rw\n");
            // The table's 8:17 leads through the link in sys/dev/block to the folder sdb1. It is
            // marked as a partition, and the folder above it, the disk, is marked as removable.
            writeFile(m_root.path() + "/sys/devices/virtual/sdb/removable", "1\n");
            writeFile(m_root.path() + "/sys/devices/virtual/sdb/sdb1/partition", "1\n");
            testsupport::makeDir(m_root.path() + "/sys/dev/block");
            EXPECT_TRUE(
                QFile::link(m_root.path() + "/sys/devices/virtual/sdb/sdb1", m_root.path() + "/sys/dev/block/8:17"));
        }
        return point;
    }
    QString place(const QString &relative)
    {
        // The marker has 8 characters, so "<volume>/.Trash-0" becomes the volume's mount point
        // followed by "/.Trash-0". Other places lie below the home.
        if (relative.startsWith(QLatin1String("<volume>")))
            return volume() + relative.mid(8);
        return m_fixture.path(relative);
    }
    // Lays out the home (its trash, a cache, the user's Documents) and the
    // volume's trashes, each holding one real entry; the case's mount is
    // made when `now` is its time.
    void layOut(const MountedRootCase &c)
    {
        // A skip, like a failed assertion, returns from this function only. prepare() asks for
        // both before it goes on.
        if (const std::string missing = MountSet::unavailable(c.shown); !missing.empty())
            GTEST_SKIP() << missing;
        testsupport::makeDir(m_fixture.path("Documents"));
        // A second mount shows a whole file system mounted elsewhere first:
        // the user's Documents are then a partition of their own.
        if (c.shown == Shown::SecondMount && !m_mounts.tmpfs(m_fixture.path("Documents")))
            GTEST_SKIP() << "no tmpfs can be mounted here";
        // Written once Documents has its final file system: a mount made later on the same folder
        // would hide these files and leave the snapshot below describing something no longer
        // visible.
        writeUsersFiles(m_fixture.path("Documents"));
        m_documentsBefore = contentsBelow(m_fixture.path("Documents"));
        trashed("report.txt", "trashed");
        writeFile(m_fixture.path(".cache/app/blob"), "junk");
        // The two forms a volume's trash can take by the freedesktop layout: .Trash-0 at the top,
        // or a folder 0 inside a shared .Trash. The 0 is the user id, that of root, who is the one
        // able to make these mounts.
        for (const char *trash : {"/.Trash-0", "/.Trash/0"}) {
            writeFile(volume() + trash + "/files/report.txt", "trashed on the stick");
            writeFile(volume() + trash + "/info/report.txt.trashinfo", "[Trash Info]\nPath=/x\n");
        }
        // The shared .Trash counts only with its sticky bit set, as the freedesktop rules demand.
        // The mode is set by a call of its own since creating the folder does not give that bit.
        ASSERT_EQ(::chmod(QFile::encodeName(volume() + "/.Trash").constData(), 01777), 0);
    }
    void mount(const MountedRootCase &c)
    {
        // Shows Documents, or the folder of it the case names, at the case's place. What was at
        // that place before, such as the trashed report.txt, is hidden by the mount from then on.
        const QString source = QString::fromLatin1(c.source);
        ASSERT_TRUE(m_mounts.show(
            c.shown, source.isEmpty() ? m_fixture.path("Documents") : m_fixture.path("Documents/" + source),
            place(QString::fromLatin1(c.mounted)), m_root.path() + "/scratch"));
        // What a volume of its own holds is that place's.
        if (MountSet::isVolume(c.shown)) {
            // A new volume starts without these files, so they are written after the mount,
            // through its mount point. own.txt exists on the volume only, which lets a test see
            // that it was listed and removed there.
            writeUsersFiles(place(QString::fromLatin1(c.mounted)));
            writeFile(place(QString::fromLatin1(c.mounted)) + "/own.txt", "on the volume");
        }
    }
    // The home laid out, with the case's mount made unless it comes after
    // the scan; false when the test is to end here (skipped or failed).
    bool prepare(const MountedRootCase &c)
    {
        // The overrides come first because the volume's table, written during the layout, replaces
        // the one that homeIsTheFixture() writes. In the other order the volume would vanish from
        // the table again.
        homeIsTheFixture();
        layOut(c);
        if (IsSkipped() || HasFatalFailure())
            return false;
        if (!c.afterScan)
            mount(c);
        return !HasFatalFailure();
    }
    QList<CategoryInfo> scanJunk()
    {
        Service::ScanStatus::resetForTesting();
        const FeatureInfo feature =
            junkfixtures::junkFeature(0, {{CategoryKind::Clean, 1, {m_fixture.path(".cache")}}});
        const auto log =
            runScan([](auto &&...args) { SystemJunkService::scanSystemJunk(args...); }, feature, QStringLiteral("pro"));
        QList<CategoryInfo> categories = feature.categoryInfo;
        // Both halves of the result are handed over, as the tests using this look at the roots
        // left for a view as well as at the records.
        for (auto it = log->results.cbegin(); it != log->results.cend(); ++it)
            categories[it.key()].takeScan(it.value().first, it.value().second);
        return categories;
    }
    // The folders the scan names as views its categories' roots were left for.
    static QStringList leftFor(const QList<CategoryInfo> &categories)
    {
        // One line per root left, so a view above both files/ and info/ appears twice. Tests for
        // the trash therefore ask whether the view is contained, not whether the list equals it.
        QStringList views;
        for (const CategoryInfo &category : categories)
            for (const LeftInView &left : category.leftInViews)
                views << left.view;
        return views;
    }

    // A member of the derived class, so it is destroyed before the temporary folders of the base
    // class on which the mounts lie.
    MountSet m_mounts;
    bool m_volumeMounted = false;
    QMap<QString, QByteArray> m_documentsBefore;
};

class MountedTrashRoot : public MountedCategoryRoot, public ::testing::WithParamInterface<MountedRootCase>
{};

TEST_P(MountedTrashRoot, AViewIsNeitherListedNorEmptied)
{
    const MountedRootCase &c = GetParam();
    if (!prepare(c))
        return;
    FeatureInfo feature = scan();
    const QString at = place(QString::fromLatin1(c.mounted));
    for (const CategoryInfo &category : feature.categoryInfo) {
        for (const DetailInfoRef &d : category.details) {
            // Everything listed is ticked, whatever its place. If something of the view did get
            // into the list, the clean would be told to remove it, and the comparison of Documents
            // at the end would show it.
            d->state = 1;
            if (!MountSet::isVolume(c.shown) && !c.afterScan)
                EXPECT_FALSE(pathOf(d).startsWith(at + "/") || pathOf(d) == at) << pathOf(d).toStdString();
        }
    }
    if (MountSet::isVolume(c.shown)) {
        EXPECT_TRUE(listed(feature.categoryInfo, at + "/own.txt"));
    }
    // A root left for a view on its way is told with the folder that is the
    // view, a trash's info (walked for descriptions whose entry is gone) too.
    const bool toldAtTheScan = !MountSet::isVolume(c.shown) && !c.afterScan;
    EXPECT_EQ(leftFor(feature.categoryInfo).contains(at), toldAtTheScan)
        << leftFor(feature.categoryInfo).join(' ').toStdString();
    if (!toldAtTheScan)
        EXPECT_TRUE(leftFor(feature.categoryInfo).isEmpty()) << leftFor(feature.categoryInfo).join(' ').toStdString();
    // The records ticked above were made for the real trash. The same paths now lead into
    // Documents, so the clean must notice at the moment of removal that the folder has become a
    // view.
    if (c.afterScan)
        mount(c);
    if (HasFatalFailure())
        return;

    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);
    finishClean();

    // Nothing of the user's went, whatever the trash showed.
    EXPECT_EQ(contentsBelow(m_fixture.path("Documents")), m_documentsBefore);
    if (MountSet::isVolume(c.shown)) {
        EXPECT_FALSE(present(at + "/own.txt"));
    }
    // With the mount made after the scan, the clean is the first to meet the view and so has to
    // name it itself.
    if (c.afterScan) {
        // Left at the deed, and the folder that is the view is named.
        QStringList views;
        for (const CleanOutcome::InView &left : m_screen->inViews())
            views << left.view;
        EXPECT_TRUE(views.contains(at)) << views.join(' ').toStdString();
        // ... as what it is: the folder is the mount, and holds none.
        EXPECT_TRUE(m_screen->heldMountItems().isEmpty()) << m_screen->heldMountItems().join(' ').toStdString();
    }
}

// A mount on the whole Trash shows proj, since that has files/ and info/ of its own; a mount on
// files/ or info/ shows Documents itself. The tmpfs and the btrfs subvolume are the counterpart:
// real volumes, whose content is to be listed and cleaned.
INSTANTIATE_TEST_SUITE_P(
    Cases, MountedTrashRoot,
    ::testing::Values(
        MountedRootCase{"TrashIsABindfsOfAProject", ".local/share/Trash", "proj", Shown::Bindfs},
        MountedRootCase{"TrashIsABindMountOfAProject", ".local/share/Trash", "proj", Shown::Bind},
        MountedRootCase{"FilesIsABindMount", ".local/share/Trash/files", "", Shown::Bind},
        MountedRootCase{"FilesIsABindfs", ".local/share/Trash/files", "", Shown::Bindfs},
        MountedRootCase{"FilesIsASecondMountOfAPartition", ".local/share/Trash/files", "", Shown::SecondMount},
        MountedRootCase{"InfoIsABindMount", ".local/share/Trash/info", "", Shown::Bind},
        MountedRootCase{"FilesBecameABindMountAfterTheScan", ".local/share/Trash/files", "", Shown::Bind, true},
        MountedRootCase{"InfoIsASecondMountMadeAfterTheScan", ".local/share/Trash/info", "", Shown::SecondMount, true},
        MountedRootCase{"VolumeTrashIsABindfsOfAProject", "<volume>/.Trash-0", "proj", Shown::Bindfs},
        MountedRootCase{"VolumeSharedTrashInfoIsASecondMount", "<volume>/.Trash/0/info", "", Shown::SecondMount},
        MountedRootCase{"VolumeSharedTrashInfoIsASecondMountMadeAfterTheScan", "<volume>/.Trash/0/info", "",
                        Shown::SecondMount, true},
        MountedRootCase{"FilesIsATmpfs", ".local/share/Trash/files", "", Shown::Tmpfs},
        MountedRootCase{"FilesIsABtrfsSubvolume", ".local/share/Trash/files", "", Shown::BtrfsSubvolume}),
    [](const ::testing::TestParamInfo<MountedRootCase> &info) { return std::string(info.param.name); });

class MountedJunkRoot : public MountedCategoryRoot, public ::testing::WithParamInterface<MountedRootCase>
{};

TEST_P(MountedJunkRoot, AViewIsNeitherListedNorEmptied)
{
    const MountedRootCase &c = GetParam();
    if (!prepare(c))
        return;
    const QList<CategoryInfo> categories = scanJunk();
    const QString at = place(QString::fromLatin1(c.mounted));
    // The folder app exists in the real cache as well as in Documents. It is listed when the cache
    // is a volume of its own, or when the view comes only after the scan, which then saw the real
    // cache.
    EXPECT_EQ(listed(categories, at + "/app"), MountSet::isVolume(c.shown) || c.afterScan);
    // The real cache has no proj; it comes only with the user's files. Seeing it listed means that
    // the scan looked into what the mount shows, which is right only for a volume.
    EXPECT_EQ(listed(categories, at + "/proj"), MountSet::isVolume(c.shown));
    // The cache left for the view on its way is told, with that view.
    EXPECT_EQ(leftFor(categories), MountSet::isVolume(c.shown) || c.afterScan ? QStringList() : QStringList{at});
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &d : category.details)
            d->state = 1;
    if (c.afterScan)
        mount(c);
    if (HasFatalFailure())
        return;

    // The 0 is the finder of the feature that scanJunk() scans with.
    CleanServices::cleanModule(0, categories, m_screen);
    finishClean();

    EXPECT_EQ(contentsBelow(m_fixture.path("Documents")), m_documentsBefore);
    if (MountSet::isVolume(c.shown)) {
        EXPECT_FALSE(present(at + "/app"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MountedJunkRoot,
    ::testing::Values(MountedRootCase{"CacheIsABindMount", ".cache", "", Shown::Bind},
                      MountedRootCase{"CacheIsABindfs", ".cache", "", Shown::Bindfs},
                      MountedRootCase{"CacheIsASecondMountOfAPartition", ".cache", "", Shown::SecondMount},
                      MountedRootCase{"CacheIsAnOverlayOverAProject", ".cache", "proj", Shown::Overlay},
                      MountedRootCase{"CacheBecameASecondMountAfterTheScan", ".cache", "", Shown::SecondMount, true},
                      MountedRootCase{"CacheIsATmpfs", ".cache", "", Shown::Tmpfs},
                      MountedRootCase{"CacheIsABtrfsSubvolume", ".cache", "", Shown::BtrfsSubvolume}),
    [](const ::testing::TestParamInfo<MountedRootCase> &info) { return std::string(info.param.name); });

// One tree shown at two places, the user's Documents and a cache or a
// trash's files/: neither showing is that root's own, whichever the mount
// table lists first, and however the two nest.
enum class Showing {
    // The home a btrfs subvolume, Documents a subvolume made inside it
    // (mounted nowhere), bound at the root.
    NestedSubvolumeBound,
    // ... mounted at the root by its name (subvol=).
    NestedSubvolumeByName,
    // Documents a partition, mounted a second time at the root; then
    // Documents unmounted and mounted again: the root's line comes first.
    PartitionRemounted,
    // The root the whole partition of which Documents is a folder.
    WholePartitionOfDocuments,
};

struct ShowingCase {
    const char *name;
    // The folder that shows the second tree; its name also decides whether the trash or the junk
    // scan is used.
    const char *root; // below the home
    Showing showing;
    bool afterScan = false; // shown at the root between the scan and the clean
};

void PrintTo(const ShowingCase &c, std::ostream *os)
{
    *os << c.name;
}

// Builds the home on a disk image, so that one file system can be shown at two places.
// layOutHome() makes Documents' own showing and show() adds the one at the category's root, before
// or after the scan as the case has it.
class OneTreeShownTwice : public MountedCategoryRoot, public ::testing::WithParamInterface<ShowingCase>
{
protected:
    QString image() const { return m_root.path() + "/scratch/disk.img"; }
    QString root() const { return m_fixture.path(QString::fromLatin1(GetParam().root)); }

    // The home and its Documents as the case has them, with the user's
    // files, a trashed file and a cache's junk.
    void layOutHome()
    {
        const Showing showing = GetParam().showing;
        const bool btrfs = showing == Showing::NestedSubvolumeBound || showing == Showing::NestedSubvolumeByName;
        if (const std::string missing =
                MountSet::unavailable(btrfs ? MountSet::Kind::Btrfs : MountSet::Kind::Partition);
            !missing.empty())
            GTEST_SKIP() << missing;
        testsupport::makeDir(m_root.path() + "/scratch");
        const QString documents = m_fixture.path("Documents");
        if (btrfs) {
            ASSERT_TRUE(m_mounts.makeBtrfs(image(), 120, {QStringLiteral("@home")}, m_root.path() + "/scratch/top"));
            // The home is mounted before anything is written to it; files written earlier would be
            // hidden below the mount. Documents then becomes a subvolume inside it, with no mount
            // of its own.
            ASSERT_TRUE(m_mounts.btrfs(image(), m_fixture.root(), QStringLiteral("@home")));
            ASSERT_TRUE(m_mounts.subvolume(documents));
        } else if (showing == Showing::PartitionRemounted) {
            ASSERT_TRUE(m_mounts.makePartition(image(), 16));
            testsupport::makeDir(documents);
            ASSERT_TRUE(m_mounts.partition(image(), documents));
        } else {
            ASSERT_TRUE(m_mounts.makePartition(image(), 16));
            const QString whole = m_root.path() + "/scratch/whole";
            testsupport::makeDir(whole);
            // The partition is first mounted at a helper place, where its folder docs can be made
            // and bound to Documents. Releasing the helper place leaves the bind as it is, so
            // Documents is then the only place that shows any of the partition.
            ASSERT_TRUE(m_mounts.partition(image(), whole));
            testsupport::makeDir(whole + "/docs");
            testsupport::makeDir(documents);
            ASSERT_TRUE(m_mounts.bind(whole + "/docs", documents));
            m_mounts.release(whole);
        }
        // Comes after all the mounts of the home, and the snapshot is taken before the second
        // showing exists.
        writeUsersFiles(documents);
        m_documentsBefore = contentsBelow(documents);
        trashed("report.txt", "trashed");
        writeFile(m_fixture.path(".cache/app/blob"), "junk");
    }

    // Documents' tree shown at the root too.
    void show()
    {
        testsupport::makeDir(root());
        const QString documents = m_fixture.path("Documents");
        switch (GetParam().showing) {
        case Showing::NestedSubvolumeBound: ASSERT_TRUE(m_mounts.bind(documents, root())); break;
        case Showing::NestedSubvolumeByName:
            // The subvolume is named by its path from the top of the file system, where the home
            // itself is @home. The result shows the same tree as a bind, but the mount's line in
            // the table is of another kind.
            ASSERT_TRUE(m_mounts.btrfs(image(), root(), QStringLiteral("@home/Documents")));
            break;
        case Showing::PartitionRemounted:
            ASSERT_TRUE(m_mounts.partition(image(), root()));
            // A new mount is added behind the existing ones, so taking Documents off and mounting
            // it again puts the root's line first. A rule that held the first line for the
            // original would now pick the cache or the trash. The files survive, as they lie in
            // the image.
            m_mounts.release(documents);
            ASSERT_TRUE(m_mounts.partition(image(), documents));
            ASSERT_LT(lineOf(root()), lineOf(documents)) << "the root's line is to come first";
            break;
        case Showing::WholePartitionOfDocuments: ASSERT_TRUE(m_mounts.partition(image(), root())); break;
        }
        // Makes sure the user's file really is visible through the root before anything is
        // cleaned. With the whole partition at the root, Documents' files are one level down, in
        // docs.
        ASSERT_EQ(
            bytesOf(root() + (GetParam().showing == Showing::WholePartitionOfDocuments ? "/docs" : "") + "/thesis.odt"),
            "years of work");
    }

    // Where the mount at `point` stands in this process's mount table.
    static qsizetype lineOf(const QString &point)
    {
        // Reads the real table of this process and not the one written for the test, since the
        // order of the real mounts is in question. Mount points are compared as encoded bytes. The
        // result is the place of the first matching line, or -1 if there is none.
        QFile file(QStringLiteral("/proc/self/mountinfo"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<MountView::Line> table = MountView::parse(file.readAll());
        for (qsizetype i = 0; i < table.size(); ++i)
            if (table.at(i).mountPoint == QFile::encodeName(point))
                return i;
        return -1;
    }

    bool isTrash() const { return QString::fromLatin1(GetParam().root).contains(QLatin1String("Trash")); }
};

TEST_P(OneTreeShownTwice, NeitherShowingIsEmptied)
{
    const ShowingCase &c = GetParam();
    homeIsTheFixture();
    layOutHome();
    if (IsSkipped() || HasFatalFailure())
        return;
    if (!c.afterScan)
        show();
    if (HasFatalFailure())
        return;
    // Declared outside the branch because the trash clean needs this feature's finder later, long
    // after the scan.
    FeatureInfo trashFeature;
    QList<CategoryInfo> categories;
    if (isTrash()) {
        trashFeature = scan();
        categories = trashFeature.categoryInfo;
    } else {
        categories = scanJunk();
    }
    for (const CategoryInfo &category : categories) {
        for (const DetailInfoRef &d : category.details) {
            d->state = 1;
            // For a view made after the scan the listed paths are those of the real folder that
            // was there, so the check applies only when the view came first.
            if (!c.afterScan)
                EXPECT_FALSE(pathOf(d).startsWith(root() + "/") || pathOf(d) == root()) << pathOf(d).toStdString();
        }
    }
    // The root is left for the view and told with it.
    EXPECT_EQ(leftFor(categories), c.afterScan ? QStringList() : QStringList{root()});
    if (c.afterScan)
        show();
    if (HasFatalFailure())
        return;

    CleanServices::cleanModule(isTrash() ? trashFeature.finder : 0, categories, m_screen);
    finishClean();

    EXPECT_EQ(contentsBelow(m_fixture.path("Documents")), m_documentsBefore);
    // The folder has to be named as a view and not as a folder holding a mount, since the mount is
    // the root itself.
    if (c.afterScan) {
        QStringList views;
        for (const CleanOutcome::InView &left : m_screen->inViews())
            views << left.view;
        EXPECT_TRUE(views.contains(root())) << views.join(' ').toStdString();
        EXPECT_TRUE(m_screen->heldMountItems().isEmpty()) << m_screen->heldMountItems().join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneTreeShownTwice,
    ::testing::Values(
        ShowingCase{"NestedSubvolumeBoundAtTheCache", ".cache", Showing::NestedSubvolumeBound},
        ShowingCase{"NestedSubvolumeBoundAtTheTrashFiles", ".local/share/Trash/files", Showing::NestedSubvolumeBound},
        ShowingCase{"NestedSubvolumeMountedByNameAtTheCache", ".cache", Showing::NestedSubvolumeByName},
        ShowingCase{"NestedSubvolumeMountedByNameAtTheTrashFiles", ".local/share/Trash/files",
                    Showing::NestedSubvolumeByName},
        ShowingCase{"NestedSubvolumeBoundAtTheCacheAfterTheScan", ".cache", Showing::NestedSubvolumeBound, true},
        ShowingCase{"PartitionAtTheCacheThenDocumentsRemounted", ".cache", Showing::PartitionRemounted},
        ShowingCase{"PartitionAtTheTrashFilesThenDocumentsRemounted", ".local/share/Trash/files",
                    Showing::PartitionRemounted},
        ShowingCase{"PartitionAtTheTrashFilesThenDocumentsRemountedAfterTheScan", ".local/share/Trash/files",
                    Showing::PartitionRemounted, true},
        ShowingCase{"WholePartitionAtTheCacheAFolderOfItAtDocuments", ".cache", Showing::WholePartitionOfDocuments},
        ShowingCase{"WholePartitionAtTheTrashFilesAFolderOfItAtDocuments", ".local/share/Trash/files",
                    Showing::WholePartitionOfDocuments}),
    [](const ::testing::TestParamInfo<ShowingCase> &info) { return std::string(info.param.name); });

// A root the user named (the home for Large & Old) is scanned and its
// ticked files removed whatever it is: a volume of its own (a tmpfs, a
// btrfs subvolume) or a view (a toolbox's bind-mounted home, a FUSE view).
// The same files give the same result on each.
struct UserRootCase {
    const char *name;
    // The cases below all use the empty form, which makes the whole home the mount.
    const char *mounted; // below the home; "" for the home itself
    Shown shown;
};

void PrintTo(const UserRootCase &c, std::ostream *os)
{
    *os << c.name;
}

class MountedUserRoot : public ScanThenCleanTest, public ::testing::WithParamInterface<UserRootCase>
{};

TEST_P(MountedUserRoot, ItsFilesAreFoundAndCleaned)
{
    const UserRootCase &c = GetParam();
    if (const std::string missing = MountSet::unavailable(c.shown); !missing.empty())
        GTEST_SKIP() << missing;
    homeIsTheFixture();
    // Local to the test, so it is destroyed when the test's body ends, before TearDown and before
    // the fixture's folders go.
    MountSet mounts;
    const QString mounted = QString::fromLatin1(c.mounted);
    const QString target = mounted.isEmpty() ? m_fixture.root() : m_fixture.path(mounted);
    const QString source = m_root.path() + "/persist";
    testsupport::makeDir(source);
    // Made before the files are written, so that they lie on the mounted file system, or in the
    // folder it shows, and not beneath the mount.
    ASSERT_TRUE(mounts.show(c.shown, source, target, m_root.path() + "/scratch"));
    // One file at the very top of the mounted home and two in a folder below. Both depths are
    // cleaned, and kept.pdf stays unticked to show that the clean goes by ticks.
    writeSized(m_fixture.path("top.iso"), 6 * MiB);
    writeSized(m_fixture.path("Documents/report.pdf"), 6 * MiB);
    writeSized(m_fixture.path("Documents/kept.pdf"), 6 * MiB);

    FeatureInfo feature = largeAndOldFeature();
    feature.categoryInfo = scanLargeAndOld();
    for (const char *name : {"top.iso", "Documents/report.pdf", "Documents/kept.pdf"})
        EXPECT_TRUE(listed(feature.categoryInfo, m_fixture.path(name))) << name;
    for (const char *name : {"top.iso", "Documents/report.pdf"}) {
        const DetailInfoRef record = recordAt(feature.categoryInfo, m_fixture.path(name));
        ASSERT_TRUE(record) << name;
        record->state = 1;
    }

    MultipleCleanService::LargeAndOldFilesCleanModel(feature.finder, feature.categoryInfo, m_screen);
    finishClean();

    EXPECT_FALSE(present(m_fixture.path("top.iso")));
    EXPECT_FALSE(present(m_fixture.path("Documents/report.pdf")));
    EXPECT_TRUE(present(m_fixture.path("Documents/kept.pdf")));
    // The contrast to the category roots: a bind or bindfs that the clean would leave alone for a
    // cache or a trash is no reason to hold back when it is the user's home.
    EXPECT_TRUE(m_screen->inViews().isEmpty());
    EXPECT_TRUE(m_screen->heldMountItems().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MountedUserRoot,
                         ::testing::Values(UserRootCase{"HomeIsATmpfs", "", Shown::Tmpfs},
                                           UserRootCase{"HomeIsABtrfsSubvolume", "", Shown::BtrfsSubvolume},
                                           UserRootCase{"HomeIsABindMountOfAFolder", "", Shown::Bind},
                                           UserRootCase{"HomeIsABindfs", "", Shown::Bindfs}),
                         [](const ::testing::TestParamInfo<UserRootCase> &info) {
                             return std::string(info.param.name);
                         });

// --- a btrfs subvolume inside the home, not mounted ---

// The home a btrfs file system, with a subvolume made inside it and no mount
// below the home at all: the subvolume's folder has a device of its own, and
// is the home's all the same. Large & Old, Duplicates and the trash find what
// it holds and the clean removes what was ticked, each item known by its own
// device and inode.
class NestedSubvolume : public TrashScanThenClean
{
protected:
    void SetUp() override
    {
        TrashScanThenClean::SetUp();
        // A skip in SetUp also keeps the test's body from running, so the tests themselves need no
        // check for btrfs.
        if (const std::string missing = MountSet::unavailable(MountSet::Kind::Btrfs); !missing.empty())
            GTEST_SKIP() << missing;
        homeIsTheFixture();
        const QString image = m_root.path() + "/scratch/disk.img";
        testsupport::makeDir(m_root.path() + "/scratch");
        ASSERT_TRUE(m_mounts.makeBtrfs(image, 200, {}, m_root.path() + "/scratch/top"));
        // The whole home becomes the btrfs file system, before a test writes to it. Subvolumes can
        // only be made inside such a file system.
        ASSERT_TRUE(m_mounts.btrfs(image, m_fixture.root()));
    }
    void TearDown() override
    {
        // The mounts go first, because the home's temporary folder cannot be removed while a file
        // system is still mounted on it.
        m_mounts.releaseAll();
        TrashScanThenClean::TearDown();
    }
    // A subvolume at `relative` below the home, its folders on the way made.
    void subvolume(const QString &relative)
    {
        const QString path = m_fixture.path(relative);
        testsupport::makeDir(QFileInfo(path).absolutePath());
        ASSERT_TRUE(MountSet::subvolume(path));
        // The two device numbers are compared to prove the setting: btrfs gives each subvolume its
        // own. If they were equal, the tests would pass without ever meeting a change of device.
        struct stat home {
        }, made{};
        ASSERT_EQ(::stat(QFile::encodeName(m_fixture.root()).constData(), &home), 0);
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &made), 0);
        ASSERT_NE(made.st_dev, home.st_dev);
        // No mount below the home: the table has none there.
        QFile table(QStringLiteral("/proc/self/mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        // In a line of the table the mount point follows a space. The space in front and the slash
        // behind match mounts below the home, but neither the home's own line nor a folder whose
        // name merely begins alike.
        const QByteArray below = ' ' + QFile::encodeName(m_fixture.root()) + '/';
        for (const QByteArray &line : table.readAll().split('\n'))
            ASSERT_FALSE(line.contains(below)) << line.toStdString();
    }
    void expectNothingTold()
    {
        // For a subvolume that is simply part of the home, the clean has nothing to explain: no
        // mount held back, no view, no item skipped as changed.
        EXPECT_TRUE(m_screen->heldMountItems().isEmpty()) << m_screen->heldMountItems().join(' ').toStdString();
        EXPECT_TRUE(m_screen->inViews().isEmpty());
        EXPECT_TRUE(m_screen->skippedCounts().isEmpty());
    }

    MountSet m_mounts;
};

TEST_F(NestedSubvolume, LargeAndOldFindsItsFilesAndTheCleanRemovesTheTickedOnes)
{
    subvolume("Projects");
    if (HasFatalFailure())
        return;
    writeSized(m_fixture.path("Projects/disk.iso"), 9 * MiB);
    // Lies one folder deeper, so the walk has to go on inside the subvolume and not only list its
    // top.
    writeSized(m_fixture.path("Projects/deep/backup.tar"), 8 * MiB);
    writeSized(m_fixture.path("Projects/kept.iso"), 7 * MiB);

    FeatureInfo feature = largeAndOldFeature();
    feature.categoryInfo = scanLargeAndOld();
    for (const char *name : {"Projects/disk.iso", "Projects/deep/backup.tar", "Projects/kept.iso"})
        EXPECT_TRUE(listed(feature.categoryInfo, m_fixture.path(name))) << name;
    for (const char *name : {"Projects/disk.iso", "Projects/deep/backup.tar"}) {
        const DetailInfoRef record = recordAt(feature.categoryInfo, m_fixture.path(name));
        ASSERT_TRUE(record) << name;
        record->state = 1;
    }

    MultipleCleanService::LargeAndOldFilesCleanModel(feature.finder, feature.categoryInfo, m_screen);
    finishClean();

    EXPECT_FALSE(present(m_fixture.path("Projects/disk.iso")));
    EXPECT_FALSE(present(m_fixture.path("Projects/deep/backup.tar")));
    EXPECT_TRUE(present(m_fixture.path("Projects/kept.iso")));
    expectNothingTold();
}

TEST_F(NestedSubvolume, DuplicatesFindsItsSetsAndTheCleanRemovesTheTickedCopies)
{
    subvolume("Projects");
    if (HasFatalFailure())
        return;
    // Same size for all four files, so only the fill byte tells the songs from the reports. The
    // songs are both in the subvolume, while the reports lie on either side of its border, on two
    // different device numbers.
    const auto copy = [&](const char *name, char fill) { writeFile(m_fixture.path(name), QByteArray(40000, fill)); };
    copy("Projects/music/song.mp3", 's');
    copy("Projects/backup/song.mp3", 's');
    copy("Projects/report.pdf", 'r');
    copy("Documents/report.pdf", 'r');
    DuplicateService::resetForTesting();
    DuplicateService::setScanPath(m_fixture.root());
    DuplicateService::setLimitSize(1);
    // Path and size limit are settings of the service for the whole process. The guard puts them
    // back on each way out, including the return of a failed assertion.
    const auto restore = qScopeGuard([] { DuplicateService::resetForTesting(); });
    std::optional<FeatureInfo> scanned;
    DuplicateService::scanDuplicate(
        dupfixture::duplicateFeature(), QStringLiteral("pro"), {}, {}, {},
        [&](const FeatureInfo &f, qint64) { scanned = f; },
        DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent));
    ASSERT_TRUE(testsupport::spinUntil([&] { return scanned.has_value(); }));
    // Paths are cut to their part below the home and sorted, first within each set and then among
    // the sets, so the comparison does not depend on the order in which the scan found them.
    QStringList sets;
    for (const DetailInfoRef &set : scanned->categoryInfo.front().details) {
        QStringList copies;
        for (const DetailInfoRef &c : set->children)
            copies << pathOf(c).mid(m_fixture.root().size() + 1);
        copies.sort();
        sets << copies.join(' ');
    }
    sets.sort();
    // The two folders of the song are copies of each other too.
    EXPECT_EQ(sets.join(" | ").toStdString(),
              "Documents/report.pdf Projects/report.pdf | Projects/backup "
              "Projects/music | Projects/backup/song.mp3 Projects/music/song.mp3");
    // Each copy's state is set anew, in every category, to 1 for the two chosen paths and 0 for
    // the rest. One copy of each file is left unticked, and so are the two folders, so a removal
    // of a whole folder would show.
    for (const CategoryInfo &category : scanned->categoryInfo)
        for (const DetailInfoRef &set : category.details)
            for (const DetailInfoRef &c : set->children)
                c->state = pathOf(c) == m_fixture.path("Projects/backup/song.mp3")
                        || pathOf(c) == m_fixture.path("Projects/report.pdf")
                    ? 1
                    : 0;

    MultipleCleanService::multipleSameFileCleanModel(scanned->finder, scanned->categoryInfo, m_screen);
    finishClean();

    EXPECT_FALSE(present(m_fixture.path("Projects/backup/song.mp3")));
    EXPECT_FALSE(present(m_fixture.path("Projects/report.pdf")));
    EXPECT_EQ(bytesOf(m_fixture.path("Projects/music/song.mp3")), QByteArray(40000, 's'));
    EXPECT_EQ(bytesOf(m_fixture.path("Documents/report.pdf")), QByteArray(40000, 'r'));
    expectNothingTold();
}

// A subvolume folder moved to the trash is an entry as any folder: listed
// with its size, and gone with its description after the clean, a
// subvolume inside it included.
TEST_F(NestedSubvolume, ASubvolumeFolderInTheTrashIsListedAndCleaned)
{
    subvolume(".local/share/Trash/files/Old project");
    // A subvolume within a subvolume. Both have to be entered and taken away for the entry in
    // files/ to vanish.
    subvolume(".local/share/Trash/files/Old project/build");
    if (HasFatalFailure())
        return;
    writeFile(trash("files/Old project/video.mkv"), QByteArray(5 * MiB, 'v'));
    writeFile(trash("files/Old project/notes/todo.txt"), "t");
    writeFile(trash("files/Old project/build/out.o"), QByteArray(MiB, 'o'));
    writeFile(trash("info/Old project.trashinfo"), "[Trash Info]\nPath=/x\nDeletionDate=2024-01-01T00:00:00\n");
    trashed("other.txt", "o");
    const FeatureInfo feature = scan();
    ASSERT_EQ(feature.categoryInfo.size(), 1);
    const DetailInfoRef folder = recordAt(feature.categoryInfo, trash("files/Old project"));
    ASSERT_TRUE(folder);
    // 5 MiB for the video and 1 MiB for out.o in the inner subvolume. Reaching 6 MiB takes both,
    // so a sum that stopped at the inner border would fall short.
    EXPECT_GE(folder->size, 6 * MiB);
    for (const DetailInfoRef &d : feature.categoryInfo.first().details)
        d->state = 1;

    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    EXPECT_FALSE(present(trash("files/Old project")));
    EXPECT_FALSE(present(trash("info/Old project.trashinfo")));
    EXPECT_FALSE(present(trash("files/other.txt")));
    EXPECT_TRUE(after.first().details.isEmpty());
    ASSERT_EQ(m_screen->freedReports().size(), 1);
    EXPECT_GE(m_screen->freedReports().first(), 6 * MiB);
    expectNothingTold();
}

// --- two names of one file, both listed ---

// The clean's own unlink of one name changes the other's link count and
// status-change time: that is no change since the scan. Both go, nothing is
// told as changed, and the file's blocks count once.
class TwoNamesScanThenClean : public TrashScanThenClean
{
protected:
    // Both names listed and ticked, then the clean and what it reports;
    // `alsoGoing` are files that go with them (the trash's bookkeeping).
    void cleanBoth(const QList<CategoryInfo> &categories, const QString &a, const QString &b,
                   const std::function<void(const QList<CategoryInfo> &)> &clean, const QStringList &alsoGoing = {})
    {
        // Both names have to be in the list. If the scan showed a file with two names only once,
        // the test would not reach the case it is for.
        ASSERT_TRUE(listed(categories, a));
        ASSERT_TRUE(listed(categories, b));
        for (const QString &name : {a, b}) {
            const DetailInfoRef record = recordAt(categories, name);
            ASSERT_TRUE(record);
            record->state = 1;
        }
        // Measured before the clean and for one name only, as both names lead to the same blocks.
        // Counting them per name would double the expected amount.
        qint64 blocks = testsupport::usedBytes(a);
        for (const QString &file : alsoGoing)
            blocks += testsupport::usedBytes(file);
        // Waits until a new change is sure to get a later status-change time than the file has
        // now. Otherwise the first unlink could leave the same time behind, and the second name
        // would pass even if that time were held against it.
        testsupport::waitForChangeTimePast(a);

        clean(categories);
        finishClean();

        EXPECT_FALSE(present(a));
        EXPECT_FALSE(present(b));
        for (const QString &file : alsoGoing)
            EXPECT_FALSE(present(file)) << file.toStdString();
        // The second name must not be reported as changed, although its link count fell from 2 to
        // 1 through the clean itself.
        EXPECT_TRUE(m_screen->skippedCounts().isEmpty());
        EXPECT_EQ(m_screen->freedReports(), QList<qint64>{blocks});
    }
};

TEST_F(TwoNamesScanThenClean, InTheTrash)
{
    homeIsTheFixture();
    trashed("a.bin", QByteArray(300'000, 'a'));
    testsupport::hardLink(trash("files/a.bin"), trash("files/b.bin"));
    // The second description is written by hand: trashed() would write an entry as well and so put
    // new content into the file both names share.
    writeFile(trash("info/b.bin.trashinfo"), "[Trash Info]\nPath=/y\nDeletionDate=2024-01-01T00:00:00\n");
    const FeatureInfo feature = scan();
    cleanBoth(feature.categoryInfo, trash("files/a.bin"), trash("files/b.bin"),
              [&](const QList<CategoryInfo> &c) { CleanServices::cleanModule(feature.finder, c, m_screen); },
              {trash("info/a.bin.trashinfo"), trash("info/b.bin.trashinfo")});
}

TEST_F(TwoNamesScanThenClean, InSystemJunk)
{
    homeIsTheFixture();
    writeFile(m_fixture.path(".cache/a.bin"), QByteArray(300'000, 'a'));
    // Two names side by side at the top of the cache, so each is an entry of its own and is ticked
    // by itself. There are no descriptions here, so the file's blocks are the whole amount freed.
    testsupport::hardLink(m_fixture.path(".cache/a.bin"), m_fixture.path(".cache/b.bin"));
    Service::ScanStatus::resetForTesting();
    const FeatureInfo feature = junkfixtures::junkFeature(0, {{CategoryKind::Clean, 1, {m_fixture.path(".cache")}}});
    const auto log =
        runScan([](auto &&...args) { SystemJunkService::scanSystemJunk(args...); }, feature, QStringLiteral("pro"));
    QList<CategoryInfo> categories = feature.categoryInfo;
    for (auto it = log->results.cbegin(); it != log->results.cend(); ++it)
        categories[it.key()].details = it.value().first;
    cleanBoth(categories, m_fixture.path(".cache/a.bin"), m_fixture.path(".cache/b.bin"),
              [&](const QList<CategoryInfo> &c) { CleanServices::cleanModule(feature.finder, c, m_screen); });
}

TEST_F(TwoNamesScanThenClean, InLargeAndOld)
{
    homeIsTheFixture();
    writeSized(m_fixture.path("Documents/report.pdf"), 6 * MiB);
    // The second name is made before the scan, so the link count of 2 belongs to the scanned
    // state.
    testsupport::hardLink(m_fixture.path("Documents/report.pdf"), m_fixture.path("Documents/copy.pdf"));
    FeatureInfo feature = largeAndOldFeature();
    feature.categoryInfo = scanLargeAndOld();
    cleanBoth(feature.categoryInfo, m_fixture.path("Documents/report.pdf"), m_fixture.path("Documents/copy.pdf"),
              [&](const QList<CategoryInfo> &c) {
                  MultipleCleanService::LargeAndOldFilesCleanModel(feature.finder, c, m_screen);
              });
}

// --- system junk ---

TEST_F(ScanThenCleanTest, ACacheFolderThatIsALinkIsNeitherListedNorFollowed)
{
    homeIsTheFixture();
    writeFile(m_fixture.path("Documents/thesis.odt"), "years of work");
    writeFile(m_fixture.path("Documents/photos/a.jpg"), "a");
    writeFile(m_fixture.path("real-cache/app/blob"), "junk");
    // The cache's path now leads to the user's Documents. The folder real-cache is a second root
    // of the same scan and shows that only the linked one is left out.
    link(m_fixture.path("Documents"), m_fixture.path(".cache"));
    Service::ScanStatus::resetForTesting();
    const FeatureInfo feature = junkfixtures::junkFeature(0,
                                                          {{CategoryKind::Clean, 1, {m_fixture.path(".cache")}},
                                                           {CategoryKind::Clean, 1, {m_fixture.path("real-cache")}}});
    const auto log =
        runScan([](auto &&...args) { SystemJunkService::scanSystemJunk(args...); }, feature, QStringLiteral("pro"));
    // The scan has to end once and normally, although one of its roots is not walked.
    ASSERT_EQ(log->doneCalls, 1);
    QList<CategoryInfo> categories = feature.categoryInfo;
    for (auto it = log->results.cbegin(); it != log->results.cend(); ++it)
        categories[it.key()].takeScan(it.value().first, it.value().second);
    EXPECT_TRUE(categories.at(0).details.isEmpty());
    // Left, and told: the cache is a link.
    EXPECT_EQ(toldLeft(categories),
              QStringList{m_fixture.path(".cache") + " <- " + m_fixture.path(".cache") + " (link)"});
    // The other root is walked as ever.
    EXPECT_TRUE(listed(categories, m_fixture.path("real-cache/app")));
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &d : category.details)
            d->state = 1;

    CleanServices::cleanModule(feature.finder, categories, m_screen);
    finishClean();

    EXPECT_EQ(bytesOf(m_fixture.path("Documents/thesis.odt")), "years of work");
    EXPECT_TRUE(present(m_fixture.path("Documents/photos/a.jpg")));
    // The link itself stays too: the clean neither follows it nor removes it.
    EXPECT_TRUE(present(m_fixture.path(".cache")));
    EXPECT_FALSE(present(m_fixture.path("real-cache/app")));
}

// --- the module tree's clean ---

class RecordingReports final : public CleanProtocol
{
public:
    void progress(const QString &, qint64) override {}
    void percent(float) override {}
    void allFinish(bool result, const QStringList &errors, qint64 number, qint64) override
    {
        // Counts both kinds of end, so the test's wait stops for an installation failure as well
        // and does not run into its time limit.
        ++ends;
        finishedResult = result;
        errorFiles = errors;
        fileNumber = number;
    }
    void installFailFinish(const QString &, qint64, qint64) override { ++ends; }

    int ends = 0;
    // The starting values are the opposite of what the test expects, or impossible, so they cannot
    // pass for a result that was never reported.
    bool finishedResult = true;
    QStringList errorFiles;
    qint64 fileNumber = -1;
};

TEST_F(ScanThenCleanTest, AJunkEntryReplacedSinceTheScanStaysAndTheCleanIsNoSuccess)
{
    writeFile(m_fixture.path("junk/old.log"), "old log");
    writeFile(m_fixture.path("junk/tmp/part"), "partial");
    writeFile(m_fixture.path("junk/cache.db"), "cache");
    const FolderInfoRef root =
        FolderInfo::folderInfo(FolderUrl(QUrl::fromLocalFile(m_fixture.path("junk/")).toString()));
    ASSERT_TRUE(root);
    // The two files and the folder tmp; part is a child of tmp and not of the root.
    ASSERT_EQ(root->children.size(), 3);
    QList<FolderInfoRef> nodes = root->children;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // A node's findex is its place among the category's files, and checked marks it for the
        // clean. Both are set here by hand, as the tree was read straight from the disk.
        nodes[i]->findex = i;
        nodes[i]->checked = 1;
    }
    Category category;
    category.title = category.type = QStringLiteral("Folder");
    category.state = 1;
    category.files = nodes;
    // The module table is shared by the whole process, so entry 0 is saved and put back. A
    // shared_ptr runs its deleter even when it holds a null pointer, which makes it a guard that
    // also works when an assertion returns early.
    const Module saved = AppModuleService::appModules().value(0);
    const std::shared_ptr<void> restore(nullptr, [saved](void *) { AppModuleService::appModules()[0] = saved; });
    AppModuleService::appModules()[0].categories = QList<Category>{category};
    // Replaced by the program that writes it: same name, another file; and a
    // folder moved aside for another of the same name.
    ASSERT_TRUE(QFile::remove(m_fixture.path("junk/old.log")));
    // Again 7 bytes, like the text before, so the size does not give the exchange away.
    writeFile(m_fixture.path("junk/old.log"), "new log");
    // The scanned folder goes on living under another name, so the new tmp is certainly a
    // different folder and not the old one emptied and refilled.
    ASSERT_TRUE(QFile::rename(m_fixture.path("junk/tmp"), m_fixture.path("junk/tmp.kept")));
    writeFile(m_fixture.path("junk/tmp/now"), "in use");

    const auto reports = std::make_shared<RecordingReports>();
    ModuleCleanService::cleanModule(0, reports);
    ASSERT_TRUE(testsupport::spinUntil([&] { return reports->ends > 0; }));

    EXPECT_EQ(bytesOf(m_fixture.path("junk/old.log")), "new log");
    EXPECT_EQ(bytesOf(m_fixture.path("junk/tmp/now")), "in use");
    EXPECT_FALSE(present(m_fixture.path("junk/cache.db")));
    // Two of three ticked nodes stayed, so the clean may not call itself a success. The count of 1
    // stands for cache.db.
    EXPECT_FALSE(reports->finishedResult);
    EXPECT_EQ(reports->fileNumber, 1);
    QStringList left = reports->errorFiles;
    left.sort();
    // The folder is reported with its closing slash, as its node's address has it.
    EXPECT_EQ(left, (QStringList{m_fixture.path("junk/old.log"), m_fixture.path("junk/tmp/")}));
    QStringList stays;
    for (const FolderInfoRef &node : AppModuleService::appModules()[0].categories->first().files)
        stays.append(Service::handleURLToString(node->url));
    stays.sort();
    // The tree and the report have to agree: what was reported as left is still there to be shown,
    // and the removed cache.db is not.
    EXPECT_EQ(stays, left);
}

// --- the uninstaller's leftovers ---

struct LeftoverCase {
    const char *name;
    // Chooses between a folder below .config and a single .conf file.
    bool folder;                                 // the leftover is a folder
    std::function<void(const QString &)> change; // after the scan
    bool removed;
};

void PrintTo(const LeftoverCase &c, std::ostream *os)
{
    *os << c.name;
}

// The changes range from easy to hard to see: another size, then the same bytes and time in a new
// file, then a folder of the same name with other content. An unchanged file and an unchanged
// folder show that the check does not hold back what it should let go.
const LeftoverCase kLeftoverCases[] = {
    {"UnchangedFile", false, {}, true},
    {"UnchangedFolder", true, {}, true},
    {"FileRewrittenWithAnotherSize", false, [](const QString &p) { writeFile(p, "another setting, longer"); }, false},
    {"FileReplacedByOneOfTheSameBytesAndTime", false, replaceBySameBytes, false},
    {"FolderReplacedByAnotherOfTheSameName", true,
     [](const QString &p) {
         // Writing below the path makes the folder anew, so the name is the same and the folder
         // behind it is not.
         ASSERT_TRUE(QFile::rename(p, p + QStringLiteral(".moved")));
         writeFile(p + QStringLiteral("/data"), "someone else's");
     },
     false},
};

class LeftoverScanThenClean : public ScanThenCleanTest, public ::testing::WithParamInterface<LeftoverCase>
{};

TEST_P(LeftoverScanThenClean, ALeftoverChangedSinceTheScanStays)
{
    const LeftoverCase &c = GetParam();
    UninstallerFixture f(Paths::Table::Linux);
    // An application whose launcher went to the Trash and whose program is gone.
    const QString launcher = UninstallerFixture::makeDesktopEntry(
        f.inHome(".local/share/Trash/files/org.example.Editor.desktop"), QStringLiteral("Editor"));
    // Both forms carry the name of the launcher's file, org.example.Editor, which is how they
    // belong to the application.
    const QString leftover = f.inHome(c.folder ? ".config/org.example.Editor" : ".config/org.example.Editor.conf");
    if (c.folder)
        UninstallerFixture::makeFolderWithFile(leftover, 12);
    else
        writeFile(leftover, "setting=1");
    QList<CategoryInfo> categories = UninstallerService::getAppList({QUrl::fromLocalFile(launcher)}, f.paths);
    ASSERT_EQ(categories.size(), 1);
    const DetailInfoRef record = recordAt(categories, leftover);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->canModify); // the user's own: deleted in process
    record->state = 1;
    if (c.change)
        c.change(leftover);
    if (HasFatalFailure())
        return;
    // Taken after the change, as the content to be kept is the present one. For a folder its file
    // data stands for the whole; that comparison is used only where the leftover stays.
    const QByteArray onDisk = c.folder ? bytesOf(leftover + QStringLiteral("/data")) : bytesOf(leftover);

    CleanServices::cleanModule(UninstallService::moduleIndex, categories, m_screen);
    const QList<CategoryInfo> after = finishClean();

    // The launcher is listed with its leftovers but not ticked, so removing one must not take the
    // other.
    EXPECT_TRUE(present(launcher)); // not ticked
    if (c.removed) {
        EXPECT_FALSE(present(leftover));
        EXPECT_FALSE(listed(after, leftover));
        EXPECT_TRUE(m_screen->skippedCounts().isEmpty());
    } else {
        EXPECT_EQ(c.folder ? bytesOf(leftover + QStringLiteral("/data")) : bytesOf(leftover), onDisk);
        EXPECT_TRUE(listed(after, leftover));
        EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{1});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftoverScanThenClean, ::testing::ValuesIn(kLeftoverCases),
                         [](const ::testing::TestParamInfo<LeftoverCase> &info) {
                             return std::string(info.param.name);
                         });

// --- a picture like those of two groups ---

TEST_F(ScanThenCleanTest, APictureInTwoGroupsIsGoneFromBothOnceDeleted)
{
    // b is like a and like c; a and c are not alike: b is listed in both groups.
    SimilarService::RecordTable records;
    // One record per path: the groups below name b.jpg twice, and both listings come from this one
    // record.
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        records.insert(m_fixture.path(QLatin1String(name)), m_fixture.file(QLatin1String(name), 50, 0, 0));
    FeatureInfo feature;
    feature.finder = 7;
    std::optional<FeatureInfo> grouped;
    // The groups are given directly instead of being found by comparing pictures, since the files
    // hold no real images and only the grouping matters here.
    SimilarService::organizeData(
        {{m_fixture.path("a.jpg"), m_fixture.path("b.jpg")}, {m_fixture.path("b.jpg"), m_fixture.path("c.jpg")}},
        records, feature, {}, {}, {}, [&grouped](const FeatureInfo &out, qint64) { grouped = out; }, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return grouped.has_value(); }));
    ASSERT_EQ(grouped->categoryInfo.size(), 2);
    // Ticked once through the table; as the record is shared, b.jpg is then ticked in both groups.
    records.value(m_fixture.path("b.jpg"))->state = 1;

    MultipleCleanService::SimilarCleanModel(grouped->finder, grouped->categoryInfo, m_screen);
    const QList<CategoryInfo> after = finishClean();

    EXPECT_FALSE(present(m_fixture.path("b.jpg")));
    EXPECT_TRUE(present(m_fixture.path("a.jpg")));
    EXPECT_TRUE(present(m_fixture.path("c.jpg")));
    // The clean itself drops no group: both come back, each with its one remaining picture.
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(titles(after.at(0).details), QStringList{QStringLiteral("a.jpg")});
    EXPECT_EQ(titles(after.at(1).details), QStringList{QStringLiteral("c.jpg")});
    // b.jpg is already gone when its second listing is met. That must not be told as a file
    // changed since the scan.
    EXPECT_TRUE(m_screen->skippedCounts().isEmpty());
    // The screen's rebuild keeps no group of one picture.
    EXPECT_TRUE(SimilarService::updateCateogry(after).isEmpty());
}

} // namespace
