// A damaged index is told apart from a wrong passcode, and the index the
// last store replaced is kept beside it: a damaged index falls back to it,
// and where nothing falls back, the sealed items the passcode opens are
// listed again, so the hidden files stay reachable.
#include "HiderFixture.h"

#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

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

const timespec kTimes[2] = {{1400000000, 111}, {1500000000, 222000}};

qint64 mtimeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}

QString vaultFile(const QString &name)
{
    return HideService::vaultFolder() + QLatin1Char('/') + name;
}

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
        const QString taxes = userFile("Documents/taxes.pdf", "the taxes");
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(taxes).constData(), kTimes, 0), 0);
        hidden = protect(taxes, HideKind::hide, dict);
        ASSERT_TRUE(hidden);
        ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);
        ASSERT_TRUE(exists(HideService::hidePreviousPath()));
        whole = read(HideService::hidePath());
        previous = read(HideService::hidePreviousPath());
        testsupport::writeFile(HideService::hidePath(), GetParam().apply(whole));
        damaged = read(HideService::hidePath());
    }

    // The passcode opens the index as `expected` and takes it; the one item
    // hidden in SetUp is listed from the index left in `opened`.
    QList<HideInfoRef> enterAndList(State expected, QVariantMap &opened)
    {
        EXPECT_EQ(HideService::enterHidePassword(kPasscode), expected);
        EXPECT_EQ(HideService::hidePassword(), kPasscode);
        EXPECT_TRUE(HideService::checkPassword().first);
        opened = openIndex();
        QList<HideInfoRef> infos = HideService::getHideInfo(opened);
        EXPECT_EQ(infos.size(), 1);
        if (!infos.isEmpty()) {
            EXPECT_EQ(infos[0]->encryptPath, hidden->encryptPath);
        }
        return infos;
    }

    // With the previous version damaged too (or none), the sealed items the
    // passcode opens are listed again under a place of their own, and come
    // back whole; the damaged files are kept aside, never replaced.
    void expectTheSealedItemsListedAgain(bool previousDamaged)
    {
        const QString item = QFileInfo(HideService::handleURLToString(hidden->encryptPath)).fileName();
        const QString place = home() + "/Recovered " + item;
        const QByteArray damagedPrevious = previousDamaged ? read(HideService::hidePreviousPath()) : QByteArray();

        // A wrong passcode lists nothing and is not taken.
        HideService::setHidePassword(QString());
        EXPECT_NE(HideService::enterHidePassword("not it"), State::Recovered);
        EXPECT_TRUE(HideService::hidePassword().isEmpty());

        QVariantMap opened;
        const QList<HideInfoRef> infos = enterAndList(State::Recovered, opened);
        ASSERT_EQ(infos.size(), 1);
        EXPECT_EQ(infos[0]->originalPath, QUrl::fromLocalFile(place));
        EXPECT_EQ(infos[0]->title, "Recovered " + item);
        EXPECT_TRUE(infos[0]->showOrHide);
        // Opening changed nothing on disk.
        EXPECT_EQ(read(HideService::hidePath()), damaged);

        ASSERT_EQ(HideService::setShowOrHide(opened, *infos[0], false), HideResult(true, QString()));
        EXPECT_EQ(read(place), "the taxes");
        EXPECT_EQ(mtimeOf(place), kTimes[1].tv_sec);
        EXPECT_FALSE(exists(HideService::handleURLToString(hidden->encryptPath)));
        // A whole index stands again, and names the item where it was shown.
        EXPECT_EQ(HideService::indexState(kPasscode), State::Opened);
        const QList<HideInfoRef> stored = HideService::getHideInfo(openIndex());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_FALSE(stored[0]->showOrHide);
        EXPECT_EQ(stored[0]->originalPath, QUrl::fromLocalFile(place));
        EXPECT_EQ(read(vaultFile("hide.damaged")), damaged);
        if (previousDamaged) {
            EXPECT_EQ(read(vaultFile("hide.damaged.1")), damagedPrevious);
        } else {
            EXPECT_FALSE(exists(vaultFile("hide.damaged.1")));
        }
        // The next store keeps the whole index as the previous version; the
        // damaged ones stay aside.
        const QByteArray rewritten = read(HideService::hidePath());
        ASSERT_TRUE(HideService::addLabelToHideLabel(opened, "Home").first);
        EXPECT_EQ(read(vaultFile("hide.damaged")), damaged);
        EXPECT_EQ(read(HideService::hidePreviousPath()), rewritten);
        if (previousDamaged) {
            EXPECT_EQ(read(vaultFile("hide.damaged.1")), damagedPrevious);
        }
        EXPECT_EQ(HideService::getHideLabelInfo(openIndex()), QStringList{"Home"});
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
    QVariantMap opened;
    const QList<HideInfoRef> infos = enterAndList(State::OpenedPrevious, opened);
    ASSERT_EQ(infos.size(), 1);

    ASSERT_EQ(HideService::setShowOrHide(opened, *infos[0], false), HideResult(true, QString()));
    EXPECT_EQ(read(home() + "/Documents/taxes.pdf"), "the taxes");
    // The damaged index is replaced; the previous version is not taken
    // over by it.
    EXPECT_EQ(HideService::indexState(kPasscode), State::Opened);
    EXPECT_EQ(read(HideService::hidePreviousPath()), previous);
    EXPECT_FALSE(HideService::getHideInfo(openIndex())[0]->showOrHide);
}

// Without a previous version that opens, and with no sealed item the
// passcode opens (the one left was sealed under another passcode), the
// right passcode hears of a damaged index, is not taken, and nothing on
// disk changes.
TEST_P(DamagedIndex, WithNothingThatOpensIsToldAsDamagedNotAsAWrongPasscode)
{
    ASSERT_EQ(::unlink(QFile::encodeName(HideService::hidePreviousPath()).constData()), 0);
    const auto foreign = PasswordContainer::encrypt("another vault's file", "another passcode");
    ASSERT_TRUE(foreign);
    testsupport::writeFile(HideService::handleURLToString(hidden->encryptPath), *foreign);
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

// The index and its previous version both damaged: the sealed items the
// passcode opens are listed again.
TEST_P(DamagedIndex, WithThePreviousVersionDamagedTooTheSealedItemsAreListedAgain)
{
    testsupport::writeFile(HideService::hidePreviousPath(), GetParam().apply(previous));
    expectTheSealedItemsListedAgain(true);
}

TEST_P(DamagedIndex, WithoutAPreviousVersionTheSealedItemsAreListedAgain)
{
    ASSERT_EQ(::unlink(QFile::encodeName(HideService::hidePreviousPath()).constData()), 0);
    expectTheSealedItemsListedAgain(false);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedIndex, ::testing::ValuesIn(kDamages),
                         [](const auto &info) { return std::string(info.param.label); });

// The last store hid an item and the index it wrote is damaged: the
// previous version does not name that item, which is in the vault all the
// same and is listed with the items the previous version names, once each.
class LastStoreDamaged : public HiderFixture, public ::testing::WithParamInterface<Damage>
{};

TEST_P(LastStoreDamaged, TheItemItHidIsListedWithThePreviousVersion)
{
    createIndex();
    QVariantMap dict = openIndex();
    const QString first = userFile("Documents/first.txt", "the first");
    const HideInfoRef kept = protect(first, HideKind::hide, dict);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);
    const HideInfoRef last = protect(userFile("Documents/last.txt", "the last"), HideKind::hide, dict);
    ASSERT_TRUE(last);
    const QByteArray previous = read(HideService::hidePreviousPath());
    testsupport::writeFile(HideService::hidePath(), GetParam().apply(read(HideService::hidePath())));
    const QByteArray damaged = read(HideService::hidePath());

    HideService::setHidePassword(QString());
    EXPECT_EQ(HideService::enterHidePassword(kPasscode), State::OpenedPrevious);
    QVariantMap opened = openIndex();
    EXPECT_EQ(HideService::getHideLabelInfo(opened), QStringList{"Work"});
    QList<HideInfoRef> infos = HideService::getHideInfo(opened);
    ASSERT_EQ(infos.size(), 2);
    std::sort(infos.begin(), infos.end(), [](const auto &a, const auto &b) { return a->finder() < b->finder(); });
    EXPECT_EQ(infos[0]->encryptPath, kept->encryptPath);
    EXPECT_EQ(infos[0]->originalPath, QUrl::fromLocalFile(first));
    EXPECT_EQ(infos[1]->encryptPath, last->encryptPath);
    const QString place =
        home() + "/Recovered " + QFileInfo(HideService::handleURLToString(last->encryptPath)).fileName();
    EXPECT_EQ(infos[1]->originalPath, QUrl::fromLocalFile(place));
    EXPECT_TRUE(infos[1]->showOrHide);

    ASSERT_EQ(HideService::setShowOrHide(opened, *infos[1], false), HideResult(true, QString()));
    EXPECT_EQ(read(place), "the last");
    // A whole index names both; the damaged one is kept aside, the previous
    // version stays as it was.
    EXPECT_EQ(HideService::indexState(kPasscode), State::Opened);
    EXPECT_EQ(HideService::getHideInfo(openIndex()).size(), 2);
    EXPECT_EQ(read(HideService::hidePreviousPath()), previous);
    EXPECT_EQ(read(vaultFile("hide.damaged")), damaged);
}

INSTANTIATE_TEST_SUITE_P(Damages, LastStoreDamaged, ::testing::ValuesIn(kDamages),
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

// Damage anywhere in the index, in its header's fields and its first chunk
// too, where the right passcode opens nothing of it: the previous version
// or a sealed item that opens says the passcode is right.
namespace {

struct IndexDamage {
    const char *label;
    std::function<QByteArray(const QByteArray &)> apply;
};

QByteArray flipAt(const QByteArray &bytes, qsizetype at)
{
    QByteArray out = bytes;
    out[at] = char(out[at] ^ 0x20);
    return out;
}

constexpr int kFirstChunk = PasswordContainer::kHeaderSize;

const IndexDamage kIndexDamages[] = {
    {"version", [](const QByteArray &b) { return flipAt(b, 8); }},
    {"key_derivation", [](const QByteArray &b) { return flipAt(b, 9); }},
    {"flags", [](const QByteArray &b) { return flipAt(b, 10); }},
    {"passes", [](const QByteArray &b) { return flipAt(b, 12); }},
    {"memory", [](const QByteArray &b) { return flipAt(b, 17); }},
    {"chunk_size", [](const QByteArray &b) { return flipAt(b, 24); }},
    {"salt", [](const QByteArray &b) { return flipAt(b, 30); }},
    {"stream_header", [](const QByteArray &b) { return flipAt(b, 50); }},
    {"first_chunk_byte", [](const QByteArray &b) { return flipAt(b, kFirstChunk + 5); }},
    {"cut_inside_the_first_chunk", [](const QByteArray &b) { return b.left(kFirstChunk + 30); }},
    {"later_chunk_byte", [](const QByteArray &b) { return flipAt(b, b.size() - 40); }},
    {"cut_in_a_later_chunk", [](const QByteArray &b) { return b.left(b.size() - 40); }},
};

class IndexDamagedAnywhere : public HiderFixture, public ::testing::WithParamInterface<IndexDamage>
{
protected:
    // One file hidden with its own permissions, the index stored twice,
    // then damaged; the passcode is forgotten, as at the next start.
    void SetUp() override
    {
        HiderFixture::SetUp();
        createIndex();
        QVariantMap dict = openIndex();
        const QString taxes = userFile("Documents/taxes.pdf", "the taxes");
        ASSERT_EQ(::chmod(QFile::encodeName(taxes).constData(), 0640), 0);
        hidden = protect(taxes, HideKind::hide, dict);
        ASSERT_TRUE(hidden);
        ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);
        const QByteArray whole = read(HideService::hidePath());
        ASSERT_GT(whole.size(), kFirstChunk + 2 * (int(PasswordContainer::kMinChunkSize) + 17));
        testsupport::writeFile(HideService::hidePath(), GetParam().apply(whole));
        damaged = read(HideService::hidePath());
        HideService::setHidePassword(QString());
    }

    HideInfoRef hidden;
    QByteArray damaged;
};

} // namespace

TEST_P(IndexDamagedAnywhere, FallsBackToThePreviousVersion)
{
    EXPECT_EQ(HideService::indexState("not it"), State::WrongPasscode);
    EXPECT_EQ(HideService::indexState(kPasscode), State::OpenedPrevious);
    EXPECT_TRUE(HideService::setHidePassword(kPasscode));
    HideService::setHidePassword(QString());
    EXPECT_EQ(HideService::enterHidePassword(kPasscode), State::OpenedPrevious);
    const QList<HideInfoRef> infos = HideService::getHideInfo(openIndex());
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0]->encryptPath, hidden->encryptPath);
    EXPECT_EQ(read(HideService::hidePath()), damaged);
}

// With no previous version, the sealed item is listed again, and comes
// back with its own permissions; where it went is told.
TEST_P(IndexDamagedAnywhere, WithoutAPreviousVersionTheItemComesBackAsItWas)
{
    ASSERT_EQ(::unlink(QFile::encodeName(HideService::hidePreviousPath()).constData()), 0);
    EXPECT_EQ(HideService::indexState("not it"), State::WrongPasscode);
    EXPECT_TRUE(HideService::setHidePassword(kPasscode));
    HideService::setHidePassword(QString());
    EXPECT_EQ(HideService::enterHidePassword(kPasscode), State::Recovered);
    QVariantMap opened = openIndex();
    const QList<HideInfoRef> infos = HideService::getHideInfo(opened);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0]->recovered);
    const QString place =
        home() + "/Recovered " + QFileInfo(HideService::handleURLToString(hidden->encryptPath)).fileName();

    QStringList told;
    EXPECT_EQ(HideService::deleteFilesOnPlist(opened, infos, &told), HideResult(true, QString()));
    EXPECT_EQ(read(place), "the taxes");
    EXPECT_EQ(mode(place), 0640u);
    EXPECT_EQ(told, QStringList{place});
    EXPECT_TRUE(vaultItems().isEmpty());
    EXPECT_EQ(read(vaultFile("hide.damaged")), damaged);
}

INSTANTIATE_TEST_SUITE_P(Damages, IndexDamagedAnywhere, ::testing::ValuesIn(kIndexDamages),
                         [](const auto &info) { return std::string(info.param.label); });

// The index gone (a sync tool, a disk error, a user tidying) beside its
// previous version or sealed items is damage, not a first visit: the
// passcode is asked for, not set anew, every item it opens is listed, and
// no store writes over the previous version.
namespace {

struct GoneCase {
    const char *label;
    bool previousStays;
};

void PrintTo(const GoneCase &c, std::ostream *out)
{
    *out << c.label;
}

class IndexGone : public HiderFixture, public ::testing::WithParamInterface<GoneCase>
{
protected:
    // Two items hidden in two stores, so the previous version names only
    // the first; then the index goes and the passcode is forgotten.
    void SetUp() override
    {
        HiderFixture::SetUp();
        createIndex();
        QVariantMap dict = openIndex();
        first = protect(userFile("Documents/first.txt", "the first"), HideKind::hide, dict);
        ASSERT_TRUE(first);
        last = protect(userFile("Documents/last.txt", "the last"), HideKind::hide, dict);
        ASSERT_TRUE(last);
        ASSERT_EQ(::unlink(QFile::encodeName(HideService::hidePath()).constData()), 0);
        if (!GetParam().previousStays)
            ASSERT_EQ(::unlink(QFile::encodeName(HideService::hidePreviousPath()).constData()), 0);
        previous = read(HideService::hidePreviousPath());
        HideService::setHidePassword(QString());
    }

    HideInfoRef first, last;
    QByteArray previous;
};

} // namespace

TEST_P(IndexGone, IsToldAsDamageAndListsEveryItemThePasscodeOpens)
{
    const bool withPrevious = GetParam().previousStays;
    EXPECT_TRUE(HideService::hadHidePlist());
    // An empty index would hide both items for good.
    EXPECT_FALSE(HideService::createHidePlist().first);
    EXPECT_FALSE(exists(HideService::hidePath()));
    EXPECT_EQ(HideService::enterHidePassword("not it"), withPrevious ? State::WrongPasscode : State::Damaged);
    EXPECT_TRUE(HideService::hidePassword().isEmpty());
    EXPECT_FALSE(HideService::setHidePassword("not it"));

    EXPECT_EQ(HideService::enterHidePassword(kPasscode), withPrevious ? State::OpenedPrevious : State::Recovered);
    QVariantMap opened = openIndex();
    QList<HideInfoRef> infos = HideService::getHideInfo(opened);
    ASSERT_EQ(infos.size(), 2);
    std::sort(infos.begin(), infos.end(), [](const auto &a, const auto &b) { return a->finder() < b->finder(); });
    QList<QUrl> items{infos[0]->encryptPath, infos[1]->encryptPath};
    std::sort(items.begin(), items.end());
    QList<QUrl> hidden{first->encryptPath, last->encryptPath};
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(items, hidden);
    if (withPrevious) {
        EXPECT_EQ(infos[0]->originalPath, first->originalPath);
        EXPECT_EQ(infos[1]->encryptPath, last->encryptPath);
    }

    // The next store writes a whole index again and leaves the previous
    // version as it was.
    ASSERT_TRUE(HideService::addLabelToHideLabel(opened, "Work").first);
    EXPECT_EQ(HideService::indexState(kPasscode), State::Opened);
    EXPECT_EQ(HideService::getHideInfo(openIndex()).size(), 2);
    EXPECT_EQ(read(HideService::hidePreviousPath()), previous);
    EXPECT_EQ(exists(HideService::hidePreviousPath()), withPrevious);
}

INSTANTIATE_TEST_SUITE_P(Remains, IndexGone,
                         ::testing::Values(GoneCase{"beside_its_previous_version", true},
                                           GoneCase{"beside_sealed_items_alone", false}),
                         [](const auto &info) { return std::string(info.param.label); });

// With the index's header damaged, what opens with the passcode judges it:
// the previous version a wrong passcode does not open tells it wrong.
namespace {

struct HeaderCase {
    const char *label;
    std::function<QByteArray(const QByteArray &)> apply; // none: the index stays whole
    bool rightPasscode;
    State expected;
};

QByteArray magicChanged(const QByteArray &b)
{
    QByteArray out = b;
    out[0] = char(out[0] ^ 0x20);
    return out;
}

const HeaderCase kHeaderCases[] = {
    {"magic_changed_wrong_passcode", magicChanged, false, State::WrongPasscode},
    {"magic_changed_right_passcode", magicChanged, true, State::OpenedPrevious},
    {"cut_inside_the_header_wrong_passcode", [](const QByteArray &b) { return b.left(20); }, false,
     State::WrongPasscode},
    {"cut_inside_the_header_right_passcode", [](const QByteArray &b) { return b.left(20); }, true,
     State::OpenedPrevious},
    {"emptied_wrong_passcode", [](const QByteArray &) { return QByteArray(); }, false, State::WrongPasscode},
    {"emptied_right_passcode", [](const QByteArray &) { return QByteArray(); }, true, State::OpenedPrevious},
    {"whole_wrong_passcode", nullptr, false, State::WrongPasscode},
    {"whole_right_passcode", nullptr, true, State::Opened},
};

void PrintTo(const HeaderCase &c, std::ostream *out)
{
    *out << c.label;
}

class IndexHeaderDamaged : public HiderFixture, public ::testing::WithParamInterface<HeaderCase>
{};

} // namespace

TEST_P(IndexHeaderDamaged, ThePasscodeIsJudgedByWhatItOpens)
{
    const HeaderCase &c = GetParam();
    createIndex();
    QVariantMap dict = openIndex();
    ASSERT_TRUE(protect(userFile("Documents/taxes.pdf", "the taxes"), HideKind::hide, dict));
    ASSERT_TRUE(HideService::addLabelToHideLabel(dict, "Work").first);
    if (c.apply)
        testsupport::writeFile(HideService::hidePath(), c.apply(read(HideService::hidePath())));
    const QByteArray stored = read(HideService::hidePath());
    HideService::setHidePassword(QString());

    const QString passcode = c.rightPasscode ? kPasscode : QStringLiteral("not it");
    EXPECT_EQ(HideService::indexState(passcode), c.expected);
    EXPECT_EQ(HideService::enterHidePassword(passcode), c.expected);
    EXPECT_EQ(HideService::hidePassword(), c.rightPasscode ? kPasscode : QString());
    if (c.rightPasscode) {
        EXPECT_EQ(HideService::getHideInfo(openIndex()).size(), 1);
    }
    EXPECT_EQ(read(HideService::hidePath()), stored);
}

INSTANTIATE_TEST_SUITE_P(Passcodes, IndexHeaderDamaged, ::testing::ValuesIn(kHeaderCases),
                         [](const auto &info) { return std::string(info.param.label); });
