// Plain bytes written outside the vault (beside a file on another file
// system, where no rename from the vault reaches) outlive no crash: the
// temporary file is private while it exists, and the start-up clean-up
// removes what a killed step left there.
#include "HiderFixture.h"

#include "core/SeenStat.h"
#include "engines/crypto/PasswordContainer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <map>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using HideKind = HideService::HideKind;
using Step = HideService::Step;

namespace {

const QByteArray kPlain = QByteArray("the plain report ") + QByteArray(20000, 'r');

bool writeAll(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

QByteArray readAll(int fd)
{
    QByteArray out;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

// "key=value key=value ..." as the child reports it.
std::map<std::string, std::string> parse(const QByteArray &line)
{
    std::map<std::string, std::string> out;
    for (const QByteArray &pair : line.trimmed().split(' ')) {
        const qsizetype at = pair.indexOf('=');
        if (at > 0)
            out[pair.left(at).toStdString()] = pair.mid(at + 1).toStdString();
    }
    return out;
}

QStringList temporaries(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".zentidy-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Any file under `folder` holding the plain bytes.
bool plainBytesIn(const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(kPlain.left(64)))
            return true;
    }
    return false;
}

// The stage run in a process of its own, started afresh in the namespace
// that sees the other file system (a process keeps the root it opened
// before): the file there is protected, a child shows it again and is
// killed once its temporary file holds the plain bytes, then the start-up
// clean-up runs. The report goes to the descriptor the test hands over.
class PlainOutsideStage : public HiderFixture
{};

QByteArray killedMidShow(const QString &outside, HideKind kind, QVariantMap dict)
{
    const QString file = outside + "/report.txt";
    testsupport::writeFile(file, kPlain);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    const QUrl url = QUrl::fromLocalFile(file);
    HideInfo info(0, HideService::HideType::file, QStringLiteral("report"), url,
                  kind == HideKind::hide ? HideService::newVaultPlace(dict) : url, kind, QString(), 0, true, -1);
    if (!HideService::protectFile(dict, info).first)
        return "error=not_protected";

    int channel[2];
    if (::pipe(channel) != 0)
        return "error=pipe";
    const pid_t shower = ::fork();
    if (shower == 0) {
        ::close(channel[0]);
        // Once the bytes are opened, before they are put in place: say what
        // stands beside the file, then wait to be killed.
        HideService::setStepHookForTesting([&](Step step, const QString &) {
            if (step != Step::Sealed)
                return true;
            const QStringList beside = temporaries(outside);
            struct stat st {};
            const bool one =
                beside.size() == 1 && ::stat(QFile::encodeName(outside + '/' + beside.first()).constData(), &st) == 0;
            writeAll(channel[1],
                     "temporary=" + QByteArray(one ? "1" : "0")
                         + " mode=" + QByteArray::number(one ? st.st_mode & 07777 : 0, 8)
                         + " plain=" + QByteArray(plainBytesIn(outside) ? "1" : "0") + "\n");
            for (;;)
                ::pause();
        });
        HideService::setShowOrHide(dict, info, false);
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray line;
    char c = 0;
    while (::read(channel[0], &c, 1) == 1 && c != '\n')
        line.append(c);
    ::close(channel[0]);
    if (shower > 0) {
        ::kill(shower, SIGKILL);
        ::waitpid(shower, nullptr, 0);
    }
    const bool leftBeforeCleanUp = !temporaries(outside).isEmpty();

    HideService::removeStaleFiles();
    QFile sealed(HideService::handleURLToString(kind == HideKind::hide ? info.encryptPath : info.originalPath));
    const bool stillSealed = sealed.open(QIODevice::ReadOnly)
        && PasswordContainer::decrypt(sealed.readAll(), HiderFixture::kPasscode) == std::optional<QByteArray>(kPlain);
    return line + " left_before=" + (leftBeforeCleanUp ? "1" : "0")
        + " left_after=" + QByteArray::number(temporaries(outside).size())
        + " plain_after=" + (plainBytesIn(outside) ? "1" : "0") + " sealed=" + (stillSealed ? "1" : "0")
        + " notes=" + QByteArray::number(QDir(HideService::vaultFolder() + "/tempShowOutside").exists());
}

constexpr char kStageOutside[] = "ZENTIDY_PLAIN_OUTSIDE_FOLDER";
constexpr char kStageKind[] = "ZENTIDY_PLAIN_OUTSIDE_KIND";
constexpr char kStageReport[] = "ZENTIDY_PLAIN_OUTSIDE_REPORT";

class PlainOutsideTheVault : public ::testing::TestWithParam<HideKind>
{};

} // namespace

TEST_F(PlainOutsideStage, DISABLED_KilledMidShowThenStartUp)
{
    if (!qEnvironmentVariableIsSet(kStageReport))
        GTEST_SKIP() << "run by PlainOutsideTheVault only";
    const int report = qEnvironmentVariableIntValue(kStageReport);
    createIndex();
    const HideKind kind = qgetenv(kStageKind) == "hide" ? HideKind::hide : HideKind::encrypt;
    writeAll(report, killedMidShow(QFile::decodeName(qgetenv(kStageOutside)), kind, openIndex()) + "\n");
}

TEST_P(PlainOutsideTheVault, AKilledShowLeavesNoPlainBytesAfterTheStartUpCleanUp)
{
    // Another file system: a tmpfs in a mount namespace of the child's own,
    // or /dev/shm where it is another device than the temporary folder.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString stick = tmp.path() + "/stick";
    testsupport::makeDir(stick);
    QTemporaryDir shm(QStringLiteral("/dev/shm/zentidy-test-XXXXXX"));
    struct stat tmpFs {
    }, shmFs{};
    const bool shmApart = shm.isValid() && ::stat(QFile::encodeName(tmp.path()).constData(), &tmpFs) == 0
        && ::stat(QFile::encodeName(shm.path()).constData(), &shmFs) == 0 && tmpFs.st_dev != shmFs.st_dev;
    const bool root = ::geteuid() == 0;
    if (!root && !shmApart)
        GTEST_SKIP() << "no second file system: needs root for a tmpfs, or /dev/shm on another device";

    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        QByteArray where = "shm";
        QByteArray place = QFile::encodeName(shm.path());
        // Only this child and what it runs see the mount.
        if (root && ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("zentidy-test", QFile::encodeName(stick).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m")
                == 0) {
            where = "tmpfs";
            place = QFile::encodeName(stick);
        } else if (!shmApart) {
            writeAll(channel[1], "skip=no_mount\n");
            ::_exit(0);
        }
        writeAll(channel[1], "where=" + where + ' ');
        // The stage speaks through its report alone.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            ::dup2(quiet, STDOUT_FILENO);
        ::setenv(kStageOutside, place.constData(), 1);
        ::setenv(kStageKind, GetParam() == HideKind::hide ? "hide" : "encrypt", 1);
        ::setenv(kStageReport, QByteArray::number(channel[1]).constData(), 1);
        ::execl("/proc/self/exe", "hider_tests", "--gtest_filter=PlainOutsideStage.DISABLED_KilledMidShowThenStartUp",
                "--gtest_also_run_disabled_tests", "--gtest_brief=1", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(channel[1]);
    const QByteArray report = readAll(channel[0]);
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    auto facts = parse(report);
    if (facts.count("skip"))
        GTEST_SKIP() << "no second file system: " << facts["skip"];
    ASSERT_EQ(facts.count("error"), 0u) << report.toStdString();
    RecordProperty("second_file_system", facts["where"]);

    // Killed with its plain bytes written beside the file, private.
    EXPECT_EQ(facts["temporary"], "1") << report.toStdString();
    EXPECT_EQ(facts["mode"], "600") << report.toStdString();
    EXPECT_EQ(facts["plain"], "1") << report.toStdString();
    EXPECT_EQ(facts["left_before"], "1") << report.toStdString();
    // The start-up clean-up took them; the sealed file stands.
    EXPECT_EQ(facts["left_after"], "0") << report.toStdString();
    EXPECT_EQ(facts["plain_after"], "0") << report.toStdString();
    EXPECT_EQ(facts["sealed"], "1") << report.toStdString();
    EXPECT_EQ(facts["notes"], "0") << report.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainOutsideTheVault, ::testing::Values(HideKind::hide, HideKind::encrypt),
                         [](const auto &info) {
                             return std::string(info.param == HideKind::hide ? "Hide" : "Encrypt");
                         });

// A noted place is removed only while it holds the very file noted: a file
// that stands there now in its stead is the user's and stays. A note of a
// file system that is not there now (a stick taken out) waits for it.
TEST_F(HiderFixture, TheStartUpCleanUpRemovesOnlyTheFileNoted)
{
    createIndex();
    const QString ours = userFile("Documents/.zentidy-Ab12Cd", "plain bytes of a killed step");
    const QString theirs = userFile("Documents/.zentidy-Xy34Zw", "a file of the user's");
    const QString away = userFile("Documents/.zentidy-Qr56St", "on a stick taken out");
    const auto noteOf = [](const QString &path, quint64 devShift, quint64 inodeShift) {
        const std::optional<SeenStat> seen = SeenStat::of(path);
        EXPECT_TRUE(seen.has_value());
        return QByteArray::number(seen->dev + devShift) + ' ' + QByteArray::number(seen->ino + inodeShift) + '\n'
            + seen->path;
    };
    const QString notes = HideService::vaultFolder() + "/tempShowOutside";
    testsupport::writeFile(notes + "/1", noteOf(ours, 0, 0));
    testsupport::writeFile(notes + "/2", noteOf(theirs, 0, 1));
    testsupport::writeFile(notes + "/3", "not a note");
    testsupport::writeFile(notes + "/4", noteOf(away, 1, 0));

    HideService::removeStaleFiles();
    EXPECT_FALSE(exists(ours));
    EXPECT_EQ(read(theirs), "a file of the user's");
    EXPECT_EQ(read(away), "on a stick taken out");
    EXPECT_EQ(QDir(notes).entryList(QDir::Files), QStringList{"4"});
}
