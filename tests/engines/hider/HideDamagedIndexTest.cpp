// A damaged index is told apart from a wrong passcode, and the index the
// last store replaced is kept beside it: a damaged index falls back to it,
// so the hidden files stay reachable.
#include "HiderFixture.h"

#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QFile>

using HideKind = HideService::HideKind;
using State = HideService::IndexState;

namespace {

struct Damage {
    const char *label;
    std::function<QByteArray(const QByteArray &)> apply;
};

const Damage kDamages[] = {
    {"cut_in_half", [](const QByteArray &b) { return b.left(b.size() / 2); }},
    {"last_byte_missing", [](const QByteArray &b) { return b.chopped(1); }},
    {"byte_changed_in_the_middle",
     [](const QByteArray &b) {
         QByteArray out = b;
         out[out.size() / 2] = char(out[out.size() / 2] ^ 0x20);
         return out;
     }},
    {"bytes_after_the_end", [](const QByteArray &b) { return b + QByteArray("more"); }},
    {"header_only", [](const QByteArray &b) { return b.left(PasswordContainer::kHeaderSize); }},
    {"cut_inside_the_header", [](const QByteArray &b) { return b.left(20); }},
    {"emptied", [](const QByteArray &) { return QByteArray(); }},
};

class DamagedIndex : public HiderFixture, public ::testing::WithParamInterface<Damage>
{
protected:
    // An index holding one hidden item, stored twice (so a previous
    // version stands beside it), then damaged; the passcode is still held.
    void SetUp() override
    {
        HiderFixture::SetUp();
        createIndex();
        dict = openIndex();
        hidden = protect(userFile("Documents/taxes.pdf", "the taxes"), HideKind::hide, dict);
        ASSERT_TRUE(hidden);
        ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);
        ASSERT_TRUE(exists(HideService::hidePreviousPath()));
        whole = read(HideService::hidePath());
        previous = read(HideService::hidePreviousPath());
        testsupport::writeFile(HideService::hidePath(), GetParam().apply(whole));
        damaged = read(HideService::hidePath());
    }

    QVariantMap dict;
    HideInfoRef hidden;
    QByteArray whole, previous, damaged;
};

} // namespace

// The previous version opens with the passcode; its items can be shown and
// the next store writes a whole index again.
TEST_P(DamagedIndex, FallsBackToThePreviousVersion)
{
    HideService::setHidePassword(QString());
    EXPECT_EQ(HideService::indexState(kPasscode), State::OpenedPrevious);
    EXPECT_TRUE(HideService::setHidePassword(kPasscode));
    HideService::setHidePassword(QString());
    EXPECT_EQ(HideService::enterHidePassword(kPasscode), State::OpenedPrevious);
    EXPECT_EQ(HideService::hidePassword(), kPasscode);
    EXPECT_TRUE(HideService::checkPassword().first);
    QVariantMap opened = openIndex();
    const QList<HideInfoRef> infos = HideService::getHideInfo(opened);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0]->encryptPath, hidden->encryptPath);

    ASSERT_EQ(HideService::setShowOrHide(opened, *infos[0], false), HideResult(true, QString()));
    EXPECT_EQ(read(home() + "/Documents/taxes.pdf"), "the taxes");
    // The damaged index is replaced; the previous version is not taken
    // over by it.
    EXPECT_EQ(HideService::indexState(kPasscode), State::Opened);
    EXPECT_EQ(read(HideService::hidePreviousPath()), previous);
    EXPECT_FALSE(HideService::getHideInfo(openIndex())[0]->showOrHide);
}

// Without a previous version that opens, the right passcode hears of a
// damaged index, is not taken, and nothing on disk changes.
TEST_P(DamagedIndex, WithoutAPreviousVersionIsToldAsDamagedNotAsAWrongPasscode)
{
    ASSERT_EQ(::unlink(QFile::encodeName(HideService::hidePreviousPath()).constData()), 0);
    const QStringList items = vaultItems();
    // Held from before the damage: reading says so, and no store replaces it.
    auto [ok, none, message] = HideService::decryptPlist();
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "index file damaged");
    EXPECT_EQ(HideService::checkPassword(), HideResult(false, "index file damaged"));
    EXPECT_FALSE(HideService::encryptPlist(PropertyList::toXml(dict)).first);
    EXPECT_FALSE(HideService::addLabelToHideLabel(dict, "Home").first);

    HideService::setHidePassword(QString());
    EXPECT_EQ(HideService::indexState(kPasscode), State::Damaged);
    EXPECT_EQ(HideService::enterHidePassword(kPasscode), State::Damaged);
    EXPECT_TRUE(HideService::hidePassword().isEmpty());
    EXPECT_FALSE(HideService::setHidePassword(kPasscode));
    EXPECT_EQ(read(HideService::hidePath()), damaged);
    EXPECT_EQ(vaultItems(), items);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedIndex, ::testing::ValuesIn(kDamages),
                         [](const auto &info) { return std::string(info.param.label); });

using HideIndexVersions = HiderFixture;

// A wrong passcode stays a wrong passcode, also on a damaged index whose
// previous version stands beside it, and takes nothing.
TEST_F(HideIndexVersions, AWrongPasscodeIsNeverTakenForDamage)
{
    createIndex();
    QVariantMap dict = openIndex();
    ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);
    EXPECT_EQ(HideService::indexState("not it"), State::WrongPasscode);
    const QByteArray whole = read(HideService::hidePath());
    testsupport::writeFile(HideService::hidePath(), whole.left(whole.size() / 2));
    EXPECT_EQ(HideService::enterHidePassword("not it"), State::WrongPasscode);
    EXPECT_EQ(HideService::hidePassword(), kPasscode);
}

// An index sealed in one large chunk, as earlier builds wrote it, opens;
// the next store keeps it beside as the previous version.
TEST_F(HideIndexVersions, AnIndexOfEarlierBuildsOpensAndIsKeptOnTheNextStore)
{
    createIndex();
    const QVariantMap dict = openIndex();
    const auto sealed = PasswordContainer::encrypt(PropertyList::toXml(dict), kPasscode);
    ASSERT_TRUE(sealed);
    testsupport::writeFile(HideService::hidePath(), *sealed);
    HideService::setHidePassword(QString());

    EXPECT_EQ(HideService::enterHidePassword(kPasscode), State::Opened);
    QVariantMap opened = openIndex();
    EXPECT_EQ(opened, dict);
    ASSERT_TRUE(HideService::addLabelToHideLabel(opened, "Work").first);
    EXPECT_EQ(read(HideService::hidePreviousPath()), *sealed);
    EXPECT_EQ(HideService::getHideLabelInfo(openIndex()), QStringList{"Work"});
}
