// Cleans through the real zentidy-helper, started on a temporary socket with
// this test binary as its authorized client. Every path lies in a temporary folder.
#include "CleanTestSupport.h"

#include "core/DispatchQueue.h"
#include "core/FolderInfo.h"
#include "engines/clean/CleanServices.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/scanners/JunkFixtures.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "engines/scanners/SystemJunkService.h"
#include "fs/FolderServices.h"
#include "helper/HelperHarness.h"
#include "platform/Paths.h"
#include "privileged/ClientTestSupport.h"
#include "support/DiskUsage.h"
#include "support/Mounted.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QScopeGuard>

using namespace cleantest;

namespace {

class CleanEndToEndTest : public CleanTest
{
protected:
    // Builds a client for the given edition and socket that shares the fixture's installer and
    // printed lines, so a test can set the installer's result beforehand and count its calls
    // afterwards. The half-second limit keeps the case of a helper that does not answer short.
    XPCUtil::Configuration client(const QString &edition, const QString &socket)
    {
        auto c = clienttest::configuration(edition, socket, m_installer, m_printed);
        c.timeLimit = std::chrono::milliseconds(500);
        return c;
    }
    // The helper has to be started before the client is made, because the client's configuration
    // takes the socket path of the running helper.
    void useRealHelper()
    {
        ASSERT_TRUE(m_helper.start());
        useClient(client(QStringLiteral("ZentidyPro"), m_helper.socketPath()));
    }

    // Finds a record by the last part of its path. The name is matched with a slash before it, so
    // "keep.db" does not match "bookkeep.db". When nothing matches, the test is marked failed but
    // a blank record is still returned, so callers can use the result without a null check.
    static DetailInfoRef named(const QList<DetailInfoRef> &records, const QString &name)
    {
        for (const DetailInfoRef &d : records) {
            // A folder's path may end with a slash, which would hide its name from the suffix
            // match, so trailing slashes go first: ".../com.app/" is compared as ".../com.app".
            QString path = Service::handleURLToString(d->url);
            while (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            if (path.endsWith(QLatin1Char('/') + name))
                return d;
        }
        ADD_FAILURE() << "no record for " << name.toStdString();
        return DetailInfo::make(
            {.state = 0, .findex = -1, .title = name, .size = 0, .description = {}, .childrenInfos = {}});
    }

    // A junk scan's result: the walker's records of two fixture folders, a
    // record with children (as the language scan makes them), some checked,
    // some only the helper may remove (canModify false).
    QList<CategoryInfo> junk()
    {
        // The folder holds 1000 and 2000 bytes, so its record must come out of the walk at 3000.
        // With the two files beside it, the walk of Caches gives three records.
        m_fixture.folder(QStringLiteral("Caches/com.app"), {1000, 2000}, 0, 0);
        m_fixture.file(QStringLiteral("Caches/root-owned.db"), 4000, 0, 0);
        m_fixture.file(QStringLiteral("Caches/keep.db"), 500, 0, 0);
        m_fixture.file(QStringLiteral("Temp/vanished"), 10, 0, 0);
        const QList<DetailInfoRef> caches = walkOneLevel(m_fixture.path(QStringLiteral("Caches")));
        const QList<DetailInfoRef> temp = walkOneLevel(m_fixture.path(QStringLiteral("Temp")));
        EXPECT_EQ(caches.size(), 3);
        m_cacheFolder = named(caches, QStringLiteral("com.app"));
        m_rootOwned = named(caches, QStringLiteral("root-owned.db"));
        m_unchecked = named(caches, QStringLiteral("keep.db"));
        m_vanished = named(temp, QStringLiteral("vanished"));
        EXPECT_EQ(m_cacheFolder->size, 3000);
        // A state of 1 means checked, 0 unchecked, and -1 a parent with some of its children
        // checked. The record is shared with the list in caches, so setting it here also changes
        // what the returned category holds.
        m_cacheFolder->state = 1;
        m_rootOwned->state = 1;
        // Checked and not modifiable together is what sends an item to the helper's half of the
        // clean; checked and modifiable keeps it in process.
        m_rootOwned->canModify = false;
        m_vanished->state = 1;
        // This record is walked while its file exists and the file is then deleted, so the clean
        // gets a checked item for the helper that is no longer on the disk.
        m_vanished->canModify = false;
        // Gone between the scan and the clean.
        QFile::remove(m_fixture.path(QStringLiteral("Temp/vanished")));

        // The last arguments are size, index among the siblings, state and, when given, canModify.
        // So a.log goes in process, system.log goes to the helper, and c.log is unchecked and has
        // to stay.
        m_log0 = m_fixture.file(QStringLiteral("Logs/a.log"), 100, 0, 1);
        m_log1 = m_fixture.file(QStringLiteral("Logs/system.log"), 200, 1, 1, false);
        m_log2 = m_fixture.file(QStringLiteral("Logs/c.log"), 300, 2, 0);
        m_logs = Fixture::parent(QStringLiteral("Logs"), 0, {m_log0, m_log1, m_log2});
        // Two of the three logs are checked, so the parent carries the mixed state.
        m_logs->state = -1;
        // The categories get the very records kept in the members, so a test can later ask whether
        // a given record is still listed instead of comparing paths.
        return {category(0, QStringLiteral("User Cache"), caches), category(1, QStringLiteral("Logs"), {m_logs}),
                category(2, QStringLiteral("Temp"), temp)};
    }

    helpertest::HelperProcess m_helper;
    std::shared_ptr<clienttest::FakeInstaller> m_installer = std::make_shared<clienttest::FakeInstaller>();
    clienttest::PrintedLines m_printed;
    Fixture m_fixture;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
    // Null until junk() has run. Afterwards they refer to the records inside the categories it
    // returned, so they show what the clean did to them.
    DetailInfoRef m_cacheFolder, m_rootOwned, m_unchecked, m_log0, m_log1, m_log2, m_logs, m_vanished;
};

// A system junk scan of a fixture home, checked as a user would check it,
// cleaned in process and through the real helper.
class JunkScanCleanTest : public junkfixtures::JunkHome
{
protected:
    // The base fixture is set up first, then the Linux layout and the locale, which the scan
    // depends on. The helper starts before the client is configured, since its socket path goes
    // into that configuration.
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(Paths::Table::Linux);
        // The user reads English; French, German and Japanese folders may go.
        locale.posixNames = {{"fr", "French"}, {"de", "German"}, {"ja", "Japanese"}};
        ASSERT_TRUE(m_helper.start());
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), m_helper.socketPath(), m_installer, m_printed);
        // The real helper answers: a limit no loaded machine reaches.
        c.timeLimit = std::chrono::seconds(20);
        // The main client is shared by the whole process, so the one set here would reach later
        // tests if TearDown did not clear it.
        XPCUtil::setMainForTesting(XPCUtil::create(std::move(c)));
    }
    void TearDown() override
    {
        // The client refers to this fixture's installer and helper socket, so it is withdrawn
        // before the fixture is taken down.
        XPCUtil::setMainForTesting(nullptr);
        JunkHome::TearDown();
    }

    // Finds a record by its exact title, which suits language records, whose children are told
    // apart by names such as "fr.lproj". As with a search by path, a miss fails the test and
    // returns a blank record instead of null.
    static DetailInfoRef titled(const QList<DetailInfoRef> &records, const QString &title)
    {
        for (const DetailInfoRef &d : records)
            if (d->title == title)
                return d;
        ADD_FAILURE() << "no record titled " << title.toStdString();
        return DetailInfo::make(
            {.state = 0, .findex = -1, .title = title, .size = 0, .description = {}, .childrenInfos = {}});
    }
    // What a category still lists, in bytes: its records, or their children.
    static qint64 listed(const CategoryInfo &category)
    {
        qint64 sum = 0;
        // A record with children counts through them and not through its own size, so a parent
        // whose children were partly cleaned counts for what is left of them.
        for (const DetailInfoRef &d : category.details)
            sum += d->children.isEmpty() ? d->size : MultipleCleanService::getTotalSizeInChildren(d->children);
        return sum;
    }
    // Gives the form in which the screen hears of a path: a percent-encoded file URL. For a folder
    // the caller adds the closing slash, because folder reports carry one.
    static QString reported(const QString &path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); }

    helpertest::HelperProcess m_helper;
    std::shared_ptr<clienttest::FakeInstaller> m_installer = std::make_shared<clienttest::FakeInstaller>();
    clienttest::PrintedLines m_printed;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
};

// Follows one home through the whole round: files are laid out, scanned into five categories,
// ticked as a user would, cleaned, and then checked on the disk, in the screen's reports and in
// the lists that remain. The ticks are spread so that both halves of the clean have work and one
// item fails at the helper.
TEST_F(JunkScanCleanTest, AScannedHomeIsCleanedInProcessAndThroughTheHelper)
{
    using Location = Paths::Location;
    using testsupport::writeSized;
    const QString caches = at(Location::Caches), logs = at(Location::Logs), downloads = at(Location::Downloads);
    const QString system = home(QStringLiteral("system-caches")), apps = at(Location::Applications);
    // These two files make one record of 3000 bytes, since the scan lists com.app as a whole.
    writeSized(caches + "/com.app/blob", 1000);
    writeSized(caches + "/com.app/deep/more", 2000);
    writeSized(caches + "/root-owned.db", 4000);
    writeSized(caches + "/keep.db", 500);
    writeSized(logs + "/a.log", 100);
    writeSized(logs + "/system.log", 200);
    writeSized(logs + "/c.log", 300);
    writeSized(system + "/top.db", 10);
    // The system cache scan is expected to list this file's folder, "a/b/c/d", and not the top
    // folder "a". That is why "a/b/c" must still stand after the clean.
    writeSized(system + "/a/b/c/d/e.db", 40);
    writeSized(downloads + "/old.iso", 70);
    writeSized(apps + "/Editor.app/Contents/Resources/fr.lproj/Localizable.strings", 100);
    writeSized(apps + "/Editor.app/Contents/Resources/de.lproj/x", 30);
    writeSized(apps + "/Editor.app/Contents/Resources/ja.lproj/x", 20);
    // The user's own language must not be offered: the editor has four language folders on disk
    // but three children in the scan's result.
    writeSized(apps + "/Editor.app/Contents/Resources/en.lproj/x", 100);
    writeSized(apps + "/Viewer.app/Resources/fr.lproj/x", 40);
    writeSized(apps + "/Viewer.app/Resources/de.lproj/x", 60);
    writeSized(apps + "/Player.app/Resources/ja.lproj/x", 25);
    // The language category sits where the maker's editions drop a record
    // whose folders the helper removed all of.
    FeatureInfo feature = junkfixtures::junkFeature(
        3,
        {{CategoryKind::Clean, 1, {caches}, {}, QStringLiteral("User Cache")},
         {CategoryKind::Clean, 0, {logs}, {}, QStringLiteral("Logs")},
         {CategoryKind::SystemCache, 1, {system}, {SystemJunkService::systemCacheType}, QStringLiteral("System Cache")},
         {CategoryKind::Clean, 0, {downloads}, {}, QStringLiteral("Downloads")},
         {CategoryKind::Localization, 1, {apps}, {}, QStringLiteral("Localization")}});

    // The second value of the categories above is the state a scan gives their items. User Cache
    // and System Cache come ticked, Logs and Downloads do not. The language folders are ticked by
    // hand further down, so a folder not ticked there, such as the editor's ja.lproj, has to stay.
    auto scan =
        runScan([](auto &&...args) { SystemJunkService::scanSystemJunk(args...); }, feature, QStringLiteral("pro"));
    ASSERT_EQ(scan->doneCalls, 1);
    ASSERT_EQ(scan->results.size(), 5);
    // Results are keyed by the category's position, and the first part of each value is its list
    // of records. Putting them back into the feature gives the clean the same input as a screen
    // that has shown the scan.
    for (auto it = scan->results.cbegin(); it != scan->results.cend(); ++it)
        feature.categoryInfo[it.key()].details = it.value().first;
    // The maps are keyed by path relative to the given folder and refer to the same records as the
    // feature. A state changed through a map therefore reaches the clean, even though the map
    // itself is const.
    const auto cache = junkfixtures::byPath(feature.categoryInfo.at(0).details, caches);
    const auto log = junkfixtures::byPath(feature.categoryInfo.at(1).details, logs);
    const auto systemCache = junkfixtures::byPath(feature.categoryInfo.at(2).details, system);
    const QList<DetailInfoRef> &languages = feature.categoryInfo.at(4).details;
    ASSERT_EQ(cache.keys(), (QStringList{"com.app", "keep.db", "root-owned.db"}));
    ASSERT_EQ(log.keys(), (QStringList{"a.log", "c.log", "system.log"}));
    ASSERT_EQ(systemCache.keys(), (QStringList{"a/b/c/d", "top.db"}));
    ASSERT_EQ(languages.size(), 3);
    EXPECT_EQ(cache["com.app"]->size, 3000);
    EXPECT_EQ(cache["com.app"]->state, 1);
    EXPECT_TRUE(cache["com.app"]->canModify);
    const DetailInfoRef editor = titled(languages, "Editor.app"), viewer = titled(languages, "Viewer.app"),
                        player = titled(languages, "Player.app");
    // A count other than three would mean that the English folder was offered or that a language
    // was missed, so the test stops before it looks the children up by title.
    ASSERT_EQ(editor->children.size(), 3);
    const DetailInfoRef editorFr = titled(editor->children, "fr.lproj"),
                        editorDe = titled(editor->children, "de.lproj"),
                        editorJa = titled(editor->children, "ja.lproj"),
                        playerJa = titled(player->children, "ja.lproj");
    // Language folders are the helper's: the scan says the user may not remove them.
    EXPECT_FALSE(editorFr->canModify);

    // The user's choices. Permissions cannot keep a root user from an item,
    // so the items the helper is to remove are marked as a scan marks an
    // item the user may not delete.
    cache["keep.db"]->state = 0;
    // The file keeps the ticked state the scan gave it, so this one change moves it from the
    // in-process half to the helper's.
    cache["root-owned.db"]->canModify = false;
    log["a.log"]->state = 1;
    log["system.log"]->state = 1;
    log["system.log"]->canModify = false;
    editorFr->state = 1;
    editorDe->state = 1;
    // Two of the editor's three folders are ticked, which makes its own state mixed.
    editor->state = -1;
    // With both of its folders ticked the viewer is left without children, and its record is
    // expected to disappear. The editor, with one folder left, has to keep its record.
    for (const DetailInfoRef &child : viewer->children)
        child->state = 1;
    playerJa->state = 1;
    // Gone between the scan and the clean: the helper cannot remove it.
    ASSERT_TRUE(QDir(apps + "/Player.app/Resources/ja.lproj").removeRecursively());

    // In process go com.app, a.log, top.db and a/b/c/d. Through the helper go root-owned.db,
    // system.log, two folders of the editor, two of the viewer, and the player's folder that is
    // already gone.
    CleanServices::cleanModule(feature.finder, feature.categoryInfo, m_screen);

    // The clean reports from other threads and ends later, so nothing on the disk or in the screen
    // may be judged before this wait is over.
    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_TRUE(m_screen->allFinishOnMainThread());
    EXPECT_TRUE(m_screen->reportsOffMainThread());
    for (const QString &gone :
         {caches + "/com.app", caches + "/root-owned.db", logs + "/a.log", logs + "/system.log", system + "/top.db",
          system + "/a/b/c/d", apps + "/Editor.app/Contents/Resources/fr.lproj",
          apps + "/Editor.app/Contents/Resources/de.lproj", apps + "/Viewer.app/Resources/fr.lproj",
          apps + "/Viewer.app/Resources/de.lproj"})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // Besides the unticked items, this list holds parents of removed folders, "a/b/c" and the
    // viewer's Resources. They must stand even when emptied, because the clean removes the listed
    // item and not the folders above it.
    for (const QString &left : {caches + "/keep.db", logs + "/c.log", system + "/a/b/c", downloads + "/old.iso",
                                apps + "/Editor.app/Contents/Resources/ja.lproj/x",
                                apps + "/Editor.app/Contents/Resources/en.lproj/x", apps + "/Viewer.app/Resources"})
        EXPECT_TRUE(QFileInfo::exists(left)) << left.toStdString();

    // Only what went in process is reported, each step halved for the helper's half.
    QMap<QString, qint64> progress;
    // Collected by path, so the order in which the reports arrive does not matter.
    for (const RecordingScreen::Progress &p : m_screen->progresses())
        progress.insert(p.path, p.size);
    EXPECT_EQ(progress,
              (QMap<QString, qint64>{{reported(caches + "/com.app/"), 3000},
                                     {reported(logs + "/a.log"), 100},
                                     {reported(system + "/top.db"), 10},
                                     {reported(system + "/a/b/c/d/"), 40}}));
    // A path reported twice would overwrite itself in the map and go unseen there, so the number
    // of reports is checked as well.
    EXPECT_EQ(m_screen->progresses().size(), 4);
    // Four items went in process, so a step is one quarter of that half: 1/4 halved is 0.125.
    // Together the steps reach 0.5, and the helper's items add no step of their own.
    EXPECT_EQ(m_screen->percents(), (QList<float>{0.125f, 0.125f, 0.125f, 0.125f}));

    const QList<CategoryInfo> result = m_screen->finished();
    ASSERT_EQ(result.size(), 5);
    QList<qint64> finders, sizes;
    for (const CategoryInfo &category : result) {
        finders.append(category.finder);
        sizes.append(listed(category));
    }
    EXPECT_EQ(finders, (QList<qint64>{0, 1, 2, 3, 4}));
    // What remains is keep.db with 500, c.log with 300, nothing in the system cache, old.iso with
    // 70, and two Japanese folders: the editor's 20, which was not ticked, and the player's 25,
    // which the helper could not remove.
    EXPECT_EQ(sizes, (QList<qint64>{500, 300, 0, 70, 20 + 25}));
    EXPECT_EQ(result.at(0).details, QList<DetailInfoRef>{cache["keep.db"]});
    EXPECT_EQ(result.at(1).details, QList<DetailInfoRef>{log["c.log"]});
    EXPECT_TRUE(result.at(2).details.isEmpty());
    EXPECT_EQ(result.at(3).details.size(), 1);
    // The survivors are numbered afresh from zero, so a record's findex matches its place in the
    // shortened list. Without that, c.log could keep the number it had among three logs.
    EXPECT_EQ(findexes(result.at(0).details), QList<qint64>{0});
    EXPECT_EQ(findexes(result.at(1).details), QList<qint64>{0});
    // Every folder of the viewer went through the helper: its record goes too.
    // The editor keeps its unchecked folder; the player keeps the one the
    // helper failed on, and so its record.
    QList<DetailInfoRef> kept = languages;
    kept.removeOne(viewer);
    EXPECT_EQ(result.at(4).details, kept);
    EXPECT_EQ(findexes(result.at(4).details), (QList<qint64>{0, 1}));
    EXPECT_EQ(editor->children, QList<DetailInfoRef>{editorJa});
    // Renumbering reaches the children too: the editor's remaining folder is now the first of its
    // siblings.
    EXPECT_EQ(editorJa->findex, 0);
    EXPECT_EQ(player->children, QList<DetailInfoRef>{playerJa});
    // A helper that answers leaves no reason to install one.
    EXPECT_EQ(m_installer->calls.load(), 0);
    // The helper answered and could not remove the vanished folder.
    EXPECT_EQ(m_screen->helperFailures(), QList<HelperFailure>{HelperFailure::NotRemoved});
}

// One way for the helper's half to come to nothing, with the failure the screen must be told. The
// name becomes the test's suffix.
struct SilentCase {
    const char *name;
    enum { InstallFails, SilentHelper, NoService, Refused } kind;
    HelperFailure reason;
};

class CleanWithoutAnswerTest : public CleanEndToEndTest, public ::testing::WithParamInterface<SilentCase>
{};

// However the helper half ends, the in-process half stands, the helper's
// items stay on disk and listed, and allFinish comes once.
TEST_P(CleanWithoutAnswerTest, TheCleanEndsOnceAndKeepsTheHelpersItems)
{
    // The socket lies beside the fixture's root and not inside it, so it is not among the files
    // being cleaned. Two of the cases start no listener on it.
    const QString socket = m_fixture.path(QStringLiteral("../helper.sock"));
    std::unique_ptr<clienttest::FakeHelper> silent;
    QString edition = QStringLiteral("ZentidyPro");
    switch (GetParam().kind) {
    case SilentCase::InstallFails: m_installer->result = HelperInstaller::AuthorizationCanceled; break;
    case SilentCase::SilentHelper:
        silent = std::make_unique<clienttest::FakeHelper>(socket, clienttest::FakeHelper::Behaviour{});
        ASSERT_TRUE(silent->isListening());
        break;
    // This edition has to end without a call to the installer, and the items the helper would have
    // removed are told as not removed.
    case SilentCase::NoService: edition = QStringLiteral("Zentidy"); break;
    case SilentCase::Refused:
        silent = std::make_unique<clienttest::FakeHelper>(
            socket, clienttest::FakeHelper::Behaviour{QStringLiteral("1.1"), false, ErrorKind::NotAuthorized});
        ASSERT_TRUE(silent->isListening());
        break;
    }
    // Made after the switch, because the case may have changed the edition, the installer's result
    // or what listens on the socket.
    useClient(client(edition, socket));

    CleanServices::cleanModule(3, junk(), m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Caches/com.app")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Logs/a.log")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Caches/root-owned.db")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Logs/system.log")));
    const auto result = m_screen->finished();
    // Of the three cache records the folder went in process. The helper's file and the unchecked
    // one remain.
    EXPECT_EQ(result.at(0).details.size(), 2);
    EXPECT_TRUE(result.at(0).details.contains(m_rootOwned));
    EXPECT_TRUE(result.at(0).details.contains(m_unchecked));
    EXPECT_EQ(m_logs->children, (QList<DetailInfoRef>{m_log1, m_log2}));
    EXPECT_EQ(result.at(2).details, QList<DetailInfoRef>{m_vanished});
    // The in-process half is reported in full and the helper's half adds nothing, so the total
    // stops at one half.
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 0.5f);
    EXPECT_EQ(m_installer->calls.load(), GetParam().kind == SilentCase::InstallFails ? 1 : 0);
    // The screen hears why, once, before the end.
    EXPECT_EQ(m_screen->helperFailures(), QList<HelperFailure>{GetParam().reason});
    EXPECT_TRUE(m_screen->helperFailuresInOrder());
}

// The reasons tell the ends apart where they can: not installed, not answering and not authorized
// have their own. An edition without the service gives the same reason as a helper that answered
// but could not remove an item.
INSTANTIATE_TEST_SUITE_P(
    Ends, CleanWithoutAnswerTest,
    ::testing::Values(SilentCase{"InstallFails", SilentCase::InstallFails, HelperFailure::NotInstalled},
                      SilentCase{"SilentHelper", SilentCase::SilentHelper, HelperFailure::NotAnswering},
                      SilentCase{"NoService", SilentCase::NoService, HelperFailure::NotRemoved},
                      SilentCase{"Refused", SilentCase::Refused, HelperFailure::NotAuthorized}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CleanEndToEndTest, DuplicateGroupsWithSharedRecordsAreCleanedThroughTheHelper)
{
    useRealHelper();
    // The copies lie in the user's home: the helper may be asked for them.
    const Paths home(Paths::Table::Linux, QString(), m_fixture.root(), QStringLiteral("tester"));
    // The setting keeps a pointer to the local object. The guard is declared after that object and
    // so runs before it is destroyed, which keeps the pointer from outliving what it points to.
    Paths::setCurrentForTesting(&home);
    const auto restore = qScopeGuard([] { Paths::setCurrentForTesting(nullptr); });
    // Group "song": three copies, the first two checked, the second only the helper may remove.
    auto song0 = m_fixture.file(QStringLiteral("Music/song.mp3"), 400, 0, 1);
    auto song1 = m_fixture.file(QStringLiteral("Backup/song.mp3"), 400, 1, 1, false);
    auto song2 = m_fixture.file(QStringLiteral("Old/song.mp3"), 400, 2, 0);
    auto song = Fixture::parent(QStringLiteral("song.mp3"), 0, {song0, song1, song2});
    // Group "photo": every copy checked, the second through the helper.
    auto photo0 = m_fixture.file(QStringLiteral("Pictures/photo.jpg"), 50, 0, 1);
    auto photo1 = m_fixture.file(QStringLiteral("Desktop/photo.jpg"), 50, 1, 1, false);
    auto photo = Fixture::parent(QStringLiteral("photo.jpg"), 1, {photo0, photo1});
    // Both groups appear twice, once under all files and once under their own kind, as the same
    // shared records. Their copies must still be cleaned once, and the change must show in both
    // places.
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
    // The in-process half has three entries, so each weighs a third, halved for the helper's
    // share. Two are reported: 2/3 halved is 1/3. The entry without a report adds nothing to the
    // total.
    EXPECT_FLOAT_EQ(m_screen->percentTotal(), 2.0f / 3.0f / 2.0f);
    const auto result = m_screen->finished();
    EXPECT_EQ(song->children, QList<DetailInfoRef>{song2});
    // Two of the three copies of 400 bytes are gone, so the group's size is that of the one left,
    // and with no ticked copy remaining its state falls back to 0.
    EXPECT_EQ(song->size, 400);
    EXPECT_EQ(song->state, 0);
    // A group may lose all its copies when the user ticked all of them. It then has no children
    // and a size of zero.
    EXPECT_TRUE(photo->children.isEmpty());
    EXPECT_EQ(photo->size, 0);
    EXPECT_EQ(result.at(1).details, QList<DetailInfoRef>{song});
}

// With two sets waiting for the helper, the look at the second copy must come after the first
// copy's request, not in one round of looks before all requests. The test watches the disk from
// inside the clean, at the moment the second copy has been compared.
TEST_F(CleanEndToEndTest, EachDuplicateForTheHelperIsLookedAtRightBeforeItsOwnRequest)
{
    useRealHelper();
    const Paths home(Paths::Table::Linux, QString(), m_fixture.root(), QStringLiteral("tester"));
    Paths::setCurrentForTesting(&home);
    // The paths and the hook are both process-wide, and the hook refers to this test's locals, so
    // neither may be left in place when the test returns, even by a failed assertion.
    const auto restore = qScopeGuard([] {
        Paths::setCurrentForTesting(nullptr);
        MultipleCleanService::setDeedHookForTesting({});
    });
    // Two sets, each with one copy kept and one only the helper may remove.
    auto song = Fixture::parent(QStringLiteral("song"), 0,
                                {m_fixture.file(QStringLiteral("Music/song"), 400, 0, 0),
                                 m_fixture.file(QStringLiteral("Backup/song"), 400, 1, 1, false)});
    auto photo = Fixture::parent(QStringLiteral("photo"), 1,
                                 {m_fixture.file(QStringLiteral("Pictures/photo"), 300, 0, 0),
                                  m_fixture.file(QStringLiteral("Backup/photo"), 300, 1, 1, false)});
    // When the photo's copy has been compared: is the song's copy, asked
    // for before it, gone already? Then the photo's kept copy goes.
    std::optional<bool> songGoneFirst;
    // The hook is called at the steps of a copy's removal with the path of the ticked copy. It
    // lets everything pass except the finished comparison of the second set's copy.
    MultipleCleanService::setDeedHookForTesting([&](MultipleCleanService::DeedStep step, const QString &ticked) {
        if (step != MultipleCleanService::DeedStep::Compared || !ticked.endsWith(QLatin1String("Backup/photo")))
            return;
        // If the comparisons were all made first and the requests sent afterwards, the song's copy
        // would still be on the disk here and this would be false.
        songGoneFirst = !m_fixture.exists(QStringLiteral("Backup/song"));
        // With the kept copy gone after the comparison, removing the ticked one would lose the
        // content altogether. The clean has to notice and leave the ticked copy.
        QFile::remove(m_fixture.path(QStringLiteral("Pictures/photo")));
    });
    MultipleCleanService::multipleSameFileCleanModel(2, {category(0, QStringLiteral("All"), {song, photo})}, m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    const QList<MultipleCleanService::SkippedCopy> skipped = m_screen->copiesLeft();
    // An empty value means the hook was not reached for the photo, so nothing was learned about
    // the order. The test stops here before reading the value.
    ASSERT_TRUE(songGoneFirst);
    EXPECT_TRUE(*songGoneFirst) << "the second copy was looked at before the first one's request went";
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Backup/song")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Music/song")));
    // Its kept copy went after its comparison: the photo's last copy stays.
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Backup/photo")));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped.first().path, m_fixture.path(QStringLiteral("Backup/photo")));
    EXPECT_EQ(skipped.first().reason, MultipleCleanService::SkippedCopy::Reason::KeptChanged);
    // A copy left because its twin changed is told among the copies left and does not count as a
    // failure of the helper.
    EXPECT_TRUE(m_screen->helperFailures().isEmpty());
    const auto result = m_screen->finished();
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(song->children.size(), 1);
    // The group still lists both records, although the test deleted the file behind one of them:
    // the list drops what the clean removed, not what vanished by other means.
    EXPECT_EQ(photo->children.size(), 2);
}

// Duplicates cleaned through the real helper in a home made of the fixture,
// the disk changed after the clean's last look at a copy the helper removes.
class ThroughTheHelperTest : public CleanEndToEndTest
{
protected:
    // The base comes first, then the running helper, then the home. The home is the fixture's
    // root, so the copies made there lie in the user's home.
    void SetUp() override
    {
        CleanEndToEndTest::SetUp();
        useRealHelper();
        Paths::setCurrentForTesting(&m_home);
    }
    void TearDown() override
    {
        // The hook refers to this fixture, so it is cleared before anything else is taken down.
        MultipleCleanService::setDeedHookForTesting({});
        Paths::setCurrentForTesting(nullptr);
        CleanEndToEndTest::TearDown();
    }
    // Cleans `set`, running `change` as the helper's copy is requested.
    void cleanChangingAtTheRequest(const DetailInfoRef &set, std::function<void()> change)
    {
        // The hook notes the steps in order and makes the change at the request, which follows the
        // comparison. Whatever `change` does is therefore too late for the clean's own looks.
        MultipleCleanService::setDeedHookForTesting(
            [this, change = std::move(change)](MultipleCleanService::DeedStep step, const QString &) {
                m_steps << step;
                if (step == MultipleCleanService::DeedStep::Requested)
                    change();
            });
        MultipleCleanService::multipleSameFileCleanModel(2, {category(0, QStringLiteral("All"), {set})}, m_screen);
        ASSERT_TRUE(m_screen->waitForAllFinish());
        EXPECT_EQ(m_screen->allFinishCount(), 1);
        // A copy held back by the helper's check is an ordinary outcome told through copiesLeft,
        // so it must not appear here.
        EXPECT_TRUE(m_screen->helperFailures().isEmpty());
    }

    // Built from the fixture's root, which is possible because base class members are constructed
    // before this one. As a member it outlives the tests' use of the pointer set in SetUp.
    Paths m_home{Paths::Table::Linux, QString(), m_fixture.root(), QStringLiteral("tester")};
    // The steps the hook saw, in order. A test compares the whole list, so an extra or missing
    // step shows.
    QList<MultipleCleanService::DeedStep> m_steps;
};

// A copy only the helper may delete, its twin changed after the clean's
// last look at them, as the copy's request goes out: only the helper's own
// look at its unlink can see it. It vouches for both copies there, as the
// clean does in process, so the ticked copy stays and the one outcome says
// why; with nothing changed it goes.
struct HelperDeedCase {
    const char *name;
    const char *changed; // the copy changed ("Music/song" is kept, "Backup/song" ticked), or none
    // A plain function pointer, so a case can give a named function or a lambda without captures.
    // It is null where `changed` is null, and the test checks `changed` before calling it.
    void (*change)(const QString &path);
    std::optional<MultipleCleanService::SkippedCopy::Reason> reason; // none: the ticked copy goes
};

// GoogleTest finds this through the type's namespace and uses it to show the case by name in a
// failure. Without it the parameter would be printed as raw bytes.
void PrintTo(const HelperDeedCase &c, std::ostream *os)
{
    *os << c.name;
}

class DuplicateAtTheHelpersDeedTest : public ThroughTheHelperTest, public ::testing::WithParamInterface<HelperDeedCase>
{};

// Sets up one kept and one ticked copy of equal size, changes one of them as the request goes out,
// and checks that the ticked copy goes exactly when the case gives no reason for it to stay.
TEST_P(DuplicateAtTheHelpersDeedTest, TheHelperVouchesForBothCopiesAtItsOwnUnlink)
{
    auto song = Fixture::parent(QStringLiteral("song"), 0,
                                {m_fixture.file(QStringLiteral("Music/song"), 8192, 0, 0),
                                 m_fixture.file(QStringLiteral("Backup/song"), 8192, 1, 1, false)});
    const QString ticked = m_fixture.path(QStringLiteral("Backup/song"));
    QByteArray tickedBytes;

    // The ticked copy is read right after the change. When it is the ticked copy that was
    // overwritten, the bytes remembered are the new ones, and those are what must survive.
    cleanChangingAtTheRequest(song, [&] {
        if (!GetParam().changed)
            return;
        GetParam().change(m_fixture.path(QLatin1String(GetParam().changed)));
        QFile file(ticked);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        tickedBytes = file.readAll();
    });

    // The clean's own looks came before: compared, then the request made.
    EXPECT_EQ(m_steps,
              (QList<MultipleCleanService::DeedStep>{MultipleCleanService::DeedStep::Compared,
                                                     MultipleCleanService::DeedStep::Requested}));
    // The case without a change shows that the helper's check does not hold back a normal removal:
    // the ticked copy goes, the kept one stays, and the set is left with one child.
    if (!GetParam().reason) {
        EXPECT_FALSE(QFileInfo::exists(ticked));
        EXPECT_TRUE(m_fixture.exists(QStringLiteral("Music/song")));
        EXPECT_TRUE(m_screen->copiesLeft().isEmpty());
        EXPECT_EQ(song->children.size(), 1);
        return;
    }
    // What the ticked copy held when the change landed is still on the disk.
    QFile file(ticked);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing contents, and not just presence, shows that the copy was not emptied, replaced or
    // partly written during the refused removal.
    EXPECT_EQ(file.readAll(), tickedBytes);
    ASSERT_EQ(m_screen->copiesLeft().size(), 1);
    EXPECT_EQ(m_screen->copiesLeft().first().path, ticked);
    EXPECT_EQ(m_screen->copiesLeft().first().reason, *GetParam().reason);
    EXPECT_EQ(m_screen->skippedCounts(), QList<qint64>{}) << "told once, among the copies left";
    // Nothing was removed, so both copies remain listed.
    EXPECT_EQ(song->children.size(), 2);
}

// The reason tells which copy changed: KeptChanged for the kept one, whether deleted, replaced or
// overwritten, and Changed for the ticked one.
INSTANTIATE_TEST_SUITE_P(
    Changes, DuplicateAtTheHelpersDeedTest,
    ::testing::Values(HelperDeedCase{"NothingChanges", nullptr, nullptr, std::nullopt},
                      HelperDeedCase{"TheKeptCopyDeleted", "Music/song",
                                     [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); },
                                     MultipleCleanService::SkippedCopy::Reason::KeptChanged},
                      HelperDeedCase{"TheKeptCopyRenamedOver", "Music/song", renamedOverWithOtherBytes,
                                     MultipleCleanService::SkippedCopy::Reason::KeptChanged},
                      HelperDeedCase{"TheKeptCopyOverwrittenUnderItsSizeAndDate", "Music/song", rewriteUnderSizeAndDate,
                                     MultipleCleanService::SkippedCopy::Reason::KeptChanged},
                      HelperDeedCase{"TheTickedCopyOverwrittenUnderItsSizeAndDate", "Backup/song",
                                     rewriteUnderSizeAndDate, MultipleCleanService::SkippedCopy::Reason::Changed}),
    [](const auto &info) { return std::string(info.param.name); });

// A folder copy only the helper may delete: it loses only what was
// compared, while the kept twin holds each entry's twin as compared.
struct HelperFolderCase {
    const char *name;
    // Empty when nothing is to change, and tested before the call because calling an empty
    // std::function throws.
    std::function<void(const Fixture &)> change; // after the clean's last look
    QStringList stay;                            // under Backup/site
    std::optional<MultipleCleanService::SkippedCopy::Reason> reason;
};

void PrintTo(const HelperFolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class FolderAtTheHelpersDeedTest : public ThroughTheHelperTest, public ::testing::WithParamInterface<HelperFolderCase>
{};

// Two folders of equal content form the set, and the change lands as the helper's request goes
// out. The kept folder must keep its two files in all cases, and the ticked one must stand exactly
// when a reason is expected.
TEST_P(FolderAtTheHelpersDeedTest, AFolderCopyLosesOnlyWhatItsTwinHoldsAsCompared)
{
    // The two sizes become the files part0 and part1 in each folder, which the checks below look
    // for by name.
    auto site = Fixture::parent(QStringLiteral("site"), 0,
                                {m_fixture.folder(QStringLiteral("Work/site"), {3000, 5000}, 0, 0),
                                 m_fixture.folder(QStringLiteral("Backup/site"), {3000, 5000}, 1, 1, false)});

    cleanChangingAtTheRequest(site, [this] {
        if (GetParam().change)
            GetParam().change(m_fixture);
    });

    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Work/site/part0")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Work/site/part1")));
    EXPECT_EQ(m_fixture.exists(QStringLiteral("Backup/site")), GetParam().reason.has_value());
    for (const QString &stays : GetParam().stay)
        EXPECT_TRUE(m_fixture.exists(QStringLiteral("Backup/site/") + stays)) << stays.toStdString();
    // The reasons are gathered into a list so that their number counts too: a folder held back
    // gives one outcome, not one for each file in it.
    QList<MultipleCleanService::SkippedCopy::Reason> reasons;
    for (const MultipleCleanService::SkippedCopy &copy : m_screen->copiesLeft())
        reasons << copy.reason;
    EXPECT_EQ(reasons,
              GetParam().reason ? QList{*GetParam().reason} : QList<MultipleCleanService::SkippedCopy::Reason>{});
}

INSTANTIATE_TEST_SUITE_P(Changes, FolderAtTheHelpersDeedTest,
                         ::testing::Values(HelperFolderCase{"NothingChanges", {}, {}, std::nullopt},
                                           HelperFolderCase{"AFileOfTheKeptTwinOverwritten",
                                                            [](const Fixture &f) {
                                                                // One overwritten file in the kept folder holds back
                                                                // the whole ticked folder: part0 stays as well,
                                                                // though its own twin was not touched.
                                                                rewriteUnderSizeAndDate(
                                                                    f.path(QStringLiteral("Work/site/part1")));
                                                            },
                                                            {"part0", "part1"},
                                                            MultipleCleanService::SkippedCopy::Reason::KeptChanged},
                                           HelperFolderCase{"AFileWrittenIntoTheTickedCopy",
                                                            [](const Fixture &f) {
                                                                // This file has no twin in the kept folder, so
                                                                // removing it with the rest would lose the only
                                                                // copy. The compared files beside it must stay too.
                                                                testsupport::writeFile(
                                                                    f.path(QStringLiteral("Backup/site/late")),
                                                                    "only here");
                                                            },
                                                            {"part0", "part1", "late"},
                                                            MultipleCleanService::SkippedCopy::Reason::Changed}),
                         [](const auto &info) { return std::string(info.param.name); });

// The large-and-old-files screen's round: scan a home folder, check, clean
// through the helper, rebuild the four categories from what is left.
TEST_F(CleanEndToEndTest, LargeAndOldFilesFromAScanAreCleanedAndRebuilt)
{
    useRealHelper();
    constexpr qint64 MiB = 1024 * 1024;
    const QString home = m_fixture.root();
    // The provider holds its own copy of the path, so it does not depend on this test's local
    // variable.
    FolderInfo::setUserHomeDirectoryProvider([home] { return home; });
    // Used as a scope guard: a shared_ptr given a deleter runs it at the end of its life even when
    // the pointer is null. The default home is thus restored on an early return as well.
    const std::shared_ptr<void> restoreHome(nullptr, [](void *) { FolderInfo::setUserHomeDirectoryProvider({}); });
    // The files of 150 and 120 MiB must land in the first category, those of 6 and 8 MiB in the
    // second. Each pair gives one file to clean and one to keep.
    for (const auto &[name, size] : {std::pair{"Videos/huge.mkv", 150 * MiB}, std::pair{"Downloads/big.iso", 120 * MiB},
                                     std::pair{"Documents/report.pdf", 6 * MiB}, std::pair{"Music/set.flac", 8 * MiB}})
        testsupport::writeSized(m_fixture.path(QString::fromLatin1(name)), size);
    FeatureInfo feature = largeAndOldFeature();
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
    // The scan works on its own queue and its callbacks refer to locals of this test, so the test
    // waits for the final callback before using the results.
    ASSERT_TRUE(testsupport::spinUntil([&] { return scanned; }));
    const auto &large = feature.categoryInfo.at(0).details;
    const auto &medium = feature.categoryInfo.at(1).details;
    ASSERT_EQ(large.size(), 2);
    ASSERT_EQ(medium.size(), 2);
    const DetailInfoRef huge = named(large, QStringLiteral("huge.mkv"));
    const DetailInfoRef report = named(medium, QStringLiteral("report.pdf"));
    huge->state = 1;
    // One file for each half: the huge one goes through the helper, the report in process.
    huge->canModify = false;
    report->state = 1;

    MultipleCleanService::LargeAndOldFilesCleanModel(feature.finder, feature.categoryInfo, m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_EQ(m_screen->allFinishCount(), 1);
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Videos/huge.mkv")));
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Documents/report.pdf")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Downloads/big.iso")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Music/set.flac")));
    // The helper's file gives no progress report, so the single one is the report's 6 MiB. As the
    // sole in-process item it fills that half at once: 1/1 halved is 0.5.
    ASSERT_EQ(m_screen->progresses().size(), 1);
    EXPECT_EQ(m_screen->progresses().first().size, 6 * MiB);
    EXPECT_EQ(m_screen->percents(), QList<float>{0.5f});

    // The rebuild starts from the lists the clean handed back, so a record wrongly left in them
    // would show here as a second entry.
    const QList<CategoryInfo> rebuilt = LargeAndOldFileService::filterAllFile(m_screen->finished());
    ASSERT_EQ(rebuilt.at(0).details.size(), 1);
    ASSERT_EQ(rebuilt.at(1).details.size(), 1);
    EXPECT_TRUE(rebuilt.at(0).details.first()->url.toString().endsWith(QStringLiteral("big.iso")));
    // Alone in its category now, the remaining file has to carry the id of the first place.
    EXPECT_EQ(rebuilt.at(0).details.first()->id2, QStringLiteral("0"));
    EXPECT_TRUE(rebuilt.at(1).details.first()->url.toString().endsWith(QStringLiteral("set.flac")));
}

// "Cleaned" is what left the disk, whichever half removes the item: its
// blocks when this was its last name, a sparse file's blocks and not its
// length, a folder's files but those named elsewhere too.
struct FreedRoad {
    const char *name;
    bool throughHelper;
    // Makes the item at the first path. The second path is a folder outside the item where a
    // builder may put another name of a file in it.
    void (*make)(const QString &item, const QString &elsewhere);
};

// The 300,000 bytes have a second name outside the item. Removing the item takes away one name and
// leaves the blocks in use, so the file's size must not be counted as freed.
void makeLinkedFile(const QString &item, const QString &elsewhere)
{
    testsupport::writeFile(item, QByteArray(300'000, 'l'));
    testsupport::hardLink(item, elsewhere + QStringLiteral("/linked"));
}

// The file is 157,286,400 bytes long but occupies far less, so a count by length would be plainly
// too high.
void makeSparseFile(const QString &item, const QString &)
{
    testsupport::writeSparse(item, 150 * 1024 * 1024, 10'000);
}

// Puts the kinds together in one folder: own.db counts with its blocks, the sparse image with its
// few blocks instead of its 80 MiB length, and shared.bin not at all, because its other name
// remains.
void makeMixedFolder(const QString &item, const QString &elsewhere)
{
    testsupport::writeFile(item + QStringLiteral("/own.db"), QByteArray(70'000, 'o'));
    testsupport::writeSparse(item + QStringLiteral("/deep/sparse.img"), 80 * 1024 * 1024, 2000);
    testsupport::writeFile(item + QStringLiteral("/deep/shared.bin"), QByteArray(200'000, 's'));
    testsupport::hardLink(item + QStringLiteral("/deep/shared.bin"), elsewhere + QStringLiteral("/shared.bin"));
}

class CleanFreedTest : public CleanEndToEndTest, public ::testing::WithParamInterface<FreedRoad>
{};

TEST_P(CleanFreedTest, TheCleanReportsTheBytesThatLeftTheDisk)
{
    const FreedRoad &road = GetParam();
    if (road.throughHelper)
        useRealHelper();
    // It lies inside the fixture's root, so the later measure of the root still counts the second
    // names. It is outside Junk, so the walk there finds the item alone.
    const QString elsewhere = m_fixture.path(QStringLiteral("elsewhere"));
    testsupport::makeDir(elsewhere);
    road.make(m_fixture.path(QStringLiteral("Junk/item")), elsewhere);
    // A fatal failure inside the builder leaves just the builder, so the test has to ask for it
    // here before it works on an item that may be incomplete.
    if (HasFatalFailure())
        return;
    QList<DetailInfoRef> records = walkOneLevel(m_fixture.path(QStringLiteral("Junk")));
    ASSERT_EQ(records.size(), 1);
    records.first()->state = 1;
    // This flag picks the half that removes the item. The expected number is the same either way.
    records.first()->canModify = !road.throughHelper;
    // Both measures are taken before the clean: what should leave can no longer be read from the
    // item once it is gone, and the root's total is needed for the difference afterwards.
    const qint64 leaving = testsupport::leavingBytes(m_fixture.path(QStringLiteral("Junk/item")));
    const qint64 usedBefore = testsupport::usedBytes(m_fixture.root());

    CleanServices::cleanModule(3, {category(0, QStringLiteral("Junk"), records)}, m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Junk/item")));
    EXPECT_TRUE(m_screen->helperFailures().isEmpty());
    EXPECT_EQ(m_screen->freedReports(), QList<qint64>{leaving});
    // A second check that does not rest on the clean's report: the root's use of the disk must
    // have fallen by the same amount that was expected to leave.
    EXPECT_EQ(leaving, usedBefore - testsupport::usedBytes(m_fixture.root())) << "as du sees it";
    EXPECT_TRUE(m_screen->freedInOrder());
}

// Each kind of item runs through both halves, so a difference between their ways of counting would
// fail one case of a pair.
INSTANTIATE_TEST_SUITE_P(Items, CleanFreedTest,
                         ::testing::Values(FreedRoad{"LinkedFileInProcess", false, &makeLinkedFile},
                                           FreedRoad{"LinkedFileThroughTheHelper", true, &makeLinkedFile},
                                           FreedRoad{"SparseFileInProcess", false, &makeSparseFile},
                                           FreedRoad{"SparseFileThroughTheHelper", true, &makeSparseFile},
                                           FreedRoad{"FolderInProcess", false, &makeMixedFolder},
                                           FreedRoad{"FolderThroughTheHelper", true, &makeMixedFolder}),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder left for a mount inside it still lost the rest: "Cleaned" counts
// that, whichever half removed it.
class FreedAroundAMountTest : public CleanEndToEndTest, public ::testing::WithParamInterface<bool>
{};

// The item holds a file and a mount. The file must go and be counted, and what lies on the mount
// must stay.
TEST_P(FreedAroundAMountTest, WhatWentBesideTheMountIsCounted)
{
    const bool throughHelper = GetParam();
    if (throughHelper)
        useRealHelper();
    testsupport::writeFile(m_fixture.path(QStringLiteral("Junk/item/blob")), QByteArray(70'000, 'b'));
    testsupport::makeDir(m_fixture.path(QStringLiteral("Junk/item/share")));
    Mounted mount(QString(), m_fixture.path(QStringLiteral("Junk/item/share")));
    // Without the rights to mount there is nothing to test, so the case is skipped and not failed.
    if (!mount.mounted())
        GTEST_SKIP() << "needs root and a mount";
    // Written after the mount is in place, so the file lies on the mounted file system and not in
    // the folder beneath it.
    testsupport::writeFile(m_fixture.path(QStringLiteral("Junk/item/share/remote.dat")), "remote");
    QList<DetailInfoRef> records = walkOneLevel(m_fixture.path(QStringLiteral("Junk")));
    ASSERT_EQ(records.size(), 1);
    records.first()->state = 1;
    records.first()->canModify = !throughHelper;
    // Just the blob is measured, because the folder and the mount inside it stay.
    const qint64 leaving = testsupport::leavingBytes(m_fixture.path(QStringLiteral("Junk/item/blob")));

    CleanServices::cleanModule(3, {category(0, QStringLiteral("Junk"), records)}, m_screen);

    ASSERT_TRUE(m_screen->waitForAllFinish());
    EXPECT_FALSE(m_fixture.exists(QStringLiteral("Junk/item/blob")));
    EXPECT_TRUE(m_fixture.exists(QStringLiteral("Junk/item/share/remote.dat")));
    EXPECT_EQ(m_screen->freedReports(), QList<qint64>{leaving});
    // What the folder still lists is checked for the in-process half alone.
    if (throughHelper)
        return;
    // The folder stays listed with what it still holds, not what went.
    const QList<CategoryInfo> left = m_screen->finished();
    ASSERT_EQ(left.size(), 1);
    ASSERT_EQ(left.first().details.size(), 1);
    EXPECT_EQ(left.first().details.first()->size,
              FolderServices::calculateSize(QUrl::fromLocalFile(m_fixture.path(QStringLiteral("Junk/item"))),
                                            DetailKind::Folder));
    // The blob alone was 70,000 bytes, so a record that kept its scanned size could not be below
    // that. This catches a stale size even if both sides of the comparison above were wrong in the
    // same way.
    EXPECT_LT(left.first().details.first()->size, 70'000);
}

// The parameter is the bare choice of half, so the names are made here to tell the two runs apart.
INSTANTIATE_TEST_SUITE_P(Halves, FreedAroundAMountTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "ThroughTheHelper" : "InProcess"); });

} // namespace
