/*
 * Runs HideService over real files in the fixture's home and vault folders: hiding into the vault,
 * encrypting in place, showing, resetting and previewing. SetUp creates a fresh index and opens it
 * into `dict`; a test then writes a user file, gets a record for it through `protect` or
 * `newRecord`, and passes that record with `dict` to the service. Results are judged in three
 * places that have to agree: the files on disk, the record, and the index read back from disk.
 * Failures are mostly produced by a step hook that can refuse a single file operation or change
 * the disk just before it, so that the undo paths run as well.
 */
#include "HiderFixture.h"

#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using HideKind = HideService::HideKind;
using Step = HideService::Step;

namespace {

// 14 + 5000 + 3 = 5017 bytes. The first 14 are readable text that isSealedCopyOf looks for in
// sealed data, and the distinct ending makes a cut-off result compare unequal.
const QByteArray kContent = QByteArray("private bytes ") + QByteArray(5000, 'x') + "end";

QString pathOf(const QUrl &url)
{
    return HideService::handleURLToString(url);
}

// True when `sealed` opens under the fixture's passcode to exactly `plain` and does not show its
// first 14 bytes. The search is skipped for shorter contents: every byte array contains the empty
// one, and a single "x" may turn up in sealed bytes by chance.
bool isSealedCopyOf(const QByteArray &sealed, const QByteArray &plain)
{
    return (plain.size() < 14 || !sealed.contains(plain.left(14)))
        && PasswordContainer::decrypt(sealed, HiderFixture::kPasscode) == plain;
}

// Common base of the tests here. It pairs an index on disk with its opened form, so a test can
// compare what a call did in memory with what it stored.
class HideFiles : public HiderFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base fixture goes first, and the index has to exist before it can
        // be opened.
        HiderFixture::SetUp();
        createIndex();
        dict = openIndex();
    }

    // Every step on a path under `folder` is refused, as in a read-only folder.
    void makeReadOnly(const QString &folder,
                      QList<Step> steps = {Step::WriteTemporary, Step::Publish, Step::RemoveSource, Step::CreateFolder})
    {
        // The hook returns true to let a step go ahead and false to refuse it. It captures by
        // value because it is called after this function has returned. The added '/' keeps a
        // sibling such as "Documents2" from matching "Documents", while the equality test lets a
        // single file be passed as `folder`.
        HideService::setStepHookForTesting([folder, steps](Step step, const QString &path) {
            return !(steps.contains(step) && (path == folder || path.startsWith(folder + '/')));
        });
    }

    // The opened index, handed to the service calls that change it. A fresh openIndex() shows what
    // really reached the disk.
    QVariantMap dict;
};

} // namespace

// The parameter is the content of the file that makes the trip.
class HideRoundTrip : public HideFiles, public ::testing::WithParamInterface<QByteArray>
{};

// Follows one item through hide, show, hide and reset. After each change of state both the record
// and its stored entry are checked, because a flag changed in only one of them would mislead the
// next session.
TEST_P(HideRoundTrip, HiddenShownHiddenAgainAndReset)
{
    const QByteArray content = GetParam();
    const QString file = userFile("Documents/photo.jpg", content);
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    ASSERT_TRUE(info);
    // Kept as a string so that the later steps can check this very place, whatever happens to the
    // record.
    const QString item = pathOf(info->encryptPath);
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(vaultItems(), QStringList{QFileInfo(item).fileName()});
    EXPECT_EQ(mode(item), 0600u);
    EXPECT_TRUE(isSealedCopyOf(read(item), content));

    // The last argument is the wanted state: false shows the file, true hides it, and `showOrHide`
    // ends up with the same value.
    ASSERT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(true, QString()));
    EXPECT_EQ(read(file), content);
    EXPECT_FALSE(exists(item));
    EXPECT_FALSE(info->showOrHide);
    EXPECT_FALSE(stored(HideKind::hide, info->finder())->showOrHide);

    ASSERT_EQ(HideService::setShowOrHide(dict, *info, true), HideResult(true, QString()));
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(isSealedCopyOf(read(item), content)); // the same vault name as before
    EXPECT_TRUE(stored(HideKind::hide, info->finder())->showOrHide);

    // Despite its name, this call puts the plain file back in its place and drops the entry; the
    // user's file is not deleted.
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(true, QString()));
    EXPECT_EQ(read(file), content);
    EXPECT_TRUE(vaultItems().isEmpty());
    EXPECT_TRUE(HideService::getHideInfo(openIndex()).isEmpty());
    // Looking at the whole vault folder and not just the items also catches leftover temporary
    // files: only the index and "hide.previous" may remain.
    EXPECT_EQ(vaultEntries(), (QStringList{"hide", "hide.previous"}));
}

// Empty, small, and more than one chunk of the container.
INSTANTIATE_TEST_SUITE_P(Contents, HideRoundTrip, ::testing::Values(QByteArray(), QByteArray("x"), kContent));

// With the encrypt kind the sealed data replaces the file at its own path, so nothing is added to
// the vault and the path exists in both states. The contents, not the file's existence, tell which
// state it is in.
TEST_F(HideFiles, EncryptedInPlaceShownEncryptedAgainAndReset)
{
    // Mode 0640 is chosen to differ from the 0600 of vault items, so the later checks prove that
    // the file's own mode is carried over each replacement.
    const QString file = userFile("Documents/plan.txt", kContent);
    ::chmod(QFile::encodeName(file).constData(), 0640);
    const HideInfoRef info = protect(file, HideKind::encrypt, dict);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->encryptPath, info->originalPath);
    EXPECT_TRUE(isSealedCopyOf(read(file), kContent));
    EXPECT_EQ(mode(file), 0640u);
    EXPECT_TRUE(vaultItems().isEmpty());

    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(read(file), kContent);
    EXPECT_EQ(mode(file), 0640u);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, true).first);
    EXPECT_TRUE(isSealedCopyOf(read(file), kContent));

    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(true, QString()));
    EXPECT_EQ(read(file), kContent);
    EXPECT_TRUE(HideService::getEncryptInfo(openIndex()).isEmpty());
    // Hidden files are listed too, so a temporary dot file left next to the original would fail
    // the test.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.txt"});
}

TEST_F(HideFiles, AWrongPasscodeOpensNothingAndChangesNothing)
{
    const QString hidden = userFile("Documents/a.txt", kContent);
    const QString encrypted = userFile("Documents/b.txt", kContent);
    const HideInfoRef a = protect(hidden, HideKind::hide, dict);
    const HideInfoRef b = protect(encrypted, HideKind::encrypt, dict);
    // Both sealed forms are read before the passcode changes, so the failed calls can be shown to
    // have left them byte for byte the same.
    const QByteArray item = read(pathOf(a->encryptPath));
    const QByteArray sealedInPlace = read(encrypted);

    // Items sealed under another passcode than the index's.
    resealIndex("not the passcode");
    ASSERT_TRUE(HideService::setHidePassword("not the passcode"));
    EXPECT_EQ(HideService::setShowOrHide(dict, *a, false), HideResult(false, "get encrypt file fail"));
    EXPECT_FALSE(HideService::setShowOrHide(dict, *b, false).first);
    EXPECT_FALSE(HideService::previewCopy(*a).has_value());
    EXPECT_FALSE(exists(hidden));
    EXPECT_EQ(read(pathOf(a->encryptPath)), item);
    EXPECT_EQ(read(encrypted), sealedInPlace);
    EXPECT_TRUE(a->showOrHide);
    EXPECT_EQ(vaultItems().size(), 1);
    // No partly opened copy may stay behind. QDir::isEmpty also holds when the folder does not
    // exist, so the check does not depend on whether a preview got as far as creating it.
    EXPECT_TRUE(QDir(HideService::vaultFolder() + "/tempHideFile").isEmpty());
}

// One case of a reset into a folder where other files may have taken the name in the meantime.
struct Occupied {
    const char *name;
    QStringList taken; // names that exist at reset time, the original's own first
    const char *expected;
};

class ResetToFreeName : public HideFiles, public ::testing::WithParamInterface<Occupied>
{};

// The file must come back under the first free name, and the newcomers must keep their own
// contents.
TEST_P(ResetToFreeName, NeverWritesOverWhatNowStandsThere)
{
    const QString folder = home() + "/Pictures";
    const HideInfoRef info =
        protect(userFile(QStringLiteral("Pictures/") + GetParam().name, kContent), HideKind::hide, dict);
    // The names are filled only after `protect` has moved the original away; until then the
    // original itself holds the first of them. Each newcomer contains its own name, so an
    // overwrite or a mix-up is noticed.
    for (const QString &name : GetParam().taken)
        testsupport::writeFile(folder + '/' + name, "someone else's " + name.toUtf8());

    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(true, QString()));
    EXPECT_EQ(read(folder + '/' + GetParam().expected), kContent);
    for (const QString &name : GetParam().taken)
        EXPECT_EQ(read(folder + '/' + name), "someone else's " + name.toUtf8());
    EXPECT_TRUE(vaultItems().isEmpty());
}

// The number goes before the last dot and counts up from 0 to the first free name: "photo.jpg" and
// "photo 0.jpg" taken gives "photo 1.jpg". Only the last extension is split off, so
// "archive.tar.gz" becomes "archive.tar 0.gz". A name without an extension still gets the dot,
// which gives "notes 0.".
INSTANTIATE_TEST_SUITE_P(Names, ResetToFreeName,
                         ::testing::Values(Occupied{"photo.jpg", {}, "photo.jpg"},
                                           Occupied{"photo.jpg", {"photo.jpg"}, "photo 0.jpg"},
                                           Occupied{"photo.jpg", {"photo.jpg", "photo 0.jpg"}, "photo 1.jpg"},
                                           Occupied{"notes", {"notes"}, "notes 0."},
                                           Occupied{"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 0.gz"}));

// When showing has to pick another name, the new path must go into the record and the stored
// index. Otherwise the next hide would look at the old path and seal the newcomer instead.
TEST_F(HideFiles, ShowingToATakenPlaceUsesAFreeNameAndRecordsIt)
{
    const QString file = userFile("Documents/photo.jpg", kContent);
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    testsupport::writeFile(file, "a new photo");

    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    const QString shown = home() + "/Documents/photo 0.jpg";
    EXPECT_EQ(read(file), "a new photo");
    EXPECT_EQ(read(shown), kContent);
    EXPECT_EQ(pathOf(info->originalPath), shown);
    EXPECT_EQ(pathOf(stored(HideKind::hide, info->finder())->originalPath), shown);

    // Hiding again takes the item from where it was shown, not the newcomer.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, true).first);
    EXPECT_FALSE(exists(shown));
    EXPECT_EQ(read(file), "a new photo");
    EXPECT_TRUE(isSealedCopyOf(read(pathOf(info->encryptPath)), kContent));
}

// Resets three items in one call: one already shown, one hidden, and one shown whose file is gone.
// The single failure makes the overall result false, but the other two are still completed and
// lose their entries.
TEST_F(HideFiles, ResetReportsItemsThatDidNotComeBackAndKeepsTheirEntries)
{
    const HideInfoRef shown = protect(userFile("Documents/a.txt", "a"), HideKind::hide, dict);
    const HideInfoRef hidden = protect(userFile("Documents/b.txt", "b"), HideKind::hide, dict);
    const HideInfoRef gone = protect(userFile("Documents/c.txt", "c"), HideKind::hide, dict);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *shown, false).first);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *gone, false).first);
    // A shown file the user has removed since: nothing of it is left to bring back.
    QFile::remove(home() + "/Documents/c.txt");

    // A shown item is plain in its place already: its entry just goes.
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {shown, hidden, gone}), HideResult(false, "Hide Fail!"));
    EXPECT_EQ(read(home() + "/Documents/b.txt"), "b");
    EXPECT_EQ(read(home() + "/Documents/a.txt"), "a");
    const auto left = HideService::getHideInfo(openIndex());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(pathOf(left[0]->originalPath), home() + "/Documents/c.txt");
    // The one entry left has finder 0, in line with its position in the shortened list.
    EXPECT_EQ(left[0]->finder(), 0);
    EXPECT_FALSE(left[0]->showOrHide);

    // An empty selection counts as success.
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {}), HideResult(true, QString()));

    // Hiding again a shown file that has gone meanwhile says so.
    EXPECT_EQ(HideService::setShowOrHide(dict, *left[0], true), HideResult(false, HideService::goneText()));
}

// Covers two guards. newVaultPlace must skip places that the index holds even if no file is there,
// and putting an item in place must refuse one that is occupied on disk.
TEST_F(HideFiles, AVaultPlaceHandedOutTwiceIsNeverOverwritten)
{
    const QString first = userFile("Documents/a.txt", "first");
    const HideInfoRef a = protect(first, HideKind::hide, dict);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *a, false).first);

    // The place is free on disk while the item is shown, but the index holds it.
    EXPECT_NE(HideService::newVaultPlace(dict), a->encryptPath);
    const QString second = userFile("Documents/b.txt", "second");
    HideInfoRef b = newRecord(second, HideKind::hide, dict);
    // Forces the collision by hand. It succeeds because the place is empty on disk while `a` is
    // shown; from here on `a` has no place to return to.
    b->encryptPath = a->encryptPath;
    ASSERT_TRUE(HideService::protectFile(dict, *b).first);

    // Hiding `a` now has to fail with its plain file intact, since going on would destroy the only
    // copy of "second".
    EXPECT_FALSE(HideService::setShowOrHide(dict, *a, true).first);
    EXPECT_EQ(read(first), "first");
    EXPECT_TRUE(isSealedCopyOf(read(pathOf(a->encryptPath)), "second"));

    // And a new item cannot take an occupied place.
    const QString third = userFile("Documents/c.txt", "third");
    HideInfoRef c = newRecord(third, HideKind::hide, dict);
    c->encryptPath = a->encryptPath;
    EXPECT_EQ(HideService::protectFile(dict, *c), HideResult(false, "Replace File Error"));
    EXPECT_EQ(read(third), "third");
    // The refused file must not stay registered, neither in the opened index nor in the stored
    // one.
    EXPECT_TRUE(HideService::checkFile(QUrl::fromLocalFile(third), dict));
    EXPECT_TRUE(HideService::checkFile(QUrl::fromLocalFile(third), openIndex()));
}

// One refused protection: which folder rejects changes, for which kind, and the message expected
// from it.
struct ReadOnlyCase {
    const char *name;
    HideKind kind;
    bool vault; // the vault folder is read-only, else the file's own folder
    const char *message;
};

class ProtectFromReadOnly : public HideFiles, public ::testing::WithParamInterface<ReadOnlyCase>
{};

// A refused protection must leave no trace: the plain file unchanged, no temporary beside it, no
// vault item, and no entry. When hiding from a read-only folder, this means the sealed copy has to
// leave the vault again, because the original could not be removed.
TEST_P(ProtectFromReadOnly, LeavesTheFileAndTheIndexAsTheyWere)
{
    const QString file = userFile("Documents/plan.txt", kContent);
    const QByteArray index = read(HideService::hidePath());
    makeReadOnly(GetParam().vault ? HideService::vaultFolder() : home() + "/Documents");
    HideInfoRef record = newRecord(file, GetParam().kind, dict);
    EXPECT_EQ(HideService::protectFile(dict, *record), HideResult(false, GetParam().message));

    EXPECT_EQ(read(file), kContent);
    EXPECT_EQ(QDir(home() + "/Documents").entryList(QDir::Files | QDir::Hidden), QStringList{"plan.txt"});
    EXPECT_TRUE(vaultItems().isEmpty());
    HideService::setStepHookForTesting(nullptr);
    // The hook is lifted first, so the index is opened under normal conditions. The comparison
    // covers its whole contents, not just the entry for this file.
    EXPECT_EQ(openIndex(), dict);
    EXPECT_TRUE(HideService::checkFile(QUrl::fromLocalFile(file), dict));
    // Only with a read-only vault is the index file expected to be the same byte for byte. In the
    // other cases the test asks only that it opens to the same contents.
    if (GetParam().vault) {
        EXPECT_EQ(read(HideService::hidePath()), index);
    }
}

// The last argument turns each case's name into part of the test name. GoogleTest accepts only
// letters, digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Folders, ProtectFromReadOnly,
    ::testing::Values(ReadOnlyCase{"HideFromReadOnlyFolder", HideKind::hide, false, "Replace File Error"},
                      ReadOnlyCase{"EncryptInReadOnlyFolder", HideKind::encrypt, false, "Replace File Error"},
                      ReadOnlyCase{"HideIntoReadOnlyVault", HideKind::hide, true, "Create Encrypt File fail"},
                      ReadOnlyCase{"EncryptWithReadOnlyVault", HideKind::encrypt, true, "Create Encrypt File fail"}),
    [](const auto &info) { return std::string(info.param.name); });

// Until the plain file is in place, the vault item is the only copy. Both ways of bringing it back
// must therefore fail without touching the item, its entry or the hidden state.
TEST_F(HideFiles, ShowingOrResettingIntoAReadOnlyFolderKeepsTheVaultItem)
{
    const QString file = userFile("Documents/a.txt", kContent);
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    const QString item = pathOf(info->encryptPath);
    makeReadOnly(home() + "/Documents");

    EXPECT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(false, "write data to file fail"));
    EXPECT_TRUE(info->showOrHide);
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(false, "Hide Fail!"));
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(isSealedCopyOf(read(item), kContent));
    // Asserted before it is dereferenced on the next line; position 0 is the only entry.
    ASSERT_TRUE(stored(HideKind::hide, 0));
    EXPECT_TRUE(stored(HideKind::hide, 0)->showOrHide);
}

TEST_F(HideFiles, AVaultItemThatCannotBeRemovedLeavesNoPlainCopyBehind)
{
    const QString file = userFile("Documents/a.txt", kContent);
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    const QString item = pathOf(info->encryptPath);
    // Refuses only the removal of this one item. Writing the plain file still works, so the
    // service gets as far as having both copies and has to take the plain one back.
    makeReadOnly(item, {Step::RemoveSource});

    EXPECT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(false, "remove encrypt file fail"));
    EXPECT_FALSE(exists(file));
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(false, "Hide Fail!"));
    EXPECT_FALSE(exists(file));
    EXPECT_TRUE(isSealedCopyOf(read(item), kContent));
}

// The parameter is the kind, because undoing means moving between two paths for hide but replacing
// one path for encrypt.
class StoreFailsAfterFileStep : public HideFiles, public ::testing::WithParamInterface<HideKind>
{};

// Here the file operation succeeds and saving the index fails afterwards. The files must return to
// the state the stored index still describes, first when showing and then when hiding.
TEST_P(StoreFailsAfterFileStep, UndoesTheFileStep)
{
    const QString file = userFile("Documents/a.txt", kContent);
    const HideInfoRef info = protect(file, GetParam(), dict);
    const QString item = pathOf(info->encryptPath);
    const QString index = HideService::hidePath();
    // Refuses only the publishing of the index file, so the steps on the item itself go through.
    HideService::setStepHookForTesting(
        [index](Step step, const QString &path) { return !(step == Step::Publish && path == index); });

    EXPECT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(false, "replace encrypt file fail"));
    EXPECT_TRUE(info->showOrHide);
    EXPECT_TRUE(isSealedCopyOf(read(item), kContent));
    // For encrypt, `file` and `item` are the same path, which exists in both states, so absence
    // can be checked only for hide.
    if (GetParam() == HideKind::hide) {
        EXPECT_FALSE(exists(file));
    }

    // The hook is lifted for one successful show, which gives the opposite direction a properly
    // shown item to start from.
    HideService::setStepHookForTesting(nullptr);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    HideService::setStepHookForTesting(
        [index](Step step, const QString &path) { return !(step == Step::Publish && path == index); });
    EXPECT_FALSE(HideService::setShowOrHide(dict, *info, true).first);
    EXPECT_FALSE(info->showOrHide);
    EXPECT_EQ(read(file), kContent);
    if (GetParam() == HideKind::hide) {
        EXPECT_FALSE(exists(item));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreFailsAfterFileStep, ::testing::Values(HideKind::hide, HideKind::encrypt));

// The original disappears between sealing and its removal. The hide must still succeed, since the
// sealed copy is complete and undoing it would lose the contents for good.
TEST_F(HideFiles, AnOriginalThatVanishesMidHideStaysInTheVault)
{
    const QString file = userFile("Documents/a.txt", kContent);
    const QString vault = HideService::vaultFolder();
    // The user moves the file away just as its sealed copy is put in place.
    HideService::setStepHookForTesting([file, vault](Step step, const QString &path) {
        // The index is published in the vault folder too, under the name "hide". Leaving it out
        // ties the deletion to the sealed item being put in place.
        if (step == Step::Publish && path.startsWith(vault + '/') && !path.endsWith("/hide"))
            QFile::remove(file);
        return true;
    });
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    HideService::setStepHookForTesting(nullptr);
    ASSERT_TRUE(info);
    EXPECT_FALSE(exists(file));
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(read(file), kContent);
}

// The reverse case: the vault item disappears once its contents have been opened. The plain file
// is then the only copy, so the show must succeed and be recorded.
TEST_F(HideFiles, AVaultItemThatVanishesMidShowLeavesThePlainFile)
{
    const QString file = userFile("Documents/a.txt", kContent);
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    const QString item = pathOf(info->encryptPath);
    HideService::setStepHookForTesting([file, item](Step step, const QString &path) {
        if (step == Step::Publish && path == file)
            QFile::remove(item);
        return true;
    });
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(read(file), kContent);
    EXPECT_FALSE(stored(HideKind::hide, info->finder())->showOrHide);

    // A vault item gone before a show: nothing to show, nothing changes.
    const HideInfoRef other = protect(userFile("Documents/b.txt", "b"), HideKind::hide, dict);
    QFile::remove(pathOf(other->encryptPath));
    EXPECT_EQ(HideService::setShowOrHide(dict, *other, false), HideResult(false, "get encrypt file fail"));
    EXPECT_FALSE(exists(home() + "/Documents/b.txt"));
}

// A single flipped bit in the middle must make the item fail to open. Neither show nor reset may
// then replace the damaged bytes or drop the entry.
TEST_F(HideFiles, ADamagedItemIsNeitherShownNorLost)
{
    const QString file = userFile("Documents/a.txt", kContent);
    const HideInfoRef info = protect(file, HideKind::encrypt, dict);
    QByteArray damaged = read(file);
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 1);
    testsupport::writeFile(file, damaged);

    EXPECT_FALSE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(false, "Encrypt Fail!"));
    EXPECT_EQ(read(file), damaged);
    EXPECT_EQ(HideService::getEncryptInfo(openIndex()).size(), 1);
}

// Uses real folder permissions instead of the hook, to check that the service copes with refusals
// from the system itself.
TEST_F(HideFiles, AReallyReadOnlyFolderKeepsItsFiles)
{
    // Permission bits do not hold root back, so the calls would succeed and the expectations below
    // would not apply.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString hidden = userFile("Locked/a.txt", kContent);
    const QString encrypted = userFile("Locked/b.txt", kContent);
    // 0500 lets the owner list and enter the folder but not create, rename or delete anything in
    // it. The files can still be read, so the failure comes only when a change is attempted.
    ASSERT_EQ(::chmod(QFile::encodeName(home() + "/Locked").constData(), 0500), 0);
    HideInfoRef a = newRecord(hidden, HideKind::hide, dict);
    HideInfoRef b = newRecord(encrypted, HideKind::encrypt, dict);
    EXPECT_FALSE(HideService::protectFile(dict, *a).first);
    EXPECT_FALSE(HideService::protectFile(dict, *b).first);
    EXPECT_EQ(read(hidden), kContent);
    EXPECT_EQ(read(encrypted), kContent);
    EXPECT_TRUE(vaultItems().isEmpty());
    EXPECT_TRUE(HideService::getHideInfo(openIndex()).isEmpty());
}

// Each preview copy keeps the original's file name and sits in a folder of its own, so equal names
// cannot collide and one copy can be removed with its folder while another stays open.
TEST_F(HideFiles, PreviewCopiesArePrivatePerItemAndRemoved)
{
    const HideInfoRef a = protect(userFile("Documents/a.txt", "alpha"), HideKind::hide, dict);
    const HideInfoRef b = protect(userFile("Documents/b.txt", "beta"), HideKind::encrypt, dict);
    const auto copyA = HideService::previewCopy(*a);
    const auto copyB = HideService::previewCopy(*b);
    ASSERT_TRUE(copyA && copyB);
    EXPECT_EQ(read(*copyA), "alpha");
    EXPECT_EQ(read(*copyB), "beta"); // the same extension, each its own copy
    EXPECT_EQ(QFileInfo(*copyA).fileName(), "a.txt");
    EXPECT_NE(QFileInfo(*copyA).absolutePath(), QFileInfo(*copyB).absolutePath());
    // The folders are limited to their owner as well as the file, because the copy holds plain
    // contents.
    EXPECT_EQ(mode(QFileInfo(*copyA).absolutePath()), 0700u);
    EXPECT_EQ(mode(HideService::vaultFolder() + "/tempHideFile"), 0700u);
    EXPECT_EQ(mode(*copyA), 0600u);

    HideService::removePreviewCopy(*copyA);
    EXPECT_FALSE(exists(QFileInfo(*copyA).absolutePath()));
    EXPECT_TRUE(exists(*copyB));
    // Only copies are removed, never a user's file.
    const QString mine = userFile("Documents/x/keep.txt", "keep");
    HideService::removePreviewCopy(mine);
    EXPECT_TRUE(exists(mine));

    HideService::removePreviewCopies();
    EXPECT_FALSE(exists(HideService::vaultFolder() + "/tempHideFile"));
    // Clearing the previews must stop at their own folder, since the sealed items are in the same
    // vault.
    EXPECT_TRUE(exists(pathOf(a->encryptPath)));

    // A shown item is never previewed from its plain file.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *b, false).first);
    EXPECT_FALSE(HideService::previewCopy(*b).has_value());
    EXPECT_TRUE(QDir(HideService::vaultFolder() + "/tempHideFile").isEmpty());
}
