// The real helper never removes, shreds or moves what a package lists in the
// package database under its root, under any name, nor the package managers'
// own state; the lists are read again when they change.
#include "HelperHarness.h"

#include "fs/MachineLeftovers.h"
#include "support/Mounted.h"
#include "support/PackageLists.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cstdio>
#include <thread>

#include <sys/mount.h>
#include <unistd.h>

using namespace helpertest;
using namespace privileged;

namespace {

struct PackagedCase {
    const char *name;
    OperationType type;
    const char *item; // below the helper's root
    bool goes;
};

void PrintTo(const PackagedCase &c, std::ostream *os)
{
    *os << c.name;
}

// A helper over a tree where some items are a package's.
class PackagedTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(helper.start());
        const QString r = helper.root();
        // vim's state folder and its desktop entry belong to a package; the
        // look-alike sibling and the user's own cache folder do not.
        testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/vim-common.list"),
                               "/.\n/var\n/var/lib\n/var/lib/vim\n/var/lib/vim/addons\n"
                               "/usr/share/applications/vim.desktop\n/etc/xdg/autostart/vim.desktop\n");
        testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/base-files.list"), "/.\n/etc\n/etc/xdg\n");
        testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/vendor-tool.list"), "/.\n/srv/vendor/tool/run\n");
        testsupport::writeFile(r + QStringLiteral("/srv/vendor/tool/run"), "packaged");
        testsupport::writeFile(r + QStringLiteral("/var/lib/vim/addons/state"), "packaged");
        testsupport::writeFile(r + QStringLiteral("/var/lib/vim-leftover/state"), "mine");
        testsupport::writeFile(r + QStringLiteral("/usr/share/applications/vim.desktop"), "[Desktop Entry]\n");
        testsupport::writeFile(r + QStringLiteral("/usr/share/applications/own.desktop"), "[Desktop Entry]\n");
        testsupport::writeFile(r + QStringLiteral("/etc/xdg/autostart/vim.desktop"), "[Desktop Entry]\n");
        ASSERT_TRUE(haveListsSettled(helper));
    }

    HelperProcess helper;
};

class HelperPackagedFiles : public PackagedTree, public ::testing::WithParamInterface<PackagedCase>
{};

} // namespace

TEST_P(HelperPackagedFiles, OnlyUnpackagedItemsGo)
{
    const PackagedCase &c = GetParam();
    const QString item = helper.root() + QLatin1Char('/') + QLatin1String(c.item);
    ASSERT_TRUE(QFileInfo::exists(item));
    HelperClient client(helper.socketPath());
    const auto outcome = client.waitFinished(client.operation({{item, {0, 0}}}, c.type, 3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->result, c.goes);
    EXPECT_EQ(QFileInfo::exists(item), !c.goes);
    if (!c.goes) {
        const QList<qint64> row = outcome.finished->folders.values().value(0);
        ASSERT_FALSE(row.isEmpty());
        EXPECT_NE(row.last(), HelperProtocol::code(ErrorKind::Success));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, HelperPackagedFiles,
    ::testing::Values(
        PackagedCase{"ListedFolder", OperationType::Delete, "var/lib/vim", false},
        PackagedCase{"FolderHoldingListedItems", OperationType::Delete, "srv/vendor/tool", false},
        PackagedCase{"ListedFile", OperationType::Delete, "usr/share/applications/vim.desktop", false},
        PackagedCase{"UnlistedFileBesideListedOnes", OperationType::Delete, "usr/share/applications/own.desktop", true},
        PackagedCase{"SiblingWithTheSameStart", OperationType::Delete, "var/lib/vim-leftover", true},
        PackagedCase{"ListedFileShredded", OperationType::Shredder, "usr/share/applications/vim.desktop", false},
        PackagedCase{"UnlistedFileShredded", OperationType::Shredder, "usr/share/applications/own.desktop", true},
        PackagedCase{"ListedStartupItemMoved", OperationType::Move, "etc/xdg/autostart/vim.desktop", false}),
    [](const auto &info) { return std::string(info.param.name); });

// A delete whose key names the application's own program as the
// application saw it ("ownProgram") takes a machine-wide place only by the
// rule of such places, asked at the deed: the program still the one seen,
// in a folder of its own outside PATH, neither of them nor the place a
// system account's or a package's.
struct LeftoverCase {
    const char *name;
    const char *program; // below the helper's root
    const char *item;
    bool goes;
    const char *systemOwned = nullptr; // made the system account 101's
    bool replacedSinceSeen = false;    // the program is another file by the deed
};

void PrintTo(const LeftoverCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperLeftovers : public PackagedTree, public ::testing::WithParamInterface<LeftoverCase>
{};

TEST_P(HelperLeftovers, AMachineWidePlaceGoesOnlyWithAProgramInAFolderOfItsOwn)
{
    const LeftoverCase &c = GetParam();
    const QString r = helper.root() + QLatin1Char('/');
    for (const char *program : {"opt/Foo/foo-bin", "usr/local/bin/docker-ui", "srv/vendor/tool/foo-bin"})
        testsupport::writeFile(r + QLatin1String(program), "#!/bin/sh\n");
    const QString item = r + QLatin1String(c.item);
    testsupport::writeFile(item + QStringLiteral("/data"), "state");
    if (c.systemOwned) {
        ASSERT_EQ(::chown(QFile::encodeName(r + QLatin1String(c.systemOwned)).constData(), 101, 101), 0);
    }
    const QString program = r + QLatin1String(c.program);
    const bool programThere = QFileInfo::exists(program);
    // A program that is not there is named as another one was seen.
    std::optional<MachineLeftovers::OwnProgram> seen =
        MachineLeftovers::OwnProgram::look(programThere ? program : r + QStringLiteral("opt/Foo/foo-bin"));
    ASSERT_TRUE(seen);
    seen->path = QFile::encodeName(program);
    if (c.replacedSinceSeen) {
        testsupport::writeFile(program + QStringLiteral(".new"), "#!/bin/sh\nexit 1\n");
        ASSERT_TRUE(QFile::remove(program));
        ASSERT_TRUE(QFile::rename(program + QStringLiteral(".new"), program));
    }
    HelperClient client(helper.socketPath());
    const auto outcome =
        client.waitFinished(client.operation({{item, {0, 1}}}, OperationType::Delete, 3, true,
                                             {{item, QJsonObject{{QStringLiteral("ownProgram"), seen->toJson()}}}}));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.finished->result, c.goes);
    EXPECT_EQ(QFileInfo::exists(item), !c.goes);
    EXPECT_EQ(QFileInfo::exists(program), programThere) << "the condition names the program, never an item";
    EXPECT_EQ(outcome.finished->folders.keys(), QStringList{item});
    // A program that is not the one seen leaves the place as changed.
    if (!programThere || c.replacedSinceSeen)
        EXPECT_EQ(outcome.finished->folders.value(item).value(2), HelperProtocol::code(ErrorKind::ConditionChanged));
}

INSTANTIATE_TEST_SUITE_P(
    Places, HelperLeftovers,
    ::testing::Values(LeftoverCase{"OwnFolder", "opt/Foo/foo-bin", "var/lib/foo-bin", true},
                      LeftoverCase{"ProgramOnPath", "usr/local/bin/docker-ui", "var/lib/docker", false},
                      LeftoverCase{"PlaceOfASystemAccount", "opt/Foo/foo-bin", "var/lib/mysql", false, "var/lib/mysql"},
                      LeftoverCase{"FolderOfASystemAccount", "opt/Foo/foo-bin", "var/lib/foo-bin", false, "opt/Foo"},
                      LeftoverCase{"FolderAPackageLists", "srv/vendor/tool/foo-bin", "var/lib/foo-bin", false},
                      LeftoverCase{"NoSuchProgram", "opt/Gone/gone-bin", "var/lib/gone-bin", false},
                      LeftoverCase{"ProgramReplacedSinceSeen", "opt/Foo/foo-bin", "var/lib/foo-bin", false, nullptr,
                                   true},
                      LeftoverCase{"TheProgramsOwnFolder", "opt/Foo/foo-bin", "opt/Foo", false}),
    [](const auto &info) { return std::string(info.param.name); });

// A listed folder replaced by a copy of itself, as a restore from a backup
// does: the files it lists in the copy stay, at once and once the helper
// has read it again; what no list names in it still goes.
TEST(HelperPackagedFolder, ReplacedByItsCopyKeepsItsListedFiles)
{
    HelperProcess helper;
    ASSERT_TRUE(helper.start());
    const QString r = helper.root();
    const QString pkg = r + QStringLiteral("/srv/pkg");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), packagelists::kListedFolderList);
    for (const char *name : {"a", "b", "own"})
        testsupport::writeFile(pkg + QStringLiteral("/d0/") + QLatin1String(name), "x");
    ASSERT_TRUE(haveListsSettled(helper));
    ASSERT_TRUE(packagelists::replaceByItsCopy(pkg + QStringLiteral("/d0")));
    const auto deletes = [&](const char *name) {
        HelperClient client(helper.socketPath());
        const QString item = pkg + QStringLiteral("/d0/") + QLatin1String(name);
        const auto outcome = client.waitFinished(client.operation({{item, {0, 0}}}, OperationType::Delete, 3));
        EXPECT_TRUE(outcome.finished) << name;
        return outcome.finished && outcome.finished->result && !QFileInfo::exists(item);
    };
    EXPECT_FALSE(deletes("a"));
    EXPECT_TRUE(QFileInfo::exists(pkg + QStringLiteral("/d0/a")));
    ASSERT_TRUE(haveListsSettled(helper));
    EXPECT_FALSE(deletes("a"));
    EXPECT_FALSE(deletes("b"));
    EXPECT_TRUE(deletes("own"));
    EXPECT_TRUE(QFileInfo::exists(pkg + QStringLiteral("/d0/a")));
    EXPECT_TRUE(QFileInfo::exists(pkg + QStringLiteral("/d0/b")));
}

namespace {

QByteArray packageFileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This machine's own lists of a few packages, copied under the helper's root
// beside the merged-/usr links, so the lists spell /lib/... what lives in
// /usr/lib/... as on the real machine.
class HelperPackagedIdentity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QDir info(QStringLiteral("/var/lib/dpkg/info"));
        for (const char *package : {"libc6", "apt", "libpam0g"}) {
            const QStringList found = info.entryList({QStringLiteral("%1.list").arg(QLatin1String(package)),
                                                      QStringLiteral("%1:*.list").arg(QLatin1String(package))},
                                                     QDir::Files);
            for (const QString &name : found)
                lists.append(info.filePath(name));
        }
        if (lists.size() < 3)
            GTEST_SKIP() << "no dpkg lists of libc6, apt and libpam0g on this machine";
        ASSERT_TRUE(helper.start());
        r = helper.root();
        for (const char *folder : {"usr/lib", "usr/bin", "usr/sbin", "usr/lib64"})
            testsupport::makeDir(r + QLatin1Char('/') + QLatin1String(folder));
        for (const char *link : {"lib", "bin", "sbin", "lib64"})
            ASSERT_TRUE(
                QFile::link(QStringLiteral("usr/") + QLatin1String(link), r + QLatin1Char('/') + QLatin1String(link)));
        QSet<QString> folders;
        for (const QString &list : std::as_const(lists)) {
            QFile file(list);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/") + QFileInfo(list).fileName(), content);
            for (const QString &line : QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                entries.append(line);
                folders.insert(line.section(QLatin1Char('/'), 0, -2));
            }
        }
        // Every listed file spelled through a link, made where it really lives.
        static const QRegularExpression linked(QStringLiteral("^/(lib|bin|sbin|lib64)/"));
        for (const QString &entry : std::as_const(entries))
            if (linked.match(entry).hasMatch() && !folders.contains(entry)) {
                const QString real = r + QStringLiteral("/usr") + entry;
                testsupport::writeFile(real, "packaged");
                relinked.append(real);
            }
        ASSERT_FALSE(relinked.isEmpty());
        ASSERT_TRUE(haveListsSettled(helper));
    }
    void TearDown() override
    {
        for (const QString &point : std::as_const(mounts))
            ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    }

    // The one listed entry matching `pattern` (a whole line), below the root.
    QString listed(const QString &pattern) const
    {
        const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
        for (const QString &entry : entries)
            if (re.match(entry).hasMatch())
                return r + QStringLiteral("/usr") + entry;
        return {};
    }

    bool bind(const QString &from, const QString &to)
    {
        testsupport::makeDir(to);
        if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr, MS_BIND, nullptr)
            != 0)
            return false;
        mounts.append(to);
        return true;
    }

    // Runs one request over `items`; the rows that came back as done.
    QStringList done(const QStringList &items, OperationType type)
    {
        HelperClient client(helper.socketPath());
        Folders folders;
        for (const QString &item : items)
            folders.insert(item, {0, 0});
        const auto outcome = client.waitFinished(client.operation(folders, type, 3), 60000);
        EXPECT_TRUE(outcome.finished);
        QStringList gone;
        if (outcome.finished)
            for (auto it = outcome.finished->folders.cbegin(); it != outcome.finished->folders.cend(); ++it)
                if (!it.value().isEmpty() && it.value().last() == HelperProtocol::code(ErrorKind::Success))
                    gone.append(it.key());
        return gone;
    }

    HelperProcess helper;
    QString r;
    QStringList lists;
    QStringList entries;
    QStringList relinked;
    QStringList mounts;
};

} // namespace

TEST_F(HelperPackagedIdentity, NoListedFileGoesByItsOtherSpelling)
{
    for (const OperationType type : {OperationType::Delete, OperationType::Shredder}) {
        EXPECT_EQ(done(relinked, type), QStringList());
        for (const QString &file : std::as_const(relinked))
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
    // An unlisted file beside them still goes.
    const QString libc = listed(QStringLiteral("/lib/[^/]+/libc\\.so\\.6"));
    ASSERT_FALSE(libc.isEmpty());
    const QString own = QFileInfo(libc).path() + QStringLiteral("/own-file");
    testsupport::writeFile(own, "mine");
    EXPECT_EQ(done({own}, OperationType::Delete), QStringList{own});
}

TEST_F(HelperPackagedIdentity, NoFolderHoldingAListedFileGoes)
{
    const QString libc = listed(QStringLiteral("/lib/[^/]+/libc\\.so\\.6"));
    const QString unit = listed(QStringLiteral("/lib/systemd/system/apt-daily\\.service"));
    ASSERT_FALSE(libc.isEmpty());
    ASSERT_FALSE(unit.isEmpty());
    const QStringList holders{QFileInfo(libc).path(), QFileInfo(unit).path(), QFileInfo(QFileInfo(unit).path()).path()};
    EXPECT_EQ(done(holders, OperationType::Delete), QStringList());
    EXPECT_TRUE(QFileInfo::exists(libc));
    EXPECT_TRUE(QFileInfo::exists(unit));
}

TEST_F(HelperPackagedIdentity, NothingListedGoesThroughABindMountInAHome)
{
    const QString home = r + QStringLiteral("/home/tester");
    if (!bind(r + QStringLiteral("/usr/lib"), home + QStringLiteral("/libs")))
        GTEST_SKIP() << "bind mounts are not permitted here";
    const QString libc = listed(QStringLiteral("/lib/[^/]+/libc\\.so\\.6"));
    ASSERT_FALSE(libc.isEmpty());
    const QString unit = listed(QStringLiteral("/lib/systemd/system/apt-daily\\.service"));
    ASSERT_FALSE(unit.isEmpty());
    const qsizetype below = (r + QStringLiteral("/usr/lib")).size();
    const QString viaMount = home + QStringLiteral("/libs") + libc.mid(below);
    ASSERT_TRUE(QFileInfo::exists(viaMount));
    const QStringList items{viaMount, home + QStringLiteral("/libs") + QFileInfo(unit).path().mid(below)};
    for (const OperationType type : {OperationType::Delete, OperationType::Shredder})
        EXPECT_EQ(done(items, type), QStringList());
    EXPECT_EQ(packageFileText(libc), "packaged");
}

struct StateCase {
    const char *name;
    const char *item; // below the helper's root; made as a file, or a folder when it ends in '/'
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperPackageState : public ::testing::TestWithParam<StateCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(helper.start());
        testsupport::writeFile(helper.root() + QStringLiteral("/var/lib/dpkg/info/vim.list"), "/.\n/usr/bin/vim\n");
        testsupport::writeFile(helper.root() + QStringLiteral("/var/lib/dpkg/status"), "Package: vim\n");
    }
    void TearDown() override
    {
        if (!mountPoint.isEmpty())
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }

    HelperProcess helper;
    QString mountPoint;
};

TEST_P(HelperPackageState, ThePackageManagersOwnStateStays)
{
    QString item = helper.root() + QLatin1Char('/') + QLatin1String(GetParam().item);
    if (item.endsWith(QLatin1Char('/'))) {
        item.chop(1);
        testsupport::writeFile(item + QStringLiteral("/inside"), "state");
    } else {
        testsupport::writeFile(item, "state");
    }
    for (const OperationType type : {OperationType::Delete, OperationType::Shredder}) {
        HelperClient client(helper.socketPath());
        const auto outcome = client.waitFinished(client.operation({{item, {0, 0}}}, type, 3));
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.finished->result);
        EXPECT_TRUE(QFileInfo::exists(item)) << item.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, HelperPackageState,
    ::testing::Values(StateCase{"DpkgStatus", "var/lib/dpkg/status"},
                      StateCase{"DpkgFileList", "var/lib/dpkg/info/vim.list"}, StateCase{"DpkgFolder", "var/lib/dpkg/"},
                      StateCase{"AptLists", "var/lib/apt/lists/deb_Release"}, StateCase{"AptFolder", "var/lib/apt/"},
                      StateCase{"AptArchives", "var/cache/apt/archives/vim_9.0_amd64.deb"},
                      StateCase{"AptCache", "var/cache/apt/"}, StateCase{"Debconf", "var/cache/debconf/config.dat"},
                      StateCase{"Ucf", "var/lib/ucf/hashfile"}, StateCase{"Rpm", "var/lib/rpm/Packages"},
                      StateCase{"Flatpak", "var/lib/flatpak/repo/config"},
                      StateCase{"Snapd", "var/lib/snapd/state.json"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelperPackageState, StateReachedThroughABindMountStays)
{
    const QString status = helper.root() + QStringLiteral("/var/lib/dpkg/status");
    mountPoint = helper.root() + QStringLiteral("/home/tester/dpkg");
    testsupport::makeDir(mountPoint);
    if (::mount(QFile::encodeName(helper.root() + QStringLiteral("/var/lib/dpkg")).constData(),
                QFile::encodeName(mountPoint).constData(), nullptr, MS_BIND, nullptr)
        != 0) {
        mountPoint.clear();
        GTEST_SKIP() << "bind mounts are not permitted here";
    }
    HelperClient client(helper.socketPath());
    const QString viaMount = mountPoint + QStringLiteral("/status");
    const auto outcome = client.waitFinished(client.operation({{viaMount, {0, 0}}}, OperationType::Delete, 3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.finished->result);
    EXPECT_EQ(packageFileText(status), "Package: vim\n");
}

// A package installed while the helper runs is protected from then on.
TEST(HelperPackageLists, APackageInstalledAfterTheFirstRequestIsProtected)
{
    HelperProcess helper;
    ASSERT_TRUE(helper.start());
    const QString r = helper.root();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/base-files.list"), "/.\n/etc\n");
    testsupport::writeFile(r + QStringLiteral("/srv/early/file"), "mine");
    ASSERT_TRUE(haveListsSettled(helper));
    HelperClient client(helper.socketPath());
    const QString early = r + QStringLiteral("/srv/early/file");
    auto outcome = client.waitFinished(client.operation({{early, {0, 0}}}, OperationType::Delete, 3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.finished->result);
    EXPECT_FALSE(QFileInfo::exists(early));

    const QString tool = r + QStringLiteral("/srv/vendor/tool/run");
    testsupport::writeFile(tool, "packaged");
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/vendor-tool.list"),
                           "/.\n/srv\n/srv/vendor\n/srv/vendor/tool\n/srv/vendor/tool/run\n");
    for (const QString &item : {tool, QFileInfo(tool).path()}) {
        outcome = client.waitFinished(client.operation({{item, {0, 0}}}, OperationType::Delete, 3));
        ASSERT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.finished->result) << item.toStdString();
    }
    EXPECT_EQ(packageFileText(tool), "packaged");
}

namespace {

// One request over one item; whether it was done.
bool requestDone(HelperProcess &helper, const QString &item, OperationType type)
{
    HelperClient client(helper.socketPath());
    const auto outcome = client.waitFinished(client.operation({{item, {0, 0}}}, type, 3));
    EXPECT_TRUE(outcome.finished);
    return outcome.finished && outcome.finished->result;
}

// Has the helper read the lists as they are now.
void haveListsRead(HelperProcess &helper)
{
    ASSERT_TRUE(haveListsSettled(helper));
}

} // namespace

// A listed file replaced outside dpkg after the helper read the lists ("cp"
// then "mv", as "sed -i" does) is a new inode under the listed name: it stays,
// asked for by the spelling the list does not use.
TEST(HelperPackageLists, AListedFileReplacedOutsideDpkgStays)
{
    HelperProcess helper;
    ASSERT_TRUE(helper.start());
    const QString r = helper.root();
    testsupport::makeDir(r + QStringLiteral("/usr/lib/tool"));
    ASSERT_TRUE(QFile::link(QStringLiteral("usr/lib"), r + QStringLiteral("/lib")));
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"),
                           "/.\n/lib\n/lib/tool\n/lib/tool/libtool.so\n");
    const QString tool = r + QStringLiteral("/usr/lib/tool/libtool.so");
    testsupport::writeFile(tool, "packaged");
    haveListsRead(helper);
    for (const OperationType type : {OperationType::Delete, OperationType::Shredder}) {
        const QString copy = r + QStringLiteral("/usr/lib/tool/.libtool.so.new");
        testsupport::writeFile(copy, "edited");
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(tool).constData()), 0);
        EXPECT_FALSE(requestDone(helper, tool, type));
        EXPECT_EQ(packageFileText(tool), "edited");
    }
}

// A line appended in place changes no time of the info folder: the lists
// are read again all the same.
TEST(HelperPackageLists, AListAppendedToInPlaceIsReadAgain)
{
    HelperProcess helper;
    ASSERT_TRUE(helper.start());
    const QString r = helper.root();
    const QString list = r + QStringLiteral("/var/lib/dpkg/info/tool.list");
    testsupport::writeFile(list, "/.\n/srv\n");
    const QString tool = r + QStringLiteral("/srv/tool/run");
    testsupport::writeFile(tool, "packaged");
    haveListsRead(helper);
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_GT(file.write("/srv/tool\n/srv/tool/run\n"), 0);
    file.close();
    for (const OperationType type : {OperationType::Delete, OperationType::Shredder})
        EXPECT_FALSE(requestDone(helper, tool, type));
    EXPECT_EQ(packageFileText(tool), "packaged");
}

class HelperStateParts : public ::testing::TestWithParam<const char *>
{};

// Every folder inside a state tree is state by identity: a bind mount of a
// part of one into a home lets nothing in it go.
TEST_P(HelperStateParts, APartOfAStateTreeMountedInAHomeStays)
{
    HelperProcess helper;
    ASSERT_TRUE(helper.start());
    const QString r = helper.root();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/status"), "Package: bash\n");
    const QString part = r + QLatin1String(GetParam());
    testsupport::writeFile(part + QStringLiteral("/bash.list"), "/.\n/bin/bash\n");
    testsupport::writeFile(part + QStringLiteral("/coreutils.list"), "/.\n/bin/ls\n");
    const QString mountPoint = r + QStringLiteral("/home/tester/part");
    testsupport::makeDir(mountPoint);
    const Mounted mounted(part, mountPoint);
    if (!mounted.mounted())
        GTEST_SKIP() << "bind mounts are not permitted here";
    EXPECT_FALSE(requestDone(helper, mountPoint + QStringLiteral("/bash.list"), OperationType::Delete));
    EXPECT_FALSE(requestDone(helper, mountPoint + QStringLiteral("/coreutils.list"), OperationType::Shredder));
    EXPECT_EQ(packageFileText(part + QStringLiteral("/bash.list")), "/.\n/bin/bash\n");
    EXPECT_EQ(packageFileText(part + QStringLiteral("/coreutils.list")), "/.\n/bin/ls\n");
    // The user's own file beside the mount still goes.
    const QString own = r + QStringLiteral("/home/tester/own");
    testsupport::writeFile(own, "mine");
    EXPECT_TRUE(requestDone(helper, own, OperationType::Delete));
}

INSTANTIATE_TEST_SUITE_P(Trees, HelperStateParts, ::testing::ValuesIn(packagelists::kStateParts),
                         [](const auto &info) { return packagelists::pathName(info.param); });

// The lists are read at start, before the first request needs them: the
// first request is answered by all of them.
TEST(HelperPackageLists, TheFirstRequestAfterStartIsAnsweredByTheWholeLists)
{
    HelperProcess helper;
    const QString r = helper.root();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), "/.\n/srv\n/srv/tool\n/srv/tool/run\n");
    const QString tool = r + QStringLiteral("/srv/tool/run");
    const QString own = r + QStringLiteral("/srv/tool/own");
    testsupport::writeFile(tool, "packaged");
    testsupport::writeFile(own, "mine");
    ASSERT_TRUE(helper.start());
    HelperClient client(helper.socketPath());
    const auto outcome =
        client.waitFinished(client.operation({{tool, {0, 0}}, {own, {0, 0}}}, OperationType::Delete, 3));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(packageFileText(tool), "packaged");
    EXPECT_FALSE(QFileInfo::exists(own));
}

namespace {

struct UnsoundCase {
    const char *name;
    // Puts the lists (naming /srv/vendor/run) in place so that they cannot be
    // read soundly; the folder later lists go to.
    QString (*make)(const QString &root);
};

void PrintTo(const UnsoundCase &c, std::ostream *os)
{
    *os << c.name;
}

const QByteArray kVendorList = "/.\n/srv\n/srv/vendor\n/srv/vendor/run\n";

const UnsoundCase kUnsoundCases[] = {
    // "mv info info.real; ln -s info.real info"
    {"InfoFolderLinked",
     [](const QString &r) {
         const QString real = r + QStringLiteral("/var/lib/dpkg/info.real");
         testsupport::writeFile(real + QStringLiteral("/vendor.list"), kVendorList);
         EXPECT_TRUE(QFile::link(QStringLiteral("info.real"), r + QStringLiteral("/var/lib/dpkg/info")));
         return real;
     }},
    {"ListThatCannotBeOpened",
     [](const QString &r) {
         const QString info = r + QStringLiteral("/var/lib/dpkg/info");
         testsupport::writeFile(info + QStringLiteral("/vendor.list"), kVendorList);
         EXPECT_TRUE(QFile::link(QStringLiteral("/nowhere"), info + QStringLiteral("/broken.list")));
         return info;
     }},
};

class HelperUnsoundLists : public ::testing::TestWithParam<UnsoundCase>
{};

} // namespace

// Lists that cannot be read soundly let nothing go outside people's places:
// neither what they list, nor what a list added later names, nor anything
// else; a user's own file in a home still goes.
TEST_P(HelperUnsoundLists, RefuseEverythingOutsidePeoplesPlaces)
{
    HelperProcess helper;
    const QString r = helper.root();
    const QString lists = GetParam().make(r);
    const QString listed = r + QStringLiteral("/srv/vendor/run");
    const QString unlisted = r + QStringLiteral("/srv/mine/unlisted");
    const QString home = r + QStringLiteral("/home/tester/own");
    for (const QString &file : {listed, unlisted, home})
        testsupport::writeFile(file, "there");
    ASSERT_TRUE(helper.start());
    const QString late = r + QStringLiteral("/srv/late/run");
    testsupport::writeFile(late, "packaged later");
    testsupport::writeFile(lists + QStringLiteral("/late.list"), "/.\n/srv\n/srv/late\n/srv/late/run\n");
    for (const OperationType type : {OperationType::Delete, OperationType::Shredder})
        for (const QString &file : {listed, late, unlisted})
            EXPECT_FALSE(requestDone(helper, file, type)) << file.toStdString();
    for (const QString &file : {listed, late, unlisted})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(requestDone(helper, home, OperationType::Delete));
    EXPECT_FALSE(QFileInfo::exists(home));
}

INSTANTIATE_TEST_SUITE_P(Ways, HelperUnsoundLists, ::testing::ValuesIn(kUnsoundCases),
                         [](const auto &info) { return std::string(info.param.name); });

// dpkg puts a package's files in place, then its list: while it is at work
// (its journal of updates not empty), what it has just installed stays,
// and it stays once listed; when it is done, a file of no package's goes.
TEST(HelperPackageLists, AFileDpkgHasJustInstalledStays)
{
    HelperProcess helper;
    const QString r = helper.root();
    testsupport::makeDir(r + QStringLiteral("/var/lib/dpkg/updates"));
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/base-files.list"), "/.\n/opt\n");
    ASSERT_TRUE(helper.start());
    ASSERT_TRUE(haveListsSettled(helper));
    const QString journal = r + QStringLiteral("/var/lib/dpkg/updates/0000");
    testsupport::writeFile(journal, "Package: fresh\nStatus: install reinstreq half-installed\n");
    const QString installed = r + QStringLiteral("/opt/fresh/run");
    testsupport::writeFile(installed, "just installed");
    for (const OperationType type : {OperationType::Delete, OperationType::Shredder})
        EXPECT_FALSE(requestDone(helper, installed, type));
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/fresh.list"), "/.\n/opt/fresh\n/opt/fresh/run\n");
    ASSERT_TRUE(QFile::remove(journal));
    ASSERT_TRUE(haveListsSettled(helper));
    EXPECT_FALSE(requestDone(helper, installed, OperationType::Delete));
    EXPECT_EQ(packageFileText(installed), "just installed");
}

// Mounts coming and going all the time (a user's FUSE mounts, AppImages, a
// stick) change no answer: files of no package's keep going, a packaged
// one stays.
TEST(HelperPackageLists, MountsComingAndGoingChangeNoAnswer)
{
    HelperProcess helper;
    const QString r = helper.root();
    testsupport::writeFile(r + QStringLiteral("/var/lib/dpkg/info/tool.list"), "/.\n/srv\n/srv/tool\n/srv/tool/run\n");
    const QString tool = r + QStringLiteral("/srv/tool/run");
    testsupport::writeFile(tool, "packaged");
    const QString point = r + QStringLiteral("/home/tester/mnt");
    testsupport::makeDir(point);
    {
        const Mounted probe(QString(), point);
        if (!probe.mounted())
            GTEST_SKIP() << "mounts are not permitted here";
    }
    // The helper sees the mounts: it runs in this process's mount namespace.
    ASSERT_TRUE(helper.start());
    std::atomic<bool> stop{false};
    std::atomic<int> churned{0};
    std::thread churn([&] {
        while (!stop) {
            const Mounted mounted(QString(), point);
            ++churned;
        }
    });
    for (int round = 0; round < 5; ++round) {
        Folders batch;
        QStringList files;
        for (int i = 0; i < 40; ++i) {
            files.append(r + QStringLiteral("/srv/batch/%1-%2").arg(round).arg(i));
            testsupport::writeFile(files.last(), "mine");
            batch.insert(files.last(), {0, 0});
        }
        HelperClient client(helper.socketPath());
        const auto outcome = client.waitFinished(client.operation(batch, OperationType::Delete, 3), 60000);
        ASSERT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.finished->result);
        for (const QString &file : std::as_const(files))
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_FALSE(requestDone(helper, tool, OperationType::Delete));
    }
    stop = true;
    churn.join();
    EXPECT_GT(churned.load(), 0);
    EXPECT_EQ(packageFileText(tool), "packaged");
}
