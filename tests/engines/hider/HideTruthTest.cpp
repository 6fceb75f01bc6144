// What the hider does with files it must not protect, what comes back when
// a file is shown again, what the disk says after a step cut short, and two
// copies of the hider storing the index at once.
#include "HiderFixture.h"

#include "engines/hider/HideModel.h"
#include "support/ByteNames.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using HideKind = HideService::HideKind;

namespace {

QString truthPathOf(const QUrl &url)
{
    return HideService::handleURLToString(url);
}

class HideKinds : public HiderFixture, public ::testing::WithParamInterface<HideKind>
{
protected:
    void SetUp() override
    {
        HiderFixture::SetUp();
        createIndex();
        dict = openIndex();
    }
    QVariantMap dict;
};

std::string kindName(const ::testing::TestParamInfo<HideKind> &info)
{
    return info.param == HideKind::hide ? "Hide" : "Encrypt";
}

} // namespace

// A file with a second hard link would stay readable through it: refused
// with that reason, both names untouched and nothing recorded.
TEST_P(HideKinds, AFileWithOtherHardLinksIsRefused)
{
    const QString file = userFile("Documents/letter.txt", "the plain letter");
    const QString other = home() + "/Documents/letter-link.txt";
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    const HideInfoRef record = newRecord(file, GetParam(), dict);

    const HideResult done = HideService::protectFile(dict, *record);

    EXPECT_FALSE(done.first);
    EXPECT_TRUE(done.second.contains(QLatin1String("hard links"))) << done.second.toStdString();
    EXPECT_EQ(read(file), "the plain letter");
    EXPECT_EQ(read(other), "the plain letter");
    EXPECT_TRUE(vaultItems().isEmpty());
    EXPECT_TRUE(openIndex().value(HideService::rawValue(GetParam())).toMap().isEmpty());
}

// Shown again, a file comes back with its own permissions and times.
TEST_P(HideKinds, AFileShownAgainKeepsItsModeAndTimes)
{
    for (const mode_t wanted : {mode_t(0644), mode_t(0755), mode_t(0640), mode_t(0400)}) {
        SCOPED_TRACE(wanted);
        const QString file = userFile(QStringLiteral("Documents/m%1.txt").arg(wanted, 0, 8), "contents");
        const QByteArray native = QFile::encodeName(file);
        ASSERT_EQ(::chmod(native.constData(), wanted), 0);
        const timespec times[2] = {{1400000000, 111}, {1500000000, 222000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        const HideInfoRef info = protect(file, GetParam(), dict);
        ASSERT_TRUE(info);

        ASSERT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(true, QString()));

        EXPECT_EQ(read(file), "contents");
        struct stat st {};
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, wanted);
        EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 222000);
        // Hidden again and shown again: still the same.
        ASSERT_EQ(HideService::setShowOrHide(dict, *info, true), HideResult(true, QString()));
        ASSERT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(true, QString()));
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, wanted);
        EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    }
}

// A hide cut short after its entry was recorded: the index calls the file
// hidden, the vault holds nothing, the file is still in its place. The disk
// decides: the list shows it as not hidden and says so; hiding it then
// really hides it.
TEST_P(HideKinds, TheDiskDecidesWhatIsProtectedAtOpening)
{
    const QString file = userFile("Documents/big.bin", "not yet moved");
    const HideInfoRef record = newRecord(file, GetParam(), dict);
    // The entry is written first; the file step never happens.
    ASSERT_TRUE(HideService::addFileToPlist(dict, *record, GetParam()).first);
    const QString kept = userFile("Documents/kept.txt", "kept");
    const HideInfoRef protectedOne = protect(kept, GetParam(), dict);
    ASSERT_TRUE(protectedOne);

    HideModel model(GetParam());
    ASSERT_TRUE(model.reloadData().first);

    ASSERT_EQ(model.foundNotProtected.size(), 1);
    EXPECT_EQ(truthPathOf(model.foundNotProtected.first()->originalPath), file);
    for (const HideInfoRef &info : model.infos)
        EXPECT_EQ(info->showOrHide, truthPathOf(info->originalPath) == kept)
            << truthPathOf(info->originalPath).toStdString();
    EXPECT_EQ(read(file), "not yet moved");

    // The step the user takes next goes by the disk as well.
    const HideInfoRef shown = model.foundNotProtected.first();
    ASSERT_EQ(HideService::setShowOrHide(model.plistDictonary, *shown, true), HideResult(true, QString()));
    EXPECT_TRUE(stored(GetParam(), shown->finder())->showOrHide);
    EXPECT_NE(read(file), "not yet moved");
    HideModel again(GetParam());
    ASSERT_TRUE(again.reloadData().first);
    EXPECT_TRUE(again.foundNotProtected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, HideKinds, ::testing::Values(HideKind::hide, HideKind::encrypt), kindName);

// Every road that brings a protected file back for good (the list's Reset,
// also after a show and a hide again, and to a free name when its place is
// taken) gives back the file with its own permissions and times.
enum class BackRoad { Reset, ResetAfterShowAndHide, ResetBesideATakenPlace };

std::string backRoadName(const ::testing::TestParamInfo<std::tuple<HideKind, BackRoad>> &info)
{
    const char *const roads[] = {"Reset", "ResetAfterShowAndHide", "ResetBesideATakenPlace"};
    return std::string(std::get<0>(info.param) == HideKind::hide ? "Hide" : "Encrypt")
        + roads[int(std::get<1>(info.param))];
}

class BringBack : public HiderFixture, public ::testing::WithParamInterface<std::tuple<HideKind, BackRoad>>
{};

TEST_P(BringBack, TheFileComesBackWithItsModeAndTimes)
{
    const auto [kind, road] = GetParam();
    createIndex();
    QVariantMap dict = openIndex();
    for (const mode_t wanted : {mode_t(0640), mode_t(0755), mode_t(0400)}) {
        SCOPED_TRACE(wanted);
        const QString file = userFile(QStringLiteral("Documents/r%1.txt").arg(wanted, 0, 8), "kept contents");
        const QByteArray native = QFile::encodeName(file);
        ASSERT_EQ(::chmod(native.constData(), wanted), 0);
        const timespec times[2] = {{1714867200, 5}, {1714867200, 333000}}; // 2024-05-05
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        const HideInfoRef info = protect(file, kind, dict);
        ASSERT_TRUE(info);
        if (road == BackRoad::ResetAfterShowAndHide) {
            ASSERT_EQ(HideService::setShowOrHide(dict, *info, false), HideResult(true, QString()));
            ASSERT_EQ(HideService::setShowOrHide(dict, *info, true), HideResult(true, QString()));
        }
        QString back = file;
        if (road == BackRoad::ResetBesideATakenPlace) {
            testsupport::writeFile(file, "another file now");
            back = QFileInfo(file).absolutePath() + QStringLiteral("/r%1 0.txt").arg(wanted, 0, 8);
        }

        ASSERT_EQ(HideService::deleteFilesOnPlist(dict, {info}), HideResult(true, QString()));

        EXPECT_EQ(read(back), "kept contents");
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(back).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, wanted);
        EXPECT_EQ(st.st_mtim.tv_sec, 1714867200);
        EXPECT_EQ(st.st_mtim.tv_nsec, 333000);
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndRoads, BringBack,
                         // A file sealed in place has no place another file could take.
                         ::testing::Values(std::tuple(HideKind::hide, BackRoad::Reset),
                                           std::tuple(HideKind::encrypt, BackRoad::Reset),
                                           std::tuple(HideKind::hide, BackRoad::ResetAfterShowAndHide),
                                           std::tuple(HideKind::encrypt, BackRoad::ResetAfterShowAndHide),
                                           std::tuple(HideKind::hide, BackRoad::ResetBesideATakenPlace)),
                         backRoadName);

namespace {
class HideByBytes : public HiderFixture
{
protected:
    void SetUp() override
    {
        HiderFixture::SetUp();
        createIndex();
        dict = openIndex();
    }
    QVariantMap dict;
};
} // namespace

// The index keeps names as text: a name that is not UTF-8 is refused with
// that reason before anything moves, and its file stays as it was; a file
// whose name looks the same with U+FFFD in its place is never taken for it.
TEST_F(HideByBytes, ANameThatIsNotUtf8IsRefusedAndLeftAsItWas)
{
    const QByteArray folder = QFile::encodeName(home() + "/Documents");
    const QByteArray name = folder + "/secret\xe9.txt";
    testsupport::writeFileBytes(name, "by its bytes");
    const QString lookAlike = QString::fromUtf8(name);
    userFile("Documents/" + QFileInfo(lookAlike).fileName(), "the look-alike");
    const QUrl url("file://" + QString::fromLatin1(name.toPercentEncoding("/")));
    for (const HideKind kind : {HideKind::hide, HideKind::encrypt}) {
        HideInfo record(0, HideService::HideType::file, "secret", url,
                        kind == HideKind::hide ? HideService::newVaultPlace(dict) : url, kind, QString(), 0, true, -1);
        const HideResult done = HideService::protectFile(dict, record);
        EXPECT_FALSE(done.first);
        EXPECT_TRUE(done.second.contains(QLatin1String("UTF-8"))) << done.second.toStdString();
    }
    EXPECT_EQ(testsupport::readFileBytes(name), "by its bytes");
    EXPECT_EQ(read(lookAlike), "the look-alike");
    EXPECT_TRUE(vaultItems().isEmpty());
}

namespace {
class HideRace : public HiderFixture
{};
} // namespace

// Two copies of the hider, each with the index it read at its start, hide
// files at the same time: every entry of both is in the index at the end,
// each under its own number, and each names its own sealed item.
TEST_F(HideRace, TwoCopiesStoringAtOnceLoseNoEntry)
{
    createIndex();
    constexpr int kEach = 6;
    QStringList files[2];
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kEach; ++i)
            files[copy].append(
                userFile(QStringLiteral("Documents/c%1-%2.txt").arg(copy).arg(i),
                         QByteArray("copy ") + QByteArray::number(copy) + " file " + QByteArray::number(i)));
    const QVariantMap start = openIndex();

    // The second copy is another process: it shares nothing but the disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    const int copy = child == 0 ? 1 : 0;
    QVariantMap dict = start;
    bool allDone = true;
    for (const QString &file : files[copy]) {
        HideInfo record(0, HideService::HideType::file, QFileInfo(file).completeBaseName(), QUrl::fromLocalFile(file),
                        HideService::newVaultPlace(dict), HideKind::hide, QString(), 0, true, -1);
        allDone = HideService::protectFile(dict, record).first && allDone;
    }
    if (child == 0)
        ::_exit(allDone ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(allDone);

    const QVariantMap entries = openIndex().value("Hide").toMap();
    EXPECT_EQ(entries.size(), 2 * kEach);
    QStringList originals;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        originals.append(entry.value("originalPath").toString());
        EXPECT_EQ(entry.value("finderInDB").toString(), it.key());
        EXPECT_TRUE(QFileInfo(entry.value("encryptPath").toString()).isFile());
    }
    originals.sort();
    QStringList expected = files[0] + files[1];
    expected.sort();
    EXPECT_EQ(originals, expected);
    for (const QString &file : expected)
        EXPECT_FALSE(exists(file));
}
