// Trash entries leave with their .trashinfo, and names whose bytes are not
// UTF-8 are cleaned by those bytes: in process and through the real helper.
// Every file lies in a temporary folder.
#include "CleanTestSupport.h"

#include "core/DispatchQueue.h"
#include "engines/clean/CleanServices.h"
#include "fs/FolderServices.h"
#include "helper/HelperHarness.h"
#include "privileged/ClientTestSupport.h"
#include "privileged/XPCUtil.h"
#include "support/Undeletable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cleantest;

namespace {

// Works on bytes throughout: QFile and QDir would name another file.
bool makeFile(const QByteArray &path, qint64 size)
{
    // O_EXCL turns a name that already exists into a failure, so a test that lays out the same
    // path twice stops at its set-up instead of cleaning a file of an unexpected size.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray data(size, 'x');
    const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    // The close comes first in the condition, so the descriptor is given back even after a short
    // write, which counts as a failure like any other.
    return ::close(fd) == 0 && ok;
}

bool makeFolder(const QByteArray &path)
{
    // Makes one level only: the parent must be there, and a folder that already exists gives
    // false. Tests therefore make the outer folder before the inner one.
    return ::mkdir(path.constData(), 0755) == 0;
}

// Records as the trash scan lists them: entries of a real trash.
QList<DetailInfoRef> asTrashEntries(QList<DetailInfoRef> records)
{
    // The list is a copy but its elements point at the records, so the mark also reaches records
    // the caller still holds through another list.
    for (const DetailInfoRef &d : std::as_const(records))
        d->trashEntry = true;
    return records;
}

bool trashPresent(const QByteArray &path)
{
    struct stat st {};
    // lstat and not stat, so a link counts as present by itself, wherever it points. The test with
    // a linked .trashinfo relies on this to tell the link from its target.
    return ::lstat(path.constData(), &st) == 0;
}

QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

// The bytes 0xff and 0xfe occur in no UTF-8 text, so a trip through QString cannot bring these
// names back. The character after \xfe must not be a hex digit, or the escape would swallow it;
// the dot and the hyphen end it.
const QByteArray kOddName("\xff\xfe.bin");
const QByteArray kOddFolder("\xff\xfe-folder");

// Lays out trashes by bytes, lists them with walkOneLevel() and sends the records through clean().
// A test that wants a helper sets up its client before that call; without one, the records are
// cleaned in process.
class CleanTrashAndNamesTest : public CleanTest
{
protected:
    // Has to run before clean(), which sends its requests to whatever client is set. It returns
    // void because ASSERT_TRUE needs that, and a failed start ends this function, not the test
    // that called it.
    void useRealHelper()
    {
        ASSERT_TRUE(m_helper.start());
        auto c = clienttest::configuration(QStringLiteral("ZentidyPro"), m_helper.socketPath(), m_installer, m_printed);
        // The real helper answers: a limit no loaded machine reaches.
        c.timeLimit = std::chrono::seconds(20);
        useClient(std::move(c));
    }

    // Ticks every record it is given, so an entry meant to stay unticked must be taken out of the
    // list beforehand. Returns the categories as the screen got them at the end, whose details
    // hold the records that were not removed.
    QList<CategoryInfo> clean(const QList<DetailInfoRef> &records, bool helper)
    {
        for (qsizetype i = 0; i < records.size(); ++i) {
            const DetailInfoRef &record = records.at(i);
            record->findex = i; // records of several walks, each numbered from 0
            record->state = 1;
            // This flag picks the road: a record the user may not modify is handed to the helper,
            // the others are removed in process.
            record->canModify = !helper;
        }
        CleanServices::cleanModule(3, {category(0, QStringLiteral("Trash"), records)}, m_screen);
        // The result is read from the screen only after the end was reported; asking earlier could
        // see a clean that is half done.
        EXPECT_TRUE(m_screen->waitForAllFinish());
        EXPECT_EQ(m_screen->allFinishCount(), 1);
        return m_screen->finished();
    }

    // Adds up the sizes of the progress reports, so it means something only after clean() has
    // returned. The tests compare it for cleans in process.
    qint64 cleanedBytes() const
    {
        qint64 total = 0;
        for (const auto &p : m_screen->progresses())
            total += p.size;
        return total;
    }

    // A freedesktop trash below the fixture: `trash`/files/<name> with its
    // `trash`/info/<name>.trashinfo for each name.
    QByteArray trash(const QString &relative, const QList<QByteArray> &names)
    {
        // The base is kept as bytes so that names which are no UTF-8 can be appended to it. Only
        // the relative part goes through QString, and that must be plain text.
        const QByteArray base = bytes(m_fixture.path(relative));
        EXPECT_TRUE(QDir().mkpath(m_fixture.path(relative + QStringLiteral("/files"))));
        EXPECT_TRUE(QDir().mkpath(m_fixture.path(relative + QStringLiteral("/info"))));
        // Writes the descriptions alone; the entries below files/ are up to each test. The 60
        // bytes are there to be noticed: if a .trashinfo were counted as cleaned, the sums would
        // be off by 60 for each.
        for (const QByteArray &name : names)
            EXPECT_TRUE(makeFile(base + "/info/" + name + ".trashinfo", 60));
        return base;
    }

    helpertest::HelperProcess m_helper;
    std::shared_ptr<clienttest::FakeInstaller> m_installer = std::make_shared<clienttest::FakeInstaller>();
    clienttest::PrintedLines m_printed;
    Fixture m_fixture;
    std::shared_ptr<RecordingScreen> m_screen = std::make_shared<RecordingScreen>();
};

// One path and the description expected for it. Both are raw bytes, so a case can hold a name that
// is not UTF-8.
struct TrashInfoCase {
    const char *name;
    const char *entry;
    const char *info; // "" for none
};

// googletest finds this by the type of its argument and prints the case's name in its messages;
// without it the struct would be shown as a dump of its bytes.
void PrintTo(const TrashInfoCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrashInfoOf : public ::testing::TestWithParam<TrashInfoCase>
{};

TEST_P(TrashInfoOf, NamesTheInfoOfAnEntryDirectlyInATrashFilesFolder)
{
    const auto info = CleanServices::trashInfoOf(GetParam().entry);
    // The result may hold no value. Comparing it with a QByteArray fails on a missing value, and
    // the other branch demands that there is none, so an empty path would not pass for "no
    // description".
    if (*GetParam().info)
        EXPECT_EQ(info, QByteArray(GetParam().info));
    else
        EXPECT_FALSE(info) << info->constData();
}

// An entry <trash>/files/<name> maps to <trash>/info/<name>.trashinfo, and a trailing slash is
// dropped first: "files/dir/" gives "info/dir.trashinfo". The trash folder must be called Trash,
// .Trash-<number> or .Trash/<number>; "-x" and "me" are refused. A path deeper than one level, the
// files folder itself and ".." give nothing, because none of them names an entry with a
// description of its own.
INSTANTIATE_TEST_SUITE_P(
    Paths, TrashInfoOf,
    ::testing::Values(
        TrashInfoCase{"HomeTrash", "/h/.local/share/Trash/files/a.txt", "/h/.local/share/Trash/info/a.txt.trashinfo"},
        TrashInfoCase{"HomeTrashFolder", "/h/.local/share/Trash/files/dir/",
                      "/h/.local/share/Trash/info/dir.trashinfo"},
        TrashInfoCase{"VolumeOwnTrash", "/media/u/S/.Trash-1000/files/b", "/media/u/S/.Trash-1000/info/b.trashinfo"},
        TrashInfoCase{"VolumeSharedTrash", "/media/u/S/.Trash/1000/files/c", "/media/u/S/.Trash/1000/info/c.trashinfo"},
        TrashInfoCase{"NotUtf8", "/h/Trash/files/\xff\xfe.bin", "/h/Trash/info/\xff\xfe.bin.trashinfo"},
        TrashInfoCase{"DeeperInAnEntry", "/h/.local/share/Trash/files/dir/inner", ""},
        TrashInfoCase{"TheFilesFolderItself", "/h/.local/share/Trash/files/", ""},
        TrashInfoCase{"FilesOutsideATrash", "/h/Documents/files/a", ""},
        TrashInfoCase{"VolumeTrashWithoutUid", "/media/u/S/.Trash-x/files/b", ""},
        TrashInfoCase{"SharedTrashWithoutUid", "/media/u/S/.Trash/me/files/b", ""},
        TrashInfoCase{"DotDot", "/h/Trash/files/..", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Mixes three kinds of trash with two folders that only look like one, all in a single clean, so
// that removing a description depends on each record and not on the run as a whole.
TEST_F(CleanTrashAndNamesTest, ATrashEntryLeavesWithItsTrashInfoAndOnlyItsOwnSizeCounts)
{
    const QByteArray home = trash(QStringLiteral("home/.local/share/Trash"), {"a.txt", "dir", "kept.txt"});
    const QByteArray own = trash(QStringLiteral("stick/.Trash-1000"), {"b"});
    const QByteArray shared = trash(QStringLiteral("stick/.Trash/1000"), {"c"});
    ASSERT_TRUE(makeFile(home + "/files/a.txt", 100));
    ASSERT_TRUE(makeFolder(home + "/files/dir"));
    ASSERT_TRUE(makeFile(home + "/files/dir/inner", 200));
    ASSERT_TRUE(makeFile(home + "/files/kept.txt", 7));
    ASSERT_TRUE(makeFile(own + "/files/b", 30));
    ASSERT_TRUE(makeFile(shared + "/files/c", 40));
    // A folder called "files" that is no trash keeps its neighbour.
    const QByteArray plain = bytes(m_fixture.path(QStringLiteral("docs")));
    ASSERT_TRUE(QDir().mkpath(m_fixture.path(QStringLiteral("docs/files"))));
    ASSERT_TRUE(QDir().mkpath(m_fixture.path(QStringLiteral("docs/info"))));
    ASSERT_TRUE(makeFile(plain + "/files/d", 5));
    ASSERT_TRUE(makeFile(plain + "/info/d.trashinfo", 5));
    // So does a copy of a trash that a feature other than the trash clean
    // lists (a backup, say), though it has the trash's very shape.
    const QByteArray copy = trash(QStringLiteral("backup/.local/share/Trash"), {"e"});
    ASSERT_TRUE(makeFile(copy + "/files/e", 6));

    QList<DetailInfoRef> records = walkOneLevel(QString::fromUtf8(home + "/files"));
    // clean() ticks whatever it gets, so the entry that plays the unticked one is found by its
    // name and taken out of the list.
    DetailInfoRef keep;
    for (const DetailInfoRef &d : std::as_const(records)) {
        if (d->url.path().endsWith(QLatin1String("kept.txt")))
            keep = d;
    }
    ASSERT_TRUE(keep);
    records.removeAll(keep);
    records += walkOneLevel(QString::fromUtf8(own + "/files")) + walkOneLevel(QString::fromUtf8(shared + "/files"));
    // What the trash scan marks: entries of real trashes.
    records = asTrashEntries(records);
    // Added after the marking, so these records do not carry trashEntry. For the backup that
    // missing mark is all that protects e.trashinfo, since its path has the shape of a home trash;
    // moving this line above the marking would break the test.
    records += walkOneLevel(QString::fromUtf8(plain + "/files")) + walkOneLevel(QString::fromUtf8(copy + "/files"));
    // Two entries are left from the home trash, a.txt and dir, and b, c, d and e add one each.
    ASSERT_EQ(records.size(), 6);

    const auto result = clean(records, false);

    for (const QByteArray &gone :
         {home + "/files/a.txt", home + "/info/a.txt.trashinfo", home + "/files/dir", home + "/info/dir.trashinfo",
          own + "/files/b", own + "/info/b.trashinfo", shared + "/files/c", shared + "/info/c.trashinfo",
          plain + "/files/d", copy + "/files/e"})
        EXPECT_FALSE(trashPresent(gone)) << gone.constData();
    // The unchecked entry and the files beside folders that are no trash stay.
    EXPECT_TRUE(trashPresent(home + "/files/kept.txt"));
    EXPECT_TRUE(trashPresent(home + "/info/kept.txt.trashinfo"));
    EXPECT_TRUE(trashPresent(plain + "/info/d.trashinfo"));
    EXPECT_TRUE(trashPresent(copy + "/info/e.trashinfo"));
    // 381 bytes in all. The folder dir counts with the 200 bytes of its inner file, and the four
    // descriptions that went, 240 bytes together, are not in the sum.
    EXPECT_EQ(cleanedBytes(), 100 + 200 + 30 + 40 + 5 + 6);
    EXPECT_TRUE(result.at(0).details.isEmpty());
}

// Holds two limits at once: a description that is a link is left alone together with its target,
// and a description stays when its entry could not be removed.
TEST_F(CleanTrashAndNamesTest, ATrashInfoThatIsALinkIsNotFollowedNorAnEntryThatStaysStripped)
{
    const QByteArray home = trash(QStringLiteral("Trash"), {});
    const QByteArray outside = bytes(m_fixture.path(QStringLiteral("precious")));
    ASSERT_TRUE(makeFile(outside, 9));
    ASSERT_TRUE(makeFile(home + "/files/linked", 10));
    ASSERT_EQ(::symlink(outside.constData(), (home + "/info/linked.trashinfo").constData()), 0);
    // An entry that cannot go keeps its description.
    ASSERT_TRUE(makeFile(home + "/info/vanished.trashinfo", 60));
    // No file of this name is ever made, so the removal has nothing to work on and fails, while
    // its description is really there.
    auto vanished = m_fixture.missing(QStringLiteral("Trash/files/vanished"), 1, 1);

    QList<DetailInfoRef> records = walkOneLevel(QString::fromUtf8(home + "/files"));
    // The walker finds only "linked" on the disk; the record of the vanished entry has to be added
    // by hand.
    ASSERT_EQ(records.size(), 1);
    records.append(vanished);
    records = asTrashEntries(records);

    const auto result = clean(records, false);

    EXPECT_FALSE(trashPresent(home + "/files/linked"));
    EXPECT_TRUE(trashPresent(home + "/info/linked.trashinfo"));
    EXPECT_TRUE(trashPresent(outside));
    EXPECT_TRUE(trashPresent(home + "/info/vanished.trashinfo"));
    // The entry behind the linked description counts as cleaned although that link stayed; only
    // the failed entry is still listed.
    ASSERT_EQ(result.at(0).details.size(), 1);
    EXPECT_EQ(result.at(0).details.first(), vanished);
}

// Lays out a file and a folder (holding another such name) whose names are
// not UTF-8, lists them with the walker and cleans them.
class NotUtf8NamesTest : public CleanTrashAndNamesTest, public ::testing::WithParamInterface<bool>
{};

// The parameter tells the road: true goes through the real helper, false stays in process. Both
// must remove the same names.
TEST_P(NotUtf8NamesTest, AreCleanedByTheirBytes)
{
    const bool helper = GetParam();
    if (helper)
        useRealHelper();
    const QByteArray base = bytes(m_fixture.path(QStringLiteral("odd")));
    ASSERT_TRUE(makeFolder(base));
    ASSERT_TRUE(makeFile(base + "/" + kOddName, 50));
    ASSERT_TRUE(makeFolder(base + "/" + kOddFolder));
    ASSERT_TRUE(makeFile(base + "/" + kOddFolder + "/" + kOddName, 70));
    // An odd folder inside an odd folder makes the removal go down by bytes as well, and not just
    // at the top level.
    ASSERT_TRUE(makeFolder(base + "/" + kOddFolder + "/" + kOddFolder));
    // A name that differs from the odd one only where Qt's decoding would put U+FFFD.
    const QByteArray lookalike =
        base + "/" + QString(QChar(0xFFFD)).toUtf8() + QString(QChar(0xFFFD)).toUtf8() + ".bin";
    // The name is EF BF BD twice and then ".bin", which is what the odd name becomes when decoded
    // and encoded again. A clean that went through QString would remove this file and leave the
    // odd one behind.
    ASSERT_TRUE(makeFile(lookalike, 3));

    QList<DetailInfoRef> records = walkOneLevel(QString::fromUtf8(base));
    ASSERT_EQ(records.size(), 3);
    DetailInfoRef keep;
    for (const DetailInfoRef &d : std::as_const(records)) {
        // Compared as bytes, because the decoded names of the odd file and of this one could not
        // be told apart.
        if (CleanServices::itemBytes(d->url) == lookalike)
            keep = d;
    }
    ASSERT_TRUE(keep);
    records.removeAll(keep);

    const auto result = clean(records, helper);

    EXPECT_FALSE(trashPresent(base + "/" + kOddName));
    EXPECT_FALSE(trashPresent(base + "/" + kOddFolder));
    EXPECT_TRUE(trashPresent(lookalike));
    EXPECT_TRUE(result.at(0).details.isEmpty());
    if (!helper) {
        // The folders themselves add nothing: 50 for the file beside them and 70 for the one
        // inside make 120.
        EXPECT_EQ(cleanedBytes(), 50 + 70);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, NotUtf8NamesTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "ThroughTheHelper" : "InProcess"); });

// The records are marked as not modifiable, so the entries take the helper's road, while the info
// folder still belongs to the user running the test. Entry and description must both be gone at
// the end, for an odd name and for a folder with content.
TEST_F(CleanTrashAndNamesTest, TheHelperRemovesATrashEntryAndTheEngineItsTrashInfo)
{
    useRealHelper();
    const QByteArray home = trash(QStringLiteral("Trash"), {kOddName, "dir"});
    ASSERT_TRUE(makeFile(home + "/files/" + kOddName, 20));
    ASSERT_TRUE(makeFolder(home + "/files/dir"));
    ASSERT_TRUE(makeFile(home + "/files/dir/x", 20));

    const auto result = clean(asTrashEntries(walkOneLevel(QString::fromUtf8(home + "/files"))), true);

    EXPECT_FALSE(trashPresent(home + "/files/" + kOddName));
    EXPECT_FALSE(trashPresent(home + "/info/" + kOddName + ".trashinfo"));
    EXPECT_FALSE(trashPresent(home + "/files/dir"));
    EXPECT_FALSE(trashPresent(home + "/info/dir.trashinfo"));
    EXPECT_TRUE(result.at(0).details.isEmpty());
}

// The fake helper gives the same answer to every request; followUp tells whether a second request,
// for the description, is expected after it.
struct FollowUpCase {
    const char *name;
    ErrorKind answer;
    bool followUp;
};

void PrintTo(const FollowUpCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrashInfoFollowUpTest : public CleanTrashAndNamesTest, public ::testing::WithParamInterface<FollowUpCase>
{};

// The helper answers for the entry; the .trashinfo the user may not remove
// is asked of it next, and only once the entry is gone.
TEST_P(TrashInfoFollowUpTest, AnInfoTheUserMayNotRemoveGoesToTheHelperAfterItsEntry)
{
    QTemporaryDir socketDir;
    // The socket lies in a folder of its own, apart from the fixture, so it cannot turn up among
    // the files being listed or cleaned.
    ASSERT_TRUE(socketDir.isValid());
    const QString socket = socketDir.filePath(QStringLiteral("h.sock"));
    clienttest::FakeHelper fake(socket, {QStringLiteral("1.1"), false, GetParam().answer});
    ASSERT_TRUE(fake.isListening());
    useClient(clienttest::configuration(QStringLiteral("ZentidyPro"), socket,
                                        std::make_shared<clienttest::FakeInstaller>(), m_printed));
    const QByteArray home = trash(QStringLiteral("Trash"), {kOddName});
    ASSERT_TRUE(makeFile(home + "/files/" + kOddName, 20));
    const QList<DetailInfoRef> records = asTrashEntries(walkOneLevel(QString::fromUtf8(home + "/files")));
    ASSERT_EQ(records.size(), 1);
    // Taken only after trash() has written the description, since the folder must still accept new
    // names until then. From here on the user cannot remove anything from it, which is what sends
    // the description to the helper.
    Undeletable locked(QString::fromUtf8(home + "/info"));
    if (!locked.ok())
        GTEST_SKIP() << "this machine cannot make a folder undeletable";

    clean(records, true);

    const QString entryKey = XPCUtil::key(home + "/files/" + kOddName);
    const QString infoKey = XPCUtil::key(home + "/info/" + kOddName + ".trashinfo");
    if (GetParam().followUp) {
        // The request for the description may arrive after the screen was told that all is
        // finished, so the test waits for it before it takes the list of operations.
        ASSERT_TRUE(fake.waitForOperations(2));
    }
    const auto operations = fake.operations();
    ASSERT_EQ(operations.size(), GetParam().followUp ? 2 : 1);
    // The first request names the entry alone: the description must not travel along with it,
    // because at that point nobody knows whether the entry will go.
    EXPECT_EQ(operations.at(0).folders.keys(), QStringList{entryKey});
    if (GetParam().followUp) {
        // The description is asked for by its own key and with zeros for its numbers, so it adds
        // nothing to what the entry accounts for.
        EXPECT_EQ(operations.at(1).folders, (Folders{{infoKey, {0, 0}}}));
        EXPECT_EQ(operations.at(1).type, HelperProtocol::code(OperationType::Delete));
    }
    // The folder is locked to the user and the fake answers without deleting, so the file is still
    // there even when the answer was success.
    EXPECT_TRUE(trashPresent(home + "/info/" + kOddName + ".trashinfo"));
}

// Success leads to two requests. With the Delete error the entry is taken to be still there, so
// its description is not asked for and one request is all.
INSTANTIATE_TEST_SUITE_P(Answers, TrashInfoFollowUpTest,
                         ::testing::Values(FollowUpCase{"EntryRemoved", ErrorKind::Success, true},
                                           FollowUpCase{"EntryStays", ErrorKind::Delete, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The path is given as bytes and the key as UTF-8 text, the form in which it is compared.
struct KeyCase {
    const char *name;
    QByteArray path;
    const char *key;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelperKey : public ::testing::TestWithParam<KeyCase>
{};

TEST_P(HelperKey, IsThePlainPathUnlessTheBytesAreNotUtf8)
{
    EXPECT_EQ(XPCUtil::key(GetParam().path), QString::fromUtf8(GetParam().key));
}

// A path that is valid UTF-8 is its own key, with "%20" left as it stands. Any other becomes a
// file URL, where a percent sign of the name must be escaped too: "%41" and the byte FF give
// "%2541%FF", which decodes back to the same bytes instead of to "A". The two forms cannot be
// mixed up, as a plain path begins with a slash and the other with "file:".
INSTANTIATE_TEST_SUITE_P(Paths, HelperKey,
                         ::testing::Values(KeyCase{"Plain", "/tmp/a b%20c", "/tmp/a b%20c"},
                                           KeyCase{"Utf8", "/tmp/\xc3\xa4", "/tmp/\xc3\xa4"},
                                           KeyCase{"NotUtf8", "/tmp/a b/\xff\xfe.bin", "file:///tmp/a%20b/%FF%FE.bin"},
                                           KeyCase{"NotUtf8WithPercent", "/tmp/%41\xff", "file:///tmp/%2541%FF"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
