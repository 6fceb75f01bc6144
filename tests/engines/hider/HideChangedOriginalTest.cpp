// A file that changes once its bytes are sealed is never taken away or
// written over: the sealed copy stands only where it takes nothing from
// the new version, and the user is told.
#include "HiderFixture.h"

#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using HideKind = HideService::HideKind;
using Step = HideService::Step;

namespace {

const QByteArray kBefore = QByteArray("the version sealed ") + QByteArray(5000, 'b');
const QByteArray kAfter = QByteArray("the version saved meanwhile ") + QByteArray(3000, 'a');

QString changedPathOf(const QUrl &url)
{
    return HideService::handleURLToString(url);
}

// How a file changes between its sealing and its removal or replacement.
struct Change {
    const char *label;
    std::function<void(const QString &file)> apply;
    bool sealedFileUntouched; // the bytes sealed are still a whole version
    bool throughLink;         // the file is only reached through a link now
};

void savedAnew(const QString &file)
{
    // As an editor or a sync client saves: a new file renamed over the old.
    const QString temporary = file + ".saving";
    testsupport::writeFile(temporary, kAfter);
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()), 0);
}

void writtenInPlace(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(kAfter), kAfter.size());
}

void folderBecameLink(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_EQ(::rename(QFile::encodeName(folder).constData(), QFile::encodeName(folder + ".moved").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(folder + ".moved").constData(), QFile::encodeName(folder).constData()), 0);
}

const Change kChanges[] = {
    {"saved_anew", savedAnew, true, false},
    {"written_in_place", writtenInPlace, false, false},
    {"folder_became_a_link", folderBecameLink, true, true},
};

struct ChangedCase {
    HideKind kind;
    bool again; // hidden or encrypted again after being shown
    Change change;
};

std::vector<ChangedCase> changedCases()
{
    std::vector<ChangedCase> cases;
    for (HideKind kind : {HideKind::hide, HideKind::encrypt})
        for (bool again : {false, true})
            for (const Change &change : kChanges)
                cases.push_back({kind, again, change});
    return cases;
}

class ChangedAfterSealing : public HiderFixture, public ::testing::WithParamInterface<ChangedCase>
{
protected:
    void SetUp() override
    {
        HiderFixture::SetUp();
        createIndex();
        dict = openIndex();
        file = userFile("Documents/report.txt", kBefore);
    }

    // The change lands once the file's bytes are sealed, before anything
    // is published, replaced or removed.
    void changeOnceSealed()
    {
        HideService::setStepHookForTesting([this](Step step, const QString &path) {
            if (step == Step::Sealed && path == file && !changed) {
                changed = true;
                GetParam().change.apply(file);
            }
            return true;
        });
    }

    // What stands at the file's place now, through whatever folder is there.
    QByteArray atThePlace() const
    {
        const QString moved = QFileInfo(file).absolutePath() + ".moved/" + QFileInfo(file).fileName();
        return read(GetParam().change.throughLink ? moved : file);
    }

    QVariantMap dict;
    QString file;
    bool changed = false;
};

} // namespace

TEST_P(ChangedAfterSealing, TheNewVersionStaysAndTheUserIsTold)
{
    const ChangedCase c = GetParam();
    const bool hide = c.kind == HideKind::hide;
    const HideInfoRef info = toProtect(file, c.kind, c.again, kBefore, dict);
    ASSERT_TRUE(info);
    changeOnceSealed();

    const HideResult done = protectStep(dict, *info, c.again);
    ASSERT_TRUE(changed);

    // A vault item takes nothing from the new version: it stays, named by
    // the entry as hidden. A sealed copy that would stand in the new
    // version's place is not put there. Bytes that may have changed while
    // they were read are not kept.
    const bool sealedCopyKept = hide && c.change.sealedFileUntouched;
    EXPECT_EQ(done, HideResult(false, sealedCopyKept ? HideService::keptBothText() : HideService::changedText()));
    EXPECT_EQ(atThePlace(), c.change.throughLink ? kBefore : kAfter);

    const QList<HideInfoRef> entries =
        hide ? HideService::getHideInfo(openIndex()) : HideService::getEncryptInfo(openIndex());
    if (sealedCopyKept) {
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0]->showOrHide);
        EXPECT_EQ(PasswordContainer::decrypt(read(changedPathOf(entries[0]->encryptPath)), kPasscode), kBefore);
    } else if (c.again) {
        // Still recorded as shown, as it is.
        ASSERT_EQ(entries.size(), 1);
        EXPECT_FALSE(entries[0]->showOrHide);
        EXPECT_TRUE(vaultItems().isEmpty());
    } else {
        EXPECT_TRUE(entries.isEmpty());
        EXPECT_TRUE(vaultItems().isEmpty());
    }
    // No work file is left beside the user's file.
    const QString folder = QFileInfo(file).absolutePath() + (c.change.throughLink ? ".moved" : "");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedAfterSealing, ::testing::ValuesIn(changedCases()), [](const auto &info) {
    return std::string(info.param.kind == HideKind::hide ? "hide_" : "encrypt_")
        + (info.param.again ? "again_" : "first_") + info.param.change.label;
});

// Shown in place, the file sealed is opened only over the very file read:
// a plain version saved over it meanwhile stays.
TEST_F(HiderFixture, AnEncryptedFileSavedAnewWhileItOpensStays)
{
    createIndex();
    QVariantMap dict = openIndex();
    const QString file = userFile("Documents/plan.txt", kBefore);
    const HideInfoRef info = protect(file, HideKind::encrypt, dict);
    ASSERT_TRUE(info);
    bool changed = false;
    HideService::setStepHookForTesting([&](Step step, const QString &path) {
        if (step == Step::Sealed && path == file && !changed) {
            changed = true;
            savedAnew(file);
        }
        return true;
    });

    EXPECT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(false, HideService::changedText()));
    EXPECT_TRUE(changed);
    EXPECT_EQ(read(file), kAfter);
    EXPECT_TRUE(HideService::getEncryptInfo(openIndex())[0]->showOrHide);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.txt"});
}

// Gone before it was taken away: the sealed copy is all there is, and hidden.
TEST_F(HiderFixture, AFileRemovedOnceSealedIsHidden)
{
    createIndex();
    QVariantMap dict = openIndex();
    const QString file = userFile("Documents/old.txt", kBefore);
    HideService::setStepHookForTesting([&](Step step, const QString &path) {
        if (step == Step::Sealed && path == file)
            ::unlink(QFile::encodeName(file).constData());
        return true;
    });
    const HideInfoRef info = protect(file, HideKind::hide, dict);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->showOrHide);
    EXPECT_EQ(PasswordContainer::decrypt(read(changedPathOf(info->encryptPath)), kPasscode), kBefore);
}
