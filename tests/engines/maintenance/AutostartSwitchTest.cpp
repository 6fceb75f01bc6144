// Start-up entries switched off and on the freedesktop way, on a machine
// tree under a temporary folder: only the user's autostart folder changes.
#include "engines/maintenance/AutostartSwitch.h"

#include "fs/CheckedReplacement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Switch = AutostartSwitch::Outcome;

// A missing file reads as empty bytes here, the same as an empty one.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under the tree with its content, to see what changed.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> all;
    // QDir::System brings in broken links too, so a stray one shows up. Folders are not listed, so
    // a new empty folder goes unnoticed.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the root and keep the leading slash: "/tmp/t/etc/a" under "/tmp/t"
        // becomes "/etc/a".
        all.insert(path.mid(root.size()), read(path));
    }
    return all;
}

// Starts each test with one entry in the system's autostart folder and another in the user's, both
// switched on.
class Autostart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        system = paths.root() + QStringLiteral("/etc/xdg/autostart/tracker.desktop");
        user = paths.home() + QStringLiteral("/.config/autostart/chat.desktop");
        testsupport::writeFile(system, kSystem);
        testsupport::writeFile(user, kUser);
    }

    // This Hidden belongs to the action group, not to the entry itself, so it says nothing about
    // whether the entry is on.
    static constexpr const char *kSystem =
        "[Desktop Entry]\nType=Application\nName=Tracker\nExec=tracker-miner\n[Desktop Action x]\nHidden=false\n";
    // Hidden=false stands in the middle on purpose of the comparisons: switching off moves the key
    // below the header, and switching on drops it, so the text does not return to this exact form.
    static constexpr const char *kUser = "[Desktop Entry]\nType=Application\nName=Chat\nHidden=false\nExec=chat\n";

    // Must stay declared before paths, whose initializer calls temp.path().
    QTemporaryDir temp;
    Paths paths = Paths::forRoot(temp.path(), Paths::Table::Linux);
    QString system;
    QString user;
};

} // namespace

// Compares snapshots of the whole tree, so a write anywhere but the override shows up as a
// difference.
TEST_F(Autostart, SystemEntryIsSwitchedByTheUsersOverrideAlone)
{
    const QString override = paths.home() + QStringLiteral("/.config/autostart/tracker.desktop");
    EXPECT_EQ(AutostartSwitch::kindOf(system), AutostartSwitch::Kind::System);
    EXPECT_EQ(AutostartSwitch::overridePath(system, paths), override);
    EXPECT_TRUE(AutostartSwitch::isOn(system, paths));
    auto before = snapshot(temp.path());

    ASSERT_EQ(Switch::Switched, AutostartSwitch::setOn(system, false, paths));
    EXPECT_FALSE(AutostartSwitch::isOn(system, paths));
    auto after = snapshot(temp.path());
    // Cut the same way as the snapshot's keys, so it can be looked up in them.
    const QString rel = override.mid(temp.path().size());
    ASSERT_TRUE(after.contains(rel));
    EXPECT_TRUE(AutostartSwitch::isHidden(after.value(rel)));
    EXPECT_TRUE(after.value(rel).contains("Name=Tracker"));
    // With the override taken out, the rest of the tree must equal the first snapshot.
    after.remove(rel);
    EXPECT_EQ(after, before) << "only the override was written";

    ASSERT_EQ(Switch::Switched, AutostartSwitch::setOn(system, true, paths));
    EXPECT_TRUE(AutostartSwitch::isOn(system, paths));
    // This override was made by the switch from the system entry and holds nothing of the user's
    // own, so switching on deletes it instead of leaving a copy.
    EXPECT_EQ(snapshot(temp.path()), before) << "switched on, the override is gone";
}

TEST_F(Autostart, UsersOwnEntryCarriesHiddenWhileOff)
{
    EXPECT_EQ(AutostartSwitch::kindOf(user), AutostartSwitch::Kind::User);
    ASSERT_EQ(Switch::Switched, AutostartSwitch::setOn(user, false, paths));
    EXPECT_FALSE(AutostartSwitch::isOn(user, paths));
    // The old Hidden=false is gone and the new key comes right below the group header, so the key
    // occurs once.
    EXPECT_EQ(read(user), "[Desktop Entry]\nHidden=true\nType=Application\nName=Chat\nExec=chat\n");
    ASSERT_EQ(Switch::Switched, AutostartSwitch::setOn(user, true, paths));
    EXPECT_TRUE(AutostartSwitch::isOn(user, paths));
    EXPECT_EQ(read(user), "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat\n");
    EXPECT_FALSE(QFileInfo::exists(paths.home() + QStringLiteral("/.config/autostart Display")));
}

// An override the user wrote keeps everything but Hidden when switched on.
TEST_F(Autostart, UsersOwnOverrideOfASystemEntryIsKept)
{
    const QString override = AutostartSwitch::overridePath(system, paths);
    // The --quiet makes this differ from the system entry, so deleting it on switching on would
    // lose the user's change.
    testsupport::writeFile(override, "[Desktop Entry]\nType=Application\nName=Tracker\nExec=tracker-miner --quiet\n");
    ASSERT_EQ(Switch::Switched, AutostartSwitch::setOn(system, false, paths));
    EXPECT_FALSE(AutostartSwitch::isOn(system, paths));
    ASSERT_EQ(Switch::Switched, AutostartSwitch::setOn(system, true, paths));
    EXPECT_EQ(read(override), "[Desktop Entry]\nType=Application\nName=Tracker\nExec=tracker-miner --quiet\n");
    EXPECT_EQ(read(system), kSystem);
}

// Covers both places a link can stand: at the user's own entry, and at the override path of a
// system entry. The target's unchanged text proves that neither call reached through.
TEST_F(Autostart, LinksAreNeverWrittenThrough)
{
    const QString elsewhere = temp.path() + QStringLiteral("/elsewhere.desktop");
    testsupport::writeFile(elsewhere, "[Desktop Entry]\nName=Elsewhere\n");
    const QString linked = paths.home() + QStringLiteral("/.config/autostart/linked.desktop");
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    EXPECT_EQ(Switch::Failed, AutostartSwitch::setOn(linked, false, paths));
    ASSERT_TRUE(QFile::link(elsewhere, AutostartSwitch::overridePath(system, paths)));
    EXPECT_EQ(Switch::Failed, AutostartSwitch::setOn(system, false, paths));
    EXPECT_EQ(read(elsewhere), "[Desktop Entry]\nName=Elsewhere\n");
}

TEST_F(Autostart, AnAutostartFolderThatIsALinkIsNeverWrittenThrough)
{
    const QString folder = paths.home() + QStringLiteral("/.config/autostart");
    const QString moved = temp.path() + QStringLiteral("/elsewhere");
    // The entry moves along with its folder, so once the link is made the old path in `user` still
    // leads to it, and a careless write would land in the moved folder.
    ASSERT_TRUE(QDir().rename(folder, moved));
    ASSERT_TRUE(QFile::link(moved, folder));
    EXPECT_EQ(Switch::Failed, AutostartSwitch::setOn(user, false, paths));
    EXPECT_EQ(read(moved + QStringLiteral("/chat.desktop")), kUser);
}

// An entry another program edits after it was read and before it is
// written anew stays as that program left it, and the switch says so.
TEST_F(Autostart, AnEntryChangedAfterItWasReadIsLeftAndTold)
{
    const QString override = AutostartSwitch::overridePath(system, paths);
    struct Case {
        const char *name;
        QString entry;   // switched
        QString written; // the file the switch writes anew
        bool on;
    };
    const QList<Case> cases = {
        {"the user's own entry", user, user, false},
        {"the user's override of a system entry, switched off", system, override, false},
        {"the user's override of a system entry, switched on", system, override, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written afresh for each case, because the one before left its edited text
        // behind. Hidden stands last here, while the switch puts it below the header, so the text
        // to write differs even for an entry already off.
        testsupport::writeFile(override, "[Desktop Entry]\nName=Tracker\nExec=tracker-miner --quiet\nHidden=true\n");
        testsupport::writeFile(user, kUser);
        // Taken before the switch runs: the starting text plus one line, which would be lost if
        // the switch replaced the file regardless.
        const QByteArray edited = read(c.written) + "Comment=edited meanwhile\n";
        CheckedReplacement::setHookForTesting([&](CheckedReplacement::Step step, const QByteArray &path) {
            // The hook is told of other steps and paths as well; the edit is made only when the
            // new text for this very file has been written but has not yet taken its place.
            if (step == CheckedReplacement::Step::Written && path == QFile::encodeName(c.written))
                testsupport::writeFile(c.written, edited);
        });
        EXPECT_EQ(AutostartSwitch::setOn(c.entry, c.on, paths), Switch::Changed);
        // The hook holds references to this round's locals, so it must be cleared before they go
        // out of scope.
        CheckedReplacement::setHookForTesting({});
        EXPECT_EQ(read(c.written), edited);
        EXPECT_EQ(read(system), kSystem);
    }
}

// One text before and after withHidden. The name also becomes part of the test's name, so it has
// to be unique and made of letters, digits or underscores.
struct HiddenCase {
    const char *name;
    const char *in;
    bool hidden;
    const char *out;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const HiddenCase &c, std::ostream *os)
{
    *os << c.name;
}

class HiddenKey : public ::testing::TestWithParam<HiddenCase>
{};

TEST_P(HiddenKey, OnlyTheEntryGroupsKeyChanges)
{
    const HiddenCase &c = GetParam();
    const QByteArray out = AutostartSwitch::withHidden(c.in, c.hidden);
    EXPECT_EQ(out, QByteArray(c.out));
    // Reading the result back must agree with what was asked, in both directions, so the writer
    // and the reader of the key can't drift apart.
    EXPECT_EQ(AutostartSwitch::isHidden(out), c.hidden);
}

// Between them the cases show that an old key is replaced and not doubled, that spaces around the
// equals sign don't hide it, that a Hidden in an action group is left alone, and that an empty
// text gains the group header first.
INSTANTIATE_TEST_SUITE_P(
    Texts, HiddenKey,
    ::testing::Values(HiddenCase{"Added", "[Desktop Entry]\nName=A\n", true, "[Desktop Entry]\nHidden=true\nName=A\n"},
                      HiddenCase{"Replaced", "[Desktop Entry]\nName=A\nHidden=false\n", true,
                                 "[Desktop Entry]\nHidden=true\nName=A\n"},
                      HiddenCase{"Removed", "[Desktop Entry]\nHidden = true\nName=A\n", false,
                                 "[Desktop Entry]\nName=A\n"},
                      HiddenCase{"OtherGroupsKept", "[Desktop Entry]\nName=A\n[Desktop Action n]\nHidden=true\n", false,
                                 "[Desktop Entry]\nName=A\n[Desktop Action n]\nHidden=true\n"},
                      HiddenCase{"NoGroupYet", "", true, "[Desktop Entry]\nHidden=true\n"}),
    [](const auto &info) { return std::string(info.param.name); });
