// The vault stays openable and no plain bytes are left behind whatever is
// typed, chosen or cut short.
#include "HiderFixture.h"

#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

using HideKind = HideService::HideKind;
using Step = HideService::Step;

namespace {

// 3017 bytes with a distinct start and end, so a comparison shows a loss at either end as well as
// in the middle.
const QByteArray kSafetyContent = QByteArray("private bytes ") + QByteArray(3000, 'y') + "end";

QString safetyPathOf(const QUrl &url)
{
    return HideService::handleURLToString(url);
}

// Gives each test a new index and the dictionary read from it. The service calls work on dict,
// while openIndex() reads the index again, so a test can check what was really stored and not just
// what memory says.
class HideSafety : public HiderFixture
{
protected:
    void SetUp() override
    {
        // The order matters: the base class prepares the surroundings, then the index is created,
        // and only then can it be opened.
        HiderFixture::SetUp();
        createIndex();
        dict = openIndex();
    }

    // Decrypts the index file directly with kPasscode, so the answer does not depend on which
    // passcode the service holds at the moment.
    static bool indexOpensWithThePasscode()
    {
        return PasswordContainer::decrypt(read(HideService::hidePath()), kPasscode).has_value();
    }

    // Hidden entries of the folder holding `file`.
    static QStringList hiddenEntries(const QString &file)
    {
        // Qt leaves dot files out of a listing unless QDir::Hidden is given, so the name pattern
        // alone would find nothing.
        return QDir(QFileInfo(file).absolutePath()).entryList({".*"}, QDir::Files | QDir::Hidden | QDir::System);
    }

    QVariantMap dict;
};

} // namespace

// ---- the passcode ----

struct IndexStore {
    // Also used as the suffix of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char *name;
    std::function<bool(QVariantMap &dict, const HideInfoRef &item)> run;
};

// Both test bodies run once for each way of storing the index listed below, so a new way of
// storing belongs in that list.
class AMistypedPasscode : public HideSafety, public ::testing::WithParamInterface<IndexStore>
{};

TEST_P(AMistypedPasscode, IsNotTakenAndNoStoreResealsTheIndex)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef item = protect(file, HideKind::hide, dict);
    ASSERT_TRUE(item);

    // One wrong letter at the end is enough for a refusal, and the passcode held before stays in
    // force. The store that follows therefore still seals with the right one.
    EXPECT_FALSE(HideService::setHidePassword("s3cret passcodd"));
    EXPECT_EQ(HideService::hidePassword(), kPasscode);
    // The result is left aside on purpose: whatever the store reports, the index must still open
    // with the passcode.
    GetParam().run(dict, item);
    EXPECT_TRUE(indexOpensWithThePasscode());
}

TEST_P(AMistypedPasscode, HeldWhileTheIndexChangedUnderItStoresNothing)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef item = protect(file, HideKind::hide, dict);
    ASSERT_TRUE(item);
    // The vault on disk now wants another passcode than the held one.
    resealVault("the other passcode");
    // Taken after the resealing, so the comparison below measures only what the store did.
    const QByteArray before = read(HideService::hidePath());

    const QStringList items = vaultItems();
    EXPECT_FALSE(GetParam().run(dict, item));
    EXPECT_EQ(read(HideService::hidePath()), before);
    EXPECT_EQ(vaultItems(), items);
    // Matters most for the reset: had it brought the file back before finding that the index
    // cannot be stored, the plain file would stand here.
    EXPECT_FALSE(exists(file));
    // Shows that the snapshot really was an index sealed with the other passcode, so the equality
    // above compares something meaningful.
    EXPECT_TRUE(PasswordContainer::decrypt(before, "the other passcode").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Stores, AMistypedPasscode,
    ::testing::Values(
        IndexStore{"label",
                   [](QVariantMap &dict, const HideInfoRef &) {
                       return HideService::addLabelToHideLabel(dict, "Taxes").first;
                   }},
        IndexStore{"reset",
                   [](QVariantMap &dict, const HideInfoRef &item) {
                       return HideService::deleteFilesOnPlist(dict, {item}).first;
                   }},
        IndexStore{"entry",
                   [](QVariantMap &dict, const HideInfoRef &item) {
                       // A copy is handed over, so that changes the call makes to the record do
                       // not reach the item the test holds. It is stored under the other kind than
                       // the one it was protected with.
                       HideInfo copy = *item;
                       return HideService::addFileToPlist(dict, copy, HideKind::encrypt).first;
                   }},
        IndexStore{"plain_index",
                   [](QVariantMap &, const HideInfoRef &) {
                       // This store ignores the dictionary and brings a complete, empty index. If
                       // it went through, it would replace the existing entries.
                       return HideService::encryptPlist(
                                  R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict/></plist>)")
                           .first;
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HideSafety, APasscodeIsTakenWhenItOpensTheIndexOrBeforeThereIsOne)
{
    // An empty passcode is taken even though an index exists: it clears the held one and is not
    // tried on the index.
    EXPECT_TRUE(HideService::setHidePassword(QString()));
    EXPECT_TRUE(HideService::hidePassword().isEmpty());
    EXPECT_TRUE(HideService::setHidePassword(kPasscode));
    EXPECT_EQ(HideService::checkPassword(), HideResult(true, QString()));

    // Without an index there is nothing to try a passcode on, so a new one is accepted as it is.
    ASSERT_TRUE(QFile::remove(HideService::hidePath()));
    EXPECT_TRUE(HideService::setHidePassword("a new vault's passcode"));
    EXPECT_EQ(HideService::hidePassword(), "a new vault's passcode");
}

// ---- the vault's own files ----

struct OwnFile {
    const char *name;
    // Decides what would happen to the chosen file: hiding moves it into the vault, encrypting
    // seals it where it stands.
    HideKind kind;
    // The path chosen, from the home, the vault folder and one item's path.
    std::function<QString(const QString &home, const QString &vault, const QString &item)> chosen;
};

class TheVaultsOwnFile : public HideSafety, public ::testing::WithParamInterface<OwnFile>
{};

TEST_P(TheVaultsOwnFile, IsRefused)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef item = protect(file, HideKind::hide, dict);
    ASSERT_TRUE(item);
    const QString vault = HideService::vaultFolder();
    const QString itemPath = safetyPathOf(item->encryptPath);
    // A link to the vault folder reaches the same files under another name.
    ASSERT_TRUE(QFile::link(vault, home() + "/vault link"));
    // The index, the sealed item and the list of items are all kept, since a wrongly accepted step
    // could damage one of them and leave the others as they were.
    const QByteArray index = read(HideService::hidePath());
    const QByteArray sealedItem = read(itemPath);
    const QStringList itemsBefore = vaultItems();

    const QString chosen = GetParam().chosen(home(), vault, itemPath);
    const HideInfoRef record = newRecord(chosen, GetParam().kind, dict);
    // The same path is tried through the whole operation and then through the sealing and moving
    // steps directly, so each step has to refuse by itself and not rely on its caller.
    EXPECT_EQ(HideService::protectFile(dict, *record), HideResult(false, "Replace File Error"));
    EXPECT_FALSE(HideService::encrptyFile(QUrl::fromLocalFile(chosen)));
    EXPECT_FALSE(HideService::replaceFile(QUrl::fromLocalFile(chosen), HideService::newVaultPlace(dict)));

    EXPECT_EQ(read(HideService::hidePath()), index);
    EXPECT_EQ(read(itemPath), sealedItem);
    EXPECT_EQ(vaultItems(), itemsBefore);
    EXPECT_TRUE(indexOpensWithThePasscode());
    // Just the entry made at the start of the test: a refused file leaves no record of either
    // kind.
    EXPECT_EQ(HideService::getHideInfo(openIndex()).size(), 1);
    EXPECT_TRUE(HideService::getEncryptInfo(openIndex()).isEmpty());
    // Equal bytes are not taken as the last word; the item must still open and give back its
    // content.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *item, false).first);
    EXPECT_EQ(read(file), kSafetyContent);
}

// The index and an item are each tried with both kinds, then the index under two other spellings.
// For a vault at /h/V the dotted case gives /h/V/../V/hide, which is the same file although the
// text differs, so comparing path text would not be enough.
INSTANTIATE_TEST_SUITE_P(
    Paths, TheVaultsOwnFile,
    ::testing::Values(
        OwnFile{"index_hidden", HideKind::hide, [](auto, const QString &v, auto) { return v + "/hide"; }},
        OwnFile{"index_encrypted", HideKind::encrypt, [](auto, const QString &v, auto) { return v + "/hide"; }},
        OwnFile{"item_hidden", HideKind::hide, [](auto, auto, const QString &i) { return i; }},
        OwnFile{"item_encrypted", HideKind::encrypt, [](auto, auto, const QString &i) { return i; }},
        OwnFile{"index_through_a_link", HideKind::encrypt,
                [](const QString &h, auto, auto) { return h + "/vault link/hide"; }},
        OwnFile{"index_dotted", HideKind::hide,
                [](auto, const QString &v, auto) { return v + "/../" + QFileInfo(v).fileName() + "/hide"; }}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- steps cut short ----

class ACrashAfterTheIndexStep : public HideSafety, public ::testing::WithParamInterface<HideKind>
{};

// Covers a stop between the two halves of protecting a file: the index already has the entry, but
// the file is still plain in its place. A reset must then drop the entry without needing anything
// from the vault.
TEST_P(ACrashAfterTheIndexStep, LeavesAnEntryThatResetDropsAndThePathCanBeProtectedAgain)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    // The entry is stored; the file step never ran.
    const HideInfoRef record = newRecord(file, GetParam(), dict);
    ASSERT_TRUE(HideService::addFileToPlist(dict, *record, GetParam()).first);
    const HideInfoRef entry = stored(GetParam(), record->finder());
    ASSERT_TRUE(entry);
    // An entry that names the path blocks it, even though the file was never touched. The same
    // check turns true after the reset, because the entry is gone from dict as well.
    EXPECT_FALSE(HideService::checkFile(QUrl::fromLocalFile(file), dict));

    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {entry}), HideResult(true, QString()));
    EXPECT_EQ(read(file), kSafetyContent);
    EXPECT_TRUE(HideService::getHideInfo(openIndex()).isEmpty());
    EXPECT_TRUE(HideService::getEncryptInfo(openIndex()).isEmpty());
    EXPECT_TRUE(HideService::checkFile(QUrl::fromLocalFile(file), dict));

    // A full round trip proves that nothing of the abandoned entry gets in the way of the next
    // one.
    const HideInfoRef again = protect(file, GetParam(), dict);
    ASSERT_TRUE(again);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *again, false).first);
    EXPECT_EQ(read(file), kSafetyContent);
}

TEST_P(ACrashAfterTheIndexStep, KeepsAnEntryWhoseFileIsGone)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef record = newRecord(file, GetParam(), dict);
    ASSERT_TRUE(HideService::addFileToPlist(dict, *record, GetParam()).first);
    ASSERT_TRUE(QFile::remove(file));
    const HideInfoRef entry = stored(GetParam(), record->finder());
    // There is neither a plain file nor a vault item to give back. The reset reports failure and
    // keeps the entry, since dropping it would erase the last trace of the file.
    EXPECT_FALSE(HideService::deleteFilesOnPlist(dict, {entry}).first);
    EXPECT_TRUE(stored(GetParam(), record->finder()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ACrashAfterTheIndexStep, ::testing::Values(HideKind::hide, HideKind::encrypt));

TEST_F(HideSafety, ASealedFileIsNeverSealedAgain)
{
    // The content is already a container under the held passcode. Sealing it once more would put
    // one container inside another, and a single opening would then give back sealed bytes.
    const QString file = userFile("Documents/sealed.bin", *PasswordContainer::encrypt(kSafetyContent, kPasscode));
    const QByteArray before = read(file);
    for (HideKind kind : {HideKind::hide, HideKind::encrypt}) {
        const HideInfoRef record = newRecord(file, kind, dict);
        EXPECT_EQ(HideService::protectFile(dict, *record), HideResult(false, "Replace File Error"));
        EXPECT_EQ(read(file), before);
    }
    EXPECT_FALSE(HideService::encrptyFile(QUrl::fromLocalFile(file)));
    EXPECT_EQ(read(file), before);
    // The attempt to hide must not have moved the file into the vault before it was refused.
    EXPECT_TRUE(vaultItems().isEmpty());
    EXPECT_TRUE(HideService::getEncryptInfo(openIndex()).isEmpty());
}

TEST_F(HideSafety, ACrashBetweenSealingAndTheIndexStoreIsMendedFromTheDisk)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef info = protect(file, HideKind::encrypt, dict);
    ASSERT_TRUE(info);
    // The shown state is stored first. Calling the sealing step alone afterwards changes the file
    // but not the index, which makes the two disagree.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    ASSERT_EQ(read(file), kSafetyContent);
    // Sealed again, but the index still says shown.
    ASSERT_TRUE(HideService::encrptyFile(info->originalPath));
    // A second sealing would change these bytes, so comparing with them later tells a corrected
    // flag from a repeated file step.
    const QByteArray sealed = read(file);

    // Encrypt records what the disk holds; the file is not sealed twice.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, true).first);
    EXPECT_TRUE(info->showOrHide);
    EXPECT_TRUE(stored(HideKind::encrypt, info->finder())->showOrHide);
    EXPECT_EQ(read(file), sealed);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(read(file), kSafetyContent);
    // Leaves the file sealed, so the reset below has to unseal it and not merely drop the entry.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, true).first);

    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(true, QString()));
    EXPECT_EQ(read(file), kSafetyContent);
    EXPECT_TRUE(HideService::getEncryptInfo(openIndex()).isEmpty());
}

TEST_F(HideSafety, AShowCutShortAfterTheFileStepIsRecordedFromTheDisk)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    ASSERT_TRUE(info);
    // Shown on disk; the index still says hidden.
    ASSERT_TRUE(HideService::recoveryFile(info->originalPath, info->encryptPath));
    ASSERT_EQ(read(file), kSafetyContent);

    // The file step is already done, so this call has just the flag left to correct. It must
    // succeed and leave the plain file as it is.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_FALSE(stored(HideKind::hide, info->finder())->showOrHide);
    EXPECT_EQ(read(file), kSafetyContent);
    // After the correction, hiding and showing have to do real work again, which the vanished and
    // returned file proves.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, true).first);
    EXPECT_FALSE(exists(file));
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(read(file), kSafetyContent);
}

// ---- plain bytes in the user's folders ----

class PlainOutput : public HideSafety, public ::testing::WithParamInterface<HideKind>
{};

TEST_P(PlainOutput, IsWrittenInTheVaultAndMovedOutInOneRename)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef info = protect(file, GetParam(), dict);
    ASSERT_TRUE(info);
    const QString vault = HideService::vaultFolder();
    // What stands in the user's folder and where the temporary file is, the
    // moment before the plain file is published.
    QStringList besideTheFile;
    // Collects every temporary place, but only the first is checked below: storing the index can
    // write temporary files of its own after the plain file.
    QStringList temporaryFolders;
    HideService::setStepHookForTesting([&](Step step, const QString &path) {
        if (step == Step::WriteTemporary)
            temporaryFolders.append(path);
        // Looked at in this very moment, because the rename takes a temporary file away and a
        // later listing would show nothing. The path is compared so that publishing some other
        // file does not overwrite the result.
        if (step == Step::Publish && path == file)
            besideTheFile = hiddenEntries(file);
        return true;
    });

    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    // The hook refers to local variables of this test, so it is taken off as soon as the observed
    // step is over.
    HideService::setStepHookForTesting(nullptr);
    EXPECT_EQ(read(file), kSafetyContent);
    ASSERT_FALSE(temporaryFolders.isEmpty());
    // The slash keeps a neighbouring folder whose name merely begins like the vault's from
    // passing.
    EXPECT_TRUE(temporaryFolders.first().startsWith(vault + '/')) << temporaryFolders.first().toStdString();
    EXPECT_TRUE(besideTheFile.isEmpty()) << besideTheFile.join(' ').toStdString();

    // A reset writes its plain file the same way and leaves nothing behind.
    besideTheFile.clear();
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, true).first);
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(true, QString()));
    EXPECT_EQ(read(file), kSafetyContent);
    EXPECT_TRUE(hiddenEntries(file).isEmpty());
    // Neither a vault item nor a temporary folder may remain, only the index and its previous
    // copy.
    EXPECT_EQ(vaultEntries(), (QStringList{"hide", "hide.previous"}));
}

TEST_F(HideSafety, StaleFilesOfAnInterruptedStepAreSweptAtStartUp)
{
    const QString file = userFile("Documents/a.txt", kSafetyContent);
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    ASSERT_TRUE(info);
    const QString vault = HideService::vaultFolder();
    // Three kinds of leftovers are planted: a plain file in a subfolder, a sealed one at the top
    // of the vault, and a copy one level deeper.
    testsupport::writeFile(vault + "/tempShowFile/.zentidy-Ab12Cd", "plain bytes left by a crash");
    testsupport::writeFile(vault + "/.zentidy-Xy34Zw", "a sealed temporary file");
    testsupport::writeFile(vault + "/tempHideFile/AAAAAA/a.txt", "a preview copy");
    const QByteArray index = read(HideService::hidePath());
    const QStringList items = vaultItems();

    HideService::removeStaleFiles();
    // The real item must survive the sweep while both temporary folders go. The list is sorted
    // because the comparison depends on order.
    QStringList expected = items;
    expected << "hide"
             << "hide.previous";
    expected.sort();
    EXPECT_EQ(vaultEntries(), expected);
    EXPECT_EQ(read(HideService::hidePath()), index);
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(read(file), kSafetyContent);
}

TEST_P(PlainOutput, OnAnotherFileSystemIsWrittenBesideTheTarget)
{
    // A user folder on another file system than the vault: a rename cannot
    // cross, so the plain file is made beside its place as before.
    QTemporaryDir other(QStringLiteral("/dev/shm/zentidy-test-XXXXXX"));
    struct stat vaultFs {
    }, otherFs{};
    // Equal st_dev values mean a single file system, where a rename would work and this test would
    // prove nothing. The checks run from left to right, so a failed set-up also ends in a skip.
    if (!other.isValid() || ::stat(QFile::encodeName(HideService::vaultFolder()).constData(), &vaultFs) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &otherFs) != 0 || vaultFs.st_dev == otherFs.st_dev)
        GTEST_SKIP() << "no second file system to test with";
    const QString file = other.path() + "/a.txt";
    testsupport::writeFile(file, kSafetyContent);
    const HideInfoRef info = protect(file, GetParam(), dict);
    ASSERT_TRUE(info);

    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, false).first);
    EXPECT_EQ(read(file), kSafetyContent);
    // Hidden names are included, so a temporary file left beside the target would make the list
    // longer than one.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
    // Shows that the plain bytes did not pass through the vault's temporary folder on their way to
    // the other file system.
    EXPECT_FALSE(exists(HideService::vaultFolder() + "/tempShowFile"));
    // Hides the file once more, so that the reset also has to bring content back across the file
    // system border.
    ASSERT_TRUE(HideService::setShowOrHide(dict, *info, true).first);
    EXPECT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(true, QString()));
    EXPECT_EQ(read(file), kSafetyContent);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainOutput, ::testing::Values(HideKind::hide, HideKind::encrypt));
