/*
 * Runs ContentMatcher on real files and folders and checks which candidates it reports as equal,
 * how the sets are keyed and when a run stops early. A test writes a small tree by relative path,
 * turns the paths into candidates in the same order and matches them. Result sets hold positions
 * in that candidate list, so the order of the names is what links a result back to its files. The
 * match helper turns positions into sets of names, which makes a check independent of order; tests
 * that look at positions, identities or keys call ContentMatcher directly.
 */
#include "engines/duplicates/ContentMatcher.h"

#include "DuplicateFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <set>

using dupfixture::pattern;
using testsupport::makeDir;
using testsupport::writeFile;

namespace {

using Sets = std::set<std::set<QString>>;

// Googletest makes a new fixture, and so a new folder, for each test. The members are public
// because the change functions of FolderCase call them from outside.
class ContentMatcherTest : public ::testing::Test
{
public:
    QTemporaryDir dir;

    // Static so that it can be a default argument of match. The bound of 10 + 3 asks in the stop
    // test counts on these four queues.
    static ContentMatcher::Options options(int queues = 4)
    {
        ContentMatcher::Options o;
        o.queues = queues;
        return o;
    }

    QString at(const QString &relative) const { return dir.filePath(relative); }
    // Under root the check runs in a forked child and only its boolean comes back. Assignments and
    // failed expectations inside it are lost there, so the lambda has to work out the whole
    // verdict.
    bool unprivileged(const std::function<bool()> &check) const { return dupfixture::unprivileged(dir.path(), check); }

    QString write(const QString &relative, const QByteArray &content)
    {
        writeFile(at(relative), content);
        return relative;
    }

    // Candidates by relative path; a folder's size is what the walker would say.
    QList<ContentMatcher::Candidate> candidates(const QStringList &relatives) const
    {
        QList<ContentMatcher::Candidate> list;
        for (const QString &r : relatives) {
            const QFileInfo info(at(r));
            qint64 size = info.isDir() ? 0 : info.size();
            if (info.isDir()) {
                // Hidden files must be asked for, or .hidden would be missing from the sum. The
                // tree of FolderPair::build gives 3000 + 81920 + 10 + 1 = 84931; empty folders add
                // nothing.
                for (QDirIterator it(at(r), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
                    size += QFileInfo(it.next()).size();
            }
            list.append({at(r), size});
        }
        return list;
    }

    // Relies on candidates() adding exactly one entry per name, so that position p belongs to
    // relatives[p]. `stopped` may be null; otherwise it is overwritten on each call.
    Sets match(const QStringList &relatives, const ContentMatcher::Options &o = options(),
               bool *stopped = nullptr) const
    {
        const ContentMatcher::Result result = ContentMatcher::match(candidates(relatives), o);
        if (stopped)
            *stopped = result.stopped;
        Sets sets;
        for (const QList<qsizetype> &positions : result.sets) {
            std::set<QString> set;
            for (qsizetype p : positions)
                set.insert(relatives[p]);
            sets.insert(set);
        }
        return sets;
    }
};

} // namespace

TEST_F(ContentMatcherTest, EqualFilesFormOneSetAndEqualSizesAloneDoNot)
{
    const QByteArray big = pattern(300 * 1024, 1);
    const QStringList files{write("a/one", big),     write("b/two", big),
                            write("c/three", big),   write("d/other", pattern(300 * 1024, 2)),
                            write("small1", "tiny"), write("small2", "tiny"),
                            write("small3", "tint")};
    EXPECT_EQ(match(files), (Sets{{"a/one", "b/two", "c/three"}, {"small1", "small2"}}));
}

TEST_F(ContentMatcherTest, FileSetsHaveDistinctIdentitiesThatAreNeverEmpty)
{
    // The grouping takes an empty identity for "no digest": a file set never has one,
    // whether its files were compared side by side or, in a large group, hashed one by one.
    for (const int copies : {2, 20}) {
        QList<ContentMatcher::Candidate> list;
        for (int i = 0; i < copies; ++i) {
            // Both contents are 100 KiB, so all files of a round share one size: 4 files in the
            // first round, 40 in the second.
            list += candidates({write(QStringLiteral("n%1/a%2").arg(copies).arg(i), pattern(100 * 1024, 3)),
                                write(QStringLiteral("n%1/b%2").arg(copies).arg(i), pattern(100 * 1024, 4))});
        }
        const ContentMatcher::Result result = ContentMatcher::match(list, options());
        ASSERT_EQ(result.sets.size(), 2) << copies;
        for (auto it = result.sets.cbegin(); it != result.sets.cend(); ++it) {
            EXPECT_FALSE(it.key().isEmpty()) << copies;
            EXPECT_FALSE(it.key().startsWith(QLatin1String("folder:"))) << copies;
            EXPECT_EQ(it->size(), copies) << copies;
        }
    }
}

namespace {

// Two files of one size that differ at one place only.
struct Difference {
    const char *name;
    qsizetype size;
    qsizetype at; // -1: no difference
};

class ContentMatcherDifference : public ContentMatcherTest, public ::testing::WithParamInterface<Difference>
{};

} // namespace

TEST_P(ContentMatcherDifference, OneChangedByteAnywhereKeepsFilesApart)
{
    const Difference d = GetParam();
    QByteArray a = pattern(d.size, 7);
    QByteArray b = a;
    // XOR with a non-zero value is certain to change the byte; writing a fixed value could hit the
    // one already there.
    if (d.at >= 0)
        b[d.at] = char(b[d.at] ^ 0x5a);
    const Sets found = match({write("a", a), write("b", b)});
    EXPECT_EQ(found.empty(), d.at >= 0);
}

// The offsets lie where a comparison by parts could miss a byte: 4096 is the first one behind a
// head of 4 KiB, and 1048576 - 4097 = 1044479 the last one before a tail of 4 KiB.
INSTANTIATE_TEST_SUITE_P(Places, ContentMatcherDifference,
                         ::testing::Values(Difference{"same_small", 1000, -1}, Difference{"same_large", 1 << 20, -1},
                                           Difference{"small_middle", 1000, 500}, Difference{"large_first", 1 << 20, 0},
                                           Difference{"large_middle", 1 << 20, 1 << 19},
                                           Difference{"large_last", 1 << 20, (1 << 20) - 1},
                                           Difference{"just_after_head", 1 << 20, 4096},
                                           Difference{"just_before_tail", 1 << 20, (1 << 20) - 4097}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContentMatcherTest, FilesWithEqualEndsSplitIntoClassesOfEqualBytes)
{
    // One size, equal first and last KiB: three contents parting at 300 KiB
    // and at 700 KiB (past the first chunks), and one odd file.
    const qsizetype size = 1 << 20;
    QByteArray a = pattern(size, 20), b = a, c = a, odd = a;
    // The changes are at 307200, 716800 and 524288, so any two of the four contents differ
    // although all begin and end alike.
    b[300 * 1024] = char(b[300 * 1024] ^ 1);
    c[700 * 1024] = char(c[700 * 1024] ^ 1);
    odd[size / 2] = char(odd[size / 2] ^ 1);
    // Interleaved on purpose of the expected lists: a is at 0, 3 and 7, b at 1 and 4, c at 2 and
    // 6. The odd file at 5 must be missing.
    const QStringList names{write("a1", a), write("b1", b),    write("c1", c), write("a2", a),
                            write("b2", b), write("odd", odd), write("c2", c), write("a3", a)};
    const ContentMatcher::Result result = ContentMatcher::match(candidates(names), options());
    std::set<QList<qsizetype>> sets(result.sets.cbegin(), result.sets.cend());
    EXPECT_EQ(sets, (std::set<QList<qsizetype>>{{0, 3, 7}, {1, 4}, {2, 6}}));
}

TEST_F(ContentMatcherTest, LargeGroupsAreHashedFileByFileToTheSameSets)
{
    // 30 files of one size and equal ends: 20 of one content, 9 of another, one odd.
    QStringList names;
    QByteArray first = pattern(300 * 1024, 21), second = first, odd = first;
    second[150 * 1024] = 'x';
    odd[200 * 1024] = 'y';
    for (int i = 0; i < 30; ++i)
        names << write(QStringLiteral("many/%1").arg(i, 2, 10, QLatin1Char('0')),
                       i < 20       ? first
                           : i < 29 ? second
                                    : odd);
    // Positions 0 to 19 hold the first content and 20 to 28 the second. Name 29, the odd file, is
    // in neither range.
    std::set<QString> firsts(names.begin(), names.begin() + 20), seconds(names.begin() + 20, names.begin() + 29);
    EXPECT_EQ(match(names), (Sets{firsts, seconds}));
}

// The 26 names give four classes: the three small files, l1 with l2, and the ten even and ten odd
// files under many. The file named last equals nothing and must not be told.
TEST_F(ContentMatcherTest, EachClassIsToldOnceAsItIsProvenAndComesBackInTheResult)
{
    // Groups read side by side (one parting only in its last bytes) and one
    // too large for that, whose classes are told apart by digests.
    QStringList names;
    const QByteArray small = pattern(2000, 30), large = pattern(200 * 1024, 31);
    QByteArray lastByte = large;
    lastByte[lastByte.size() - 1] = char(lastByte.back() ^ 1);
    for (const QString &name : {"s1", "s2", "s3"})
        names << write(name, small);
    names << write("l1", large) << write("l2", large) << write("last", lastByte);
    QByteArray many = pattern(100 * 1024, 32), other = many;
    other[50 * 1024] = 'z';
    for (int i = 0; i < 20; ++i)
        names << write(QStringLiteral("many/%1").arg(i), i % 2 ? many : other);

    // Lets the callback run on several queue threads at once. The test reads told without the
    // lock, so it counts on no callback coming after match has returned.
    std::mutex mutex;
    std::vector<std::set<QString>> told;
    ContentMatcher::Options o = options();
    o.proven = [&](const std::vector<qsizetype> &positions) {
        std::set<QString> set;
        for (qsizetype p : positions)
            set.insert(names[p]);
        std::lock_guard lock(mutex);
        told.push_back(set);
    };
    const Sets found = match(names, o);
    EXPECT_EQ(found.size(), 4u);
    // Comparing sets alone would miss a class told twice, since a set folds repeats; the count
    // below catches that.
    EXPECT_EQ(Sets(told.begin(), told.end()), found);
    EXPECT_EQ(told.size(), found.size());
}

TEST_F(ContentMatcherTest, TwoNamesOfOneFileAreOneFile)
{
    const QByteArray bytes = pattern(200 * 1024, 4);
    write("orig", bytes);
    dupfixture::hardLink(at("orig"), at("link"));
    EXPECT_EQ(match({"orig", "link"}), Sets{});

    // With a real copy beside them, the file counts once, under its first name.
    write("copy", bytes);
    // The file goes by link although orig stands earlier in the list: the position does not
    // decide, and link sorts before orig.
    EXPECT_EQ(match({"orig", "link", "copy"}), (Sets{{"copy", "link"}}));
}

TEST_F(ContentMatcherTest, SymbolicLinksAndUnreadableFilesMatchNothing)
{
    const QByteArray bytes = pattern(70 * 1024, 5);
    write("target", bytes);
    // QFileInfo follows links, so the pointer gets its target's 70 KiB as candidate size. Size
    // alone would therefore not keep the two apart.
    dupfixture::symLink(at("target"), at("pointer"));
    EXPECT_EQ(match({"target", "pointer"}), Sets{});

    write("copy", bytes);
    write("locked", bytes);
    dupfixture::makeUnreadable(at("locked"));
    // locked holds the same bytes as the other two. Root could still read it and would find a set
    // of three.
    EXPECT_TRUE(unprivileged([&] { return match({"target", "copy", "locked"}) == Sets{{"target", "copy"}}; }));
}

TEST_F(ContentMatcherTest, NoQueueStillMeansOneQueue)
{
    const QByteArray bytes = pattern(90 * 1024, 6);
    const ContentMatcher::Result result =
        ContentMatcher::match(candidates({write("p", bytes), write("q", bytes)}), options(0));
    EXPECT_EQ(result.sets.size(), 1);
}

TEST_F(ContentMatcherTest, AStopLeavesTheRemainingFilesUnread)
{
    // 40 equal files: 80 reads (ends, then whole) when nothing stops them.
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files << write(QStringLiteral("f%1").arg(i), pattern(70 * 1024, 8));
    ContentMatcher::Options o = options();
    o.stopRequested = [] { return true; };
    bool stopped = false;
    EXPECT_EQ(match(files, o, &stopped), Sets{});
    EXPECT_TRUE(stopped);

    // Atomic because several queues may ask at once. Asks 1 to 9 are answered no, the tenth yes.
    // Nine is well below the 40 reads of the file ends, so no class can be proven by then.
    std::atomic<int> asked{0};
    o.stopRequested = [&] { return ++asked > 9; };
    EXPECT_EQ(match(files, o, &stopped), Sets{});
    EXPECT_TRUE(stopped);
    // The tenth answer stops it; queues already asking may ask once more.
    EXPECT_LE(asked.load(), 10 + 3);

    o.stopRequested = [] { return false; };
    EXPECT_EQ(match(files, o, &stopped).size(), 1u);
    EXPECT_FALSE(stopped);
}

// --- folders ---

namespace {

// A folder pair: the first built as the base, the second changed by `change`.
struct FolderCase {
    const char *name;
    // Runs after both folders are built, so it may add to "one" as well, as the swap and link
    // cases do. `second` is a relative name, not a full path.
    std::function<void(ContentMatcherTest &, const QString &second)> change;
    bool same;
};

class FolderPair : public ContentMatcherTest, public ::testing::WithParamInterface<FolderCase>
{
public:
    void build(const QString &root)
    {
        write(root + "/a.txt", pattern(3000, 1));
        write(root + "/sub/b.bin", pattern(80 * 1024, 2));
        write(root + "/sub/deeper/c", pattern(10, 3));
        write(root + "/.hidden", "h");
        makeDir(at(root + "/empty"));
    }
};

} // namespace

TEST_P(FolderPair, FoldersMatchOnlyWithTheSameNamesKindsAndContents)
{
    build("one");
    build("two");
    GetParam().change(*this, "two");
    const Sets expected = GetParam().same ? Sets{{"one", "two"}} : Sets{};
    EXPECT_EQ(match({"one", "two"}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderPair,
    ::testing::Values(FolderCase{"identical", [](ContentMatcherTest &, const QString &) {}, true},
                      FolderCase{"renamed_file",
                                 [](ContentMatcherTest &t, const QString &r) {
                                     // Contents and total size stay the same, so only the name can
                                     // tell the folders apart. A failed ASSERT_TRUE leaves just
                                     // this lambda; the test body still goes on.
                                     ASSERT_TRUE(QFile::rename(t.at(r + "/a.txt"), t.at(r + "/z.txt")));
                                 },
                                 false},
                      FolderCase{
                          "changed_content",
                          [](ContentMatcherTest &t, const QString &r) { t.write(r + "/sub/deeper/c", pattern(10, 4)); },
                          false},
                      FolderCase{"files_swapped_between_names",
                                 [](ContentMatcherTest &t, const QString &r) {
                                     // Afterwards "one" has seed 3 in c and seed 5 in d, the
                                     // second folder the reverse. Names, sizes and the contents as
                                     // a whole agree; only which name holds which content differs.
                                     t.write(r + "/sub/deeper/c", pattern(10, 5));
                                     t.write(r + "/sub/deeper/d", pattern(10, 3));
                                     t.write("one/sub/deeper/d", pattern(10, 5));
                                 },
                                 false},
                      FolderCase{"changed_hidden_file",
                                 [](ContentMatcherTest &t, const QString &r) { t.write(r + "/.hidden", "H"); }, false},
                      FolderCase{"extra_empty_folder",
                                 [](ContentMatcherTest &t, const QString &r) { makeDir(t.at(r + "/more")); }, false},
                      FolderCase{"file_made_in_other_order",
                                 [](ContentMatcherTest &t, const QString &r) {
                                     ASSERT_TRUE(QFile::remove(t.at(r + "/a.txt")));
                                     t.write(r + "/a.txt", pattern(3000, 1));
                                 },
                                 true},
                      FolderCase{"same_link",
                                 [](ContentMatcherTest &t, const QString &r) {
                                     // The relative target gives both links the same text. An
                                     // absolute one would name the folder and so differ between
                                     // the two.
                                     dupfixture::symLink("a.txt", t.at("one/l"));
                                     dupfixture::symLink("a.txt", t.at(r + "/l"));
                                 },
                                 true},
                      FolderCase{"link_with_other_target",
                                 [](ContentMatcherTest &t, const QString &r) {
                                     dupfixture::symLink("a.txt", t.at("one/l"));
                                     dupfixture::symLink("sub", t.at(r + "/l"));
                                 },
                                 false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContentMatcherTest, FoldersWithNothingToReadOrSomethingUnreadableMatchNothing)
{
    makeDir(at("empty1"));
    makeDir(at("empty2"));
    // These two are not empty, as x is a member of each, but they hold no file whose bytes could
    // prove them equal.
    makeDir(at("only_folders1/x"));
    makeDir(at("only_folders2/x"));
    EXPECT_EQ(match({"empty1", "empty2", "only_folders1", "only_folders2"}), Sets{});

    // Three pairs of equal folders: readable, with an unreadable folder
    // inside each, with an unreadable file inside one.
    for (const char *r : {"p1", "q1", "p2", "q2", "p3", "q3"}) {
        write(QString::fromLatin1(r) + "/f", pattern(5000, 9));
        write(QString::fromLatin1(r) + "/inner/g", pattern(5000, 10));
    }
    // p2 and q2 are locked at the same place: if an unreadable folder passed for an empty one,
    // both would seem to hold just f and match. In the third pair one locked file is enough.
    for (const char *locked : {"p2/inner", "q2/inner", "q3/f"})
        dupfixture::makeUnreadable(at(locked));
    EXPECT_TRUE(unprivileged([&] {
        return match({"p1", "q1"}) == Sets{{"p1", "q1"}} && match({"p2", "q2"}).empty() && match({"p3", "q3"}).empty();
    }));
}

TEST_F(ContentMatcherTest, FoldersAndFilesAreMatchedInOneRunWithoutMixing)
{
    const QByteArray bytes = pattern(64 * 1024 + 1, 11);
    write("left/data", bytes);
    write("right/data", bytes);
    write("loose", bytes);
    // The folders are compared whatever sizes their records carry.
    QList<ContentMatcher::Candidate> list = candidates({"left", "right", "left/data", "right/data", "loose"});
    // Until here all five candidates have the size 65537, since a folder weighs as much as its one
    // file. The extra byte makes the records of left and right disagree, and they must match all
    // the same.
    list[1].size += 1;
    const ContentMatcher::Result result = ContentMatcher::match(list, {});
    Sets sets;
    const QStringList names{"left", "right", "left/data", "right/data", "loose"};
    for (const auto &positions : result.sets) {
        std::set<QString> set;
        for (qsizetype p : positions)
            set.insert(names[p]);
        sets.insert(set);
    }
    EXPECT_EQ(sets, (Sets{{"left", "right"}, {"left/data", "right/data", "loose"}}));
    // Position 0 is the folder left, so the prefix has to be on the key of the set holding it and
    // on no other.
    for (auto it = result.sets.cbegin(); it != result.sets.cend(); ++it)
        EXPECT_EQ(it.key().startsWith(QLatin1String("folder:")), it->contains(0));
}

namespace {

// Two folders, each holding "data": the left one's is also a file candidate
// in a set with "loose", the right one's is no candidate and is read itself.
struct ClassInFolder {
    const char *name;
    qsizetype changedAt; // where the right folder's copy differs; -1: nowhere
};

class FolderWithClassMember : public ContentMatcherTest, public ::testing::WithParamInterface<ClassInFolder>
{};

} // namespace

// left/data is proven equal to loose within its file set, while right/data belongs to no set. The
// folders can match only if both data files enter the folder keys as comparable content digests; a
// value tied to the file set would lose {left, right} in the "same" case.
TEST_P(FolderWithClassMember, AFileProvenEqualByBytesStillKeysItsFolderByItsContent)
{
    const QByteArray bytes = pattern(200 * 1024, 12);
    QByteArray other = bytes;
    if (GetParam().changedAt >= 0)
        other[GetParam().changedAt] = char(other[GetParam().changedAt] ^ 1);
    write("left/data", bytes);
    write("right/data", other);
    write("loose", bytes);
    const Sets expected =
        GetParam().changedAt < 0 ? Sets{{"left", "right"}, {"left/data", "loose"}} : Sets{{"left/data", "loose"}};
    EXPECT_EQ(match({"left", "right", "left/data", "loose"}), expected);
}

INSTANTIATE_TEST_SUITE_P(Contents, FolderWithClassMember,
                         ::testing::Values(ClassInFolder{"same", -1}, ClassInFolder{"middle_byte", 100 * 1024},
                                           ClassInFolder{"last_byte", 200 * 1024 - 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ContentMatcherTest, FolderKeysFollowPathOrderAndRefuseMissingDigests)
{
    write("k/b", "2");
    write("k/a", "1");
    makeDir(at("k/c"));
    const auto members = ContentMatcher::listFolder(at("k"));
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0].relativePath, "a");
    EXPECT_EQ((*members)[2].type, 'd');
    // The callback returns c-digest for the folder c too, yet the expected key has an empty field
    // there: only the files' digests enter it.
    const auto key = ContentMatcher::folderKey(
        *members, [](const ContentMatcher::Member &m) { return QString::fromLatin1(m.relativePath + "-digest"); });
    ASSERT_TRUE(key);
    QByteArray expected;
    // Each member gives path, type, size and digest, each closed by a NUL. No file name can
    // contain a NUL, so neighbouring fields cannot run together. The key has 15 + 15 + 7 = 37
    // bytes.
    for (const char *field : {"a", "f", "1", "a-digest", "b", "f", "1", "b-digest", "c", "d", "0", ""})
        expected += QByteArray(field) + '\0';
    EXPECT_EQ(*key, expected);
    // One file without a digest voids the whole key. With a blank in its place, two folders with
    // unread files could get equal keys.
    EXPECT_FALSE(ContentMatcher::folderKey(*members, [](const ContentMatcher::Member &) { return QString(); }));
    // A plain file and a missing path give no list, which differs from the empty list of an empty
    // folder.
    EXPECT_FALSE(ContentMatcher::listFolder(at("k/a")));
    EXPECT_FALSE(ContentMatcher::listFolder(at("missing")));
}
