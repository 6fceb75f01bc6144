/*
 * Checks the sealed index of hidden and encrypted files: its creation, the answers given when it
 * can't be opened, and the entries and labels stored in it. The update tests create an index, open
 * it into a QVariantMap and pass that map to HideService calls, which change the map and the
 * sealed file together; reopening the index then shows whether the two agree. Failed writes are
 * simulated through the step hook, which stays set until another call replaces it. Messages are
 * compared word for word, so rewording one in HideService breaks these tests.
 */
#include "HiderFixture.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/hider/HideModel.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFile>

using HideKind = HideService::HideKind;
using Step = HideService::Step;

namespace {

class HideIndex : public HiderFixture
{
protected:
    // Makes every later write of the index fail at its last step.
    void refuseIndexWrites()
    {
        // The path is looked up once and captured by value, because the hook runs after this
        // helper has returned. Steps other than Publish, and publishing to another path, still
        // return true and go ahead.
        const QString index = HideService::hidePath();
        HideService::setStepHookForTesting(
            [index](Step step, const QString &path) { return !(step == Step::Publish && path == index); });
    }

    // Stores a new record and leaves `dict` updated, so calls can be chained on one map. The
    // number given to the entry can be read from the returned record. The check is an EXPECT
    // because a gtest ASSERT can't be used in a function that returns a value.
    HideInfoRef listed(const QString &file, HideKind kind, QVariantMap &dict)
    {
        const HideInfoRef record = newRecord(file, kind, dict);
        const HideResult added = HideService::addFileToPlist(dict, *record, kind);
        EXPECT_TRUE(added.first) << added.second.toStdString();
        return record;
    }
};

// Returns a copy, so changing it doesn't touch `dict`. A kind that is missing, or isn't a
// dictionary, comes back as an empty map.
QVariantMap entries(const QVariantMap &dict, const QString &kind)
{
    return dict.value(kind).toMap();
}

} // namespace

TEST_F(HideIndex, WithoutAnIndexNothingOpens)
{
    EXPECT_FALSE(HideService::hadHidePlist());
    EXPECT_EQ(HideService::checkPassword(), HideResult(false, "file not exit"));
    auto [ok, dict, message] = HideService::decryptPlist();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(dict.has_value());
    EXPECT_EQ(message, "get encrypt file fail");
}

TEST_F(HideIndex, IsCreatedSealedInOnePrivateStep)
{
    createIndex();
    EXPECT_TRUE(HideService::hadHidePlist());
    EXPECT_EQ(HideService::vaultFolder(), home() + "/.local/share/com.quorvex.ZentidyPro");
    EXPECT_EQ(mode(HideService::vaultFolder()), 0700u);
    EXPECT_EQ(mode(HideService::hidePath()), 0600u);
    // Only the index may stand here: a first creation leaves neither a temporary file nor a
    // "hide.previous".
    EXPECT_EQ(vaultEntries(), QStringList{"hide"});

    const QByteArray sealed = read(HideService::hidePath());
    EXPECT_FALSE(sealed.contains("plist"));
    // Decrypting with PasswordContainer directly, past HideService, shows that the passcode alone
    // opens the file and that the content is the bundled template byte for byte.
    const auto plain = PasswordContainer::decrypt(sealed, kPasscode);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, read(Bundle::main().pathForResource("Hide", "plist")));

    const QVariantMap dict = openIndex();
    EXPECT_EQ(dict.keys(), (QStringList{"Encrypt", "EncryptLabel", "Hide", "HideLabel"}));

    // A mistyped passcode is not taken; an index sealed under another one
    // does not open with the held passcode.
    EXPECT_FALSE(HideService::setHidePassword("another"));
    EXPECT_EQ(HideService::hidePassword(), kPasscode);
    resealIndex("another");
    // Taken after the resealing, so the last check of this test proves that a refused creation
    // left even an index that can't be opened here untouched.
    const QByteArray foreign = read(HideService::hidePath());
    EXPECT_EQ(HideService::checkPassword(), HideResult(false, "decrypt file fail"));
    auto [ok, none, message] = HideService::decryptPlist();
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "decrypt file fail");
    EXPECT_EQ(vaultEntries(), QStringList{"hide"}); // nothing plain left behind

    // Sealed bytes handed back to be sealed again are refused: the index is
    // never sealed twice.
    EXPECT_FALSE(HideService::encryptPlist(sealed).first);
    // An existing index is never replaced.
    EXPECT_EQ(HideService::createHidePlist(), HideResult(false, "Create Application Support Dictonary Fail"));
    EXPECT_EQ(read(HideService::hidePath()), foreign);
}

TEST_F(HideIndex, AFailedCreationLeavesNoIndexThatWouldLockTheHider)
{
    refuseIndexWrites();
    EXPECT_FALSE(HideService::createHidePlist().first);
    EXPECT_FALSE(HideService::hadHidePlist());
    EXPECT_TRUE(vaultEntries().isEmpty());

    // Lifts the refusal. Since creation is refused where an index exists, a second one that
    // succeeds also shows that the failed attempt left nothing in its way.
    HideService::setStepHookForTesting(nullptr);
    createIndex();
}

TEST_F(HideIndex, CreationNeedsATemplateOfTheRightShape)
{
    QTemporaryDir bundle;
    QFile::copy(Bundle::defaultRoot() + "/Info.plist", bundle.filePath("Info.plist"));
    // The bundle now read has an Info.plist but no Hide.plist, so the first attempt fails on the
    // absent template.
    Bundle::setMainRoot(bundle.path());
    EXPECT_EQ(HideService::createHidePlist(), HideResult(false, "App no hide plist file"));

    // Now the template exists, but "Encrypt" is an array instead of a dictionary and both label
    // keys are missing. It is refused with the same message as an absent one.
    ASSERT_TRUE(testsupport::writePlist(bundle.filePath("Hide.plist"),
                                        QVariantMap{{"Hide", QVariantMap()}, {"Encrypt", QVariantList()}}));
    EXPECT_EQ(HideService::createHidePlist(), HideResult(false, "App no hide plist file"));
    EXPECT_FALSE(HideService::hadHidePlist());
}

TEST_F(HideIndex, AnIndexThatIsNotADictionaryIsReportedDamaged)
{
    createIndex();
    HideModel model(HideKind::hide);
    // Loaded while the index is still good, so that the failed reload below has something to keep.
    ASSERT_TRUE(model.reloadData().first);
    // A valid property list whose root is an array: it parses, so only a check of the root's type
    // can turn it down.
    const QByteArray list = PropertyList::toXml(QVariantList{"not", "a", "dictionary"});
    EXPECT_EQ(HideService::encryptPlist(list), HideResult(false, "Create Encrypt File fail"));
    // Sealed by hand, as another program could have.
    testsupport::writeFile(HideService::hidePath(), *PasswordContainer::encrypt(list, kPasscode));

    auto [ok, dict, message] = HideService::decryptPlist();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(dict.has_value());
    EXPECT_EQ(message, "index file damaged");
    EXPECT_EQ(model.reloadData(), HideResult(false, "index file damaged"));
    EXPECT_EQ(model.typeInfos.size(), 3); // the model keeps what it held
}

TEST_F(HideIndex, StaysSealedOnDiskThroughEveryUpdate)
{
    createIndex();
    // Stands in for a plain copy left by an earlier run. The listing below must no longer show it
    // once the index has been opened and stored.
    testsupport::writeFile(HideService::hideTempPath(), "<plist>stale plain copy</plist>");
    QVariantMap dict = openIndex();
    listed(userFile("Documents/a.txt", "alpha"), HideKind::encrypt, dict);
    ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);

    EXPECT_EQ(vaultEntries(), (QStringList{"hide", "hide.previous"}));
    // The index holds original paths, so a readable "Documents" would give away where a file came
    // from, even with its content sealed.
    EXPECT_FALSE(read(HideService::hidePath()).contains("alpha"));
    EXPECT_FALSE(read(HideService::hidePath()).contains("Documents"));
    EXPECT_EQ(openIndex(), dict);
}

TEST_F(HideIndex, ModelLoadsAKindWithItsGroupsAndKeepsThemOnAWrongPasscode)
{
    createIndex();
    QVariantMap dict = openIndex();
    // The label goes to the hide kind and the file to the encrypt kind. Each model must then show
    // just one of the two, which would fail if the kinds were mixed.
    ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);
    listed(userFile("Documents/a.txt", "a"), HideKind::encrypt, dict);

    HideModel hideModel(HideKind::hide);
    EXPECT_TRUE(hideModel.infos.isEmpty());
    ASSERT_EQ(hideModel.reloadData(), HideResult(true, QString()));
    EXPECT_TRUE(hideModel.infos.isEmpty());
    // The three type groups exist even when no file falls into them; label groups appear only for
    // labels that are stored.
    ASSERT_EQ(hideModel.typeInfos.size(), 3);
    for (const auto &type : hideModel.typeInfos)
        EXPECT_TRUE(type->hideInfo.isEmpty());
    ASSERT_EQ(hideModel.labelInfos.size(), 1);
    EXPECT_TRUE(hideModel.labelInfos[0]->hideInfo.isEmpty());

    HideModel encryptModel(HideKind::encrypt);
    ASSERT_TRUE(encryptModel.reloadData().first);
    ASSERT_EQ(encryptModel.infos.size(), 1);
    EXPECT_TRUE(encryptModel.labelInfos.isEmpty());
    const HideInfoRef kept = encryptModel.infos[0];

    resealIndex("wrong");
    EXPECT_EQ(encryptModel.reloadData(), HideResult(false, "decrypt file fail"));
    ASSERT_EQ(encryptModel.infos.size(), 1);
    EXPECT_EQ(encryptModel.infos[0], kept);
    EXPECT_EQ(encryptModel.plistDictonary, dict);
}

TEST_F(HideIndex, AddingFilesEntriesUnderTheNextFreeNumber)
{
    createIndex();
    QVariantMap dict = openIndex();
    const QString file = userFile("Music/song one.mp3", "la");
    const HideInfoRef first = listed(file, HideKind::hide, dict);
    EXPECT_EQ(first->finder(), 0);
    const QVariantMap entry = entries(dict, "Hide").value("0").toMap();
    // The number is kept twice, as the entry's key and as "finderInDB" inside it, both as strings.
    // Renumbering has to change both.
    EXPECT_EQ(entry.value("finderInDB"), "0");
    EXPECT_EQ(entry.value("originalPath"), file);
    EXPECT_EQ(entry.value("encryptPath"), HideService::handleURLToString(first->encryptPath));
    EXPECT_EQ(entry.value("title"), "song one");
    EXPECT_EQ(entry.value("type"), "file");
    // Despite the key's name, true means the file is protected; it turns false when the file is
    // shown again.
    EXPECT_EQ(entry.value("isShow"), true);
    EXPECT_EQ(entry.value("state").toLongLong(), 0);
    EXPECT_EQ(entry.value("label"), "");
    EXPECT_EQ(listed(userFile("b", "b"), HideKind::hide, dict)->finder(), 1);
    EXPECT_EQ(openIndex(), dict);

    // An index not written here may use the next number already: that entry stays.
    QVariantMap foreign = dict;
    foreign.insert("Encrypt",
                   QVariantMap{{"0", QVariantMap{{"title", "zero"}}},
                               {"1", QVariantMap{{"title", "one"}}},
                               {"3", QVariantMap{{"title", "three"}}}});
    // Dropped so that the last check of this test starts without a "Hide" dictionary.
    foreign.remove("Hide");
    // Such an index is what the disk holds: a store merges with it.
    ASSERT_TRUE(HideService::encryptPlist(PropertyList::toXml(foreign)).first);
    const HideInfoRef added = listed(userFile("c", "c"), HideKind::encrypt, foreign);
    // The next number is the highest key plus one. With keys 0, 1 and 3, counting the entries
    // would give 3 and overwrite "three"; the gap at 2 stays unused.
    EXPECT_EQ(added->finder(), 4);
    EXPECT_EQ(entries(foreign, "Encrypt").value("3").toMap().value("title"), "three");
    EXPECT_EQ(entries(foreign, "Encrypt").value("4").toMap().value("finderInDB"), "4");
    // A missing kind dictionary is made.
    EXPECT_EQ(listed(userFile("d", "d"), HideKind::hide, foreign)->finder(), 0);
}

TEST_F(HideIndex, AFailedStoreLeavesMemoryAndDiskAsTheyWere)
{
    createIndex();
    QVariantMap dict = openIndex();
    listed(userFile("a", "a"), HideKind::hide, dict);
    const QByteArray before = read(HideService::hidePath());
    // The map is copied as well as the file, because a store that changed the map before its write
    // failed would leave an entry or label in memory that the disk lacks.
    const QVariantMap inMemory = dict;

    refuseIndexWrites();
    const HideInfoRef record = newRecord(userFile("b", "b"), HideKind::hide, dict);
    EXPECT_EQ(HideService::addFileToPlist(dict, *record, HideKind::hide),
              HideResult(false, "replace encrypt file fail"));
    // Stored, this record would have become number 1. After the failure it must carry -1, or it
    // would claim an entry that doesn't exist.
    EXPECT_EQ(record->finderInDB, -1);
    EXPECT_FALSE(HideService::addLabelToHideLabel(dict, "Work").first);
    EXPECT_EQ(dict, inMemory);
    EXPECT_EQ(read(HideService::hidePath()), before);
    EXPECT_EQ(vaultEntries(), (QStringList{"hide", "hide.previous"}));

    // So trying again is not refused as a duplicate.
    HideService::setStepHookForTesting(nullptr);
    EXPECT_EQ(HideService::addLabelToHideLabel(dict, "Work"), HideResult(true, QString()));
}

TEST_F(HideIndex, LabelsAreKeptPerKindWithoutRepeats)
{
    createIndex();
    QVariantMap dict = openIndex();
    EXPECT_EQ(HideService::addLabelToHideLabel(dict, "Work"), HideResult(true, QString()));
    EXPECT_EQ(HideService::addLabelToHideLabel(dict, "Work"), HideResult(false, "had same the hide label on plist"));
    // Labels are compared with case, so "work" is a new label beside "Work".
    EXPECT_TRUE(HideService::addLabelToHideLabel(dict, "work").first);
    // The encrypt kind has a list of its own, so a label already used for hiding is no repeat
    // here.
    EXPECT_EQ(HideService::addEncryptToHideLabel(dict, "Work"), HideResult(true, QString()));
    EXPECT_EQ(HideService::addEncryptToHideLabel(dict, "Work"),
              HideResult(false, "had same the encrypt label on plist"));
    EXPECT_EQ(HideService::getHideLabelInfo(openIndex()), (QStringList{"Work", "work"}));
    EXPECT_EQ(HideService::getEncrpytLabelInfo(openIndex()), QStringList{"Work"});

    // A missing label array and one of the wrong type are both errors. This differs from a missing
    // kind dictionary, which is made when a file is added.
    dict.remove("HideLabel");
    dict.insert("EncryptLabel", "not an array");
    EXPECT_EQ(HideService::addLabelToHideLabel(dict, "x"), HideResult(false, "get hide type array error"));
    EXPECT_EQ(HideService::addEncryptToHideLabel(dict, "x"), HideResult(false, "get encrypt type array error"));
}

TEST_F(HideIndex, UpdatesFindTheRightEntryAfterARenumbering)
{
    createIndex();
    QVariantMap dict = openIndex();
    const QString a = userFile("a", "a"), b = userFile("b", "b"), c = userFile("c", "c");
    listed(a, HideKind::encrypt, dict);
    const HideInfoRef middle = listed(b, HideKind::encrypt, dict);
    listed(c, HideKind::encrypt, dict);
    // Read while c is still entry 2, and kept to play the outdated record below.
    const HideInfoRef staleC = stored(HideKind::encrypt, 2);

    // Removing entry 1 closes the gap: c moves from 2 to 1, and d, added next, takes 2. That is
    // the number the outdated record of c still carries, so an update going by number alone would
    // change d.
    ASSERT_TRUE(HideService::deleteFileOnPlist(dict, *middle, HideKind::encrypt).first);
    const QVariantMap kept = entries(dict, "Encrypt");
    EXPECT_EQ(kept.keys(), (QStringList{"0", "1"}));
    EXPECT_EQ(kept.value("1").toMap().value("originalPath"), c);
    EXPECT_EQ(kept.value("1").toMap().value("finderInDB"), "1");
    EXPECT_EQ(listed(userFile("d", "d"), HideKind::encrypt, dict)->finder(), 2);

    // A record read before the renumbering names an entry that is no longer its own.
    staleC->showOrHide = false;
    EXPECT_EQ(HideService::updateFileOnPlist(dict, *staleC, HideKind::encrypt),
              HideResult(false, "write to file fail"));

    const HideInfoRef freshC = stored(HideKind::encrypt, 1);
    ASSERT_EQ(HideService::handleURLToString(freshC->originalPath), c);
    freshC->showOrHide = false;
    const QVariantMap before = entries(dict, "Encrypt").value("1").toMap();
    ASSERT_EQ(HideService::updateFileOnPlist(dict, *freshC, HideKind::encrypt), HideResult(true, QString()));
    QVariantMap after = entries(openIndex(), "Encrypt").value("1").toMap();
    EXPECT_EQ(after.value("isShow"), false);
    // Putting the one changed value back makes the two entries equal only if the update touched no
    // other key.
    after.insert("isShow", true);
    EXPECT_EQ(after, before); // nothing else changed
    EXPECT_EQ(entries(dict, "Encrypt").value("2").toMap().value("isShow"), true);
}

TEST_F(HideIndex, CheckFileLooksAtBothKindsWithExactPaths)
{
    createIndex();
    QVariantMap dict = openIndex();
    const QString hidden = userFile("Docs/Report.pdf", "r");
    const QString encrypted = userFile("Docs/plan.txt", "p");
    listed(hidden, HideKind::hide, dict);
    const HideInfoRef shown = listed(encrypted, HideKind::encrypt, dict);
    // Showing a file again keeps its entry, so checkFile must still answer false for it: false
    // means the path is already listed, whatever its state.
    shown->showOrHide = false;
    ASSERT_TRUE(HideService::updateFileOnPlist(dict, *shown, HideKind::encrypt).first);

    EXPECT_FALSE(HideService::checkFile(QUrl::fromLocalFile(hidden), dict));
    EXPECT_FALSE(HideService::checkFile(QUrl::fromLocalFile(encrypted), dict));
    // Differs from the listed path only in the case of one letter and counts as another file.
    // Neither this path nor "other" was created, so the answer comes from comparing paths with the
    // map.
    EXPECT_TRUE(HideService::checkFile(QUrl::fromLocalFile(home() + "/Docs/report.pdf"), dict));
    EXPECT_TRUE(HideService::checkFile(QUrl::fromLocalFile(home() + "/Docs/other"), dict));
    EXPECT_TRUE(HideService::checkFile(QUrl::fromLocalFile(hidden), QVariantMap()));
}
