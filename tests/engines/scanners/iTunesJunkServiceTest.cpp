/*
 * Scans device backup folders laid out in a fixture home and checks how iTunesJunkService names,
 * sizes and numbers them and when it reports the end. SetUp puts the Mac folder layout in place,
 * points TMPDIR at a scratch folder and creates the backup root. A test then writes backups below
 * that root, passes them as category roots to runScan and reads records and events from the log.
 * Names come from the Display Name entry of a backup's Info.plist, with the folder name as the
 * fallback.
 */
#include "JunkFixtures.h"

#include "engines/scanners/iTunesJunkService.h"

#include <QDir>

using namespace junkfixtures;
using testsupport::makeDir;
using testsupport::writeFile;
using testsupport::writeSized;
using Location = Paths::Location;

namespace {

const auto backups = [](auto &&...args) { iTunesJunkService::scaniTunesJunk(args...); };

// Runs each test with the temporary folder of the process inside the
// fixture, so the copies the scan makes can be looked for.
class iTunesJunkTest : public JunkHome
{
protected:
    // The order matters: the base class has to run first because tmp is used here, the Mac table
    // is chosen before at() looks up the backup folder, and the old TMPDIR is read before it is
    // overwritten.
    void SetUp() override
    {
        JunkHome::SetUp();
        layOut(Paths::Table::MacOS);
        m_oldTmp = qgetenv("TMPDIR");
        scratch = tmp.path() + "/scratch";
        makeDir(scratch);
        qputenv("TMPDIR", QFile::encodeName(scratch));
        root = at(Location::MobileSyncBackup);
        makeDir(root);
    }
    void TearDown() override
    {
        // qgetenv gives an empty array both for an unset and for an empty variable, so both cases
        // end as unset.
        if (m_oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
        JunkHome::TearDown();
    }

    QStringList leftInScratch() const
    {
        // Hidden entries are listed too, so a leftover whose name starts with a dot does not go
        // unnoticed.
        return QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString root;
    QString scratch;

private:
    QByteArray m_oldTmp;
};

// One form of Info.plist and the title it must lead to. write gets the path of the backup folder
// and may leave it untouched, as in NoInfoPlist.
struct NameCase {
    const char *name;
    std::function<void(const QString &backup)> write;
    const char *title; // "<folder>" for the folder's own name
};

class BackupNameTest : public iTunesJunkTest, public ::testing::WithParamInterface<NameCase>
{};

} // namespace

TEST_P(BackupNameTest, ABackupIsNamedAfterItsDevice)
{
    const QString backup = root + "/00008030-001A";
    writeSized(backup + "/Manifest.db", 500);
    GetParam().write(backup);
    auto log = runScan(backups, junkFeature(4, {{CategoryKind::Clean, 1, {root}}}), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto &records = log->results[0].first;
    ASSERT_EQ(records.size(), 1);
    // An empty title is a real expectation of two cases, so the fallback to the folder name needs
    // its own marker instead of an empty string.
    const QString expected = QString(GetParam().title) == "<folder>" ? "00008030-001A" : GetParam().title;
    EXPECT_EQ(records[0]->title, expected);
    // Info.plist adds its own bytes to the 500 of Manifest.db, so only a lower bound can be given.
    EXPECT_GE(records[0]->size, 500);
    EXPECT_EQ(records[0]->kind, DetailKind::Folder);
    EXPECT_EQ(records[0]->state, 1);
    // Checked for the broken plists as well, so a copy has to be removed even when reading it
    // fails.
    EXPECT_TRUE(leftInScratch().isEmpty()) << leftInScratch().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Plists, BackupNameTest,
    ::testing::Values(NameCase{"DisplayName",
                               [](const QString &b) {
                                   writePlist(
                                       b + "/Info.plist",
                                       QVariantMap{{"Display Name", "Ada's iPhone"}, {"Product Name", "iPhone"}});
                               },
                               "Ada's iPhone"},
                      NameCase{"NoInfoPlist", [](const QString &) {}, "<folder>"},
                      NameCase{"Malformed",
                               [](const QString &b) { writeFile(b + "/Info.plist", "not a property list"); },
                               "<folder>"},
                      NameCase{"NotADictionary",
                               [](const QString &b) { writePlist(b + "/Info.plist", QVariantList{"x"}); }, "<folder>"},
                      NameCase{"NoDisplayName",
                               [](const QString &b) {
                                   // A readable dictionary without the entry gives an empty title.
                                   // The folder name is used only when no dictionary can be read,
                                   // as in the cases above.
                                   writePlist(b + "/Info.plist", QVariantMap{{"x", 1}});
                               },
                               ""},
                      NameCase{"DisplayNameNotText",
                               [](const QString &b) {
                                   // The number is not turned into the text "5"; a value that is
                                   // not a string counts like a missing one.
                                   writePlist(b + "/Info.plist", QVariantMap{{"Display Name", qint64(5)}});
                               },
                               ""},
                      NameCase{"InfoPlistIsAFolder", [](const QString &b) { makeDir(b + "/Info.plist"); }, "<folder>"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(iTunesJunkTest, BackupsAreNumberedAndSummedAndOtherItemsKeepTheirNames)
{
    writePlist(root + "/A/Info.plist", QVariantMap{{"Display Name", "Phone"}});
    writeSized(root + "/A/data", 100);
    writePlist(root + "/B/Info.plist", QVariantMap{{"Display Name", "Pad"}});
    writeSized(root + "/B/data", 200);
    const QString updates = home("Library/iTunes/iPhone Software Updates");
    // This folder has a valid Display Name too, but lies outside the backup root, so its record
    // must keep the folder name X.
    writePlist(updates + "/X/Info.plist", QVariantMap{{"Display Name", "never"}});
    auto log = runScan(backups, junkFeature(4, {{CategoryKind::Clean, 0, {root}}, {CategoryKind::Clean, 0, {updates}}}),
                       "pro");
    ASSERT_EQ(log->doneCalls, 1);
    const auto &records = log->results[0].first;
    ASSERT_EQ(records.size(), 2);
    QStringList titles{records[0]->title, records[1]->title};
    // The order in which the two backups are found is not fixed, so the titles are sorted before
    // comparing, while findex must follow the list as delivered.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Pad", "Phone"}));
    EXPECT_EQ(records[0]->findex, 0);
    EXPECT_EQ(records[1]->findex, 1);
    EXPECT_EQ(log->results[1].first.size(), 1);
    EXPECT_EQ(log->results[1].first[0]->title, "X");
    const auto singles = log->of('s');
    ASSERT_EQ(singles.size(), 2u);
    // Either category may finish first; the event of category 0 is picked by its index in a, and
    // its b is the size total.
    const qint64 first = singles[0].a == 0 ? singles[0].b : singles[1].b;
    EXPECT_EQ(first, records[0]->size + records[1]->size);
    EXPECT_NEAR(log->shares(), 1.0f, 1e-5);
}

TEST_F(iTunesJunkTest, ACategoryWithoutRootsFinishesEmptyWhileTheOthersWalk)
{
    // Thirty folders give the second category real work, while the first has nothing to walk and
    // can finish at once.
    for (int i = 0; i < 30; ++i)
        writeSized(root + QString("/B%1/data").arg(i), 10);
    auto log =
        runScan(backups, junkFeature(4, {{CategoryKind::Clean, 0, {}}, {CategoryKind::Clean, 0, {root}}}), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
    ASSERT_EQ(log->results.size(), 2);
    EXPECT_TRUE(log->results[0].first.isEmpty());
    EXPECT_EQ(log->results[1].first.size(), 30) << "done waited for the walking category";
    EXPECT_EQ(log->of('s').size(), 2u);
    EXPECT_NEAR(log->shares(), 1.0f, 1e-5);
    EXPECT_EQ(log->events.back().what, 'd');
}

// A backup is present, so the empty results come from the version and not from a lack of files.
TEST_F(iTunesJunkTest, OnlyTheProVariantScans)
{
    writeSized(root + "/A/data", 1);
    auto log = runScan(backups, junkFeature(4, {{CategoryKind::Clean, 0, {root}}}), "regular");
    EXPECT_EQ(log->doneCalls, 1);
    EXPECT_TRUE(log->results.isEmpty());
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
}

TEST_F(iTunesJunkTest, OnLinuxTheBackupFolderIsMissingAndTheScanEndsEmpty)
{
    // Replaces the Mac layout that SetUp chose; this has to happen before the scan starts.
    layOut(Paths::Table::Linux);
    // the registry's Mac location, under a Linux home
    const QString macRoot = home("Library/Application Support/MobileSync/Backup");
    auto log = runScan(backups, junkFeature(4, {{CategoryKind::Clean, 0, {macRoot}}}), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_TRUE(log->results[0].first.isEmpty());
}
