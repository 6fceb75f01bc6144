/*
 * Checks the mail attachment scan in two stages: reading folder identifiers from Mail's property
 * list, then walking the attachment folders those identifiers name. The first suite calls the
 * identifier reader alone with well-formed, odd and broken lists. The second lays out a mail
 * folder on disk, runs the whole scan through the shared harness and inspects the recorded events
 * and per-category results. Property list and files must be in place before the scan starts,
 * because the identifiers decide which folders count.
 */
#include "JunkFixtures.h"

#include "engines/scanners/EmailJunkService.h"

using namespace junkfixtures;
using testsupport::makeDir;
using testsupport::writeFile;
using testsupport::writeSized;
using Location = Paths::Location;

namespace {

// Wraps the static scan function in an object that can be handed to runScan as a value. The pack
// is not forwarded, so the scan receives its arguments as lvalues.
const auto email = [](auto &&...args) { EmailJunkService::scanEmailJunk(args...); };

QVariantMap persistence(const QVariantMap &identifiers)
{
    return {{"LastUsedVersionDirectoryName", "V5"}, {"VersionDirectoryIdentifiers", identifiers}};
}

// The write step receives the property list's path and may leave it absent. The expected list must
// be in sorted order, because the test sorts what it gets before comparing.
struct IdCase {
    const char *name;
    std::function<void(const QString &plistPath)> write;
    QStringList expected;
};

class MailIdentifiersTest : public JunkHome, public ::testing::WithParamInterface<IdCase>
{};

} // namespace

TEST_P(MailIdentifiersTest, ReadsTheTextValuesOfTheIdentifierDictionaries)
{
    layOut(Paths::Table::MacOS);
    const QString mail = at(Location::Mail);
    // The mail folder exists in each case, so "Missing" differs from the others by the absent
    // property list alone.
    makeDir(mail);
    GetParam().write(at(Location::MailPersistenceInfo));
    QStringList ids = EmailJunkService::getMailAttachmentsDirectoryId(folderURL(mail));
    ids.sort();
    EXPECT_EQ(ids, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MailIdentifiersTest,
    ::testing::Values(
        IdCase{"TextValuesOnly",
               [](const QString &p) {
                   // The number 7 is not text and must be dropped, leaving A1 and B2 from three
                   // entries.
                   writePlist(p, persistence({{"a", "A1"}, {"b", "B2"}, {"n", qint64(7)}}));
               },
               {"A1", "B2"}},
        IdCase{"EveryMatchingKey",
               [](const QString &p) {
                   // Two keys containing the identifier text contribute one value each, X and Y.
                   // The account dictionary has the same shape under an unrelated key, so Z must
                   // not appear.
                   writePlist(p,
                              QVariantMap{{"VersionDirectoryIdentifiers", QVariantMap{{"x", "X"}}},
                                          {"OldVersionDirectoryIdentifiers", QVariantMap{{"y", "Y"}}},
                                          {"AccountDirectories", QVariantMap{{"z", "Z"}}}});
               },
               {"X", "Y"}},
        IdCase{"ValueNotADictionary",
               [](const QString &p) {
                   writePlist(p, QVariantMap{{"VersionDirectoryIdentifiers", "A1"}});
               },
               {}},
        IdCase{"NotADictionary", [](const QString &p) { writePlist(p, QVariantList{"A1"}); }, {}},
        IdCase{"Malformed", [](const QString &p) { writeFile(p, "<?xml version=\"1.0\"?><plist><dict><key>"); }, {}},
        IdCase{"Missing", [](const QString &) {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

class EmailJunkTest : public JunkHomeByTable
{};

} // namespace

TEST_P(EmailJunkTest, AttachmentFilesBelowTheNamedDataFoldersAreItems)
{
    // Mail lives in ~/Library/Mail on a Mac; the Linux layout has no Mail, so
    // the registry's Mac root is simply missing there.
    const QString mail = home("Library/Mail");
    writePlist(mail + "/PersistenceInfo.plist", persistence({{"a", "A1"}, {"n", qint64(3)}}));
    // Only this file and the one in the Slides.key folder may count: 100 + 40 = 140. The hidden
    // file would raise the total to 1140. XA1 merely ends in a known identifier, so folder names
    // have to match whole, and Messages is outside the attachment folder.
    writeSized(mail + "/V5/A1/Data/Attachments/7/2/report.pdf", 100);
    writeSized(mail + "/V5/A1/Data/Attachments/7/.hidden.pdf", 1000);
    writeSized(mail + "/V5/A1/Data/Attachments/8/Slides.key/Data/page.bin", 40);
    writeSized(mail + "/V5/XA1/Data/Attachments/x.pdf", 10);
    writeSized(mail + "/V5/A1/Data/Messages/1.emlx", 10);
    writeSized(home("Library/Mail Downloads/opened.pdf"), 5);

    const FeatureInfo f = junkFeature(
        2, {{CategoryKind::EmailAttachment, 0, {mail}}, {CategoryKind::Clean, 0, {home("Library/Mail Downloads")}}});
    auto log = runScan(email, f, "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
    const auto attachments = byPath(log->results[0].first, mail);
    EXPECT_EQ(
        attachments.keys(),
        (QStringList{"V5/A1/Data/Attachments/7/2/report.pdf", "V5/A1/Data/Attachments/8/Slides.key/Data/page.bin"}));
    EXPECT_EQ(log->results[0].second->fileSize, 140);
    EXPECT_EQ(byPath(log->results[1].first, home("Library/Mail Downloads")).keys(), QStringList{"opened.pdf"});
    const auto singles = log->of('s');
    ASSERT_EQ(singles.size(), 2u);
    EXPECT_EQ(log->events.back().what, 'd');
    // Two categories share the progress equally, so the first one reports 1/2.
    ASSERT_EQ(log->of('%').size(), 2u);
    EXPECT_FLOAT_EQ(log->of('%')[0].share, 0.5f);
}

// The attachment is on disk, but without identifiers no folder is named, so nothing is listed. The
// category must still report its end, with a count of 0.
TEST_P(EmailJunkTest, WithoutPersistenceInfoTheAttachmentCategoryEndsEmpty)
{
    const QString mail = home("Library/Mail");
    writeSized(mail + "/V5/A1/Data/Attachments/1/a.pdf", 10);
    auto log = runScan(email, junkFeature(2, {{CategoryKind::EmailAttachment, 0, {mail}}}), "pro");
    ASSERT_EQ(log->doneCalls, 1);
    EXPECT_TRUE(log->results[0].first.isEmpty());
    EXPECT_EQ(log->of('s')[0].b, 0);
}

TEST_P(EmailJunkTest, TheLayoutsMailFolderIsWhereTheScanLooks)
{
    const QString mail = at(Location::Mail);
    if (mail.isEmpty()) {
        // No Mail on this layout: its category has no root and still ends.
        auto log = runScan(email, junkFeature(2, {{CategoryKind::EmailAttachment, 0, {}}}), "pro");
        EXPECT_EQ(log->doneCalls, 1);
        EXPECT_TRUE(log->results[0].first.isEmpty());
        return;
    }
    writePlist(at(Location::MailPersistenceInfo), persistence({{"a", "ID"}}));
    // The property list names V5 as last used, yet the file below V9 must be found: the identifier
    // selects the folder, not the version name.
    writeSized(mail + "/V9/ID/Data/Attachments/x/y.png", 3);
    auto log = runScan(email, junkFeature(2, {{CategoryKind::EmailAttachment, 0, {mail}}}), "pro");
    EXPECT_EQ(log->results[0].first.size(), 1);
}

TEST_P(EmailJunkTest, OnlyTheProVariantScans)
{
    const QString mail = home("Library/Mail");
    writePlist(mail + "/PersistenceInfo.plist", persistence({{"a", "A1"}}));
    writeSized(mail + "/V5/A1/Data/Attachments/1/a.pdf", 10);
    // Any waiting caller still needs the done call and the end state, even though this variant
    // produces no category results.
    auto log = runScan(email, junkFeature(2, {{CategoryKind::EmailAttachment, 0, {mail}}}), "regular");
    EXPECT_EQ(log->doneCalls, 1);
    EXPECT_TRUE(log->results.isEmpty());
    EXPECT_TRUE(log->of('p').empty());
    EXPECT_EQ(log->stateAtDone, int(ScanState::end));
}

INSTANTIATE_TEST_SUITE_P(Layouts, EmailJunkTest, ::testing::Values(Paths::Table::MacOS, Paths::Table::Linux),
                         tableName);
