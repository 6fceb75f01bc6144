// The "CreateRAR" tool and the service that runs it: the command line it is
// given, how its outcome is read, and what it writes, checked with
// libarchive on its own (plain archives) and with our reader (encrypted).

#include "ArchiveOracle.h"
#include "support/ByteNames.h"
#include "support/TestSupport.h"

#include "core/Service.h"
#include "engines/archive/ArchiveExtractor.h"
#include "engines/archive/DecompressionService.h"
#include "engines/archive/Rar5Format.h"
#include "engines/archive/RarCommand.h"
#include "fs/CheckedReplacement.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

using testsupport::makeDir;
using testsupport::writeFile;

namespace {

// Gives a test its own temporary folder and points the service at the tool built with the tests.
// The tool path is static state of the service, so it is set again for each test and cleared
// afterwards; otherwise a path that one test changes would reach the next.
class ToolEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DecompressionService::setToolPathForTesting(QStringLiteral(CREATERAR_PATH));
    }
    void TearDown() override { DecompressionService::setToolPathForTesting({}); }
    // An empty name gives the temporary folder itself, which the loops that set permissions use.
    QString at(const QString &rel) const { return dir.filePath(rel); }
    QTemporaryDir dir;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one. Without it, a
    // comparison with empty contents would pass for a file that was not written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the tool itself with arguments as bytes; its exit status (-1 when it
// did not end normally) and its error output. `asUid` runs it as that user.
// `noThreads`: it may start no thread (nor process) of its own.
int runTool(QList<QByteArray> args, QByteArray *errors = nullptr, std::optional<uid_t> asUid = std::nullopt,
            bool noThreads = false)
{
    QByteArray tool = QByteArrayLiteral(CREATERAR_PATH);
    // Another account may not reach the build tree (a clone in /root or in a
    // private folder): it runs a copy from a folder it can enter.
    QTemporaryDir reachable;
    if (asUid) {
        const QString copy = reachable.filePath(QStringLiteral("CreateRAR"));
        if (!reachable.isValid() || !QFile::copy(QFile::decodeName(tool), copy)
            || ::chmod(QFile::encodeName(reachable.path()).constData(), 0755) != 0
            || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            return -1;
        tool = QFile::encodeName(copy);
    }
    // The pointers are taken only after tool has its final value, since assigning the copy's path
    // would leave them pointing into the earlier bytes. args was passed by value, so its arrays
    // belong to this call and stay in place until the child runs execv, which needs the null
    // pointer at the end.
    std::vector<char *> argv{tool.data()};
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    if (::pipe(err) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        // The group goes first, because a process that has given up root may no longer change it.
        // The child reports its own trouble with statuses 125 to 127, so a caller can tell a
        // failed setup from a failure of the tool.
        if (asUid && (::setgid(*asUid) != 0 || ::setuid(*asUid) != 0))
            ::_exit(126);
        const struct rlimit none {
            0, 0
        };
        // The limit is set after the fork and after the change of user, so it holds for the child
        // alone and not for the test program. It survives execv, and with a limit of 0 the tool
        // cannot start a thread.
        if (noThreads && ::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(125);
        ::execv(tool.constData(), argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    QByteArray text;
    char buffer[4096];
    ssize_t n;
    // The pipe is emptied before waitpid: a tool with more to say than the pipe holds would block
    // on its write while the parent waited for it to end. The loop finishes only because the
    // parent has closed its own copy of the write end, as read reports the end once no writer is
    // left.
    while ((n = ::read(err[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (errors)
        *errors = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// --- the command line and its outcome ---

struct ArgumentCase {
    // Becomes the last part of the test's name, so it is made of letters, digits and underscores
    // and must be unique within its table.
    const char *label;
    QString password;
    QStringList paths;
    QString goal;
    QStringList expected;
};

class CreateRarArguments : public ::testing::TestWithParam<ArgumentCase>
{};

TEST_P(CreateRarArguments, FollowTheContract)
{
    const ArgumentCase &c = GetParam();
    EXPECT_EQ(DecompressionService::createRARArguments(c.password, c.paths, c.goal), c.expected);
}

// The order is fixed: options, then the archive, then the items. Without a password there is no -p
// argument at all. With one, it is joined to -p in a single argument, so " two words" gives "-p
// two words" with its leading space kept, and a path with a space needs no quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateRarArguments,
    ::testing::Values(
        ArgumentCase{
            "no_password", {}, {"/a/b", "/a/c"}, "/a/b.rar", {"a", "-u", "-ep1", "-m0", "/a/b.rar", "/a/b", "/a/c"}},
        ArgumentCase{"password", "pw", {"/a/b"}, "/a/b.rar", {"a", "-u", "-ep1", "-m0", "-ppw", "/a/b.rar", "/a/b"}},
        ArgumentCase{"spaces_stay_one_argument",
                     " two words",
                     {"/a/my file"},
                     "/a/my file.rar",
                     {"a", "-u", "-ep1", "-m0", "-p two words", "/a/my file.rar", "/a/my file"}}),
    [](const auto &info) { return std::string(info.param.label); });

// The first fields are what is known of a finished run: whether it started, whether it ended
// normally, its exit status and its raw output. The last two are the verdict and the text
// toolResult must make of them.
struct OutcomeCase {
    const char *label;
    bool started;
    bool normal;
    int code;
    QByteArray output;
    bool ok;
    QString text;
};

class CreateRarOutcome : public ::testing::TestWithParam<OutcomeCase>
{};

TEST_P(CreateRarOutcome, IsReadFromStatusAndOutput)
{
    const OutcomeCase &c = GetParam();
    const auto [ok, text] = DecompressionService::toolResult(c.started, c.normal, c.code, c.output);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(text, c.text);
}

// Success takes a normal end, status 0 and a "Done" followed by a line break, wherever it stands
// in the output. So "Done\nmore" passes, a bare "Done" at the end fails, and "Done\n" with status
// 2 fails too. A tool that did not start gives the text "Fail". The non-ASCII literals are split
// after \xb1 because the "a" that follows would otherwise be read as one more hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(Table, CreateRarOutcome,
                         ::testing::Values(OutcomeCase{"done_in_the_middle", true, true, 0, "Adding a OK\nDone\nmore",
                                                       true, "Adding a OK\nDone\nmore"},
                                           OutcomeCase{"done_without_line_break", true, true, 0, "Adding a OK\nDone",
                                                       false, "Adding a OK\nDone"},
                                           OutcomeCase{"non_ascii_name", true, true, 0,
                                                       "Adding \xc3\xb1"
                                                       "a OK\nDone\n",
                                                       true,
                                                       QString::fromUtf8("Adding \xc3\xb1"
                                                                         "a OK\nDone\n")},
                                           OutcomeCase{"failure_status", true, true, 2, "Done\n", false, "Done\n"},
                                           OutcomeCase{"crashed", true, false, 0, "Done\n", false, "Done\n"},
                                           OutcomeCase{"not_started", false, false, -1, {}, false, "Fail"}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(ToolEnvironment, AMissingToolFailsWithoutRunningAnything)
{
    // Replaces the path the fixture has set. The item does exist, so the missing tool is the one
    // reason left for the failure.
    DecompressionService::setToolPathForTesting(at("no-such-tool"));
    writeFile(at("a.txt"), "x");
    const auto [ok, text] = DecompressionService::createRAR({}, {at("a.txt")}, at("a.rar"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "Fail");
    EXPECT_FALSE(QFile::exists(at("a.rar")));
}

// --- round trips ---

struct RoundTripCase {
    const char *label;
    QList<QPair<QString, QByteArray>> files; // relative to the item; "/" ending: a folder
    QString item;                            // what is packed
    QString password;
    QMap<QByteArray, QByteArray> expected; // names as stored
};

// ToolEnvironment is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class CreateRarRoundTrip : public ToolEnvironment, public ::testing::WithParamInterface<RoundTripCase>
{};

TEST_P(CreateRarRoundTrip, ComesBackUnchanged)
{
    const RoundTripCase &c = GetParam();
    for (const auto &[rel, contents] : c.files) {
        if (rel.endsWith(QLatin1Char('/')))
            makeDir(at("in/" + rel));
        else
            writeFile(at("in/" + rel), contents);
    }
    const QString archive = at("out.rar");
    const auto [ok, text] = DecompressionService::createRAR(c.password, {at("in/" + c.item)}, archive);
    ASSERT_TRUE(ok) << text.toStdString();
    // Stricter than toolResult, which accepts "Done" in the middle: here nothing may follow it.
    EXPECT_TRUE(text.endsWith(QLatin1String("Done\n")));

    const OracleListing listing = oracleRead(archive);
    if (c.password.isEmpty()) {
        ASSERT_TRUE(listing.ok) << listing.error.toStdString();
        EXPECT_EQ(listing.entries, c.expected);
        EXPECT_FALSE(DecompressionService::RaRIsPasswordProtected(archive));
    } else {
        // libarchive cannot decrypt: it must not give the plain contents.
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            // Folders and empty files are passed over because they have no contents that could
            // leak. Besides, value() gives an empty array for a name the listing lacks, which
            // would equal an empty file and fail the check for no reason.
            if (it.value() != "/" && !it.value().isEmpty()) {
                EXPECT_NE(listing.entries.value(it.key()), it.value());
            }
        }
        EXPECT_TRUE(DecompressionService::RaRIsPasswordProtected(archive));
        // QMap is sorted by key, so last() is the contents of the highest name, such as "P/x.txt"
        // in the password tree. A new row with a password must keep a file with contents in that
        // place: an empty array is found in any file, and a folder's "/" easily could be.
        EXPECT_FALSE(readAll(archive).contains(c.expected.last()));
    }

    // Our extraction gives the same tree back.
    const QString out = at("extracted");
    const ArchiveExtractor::Result r = ArchiveExtractor::extract(archive, out, c.password.toUtf8());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
        const QString path = out + QLatin1Char('/') + QString::fromUtf8(it.key());
        if (it.value() == "/")
            EXPECT_TRUE(QFileInfo(path).isDir()) << it.key().toStdString();
        else
            EXPECT_EQ(readAll(path), it.value()) << it.key().toStdString();
    }
}

namespace {
// The letters repeat every 23 bytes, a length that does not divide a power of two. A block that
// lands 4096 bytes off its place therefore shows, since 4096 leaves a remainder of 2 and shifts
// the letters by two.
const QByteArray kBig = [] {
    QByteArray b;
    for (int i = 0; i < 200003; ++i)
        b.append(char('a' + i % 23));
    return b;
}();
// Larger than what the writer holds back before writing, so a header is
// completed after its start has gone to disk.
const QByteArray kHuge = [] {
    QByteArray b;
    // The product passes 32 bits well before the end, at about i = 542000. The cast to quint32
    // makes it wrap in a defined way, where a signed int would overflow.
    for (int i = 0; i < 3 * 1024 * 1024 + 7; ++i)
        b.append(char((quint32(i) * 7919u) >> 5));
    return b;
}();
// Thirty files of 150000 to 150029 bytes, about 4.5 million together. The sizes differ by one byte
// from file to file, so the headers fall at changing offsets. Numbers are padded to two digits,
// from "M/f00" to "M/f29".
QList<QPair<QString, QByteArray>> manyFiles()
{
    QList<QPair<QString, QByteArray>> out;
    for (int i = 0; i < 30; ++i)
        out.append({QStringLiteral("M/f%1").arg(i, 2, 10, QLatin1Char('0')), kBig.left(150000 + i)});
    return out;
}
// Made from the same list that writes the files, so the two cannot drift apart. The packed folder
// has an entry of its own, "M", which the list of files does not name.
QMap<QByteArray, QByteArray> manyExpected()
{
    QMap<QByteArray, QByteArray> out{{"M", "/"}};
    for (const auto &[rel, contents] : manyFiles())
        out.insert(rel.toUtf8(), contents);
    return out;
}
// Over ten megabytes in files of about one buffer each, a little under and
// a little over, with small ones between: the archive is made durable piece
// by piece while it is written, and files start and end on every side of a
// buffer's end.
QList<QPair<QString, QByteArray>> largeFiles()
{
    QList<QPair<QString, QByteArray>> out;
    for (int i = 0; i < 11; ++i) {
        // Sizes run from 300 bytes under 1 MiB to 670 over it, in steps of 97: f03 is 9 bytes
        // short and f04 is 88 bytes over.
        const qsizetype size = (1 << 20) - 300 + i * 97;
        // Starting 1000 bytes further along for each file gives neighbours different contents, so
        // files swapped or joined in the wrong place would be noticed. The last one ends near byte
        // 1059000, well inside kHuge.
        out.append({QStringLiteral("L/f%1").arg(i, 2, 10, QLatin1Char('0')), kHuge.mid(i * 1000, size)});
        // The small files grow by 4099 bytes each. The first is empty, so a file without data also
        // stands between two large ones.
        out.append({QStringLiteral("L/s%1").arg(i, 2, 10, QLatin1Char('0')), kBig.left(i * 4099)});
    }
    return out;
}
QMap<QByteArray, QByteArray> largeExpected()
{
    QMap<QByteArray, QByteArray> out{{"L", "/"}};
    for (const auto &[rel, contents] : largeFiles())
        out.insert(rel.toUtf8(), contents);
    return out;
}
} // namespace

// The expected maps list folders as entries too, even those the input does not name: "Docs/sub
// dir" is there because a file lies in it, and "Docs/empty dir" comes from the input name that
// ends in a slash. Names start with the packed item, not with the path that leads to it, as -ep1
// asks. The larger inputs run both with and without a password, since encrypted data takes another
// way through the writer.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateRarRoundTrip,
    ::testing::Values(
        RoundTripCase{"one_file", {{"a.txt", "hello\n"}}, "a.txt", {}, {{"a.txt", "hello\n"}}},
        RoundTripCase{"empty_file", {{"empty", ""}}, "empty", {}, {{"empty", ""}}},
        RoundTripCase{"folder_tree_spaces_and_non_ascii",
                      {{"Docs/a.txt", "A"},
                       {"Docs/sub dir/\xc3\xb1"
                        "ame.txt",
                        "N"},
                       {"Docs/empty dir/", {}}},
                      "Docs",
                      {},
                      {{"Docs", "/"},
                       {"Docs/a.txt", "A"},
                       {"Docs/empty dir", "/"},
                       {"Docs/sub dir", "/"},
                       {"Docs/sub dir/\xc3\xb1"
                        "ame.txt",
                        "N"}}},
        RoundTripCase{"large_file_over_several_chunks", {{"big.bin", kBig}}, "big.bin", {}, {{"big.bin", kBig}}},
        RoundTripCase{"password_one_file",
                      {{"secret.txt", "the plain secret text"}},
                      "secret.txt",
                      "pw",
                      {{"secret.txt", "the plain secret text"}}},
        RoundTripCase{"password_tree_non_ascii_password",
                      {{"P/x.txt", "0123456789abcdef"}, {"P/e", ""}, {"P/big.bin", kBig}},
                      "P",
                      QString::fromUtf8("p\xc3\xa4ss word"),
                      {{"P", "/"}, {"P/big.bin", kBig}, {"P/e", ""}, {"P/x.txt", "0123456789abcdef"}}},
        RoundTripCase{
            "file_larger_than_the_write_buffer", {{"huge.bin", kHuge}}, "huge.bin", {}, {{"huge.bin", kHuge}}},
        RoundTripCase{"password_file_larger_than_the_write_buffer",
                      {{"huge.bin", kHuge}},
                      "huge.bin",
                      "pw",
                      {{"huge.bin", kHuge}}},
        RoundTripCase{"many_files_across_buffer_writes", manyFiles(), "M", {}, manyExpected()},
        RoundTripCase{"password_many_files_across_buffer_writes", manyFiles(), "M", "pw", manyExpected()},
        RoundTripCase{"files_of_about_a_buffer_each_over_ten_megabytes", largeFiles(), "L", {}, largeExpected()},
        RoundTripCase{"password_files_of_about_a_buffer_each_over_ten_megabytes", largeFiles(), "L", "pw",
                      largeExpected()}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ToolEnvironment, LinksAreStoredAsLinksNotFollowed)
{
    writeFile(at("outside.txt"), "not to be packed");
    makeDir(at("in/F"));
    ASSERT_TRUE(QFile::link(at("outside.txt"), at("in/F/link")));
    const auto [ok, text] = DecompressionService::createRAR({}, {at("in/F")}, at("f.rar"));
    ASSERT_TRUE(ok) << text.toStdString();
    const OracleListing listing = oracleRead(at("f.rar"));
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    // The stored target is the full path the link was made with, byte for byte. The packed file's
    // text must not turn up anywhere in the archive, which is plain and uncompressed, so a search
    // of its bytes would find it.
    EXPECT_EQ(listing.entries.value("F/link"), "->" + QFile::encodeName(at("outside.txt")));
    EXPECT_FALSE(readAll(at("f.rar")).contains("not to be packed"));

    // Our own archive comes back whole but for that link, which is listed.
    ArchiveExtractor::Result r;
    DecompressionService::uncompressionRAR({}, at("f.rar"), at("f"), {}, &r);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // A link left out does not make the extraction fail: ok stays true and the entry is told in
    // skipped. value(0) gives an empty string when the list is empty, so the next check fails
    // instead of reading past the end.
    EXPECT_EQ(r.skipped.size(), 1);
    EXPECT_TRUE(r.skipped.value(0).startsWith(QLatin1String("F/link"))) << r.skipped.value(0).toStdString();
    EXPECT_TRUE(QFileInfo(at("f/F")).isDir());
    EXPECT_FALSE(QFileInfo(at("f/F/link")).isSymLink());
}

TEST_F(ToolEnvironment, WrongOrMissingPasswordExtractsNothing)
{
    writeFile(at("in/F/s.txt"), "secret");
    makeDir(at("in/F/sub"));
    ASSERT_TRUE(DecompressionService::createRAR(QStringLiteral("right"), {at("in/F")}, at("s.rar")).first);
    for (const QString &pw : {QStringLiteral("wrong"), QString()}) {
        // Each password gets a folder of its own, "out-wrong" and "out-", so what one round leaves
        // cannot hide or cause a failure in the other.
        const QString out = at("out-" + pw);
        QList<double> calls;
        ArchiveExtractor::Result r;
        DecompressionService::uncompressionRAR(
            pw, at("s.rar"), out, [&](double f) { calls.append(f); }, &r);
        // The progress callback is called a single time, with -1.0 for the failure. No fraction
        // may come before it, as that would mean work had begun under a password that does not
        // fit.
        EXPECT_EQ(calls, QList<double>{-1.0});
        EXPECT_TRUE(r.wrongPassword) << r.error.toStdString();
        // Not even the folders: the password is checked first.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

// --- updating an archive ---

TEST_F(ToolEnvironment, UpdateKeepsOtherEntriesAndRefreshesOnlyNewerItems)
{
    // Two days back leaves no doubt about which file is newer, even on a file system that keeps
    // times coarsely.
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    writeFile(at("in/a.txt"), "a1");
    writeFile(at("in/b.txt"), "b1");
    testsupport::setModified(at("in/a.txt"), old);
    testsupport::setModified(at("in/b.txt"), old);
    // The tool's own contract: "a -u" adds to the archive that is there.
    const QString archive = at("u.rar");
    // Runs the tool directly, because DecompressionService::createRAR takes a free name when the
    // archive exists and so would not update it.
    const auto pack = [&](const QStringList &items) {
        QList<QByteArray> args{"a", "-u", "-ep1", "-m0", QFile::encodeName(archive)};
        for (const QString &item : items)
            args.append(QFile::encodeName(item));
        return runTool(args);
    };
    ASSERT_EQ(pack({at("in/a.txt")}), 0);
    ASSERT_EQ(pack({at("in/b.txt")}), 0);

    // b changes and is newer; a changes but keeps its old time: -u keeps the stored a.
    writeFile(at("in/b.txt"), "b2");
    writeFile(at("in/a.txt"), "a2");
    // The old time is set after the write, since writing renews it. Contents and time now disagree
    // for a.txt, which shows that -u goes by the time.
    testsupport::setModified(at("in/a.txt"), old);
    writeFile(at("in/c.txt"), "c1");
    ASSERT_EQ(pack({at("in/a.txt"), at("in/b.txt"), at("in/c.txt")}), 0);

    const OracleListing listing = oracleRead(archive);
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    // a.txt keeps "a1" because its time is no newer than the stored one, b.txt is replaced by
    // "b2", and c.txt is added. The map stands in a variable because commas inside braces would
    // split the arguments of EXPECT_EQ.
    const QMap<QByteArray, QByteArray> expected{{"a.txt", "a1"}, {"b.txt", "b2"}, {"c.txt", "c1"}};
    EXPECT_EQ(listing.entries, expected);
}

// An archive another program rewrites while it is being updated stays as
// that program left it: the update fails and says so.
TEST_F(ToolEnvironment, AnArchiveChangedWhileItIsUpdatedIsLeftAndTold)
{
    writeFile(at("in/a.txt"), "a1");
    writeFile(at("in/b.txt"), "b1");
    const QString archive = at("u.rar");
    // Calls the command inside the test program and not through runTool, because the hook set
    // below exists in this process alone and would not reach a child.
    const auto pack = [&](const QString &item, QByteArray *errors) {
        return RarCommand::main(
            {"a", "-u", "-ep1", "-m0", archive, item}, [](const QByteArray &) {},
            [errors](const QByteArray &text) { *errors += text; });
    };
    QByteArray errors;
    ASSERT_EQ(pack(at("in/a.txt"), &errors), 0) << errors.toStdString();
    const QByteArray theirs = "their archive, written while ours was being made";
    // Plays the other program: once the replacement reports the Written step for u.rar, the
    // archive is overwritten before the update can put its own version in place. The test on the
    // path leaves other files alone.
    CheckedReplacement::setHookForTesting([&](CheckedReplacement::Step step, const QByteArray &path) {
        if (step == CheckedReplacement::Step::Written && path.endsWith("/u.rar"))
            writeFile(archive, theirs);
    });
    EXPECT_NE(pack(at("in/b.txt"), &errors), 0);
    // Taken away before the checks, as the hook holds references to locals of this test and must
    // not outlive them.
    CheckedReplacement::setHookForTesting({});
    EXPECT_TRUE(errors.contains("it changed while it was being updated, and was left as it is"))
        << errors.toStdString();
    EXPECT_EQ(readAll(archive), theirs);
    // Hidden files are listed as well, so a temporary file left by the abandoned update would
    // show. The folder "in" is not a file and does not appear.
    EXPECT_EQ(QDir(at("")).entryList(QDir::Hidden | QDir::Files), QStringList{"u.rar"});
}

TEST_F(ToolEnvironment, NeverRewritesAFileThatIsNotAnArchiveOfItsOwn)
{
    writeFile(at("in/a.txt"), "a");
    // With -u an existing file at the archive's path is something to add to, so the tool has to
    // recognise its format first. Here it must fail with a message and leave the bytes as they
    // were.
    const QByteArray unrelated = "an unrelated document that happens to end in .rar";
    writeFile(at("doc.rar"), unrelated);
    QByteArray errors;
    EXPECT_NE(runTool({"a", "-u", "-ep1", "-m0", QFile::encodeName(at("doc.rar")), QFile::encodeName(at("in/a.txt"))},
                      &errors),
              0);
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_EQ(readAll(at("doc.rar")), unrelated);
}

// Packing never replaces a file, whoever asks: an archive of the same name
// (a RAR of its own, or any file) stays as it was and the new one takes the
// first free name.
TEST_F(ToolEnvironment, PackingTakesAFreeNameAndReplacesNothing)
{
    writeFile(at("in/Letters/a.txt"), "new letter");
    writeFile(at("old/x.txt"), "old");
    // Makes Letters.rar a real archive that could be updated, while "Letters 2.rar" is merely a
    // file with that name. Both are passed over in the same way, which leaves "Letters 3.rar".
    ASSERT_EQ(runTool({"a", "-ep1", QFile::encodeName(at("Letters.rar")), QFile::encodeName(at("old/x.txt"))}), 0);
    const QByteArray before = readAll(at("Letters.rar"));
    writeFile(at("Letters 2.rar"), "a file of the user's");

    // Receives the path that was really used, which a caller cannot assume to be the one it asked
    // for.
    QString writtenTo;
    const auto [ok, text] = DecompressionService::createRAR({}, {at("in/Letters")}, at("Letters.rar"), &writtenTo);
    ASSERT_TRUE(ok) << text.toStdString();
    EXPECT_EQ(writtenTo, at("Letters 3.rar"));
    EXPECT_EQ(readAll(at("Letters.rar")), before);
    EXPECT_EQ(readAll(at("Letters 2.rar")), "a file of the user's");
    const OracleListing listing = oracleRead(at("Letters 3.rar"));
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    EXPECT_EQ(listing.entries.value("Letters/a.txt"), "new letter");
    // x.txt is in the old archive, so its absence shows that the new one was started afresh and
    // not copied from it.
    EXPECT_FALSE(listing.entries.contains("x.txt"));
}

// Names by their bytes: items, folders below them and the archive itself
// are packed under the very bytes they have on disk.
namespace {
// The label is kept apart from the name because raw bytes cannot be part of a test's name.
struct PackName {
    const char *label;
    QByteArray name;
};
class PackByBytes : public ToolEnvironment, public ::testing::WithParamInterface<PackName>
{};
} // namespace

TEST_P(PackByBytes, EveryNameKeepsItsBytes)
{
    // Paths are joined as bytes and turned into a QString only through Service::decodeFileName, at
    // the points where the service takes one. An ordinary decoding would replace bytes that are
    // not UTF-8, and the name on disk would be lost.
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray name = GetParam().name;
    testsupport::writeFileBytes(root + "/in/F/" + name, "by its bytes");
    testsupport::writeFileBytes(root + "/in/F/" + name + "-dir/inner.txt", "inner");
    testsupport::writeFileBytes(root + "/in/F/plain.txt", "plain");
    const QString archive = Service::decodeFileName(root + "/" + name + ".rar");

    const auto [ok, text] = DecompressionService::createRAR({}, {Service::decodeFileName(root + "/in/F")}, archive);
    ASSERT_TRUE(ok) << text.toStdString();

    // The names are compared through Rar5::Reader, whose entries hold them as bytes. oracleRead
    // asks libarchive for UTF-8 names, and two of the three names here are not valid UTF-8.
    Rar5::Reader reader;
    ASSERT_TRUE(reader.open(archive)) << reader.errorString().toStdString();
    QMap<QByteArray, QByteArray> stored;
    for (const Rar5::Entry &e : reader.entries()) {
        // The reader lists other kinds of header beside those of files, and they have no place in
        // this comparison.
        if (e.headerType != Rar5::FileHeader)
            continue;
        QByteArray data;
        if (!e.directory)
            reader.readData(
                e, {},
                [&](const char *d, qsizetype n) {
                    data.append(d, n);
                    return true;
                },
                nullptr);
        stored.insert(e.name, e.directory ? QByteArray("/") : data);
    }
    // The odd name is tried at three levels: as a file, as part of a folder's name and as a step
    // in the path of inner.txt. The archive's own name carries it as well.
    const QMap<QByteArray, QByteArray> expected{{"F", "/"},
                                                {"F/" + name, "by its bytes"},
                                                {"F/" + name + "-dir", "/"},
                                                {"F/" + name + "-dir/inner.txt", "inner"},
                                                {"F/plain.txt", "plain"}};
    EXPECT_EQ(stored, expected);
}

// The first name is valid UTF-8, the second ends in a lone byte that would need more after it, and
// the third holds two bytes that do not occur in UTF-8 at all.
INSTANTIATE_TEST_SUITE_P(Names, PackByBytes,
                         ::testing::Values(PackName{"Utf8", "caf\xc3\xa9"}, PackName{"Latin1Byte", "secret\xe9"},
                                           PackName{"OnlyBadBytes", "\xff\xfe"}),
                         [](const auto &info) { return std::string(info.param.label); });

// A file is read once, so what it holds is checked against the size it was
// listed with as it goes by: one that grew or shrank meanwhile fails its
// entry; one that did not is stored whole and reads back under its CRC.
namespace {
// declared is the size given to addFile, and holds is how many bytes the source really has. The
// two differ in the rows where the file grew or shrank.
struct SourceCase {
    const char *label;
    qint64 declared;
    qint64 holds;
    const char *password;
};
class WriterSource : public ::testing::TestWithParam<SourceCase>
{};
constexpr qint64 kMiB = 1 << 20;
} // namespace

TEST_P(WriterSource, StoresExactlyTheDeclaredSizeOrFails)
{
    const SourceCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray data(qsizetype(c.holds), Qt::Uninitialized);
    // Writes each byte, so nothing of the uninitialised buffer remains. The top byte of a wrapping
    // product varies quickly, with 0x00 and then 0x9E first, so data that is shifted or repeated
    // does not compare equal.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((quint32(i) * 2654435761u) >> 24);
    const QString path = dir.filePath(QStringLiteral("w.rar"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    Rar5::Writer writer(&file);
    writer.setPassword(c.password, 4);
    ASSERT_TRUE(writer.begin());
    QBuffer source(&data);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const bool added = writer.addFile("f", 1700000000, S_IFREG | 0644, &source, c.declared);
    // A difference of one byte in either direction has to fail addFile itself: declared 5 with 6
    // or 4 bytes held. The test stops there, without finish(), because an archive with a failed
    // entry is not meant to be read.
    if (c.declared != c.holds) {
        EXPECT_FALSE(added);
        EXPECT_TRUE(writer.errorString().contains(QLatin1String("changed while it was read")))
            << writer.errorString().toStdString();
        return;
    }
    ASSERT_TRUE(added) << writer.errorString().toStdString();
    ASSERT_TRUE(writer.finish());
    file.close();

    Rar5::Reader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    ASSERT_EQ(reader.entries().size(), 1);
    const Rar5::Entry &e = reader.entries().first();
    EXPECT_EQ(e.unpackedSize, quint64(c.declared));
    QByteArray back;
    QString error;
    // Reading back also checks the CRC, and the comparison below then covers the bytes themselves.
    // The rows without a password go through the same calls with an empty one.
    EXPECT_TRUE(reader.readData(
        e, c.password,
        [&](const char *d, qsizetype n) {
            back.append(d, n);
            return true;
        },
        &error))
        << error.toStdString();
    EXPECT_EQ(back, data);
}

// The sizes lie on 1 MiB and one byte to either side of it, and again beyond two, so that a change
// shows up in a first read as well as a later one. The encrypted rows also deal with the 16-byte
// cipher block: 1 MiB + 5 leaves 5 bytes in the last block, and a file declared with 17 bytes that
// holds 16 ends exactly on a block.
INSTANTIATE_TEST_SUITE_P(Sizes, WriterSource,
                         ::testing::Values(SourceCase{"Empty", 0, 0, ""}, SourceCase{"EmptyThatGrew", 0, 1, ""},
                                           SourceCase{"Small", 5, 5, ""}, SourceCase{"SmallThatGrew", 5, 6, ""},
                                           SourceCase{"SmallThatShrank", 5, 4, ""},
                                           SourceCase{"OneReadExactly", kMiB, kMiB, ""},
                                           SourceCase{"OneReadThatGrew", kMiB, kMiB + 1, ""},
                                           SourceCase{"OneReadThatShrank", kMiB, kMiB - 1, ""},
                                           SourceCase{"ManyReads", 2 * kMiB + 3, 2 * kMiB + 3, ""},
                                           SourceCase{"ManyReadsThatGrew", 2 * kMiB + 3, 2 * kMiB + 4, ""},
                                           SourceCase{"ManyReadsThatShrank", 2 * kMiB + 3, kMiB + 1, ""},
                                           SourceCase{"EncryptedEmptyThatGrew", 0, 3, "pw"},
                                           SourceCase{"EncryptedUnevenBlock", kMiB + 5, kMiB + 5, "pw"},
                                           SourceCase{"EncryptedThatGrew", kMiB + 5, kMiB + 6, "pw"},
                                           SourceCase{"EncryptedThatShrank", 17, 16, "pw"}),
                         [](const auto &info) { return std::string(info.param.label); });

// A disk that fills up while the archive is written, or refuses one write
// and takes the next: the writer says so, wherever the refusal falls, and
// never reports a whole archive.
namespace {
// Stands in for a disk with a given number of bytes free. It stores nothing and counts through
// pos(), which QIODevice moves forward after a successful write and leaves alone after a refused
// one.
class FillingDevice : public QIODevice
{
public:
    FillingDevice(qint64 room, bool once) : m_room(room), m_once(once) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // With room for 100 bytes, a write of 80 is taken and one of 30 after it is refused whole,
        // as 110 is over. m_refused becomes true only when m_once is set; from then on the device
        // takes everything, and otherwise it goes on refusing whatever does not fit.
        if (pos() + size > m_room && !m_refused) {
            m_refused = m_once;
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return size;
    }

private:
    const qint64 m_room;
    const bool m_once;
    bool m_refused = false;
};
// room is how many bytes are taken before the first refusal, and once tells whether the device
// accepts writes again after it.
struct RefusalCase {
    qint64 room;
    bool once;
};
class WriterOnAFullDisk : public ::testing::TestWithParam<RefusalCase>
{};
} // namespace

TEST_P(WriterOnAFullDisk, FailsWithTheReason)
{
    QByteArray big(3 * kMiB + 7, 'b');
    QByteArray small(1000, 's');
    QBuffer first(&big);
    QBuffer second(&small);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    FillingDevice out(GetParam().room, GetParam().once);
    Rar5::Writer writer(&out);
    // The chain stops at the first call that fails. Which one that is depends on the row, because
    // the writer holds data back and a refusal may come to light in a later call than the one that
    // supplied the bytes. The test therefore asks only that the four do not all succeed.
    const bool whole = writer.begin() && writer.addFile("big", 1700000000, S_IFREG | 0644, &first, big.size())
        && writer.addFile("small", 1700000000, S_IFREG | 0644, &second, small.size()) && writer.finish();
    EXPECT_FALSE(whole);
    // The device's own reason must reach the caller. In the rows with once set, later writes
    // succeed, so the writer has to remember the refusal.
    EXPECT_TRUE(writer.errorString().contains(QLatin1String("No space left on device")))
        << writer.errorString().toStdString();
}

// The contents alone come to 3 MiB + 1007 bytes, so even the largest room, 3 MiB + 100, is too
// small. There the big file may fit with 93 bytes to spare, and the refusal falls near the end of
// the archive.
INSTANTIATE_TEST_SUITE_P(Room, WriterOnAFullDisk,
                         ::testing::Values(RefusalCase{0, false}, RefusalCase{100, false}, RefusalCase{kMiB / 2, false},
                                           RefusalCase{2 * kMiB, false}, RefusalCase{3 * kMiB + 100, false},
                                           RefusalCase{0, true}, RefusalCase{kMiB / 2, true},
                                           RefusalCase{2 * kMiB, true}));

// A folder that cannot be read fails the packing with its name, as "7z a"
// does: an archive that silently lacks part of what was asked is no archive.
TEST_F(ToolEnvironment, AnUnreadableFolderFailsThePackingWithItsName)
{
    writeFile(at("in/F/a.txt"), "a");
    writeFile(at("in/F/locked/b.txt"), "b");
    makeDir(at("out"));
    // As root permissions do not stop reading: the tool then runs as nobody.
    const bool root = ::geteuid() == 0;
    // The temporary folder is created for its owner alone, so another user could not pass through
    // it. When the tool runs as nobody, it also has to be able to write into "out".
    for (const char *open : {"", "in", "in/F", "out"})
        ::chmod(QFile::encodeName(at(open)).constData(), root ? 0777 : 0755);
    ::chmod(QFile::encodeName(at("in/F/a.txt")).constData(), 0644);
    // The mode is put back straight after the run and before the checks, so that the temporary
    // folder can be removed whatever they find.
    ASSERT_EQ(::chmod(QFile::encodeName(at("in/F/locked")).constData(), 0), 0);
    QByteArray errors;
    const int status = runTool({"a", "-ep1", QFile::encodeName(at("out/F.rar")), QFile::encodeName(at("in/F"))},
                               &errors, root ? std::optional<uid_t>(65534) : std::nullopt);
    ::chmod(QFile::encodeName(at("in/F/locked")).constData(), 0755);
    EXPECT_NE(status, 0);
    // 126 is what the child in runTool returns when it cannot change user. It would satisfy the
    // check above although the tool had not run.
    EXPECT_NE(status, 126) << "could not become nobody";
    EXPECT_TRUE(errors.contains(QFile::encodeName(at("in/F/locked")))) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(at("out/F.rar")));
    // Hidden files count too: neither the archive nor a partly written temporary file may stay
    // behind.
    EXPECT_TRUE(QDir(at("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The archive is handed to a writer thread once it outgrows a buffer and
// made durable by another as it grows; where no thread can be started it is
// written whole all the same.
TEST_F(ToolEnvironment, WithoutAThreadTheArchiveIsWrittenAllTheSame)
{
    writeFile(at("in/F/big.bin"), kHuge);
    // Three times kHuge is 9437205 bytes, so together with big.bin the archive passes 12 million
    // and grows far beyond what is held back in memory.
    writeFile(at("in/F/bigger.bin"), kHuge + kHuge + kHuge);
    writeFile(at("in/F/small.txt"), "small");
    makeDir(at("out"));
    // Root is not held to the limit on threads: the tool then runs as nobody.
    const bool root = ::geteuid() == 0;
    for (const char *open : {"", "in", "in/F", "out"})
        ::chmod(QFile::encodeName(at(open)).constData(), root ? 0777 : 0755);
    // The files too must be readable by the other user, whatever mode they were created with.
    for (const char *file : {"in/F/big.bin", "in/F/bigger.bin", "in/F/small.txt"})
        ::chmod(QFile::encodeName(at(file)).constData(), 0644);
    QByteArray errors;
    // The last argument sets the limit of no further threads for the tool. Status 0 and intact
    // contents together show that it did the work without them.
    const int status = runTool({"a", "-ep1", QFile::encodeName(at("out/F.rar")), QFile::encodeName(at("in/F"))},
                               &errors, root ? std::optional<uid_t>(65534) : std::nullopt, true);
    ASSERT_EQ(status, 0) << errors.toStdString();
    const OracleListing listing = oracleRead(at("out/F.rar"));
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    EXPECT_EQ(listing.entries.value("F/big.bin"), kHuge);
    EXPECT_EQ(listing.entries.value("F/bigger.bin"), kHuge + kHuge + kHuge);
    EXPECT_EQ(listing.entries.value("F/small.txt"), "small");
}

// What has no contents to store (a pipe, a device) is told as skipped, never
// as added; the files beside it are added.
TEST_F(ToolEnvironment, AnItemWithoutContentsIsToldSkippedNotAdded)
{
    writeFile(at("in/notes.txt"), "notes");
    // Opening a pipe to read waits for a writer, and none comes here. The tool has to tell a pipe
    // by its type, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("in/pipe")).constData(), 0600), 0);
    // Making a device node takes privileges the test may lack. A failure is only remembered, and
    // the checks on the device are then left out.
    const bool device = ::mknod(QFile::encodeName(at("in/null")).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    QByteArray out, errors;
    // Called in this process so that report and errors arrive separately; runTool sends the
    // standard output to /dev/null.
    const int status = RarCommand::main(
        {"a", "-ep1", at("in.rar"), at("in")}, [&](const QByteArray &text) { out += text; },
        [&](const QByteArray &text) { errors += text; });
    ASSERT_EQ(status, 0) << errors.toStdString();
    EXPECT_TRUE(out.contains("Adding    in/notes.txt    OK")) << out.toStdString();
    EXPECT_TRUE(out.contains("Skipping  in/pipe    a pipe: no contents to store\n")) << out.toStdString();
    EXPECT_FALSE(out.contains("Adding    in/pipe")) << out.toStdString();
    if (device) {
        EXPECT_TRUE(out.contains("Skipping  in/null    a character device: no contents to store\n"))
            << out.toStdString();
        EXPECT_FALSE(out.contains("Adding    in/null")) << out.toStdString();
    }
    const OracleListing listing = oracleRead(at("in.rar"));
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between the macro's arguments.
    EXPECT_EQ(listing.entries, (QMap<QByteArray, QByteArray>{{"in", "/"}, {"in/notes.txt", "notes"}}));
    // Comes last, so the checks on the pipe have already run and a failure among them still counts
    // as one.
    if (!device)
        GTEST_SKIP() << "no device node could be made here (needs root): only the pipe was tried";
}

// An archive written into a folder that is being packed is not stored in
// itself, however late that folder is listed.
TEST_F(ToolEnvironment, AnArchiveInsideThePackedFolderIsNotStoredInItself)
{
    QMap<QByteArray, QByteArray> expected{{"in", "/"}, {"in/zz", "/"}};
    for (int d = 0; d < 40; ++d) {
        for (int f = 0; f < 20; ++f) {
            const QString rel = QStringLiteral("in/d%1/f%2").arg(d, 2, 10, QLatin1Char('0')).arg(f);
            // d * 20 + f runs from 0 to 799, so no two of the 800 files have the same size.
            // Together they hold 1119600 bytes. The folder zz sorts after d00 to d39, so in name
            // order it is reached when the archive in it has long been started.
            writeFile(at(rel), kBig.left(1000 + d * 20 + f));
            expected.insert(rel.toUtf8(), kBig.left(1000 + d * 20 + f));
        }
        expected.insert(QStringLiteral("in/d%1").arg(d, 2, 10, QLatin1Char('0')).toUtf8(), "/");
    }
    makeDir(at("in/zz"));
    QByteArray errors;
    ASSERT_EQ(runTool({"a", "-ep1", QFile::encodeName(at("in/zz/in.rar")), QFile::encodeName(at("in"))}, &errors), 0)
        << errors.toStdString();
    const OracleListing listing = oracleRead(at("in/zz/in.rar"));
    ASSERT_TRUE(listing.ok) << listing.error.toStdString();
    // The map has "in/zz" as a folder but nothing below it, so an entry for the archive or for a
    // temporary file beside it would make the two differ.
    EXPECT_EQ(listing.entries, expected);
    EXPECT_EQ(QDir(at("in/zz")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("in.rar")});
}

TEST_F(ToolEnvironment, AMissingItemWritesNothing)
{
    writeFile(at("in/a.txt"), "a");
    // The item that exists comes first, so a tool that began writing before it had looked at the
    // rest would leave an archive behind.
    const auto [ok, text] = DecompressionService::createRAR({}, {at("in/a.txt"), at("in/gone")}, at("m.rar"));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFile::exists(at("m.rar")));
}

// --- the password on the command line ---

TEST_F(ToolEnvironment, ThePasswordLeavesTheArgumentListAtOnce)
{
    // Enough names that the report fills the pipe: the tool then waits,
    // still running, until its output is read.
    const QByteArray padding(120, 'n');
    // The names alone come to 180000 bytes, more than the 65536 a Linux pipe holds by default.
    for (int i = 0; i < 1500; ++i)
        writeFile(at("in/F/" + QString::fromLatin1(padding) + QString::number(i)), "x");
    const QByteArray tool = QByteArrayLiteral(CREATERAR_PATH);
    const QByteArray archive = QFile::encodeName(at("p.rar"));
    const QByteArray item = QFile::encodeName(at("in/F"));
    const QByteArray secret = "-pvery secret words";
    QList<QByteArray> args{tool, "a", "-u", "-ep1", "-m0", secret, archive, item};
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execv(tool.constData(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The first byte of the report comes after the password was read.
    char first = 0;
    // Waits until the tool has written something. From here until the pipe is drained the process
    // is still there, and its entry under /proc can be read.
    ASSERT_EQ(::read(out[0], &first, 1), 1);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    // Finding the archive's path shows that the list read is really the tool's own. An empty one
    // would pass the two checks below without proving anything.
    EXPECT_TRUE(shown.contains(archive));
    EXPECT_FALSE(shown.contains("very secret"));
    // The two pieces overlap in the middle word, so a password that was blanked only at its start
    // or only at its end is noticed too.
    EXPECT_FALSE(shown.contains("secret words"));

    QByteArray report(1, first);
    char buf[65536];
    ssize_t n;
    // Draining the pipe lets the waiting tool go on. It has to come before waitpid, or both
    // processes would wait for each other.
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        report.append(buf, n);
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(report.endsWith("Done\n"));
    // The archive opens with the full password, spaces included, so the tool had taken its own
    // copy before it cleared the argument.
    EXPECT_TRUE(ArchiveExtractor::extract(at("p.rar"), at("x"), "very secret words").ok);
}
