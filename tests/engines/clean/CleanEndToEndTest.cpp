// Cleans through the real zentidy-helper, started on a temporary socket with
// this test binary as its authorized client. Every path lies in a temporary folder.
#include "CleanTestSupport.h"

#include "core/DispatchQueue.h"
#include "core/FolderInfo.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "fs/FolderServices.h"
#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace cleantest;

namespace {

class CleanEndToEndTest : public CleanTest
{
protected:
    XPCUtil::Configuration client(const QString &edition, const QString &socket)
    {
        auto c = clienttest::configuration(edition, socket, m_installer, m_printed);
        c.timeLimit = std::chrono::milliseconds(500);
        return c;
    }
    void useRealHelper()
    {
        ASSERT_TRUE(m_helper.start());
        useClient(client(QStringLiteral("ZentidyPro"), m_helper.socketPath()));
    }

    // One level of a folder as the walker reports it: each entry a record
    // (a folder with the size of all below it), numbered by discovery.
    static QList<DetailInfoRef> walk(const QString &folder)
    {
        static const URLResourceKeys keys{URLResourceKey::IsPackage, URLResourceKey::IsDirectory,
                                          URLResourceKey::FileSize, URLResourceKey::LocalizedName, URLResourceKey::Path};
        const QUrl root = QUrl::fromLocalFile(folder + QLatin1Char('/'));
        QList<DetailInfoRef> records;
        FolderServices::urlsInfoList(
            {root}, 0, keys, FolderServices::SkipsSubdirectoryDescendants, 77, [](const QString &, qint64) {},
            [](float) {}, [](const URLResourceValues &, DirectoryEnumerator *) { return true; },
            [&](const FolderServices::RecordsByRoot &found, const FolderServices::TotalsByRoot &) {
                records = found.value(root);
            });
        return records;
    }
    static DetailInfoRef named(const QList<DetailInfoRef> &records, const QString &name)
    {
        for (const DetailInfoRef &d : records) {
            QString path = Service::handleURLToString(d->url);
            while (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            if (path.endsWith(QLatin1Char('/') + name))
                return d;
        }
        ADD_FAILURE() << "no record for " << name.toStdString();
        return DetailInfo::make({.state = 0, .findex = -1, .title = name, .size = 0, .description = {},
                                 .childrenInfos = {}});
    }

    // A junk scan's result: the walker's records of two fixture folders, a
    // record with children (as the language scan makes them), some checked,
    // some only the helper may remove (canModify false).
    QList<CategoryInfo> junk()
    {
        m_fixture.folder(QStringLiteral("Caches/com.app"), {1000, 2000}, 0, 0);
        m_fixture.file(QStringLiteral("Caches/root-owned.db"), 4000, 0, 0);
        m_fixture.file(QStringLiteral("Caches/keep.db"), 500, 0, 0);
        m_fixture.file(QStringLiteral("Temp/vanished"), 10, 0, 0);
        const QList<DetailInfoRef> caches = walk(m_fixture.path(QStringLiteral("Caches")));
        const QList<DetailInfoRef> temp = walk(m_fixture.path(QStringLiteral("Temp")));
        EXPECT_EQ(caches.size(), 3);
        m_cacheFolder = named(caches, QStringLiteral("com.app"));
        m_rootOwned = named(caches, QStringLiteral("root-owned.db"));
        m_unchecked = named(caches, QStringLiteral("keep.db"));
        m_vanished = named(temp, QStringLiteral("vanished"));
        EXPECT_EQ(m_cacheFolder->size, 3000);
        m_cacheFolder->state = 1;
        m_rootOwned->state = 1;
        m_rootOwned->canModify = false;
        m_vanished->state = 1;
        m_vanished->canModify = false;
        // Gone between the scan and the clean.
        QFile::remove(m_fixture.path(QStringLiteral("Temp/vanished")));

        m_log0 = m_fixture.file(QStringLiteral("Logs/a.log"), 100, 0, 1);
        m_log1 = m_fixture.file(QStringLiteral("Logs/system.log"), 200, 1, 1, false);
        m_log2 = m_fixture.file(QStringLiteral("Logs/c.log"), 300, 2, 0);
        m_logs = Fixture::parent(QStringLiteral("Logs"), 0, {m_log0, m_log1, m_log2});
        m_logs->state = -1;
        return {category(0, QStringLiteral("User Cache"), caches), category(1, QStringLiteral("Logs"), {m_logs}),
                category(2, QStringLiteral("Temp"), temp)};
    }

    static qint64 total(const CategoryInfo &category)
    {
        qint64 sum = 0;
        for (const DetailInfoRef &d : category.details)
            sum += d->children.isEmpty() ? d->size : MultipleCleanService::getTotalSizeInChildren(d->children);
        return sum;
    }

    helpertest::HelperProcess m_helper;
    std::shared_ptr<clienttest::FakeInstaller> m_installer = std::make_shared<clienttest::FakeInstaller>();
    clienttest::PrintedLines m_printed;
    Fixture m_fixture;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
    DetailInfoRef m_cacheFolder, m_rootOwned, m_unchecked, m_log0, m_log1, m_log2, m_logs, m_vanished;
};

TEST_F(CleanEndToEndTest, AJunkCleanRemovesInProcessAndThroughTheHelper)
{
    useRealHelper();
    CleanServices::cleanModule(3, junk(), m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Caches/com.app")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Caches/root-owned.db")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Logs/a.log")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Logs/system.log")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Caches/keep.db")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Logs/c.log")));

    // Reports come for the in-process items only, each step halved.
    const auto progress = m_screen->progresses();
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress.at(0).size, 3000);
    EXPECT_EQ(progress.at(0).path, QString::fromLatin1(m_cacheFolder->url.toEncoded()));
    EXPECT_EQ(progress.at(1).size, 100);
    EXPECT_EQ(m_screen->percents(), (QList<float>{0.25f, 0.25f}));

    const auto result = m_screen->finished();
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result.at(0).details, QList<DetailInfoRef>{m_unchecked});
    EXPECT_EQ(m_unchecked->findex, 0);
    EXPECT_EQ(total(result.at(0)), 500);
    EXPECT_EQ(result.at(1).details, QList<DetailInfoRef>{m_logs});
    EXPECT_EQ(m_logs->children, QList<DetailInfoRef>{m_log2});
    EXPECT_EQ(m_log2->findex, 0);
    EXPECT_EQ(total(result.at(1)), 300);
    // The helper could not remove what was not there: it stays listed.
    EXPECT_EQ(result.at(2).details, QList<DetailInfoRef>{m_vanished});
    EXPECT_EQ(m_installer->calls.load(), 0);
}

struct SilentCase {
    const char *name;
    enum { InstallFails, SilentHelper, NoService } kind;
};

class CleanWithoutAnswerTest : public CleanEndToEndTest, public ::testing::WithParamInterface<SilentCase>
{
};

// However the helper half ends, the in-process half stands, the helper's
// items stay on disk and listed, and allFinish comes once.
TEST_P(CleanWithoutAnswerTest, TheCleanEndsOnceAndKeepsTheHelpersItems)
{
    const QString socket = m_fixture.path(QStringLiteral("../helper.sock"));
    std::unique_ptr<clienttest::FakeHelper> silent;
    QString edition = QStringLiteral("ZentidyPro");
    switch (GetParam().kind) {
    case SilentCase::InstallFails:
        m_installer->result = HelperInstaller::AuthorizationCanceled;
        break;
    case SilentCase::SilentHelper:
        silent = std::make_unique<clienttest::FakeHelper>(socket, clienttest::FakeHelper::Behaviour{});
        ASSERT_TRUE(silent->isListening());
        break;
    case SilentCase::NoService:
        edition = QStringLiteral("Zentidy");
        break;
    }
    useClient(client(edition, socket));

    CleanServices::cleanModule(3, junk(), m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Caches/com.app")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Logs/a.log")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Caches/root-owned.db")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Logs/system.log")));
    const auto result = m_screen->finished();
    EXPECT_EQ(result.at(0).details.size(), 2);
    EXPECT_TRUE(result.at(0).details.contains(m_rootOwned));
    EXPECT_TRUE(result.at(0).details.contains(m_unchecked));
    EXPECT_EQ(m_logs->children, (QList<DetailInfoRef>{m_log1, m_log2}));
    EXPECT_EQ(result.at(2).details, QList<DetailInfoRef>{m_vanished});
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 0.5f);
    EXPECT_EQ(m_installer->calls.load(), GetParam().kind == SilentCase::InstallFails ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, CleanWithoutAnswerTest,
                         ::testing::Values(SilentCase{"InstallFails", SilentCase::InstallFails},
                                           SilentCase{"SilentHelper", SilentCase::SilentHelper},
                                           SilentCase{"NoService", SilentCase::NoService}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CleanEndToEndTest, DuplicateGroupsWithSharedRecordsAreCleanedThroughTheHelper)
{
    useRealHelper();
    // Group "song": three copies, the first two checked, the second only the helper may remove.
    auto song0 = m_fixture.file(QStringLiteral("Music/song.mp3"), 400, 0, 1);
    auto song1 = m_fixture.file(QStringLiteral("Backup/song.mp3"), 400, 1, 1, false);
    auto song2 = m_fixture.file(QStringLiteral("Old/song.mp3"), 400, 2, 0);
    auto song = Fixture::parent(QStringLiteral("song.mp3"), 0, {song0, song1, song2});
    // Group "photo": every copy checked, the second through the helper.
    auto photo0 = m_fixture.file(QStringLiteral("Pictures/photo.jpg"), 50, 0, 1);
    auto photo1 = m_fixture.file(QStringLiteral("Desktop/photo.jpg"), 50, 1, 1, false);
    auto photo = Fixture::parent(QStringLiteral("photo.jpg"), 1, {photo0, photo1});
    QList<CategoryInfo> categories{category(0, QStringLiteral("All Files"), {song, photo}),
                                   category(1, QStringLiteral("Music"), {song}),
                                   category(2, QStringLiteral("Pictures"), {photo})};

    MultipleCleanService::multipleSameFileCleanModel(2, categories, m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    for (const char *gone : {"Music/song.mp3", "Backup/song.mp3", "Pictures/photo.jpg", "Desktop/photo.jpg"})
        EXPECT_FALSE(m_fixture.exists(QString::fromLatin1(gone))) << gone;
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Old/song.mp3")));
    // In process: song0, photo0, then the photo group's own entry, which names
    // its first copy, already gone: no report for it.
    EXPECT_EQ(m_screen->progresses().size(), 2);
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 2.0f / 3.0f / 2.0f);
    const auto result = m_screen->finished();
    EXPECT_EQ(song->children, QList<DetailInfoRef>{song2});
    EXPECT_EQ(song->size, 400);
    EXPECT_EQ(song->state, 0);
    EXPECT_TRUE(photo->children.isEmpty());
    EXPECT_EQ(photo->size, 0);
    EXPECT_EQ(result.at(1).details, QList<DetailInfoRef>{song});
}

// The large-and-old-files screen's round: scan a home folder, check, clean
// through the helper, rebuild the four categories from what is left.
TEST_F(CleanEndToEndTest, LargeAndOldFilesFromAScanAreCleanedAndRebuilt)
{
    useRealHelper();
    constexpr qint64 MiB = 1024 * 1024;
    const QString home = m_fixture.root();
    FolderInfo::setUserHomeDirectoryProvider([home] { return home; });
    const std::shared_ptr<void> restoreHome(nullptr, [](void *) { FolderInfo::setUserHomeDirectoryProvider({}); });
    for (const auto &[name, size] : {std::pair{"Videos/huge.mkv", 150 * MiB}, std::pair{"Downloads/big.iso", 120 * MiB},
                                     std::pair{"Documents/report.pdf", 6 * MiB}, std::pair{"Music/set.flac", 8 * MiB}})
        testsupport::writeSized(m_fixture.path(QString::fromLatin1(name)), size);
    FeatureInfo feature;
    feature.finder = 6;
    for (const CategoryKind kind : {CategoryKind::LargeAndOldFilesLargeThan100, CategoryKind::LargeAndOldFilesBetween5To100,
                                    CategoryKind::LargeAndOldFilesOldThan1Year, CategoryKind::LargeAndOldFilesOldThan30Days})
        feature.categoryInfo.append(category(feature.categoryInfo.size(), QStringLiteral("c"), {}, kind));
    bool scanned = false;
    const auto queue = DispatchQueue::create(QStringLiteral("scanDispatch"), DispatchQueue::Attribute::Concurrent);
    LargeAndOldFileService::scanLargeAndOldFile(
        feature, QStringLiteral("pro"), [](const QString &, qint64) {}, [](float) {}, [](qint64, qint64) {},
        [&](const ScanResults &results) {
            for (auto it = results.cbegin(); it != results.cend(); ++it)
                feature.categoryInfo[it.key()].details = it.value().first;
            scanned = true;
        },
        queue);
    ASSERT_TRUE(testsupport::spinUntil([&] { return scanned; }));
    const auto &large = feature.categoryInfo.at(0).details;
    const auto &medium = feature.categoryInfo.at(1).details;
    ASSERT_EQ(large.size(), 2);
    ASSERT_EQ(medium.size(), 2);
    const DetailInfoRef huge = named(large, QStringLiteral("huge.mkv"));
    const DetailInfoRef report = named(medium, QStringLiteral("report.pdf"));
    huge->state = 1;
    huge->canModify = false;
    report->state = 1;

    MultipleCleanService::LargeAndOldFilesCleanModel(feature.finder, feature.categoryInfo, m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Videos/huge.mkv")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Documents/report.pdf")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Downloads/big.iso")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Music/set.flac")));
    ASSERT_EQ(m_screen->progresses().size(), 1);
    EXPECT_EQ(m_screen->progresses().first().size, 6 * MiB);
    EXPECT_EQ(m_screen->percents(), QList<float>{0.5f});

    const QList<CategoryInfo> rebuilt = LargeAndOldFileService::filterAllFile(m_screen->finished());
    ASSERT_EQ(rebuilt.at(0).details.size(), 1);
    ASSERT_EQ(rebuilt.at(1).details.size(), 1);
    EXPECT_TRUE(rebuilt.at(0).details.first()->url.toString().endsWith(QStringLiteral("big.iso")));
    EXPECT_EQ(rebuilt.at(0).details.first()->id2, QStringLiteral("0"));
    EXPECT_TRUE(rebuilt.at(1).details.first()->url.toString().endsWith(QStringLiteral("set.flac")));
}

} // namespace
