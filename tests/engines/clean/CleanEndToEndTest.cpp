// Cleans through the real zentidy-helper, started on a temporary socket with
// this test binary as its authorized client. Every path lies in a temporary folder.
#include "CleanTestSupport.h"

#include "engines/clean/CleanServices.h"
#include "engines/clean/MultipleCleanService.h"
#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"

#include <gtest/gtest.h>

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

    // A junk scan's result: three categories of the fixture tree, some items
    // only the helper may remove (canModify false).
    QList<CategoryInfo> junk()
    {
        m_cacheFolder = m_fixture.folder(QStringLiteral("Caches/com.app"), {1000, 2000}, 0, 1);
        m_rootOwned = m_fixture.file(QStringLiteral("Caches/root-owned.db"), 4000, 1, 1, false);
        m_unchecked = m_fixture.file(QStringLiteral("Caches/keep.db"), 500, 2, 0);
        m_log0 = m_fixture.file(QStringLiteral("Logs/a.log"), 100, 0, 1);
        m_log1 = m_fixture.file(QStringLiteral("Logs/system.log"), 200, 1, 1, false);
        m_log2 = m_fixture.file(QStringLiteral("Logs/c.log"), 300, 2, 0);
        m_logs = Fixture::parent(QStringLiteral("Logs"), 0, {m_log0, m_log1, m_log2});
        m_logs->state = -1;
        m_vanished = m_fixture.missing(QStringLiteral("Temp/vanished"), 0, 1, false);
        return {category(0, QStringLiteral("User Cache"), {m_cacheFolder, m_rootOwned, m_unchecked}),
                category(1, QStringLiteral("Logs"), {m_logs}), category(2, QStringLiteral("Temp"), {m_vanished})};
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
    EXPECT_EQ(result.at(0).details, (QList<DetailInfoRef>{m_rootOwned, m_unchecked}));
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

} // namespace
