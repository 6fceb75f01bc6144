// A file is protected only when no name of it is left: one renamed, moved
// or linked while it is being hidden or encrypted keeps its plain bytes
// under that name, and the user hears so instead of "hidden".
#include "HiderFixture.h"

#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <unistd.h>

using HideKind = HideService::HideKind;
using Step = HideService::Step;

namespace {

const QByteArray kPlain = QByteArray("the plain letter ") + QByteArray(3000, 'p');

// Where the file gets its other name.
struct Action {
    const char *label;
    const char *otherName; // below the home
    bool keepsThePlace;    // the file still stands at its own place too
};

const Action kRename{"renamed", "Documents/renamed.txt", false};
const Action kMove{"moved", "Elsewhere/moved.txt", false};
const Action kLink{"linked", "Documents/link.txt", true};

// When the other name appears.
enum class Moment {
    BeforeOpen, // the index is stored, the file not yet opened
    Sealed,     // its bytes are sealed
    Publish,    // the sealed copy is about to be put in place
    Remove,     // its name is about to be taken (a hide only)
};

// What the user hears.
enum class Told { LivesOn, NotProtected, Changed };

struct NameCase {
    HideKind kind;
    bool again; // hidden or encrypted again after being shown
    Moment moment;
    Action action;
    Told told;
};

const char *momentName(Moment m)
{
    switch (m) {
    case Moment::BeforeOpen: return "before_open";
    case Moment::Sealed: return "once_sealed";
    case Moment::Publish: return "at_publish";
    case Moment::Remove: return "at_removal";
    }
    return "";
}

void PrintTo(const NameCase &c, std::ostream *out)
{
    *out << (c.kind == HideKind::hide ? "hide " : "encrypt ") << (c.again ? "again " : "") << momentName(c.moment)
         << ' ' << c.action.label;
}

std::vector<NameCase> nameCases()
{
    std::vector<NameCase> cases;
    for (HideKind kind : {HideKind::hide, HideKind::encrypt}) {
        const bool hide = kind == HideKind::hide;
        // Before the file is opened, the step finds no file at its place,
        // and says so.
        for (const Action &a : {kRename, kMove, kLink})
            cases.push_back({kind, false, Moment::BeforeOpen, a, a.keepsThePlace ? Told::LivesOn : Told::NotProtected});
        for (bool again : {false, true})
            for (Moment m : {Moment::Sealed, Moment::Publish, Moment::Remove}) {
                if (m == Moment::Remove && !hide)
                    continue;
                // An encrypted copy is put only where the very file read still
                // stands: moved away, it is left as it is.
                for (const Action &a : {kRename, kMove, kLink})
                    cases.push_back({kind, again, m, a, hide || a.keepsThePlace ? Told::LivesOn : Told::Changed});
            }
    }
    return cases;
}

class NameLeft : public HiderFixture, public ::testing::WithParamInterface<NameCase>
{
protected:
    void SetUp() override
    {
        HiderFixture::SetUp();
        createIndex();
        dict = openIndex();
        testsupport::makeDir(home() + "/Elsewhere");
        file = userFile("Documents/letter.txt", kPlain);
        other = home() + QLatin1Char('/') + QLatin1String(GetParam().action.otherName);
    }

    bool atTheMoment(Step step, const QString &path) const
    {
        switch (GetParam().moment) {
        case Moment::BeforeOpen: return step == Step::Publish && path == HideService::hidePath();
        case Moment::Sealed: return step == Step::Sealed && path == file;
        case Moment::Publish: return step == Step::Publish && path != HideService::hidePath();
        case Moment::Remove: return step == Step::RemoveSource && path == file;
        }
        return false;
    }

    void nameItThen()
    {
        HideService::setStepHookForTesting([this](Step step, const QString &path) {
            if (!named && atTheMoment(step, path)) {
                named = true;
                const QByteArray from = QFile::encodeName(file), to = QFile::encodeName(other);
                const int rc = GetParam().action.keepsThePlace ? ::link(from.constData(), to.constData())
                                                               : ::rename(from.constData(), to.constData());
                EXPECT_EQ(rc, 0);
            }
            return true;
        });
    }

    QVariantMap dict;
    QString file, other;
    bool named = false;
};

} // namespace

TEST_P(NameLeft, IsNeverToldAsProtected)
{
    const NameCase c = GetParam();
    const bool hide = c.kind == HideKind::hide;
    const HideInfoRef info = toProtect(file, c.kind, c.again, kPlain, dict);
    ASSERT_TRUE(info);
    nameItThen();

    const HideResult done = protectStep(dict, *info, c.again);
    ASSERT_TRUE(named);

    // The plain bytes are the user's, under the other name, whatever is told.
    EXPECT_EQ(read(other), kPlain);
    const QString expected = c.told == Told::LivesOn ? HideService::livesOnText()
        : c.told == Told::Changed                    ? HideService::changedText()
                                                     : HideService::goneText();
    EXPECT_EQ(done, HideResult(false, expected));

    const QList<HideInfoRef> entries =
        hide ? HideService::getHideInfo(openIndex()) : HideService::getEncryptInfo(openIndex());
    if (c.told == Told::LivesOn) {
        // The sealed copy stands as the entry's, which is listed protected.
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0]->showOrHide);
        const QString sealed =
            HideService::handleURLToString(hide ? entries[0]->encryptPath : entries[0]->originalPath);
        EXPECT_EQ(PasswordContainer::decrypt(read(sealed), kPasscode), kPlain);
    } else if (c.again) {
        ASSERT_EQ(entries.size(), 1);
        EXPECT_FALSE(entries[0]->showOrHide);
    } else {
        EXPECT_TRUE(entries.isEmpty());
        EXPECT_TRUE(vaultItems().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, NameLeft, ::testing::ValuesIn(nameCases()), [](const auto &info) {
    return std::string(info.param.kind == HideKind::hide ? "hide_" : "encrypt_")
        + (info.param.again ? "again_" : "first_") + momentName(info.param.moment) + "_" + info.param.action.label;
});
