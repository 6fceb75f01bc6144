/*
 * Exercises PasswordContainer from outside: sealed bytes must open to what went in, and data that
 * is damaged, cut, extended or opened with the wrong passcode must yield a failure status. Most
 * tests build a container with seal() or encrypt(), alter a copy, and pass it to open(), which
 * returns the Status to compare. The fixture swaps in cheap key derivation costs for each test and
 * removes them afterwards; the last test stays outside it to see the real defaults. Many offsets
 * rest on one layout: a 68-byte header, then chunks that each grow by 17 bytes when sealed.
 */
#include "engines/crypto/PasswordContainer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

using Status = PasswordContainer::Status;

// The check mark lies outside ASCII, so the passcode's text encoding is exercised as well.
const QString kPasscode = QStringLiteral("correct horse ✓");

// Cheap costs keep the tests fast; the reader takes them from the header.
PasswordContainer::Costs cheap(quint32 chunk = 1024)
{
    // In order: opsLimit, memLimit in bytes, chunkSize.
    return {1, 8192, chunk};
}

QByteArray pattern(qsizetype size)
{
    // Leaving the bytes uninitialized is fine because the loop writes each one.
    QByteArray data(size, Qt::Uninitialized);
    // Values run 7, 138, 18 and so on, repeating after 251 bytes. No chunk size used here is a
    // multiple of 251, so neighbouring full chunks differ and a swapped or repeated one would show
    // up in a comparison.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 131 + 7) % 251);
    return data;
}

QByteArray seal(const QByteArray &plain, const PasswordContainer::Costs &costs, const QString &passcode = kPasscode)
{
    QBuffer in;
    in.setData(plain);
    in.open(QIODevice::ReadOnly);
    QByteArray sealed;
    QBuffer out(&sealed);
    out.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
    // After a failure the caller still receives whatever was written.
    EXPECT_EQ(PasswordContainer::encrypt(in, out, passcode, costs), Status::Ok);
    return sealed;
}

// Besides returning the status, this checks that decrypt() yields a value exactly when it reports
// Ok. The caller's plain is left untouched on failure.
Status open(const QByteArray &sealed, const QString &passcode = kPasscode, QByteArray *plain = nullptr)
{
    Status status = Status::Ok;
    const auto result = PasswordContainer::decrypt(sealed, passcode, &status);
    EXPECT_EQ(result.has_value(), status == Status::Ok);
    if (plain && result)
        *plain = *result;
    return status;
}

class PasswordContainerTest : public ::testing::Test
{
protected:
    void SetUp() override { PasswordContainer::setDefaultCostsForTesting(cheap()); }
    // Without this reset the cheap costs would outlive the test, and PasswordContainerDefaults,
    // which expects at least 2 ops, would see 1.
    void TearDown() override { PasswordContainer::setDefaultCostsForTesting(std::nullopt); }
};

class RoundTrip : public PasswordContainerTest, public ::testing::WithParamInterface<qsizetype>
{};

} // namespace

TEST_P(RoundTrip, OpensToTheSameBytes)
{
    const QByteArray plain = pattern(GetParam());
    // No costs are passed, so the fixture's defaults apply; that is where the 1024 in the size
    // check comes from.
    const auto sealed = PasswordContainer::encrypt(plain, kPasscode);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->size(), PasswordContainer::sealedSize(plain.size(), 1024));
    if (plain.size() >= 32) { // shorter runs may turn up in random bytes by chance
        EXPECT_FALSE(sealed->contains(plain.left(32)));
    }
    QByteArray opened;
    EXPECT_EQ(open(*sealed, kPasscode, &opened), Status::Ok);
    EXPECT_EQ(opened, plain);
    // A fresh salt and nonce every time.
    EXPECT_NE(*PasswordContainer::encrypt(plain, kPasscode), *sealed);
}

// Empty, small, and around and across chunk boundaries (chunks of 1024).
INSTANTIATE_TEST_SUITE_P(Sizes, RoundTrip, ::testing::Values(0, 1, 100, 1023, 1024, 1025, 2048, 5 * 1024 + 3));

TEST_F(PasswordContainerTest, StreamsAFileLargerThanOneChunkOfTheDefaultSize)
{
    QTemporaryDir dir;
    // 196619 bytes: three full chunks and a last one of 11 bytes.
    const QByteArray plain = pattern(3 * 65536 + 11);
    QFile source(dir.filePath("plain"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(plain);
    source.close();

    // Passed explicitly because the fixture's default chunk is only 1024 bytes. Decryption below
    // gets no costs and must find them in the header.
    const PasswordContainer::Costs costs{1, 8192, 65536};
    QFile in(source.fileName()), sealed(dir.filePath("sealed"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly) && sealed.open(QIODevice::WriteOnly));
    ASSERT_EQ(PasswordContainer::encrypt(in, sealed, kPasscode, costs), Status::Ok);
    // Closing flushes buffered writes, so the size is complete and the file can be reopened for
    // reading.
    sealed.close();
    EXPECT_EQ(sealed.size(), PasswordContainer::sealedSize(plain.size(), costs.chunkSize));

    QFile back(dir.filePath("back"));
    ASSERT_TRUE(sealed.open(QIODevice::ReadOnly) && back.open(QIODevice::WriteOnly));
    ASSERT_EQ(PasswordContainer::decrypt(sealed, back, kPasscode), Status::Ok);
    back.close();
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), plain);
}

TEST_F(PasswordContainerTest, WrongPasscodeIsRefused)
{
    const QByteArray sealed = seal(pattern(3000), cheap());
    EXPECT_EQ(open(sealed, QStringLiteral("correct horse")), Status::Unauthentic);
    EXPECT_EQ(open(sealed, QString()), Status::Unauthentic);
    // The right passcode still opens the same bytes, so the refusals above come from the passcode
    // and not from a bad container.
    EXPECT_EQ(open(sealed), Status::Ok);
}

TEST_F(PasswordContainerTest, EveryFlippedBitIsDetected)
{
    // Small chunks so that the stream has several of them, each checked.
    const QByteArray plain = pattern(200);
    const QByteArray sealed = seal(plain, cheap(64));
    // 200 bytes in chunks of 64 make four chunks: 68 + 200 + 4 * 17 = 336.
    ASSERT_EQ(sealed.size(), PasswordContainer::sealedSize(200, 64));
    for (qsizetype at = 0; at < sealed.size(); ++at) {
        // The lowest and highest bit of each byte. Only "not Ok" is required, because the exact
        // status depends on which field or chunk was hit.
        for (int bit : {0, 7}) {
            QByteArray damaged = sealed;
            damaged[at] = char(damaged[at] ^ (1 << bit));
            EXPECT_NE(open(damaged), Status::Ok) << "byte " << at << " bit " << bit;
        }
    }
}

struct Cut {
    qsizetype keep; // bytes kept; negative counts from the end
    Status expected;
};

class Truncation : public PasswordContainerTest, public ::testing::WithParamInterface<Cut>
{};

TEST_P(Truncation, IsDetected)
{
    // 3 chunks of 64 plain bytes: header 68, chunks of 81 sealed bytes.
    const QByteArray sealed = seal(pattern(160), cheap(64));
    // The sealed size is 68 + 160 + 3 * 17 = 279, so a keep of -1 leaves 278 bytes.
    const qsizetype keep = GetParam().keep >= 0 ? GetParam().keep : sealed.size() + GetParam().keep;
    EXPECT_EQ(open(sealed.left(keep)), GetParam().expected) << "kept " << keep;
}

// A cut exactly between chunks (68, 149 or 230 bytes) leaves nothing corrupt, just no final chunk,
// hence Truncated. A cut inside a chunk leaves a piece that fails authentication, hence
// Unauthentic. An incomplete header is Truncated, but no bytes at all count as NotSealed.
INSTANTIATE_TEST_SUITE_P(Cuts, Truncation,
                         ::testing::Values(Cut{0, Status::NotSealed}, Cut{5, Status::Truncated},
                                           Cut{67, Status::Truncated}, Cut{68, Status::Truncated},
                                           Cut{68 + 81, Status::Truncated}, Cut{68 + 2 * 81, Status::Truncated},
                                           Cut{68 + 40, Status::Unauthentic}, Cut{-1, Status::Unauthentic}));

// What authenticated before a failure tells damage from a wrong passcode:
// only the right passcode opens a chunk.
TEST_F(PasswordContainerTest, TellsHowMuchAuthenticatedBeforeAFailure)
{
    const auto sealed = PasswordContainer::encrypt(pattern(160), kPasscode, 64);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), PasswordContainer::sealedSize(160, 64));
    struct Try {
        QByteArray bytes;
        QString passcode;
        qint64 opened;
    };
    // The expected count is in plain bytes of whole chunks opened: 68 + 81 + 40 holds one intact
    // chunk, so 64. Losing or gaining a byte at the end spoils just the third chunk, so 128.
    for (const Try &t : {Try{sealed->left(68 + 81 + 40), kPasscode, 64}, Try{sealed->chopped(1), kPasscode, 128},
                         Try{*sealed + "x", kPasscode, 128}, Try{sealed->left(68 + 40), kPasscode, 0},
                         Try{sealed->left(68 + 81 + 40), QStringLiteral("wrong"), 0}}) {
        // Starting from -1 shows that decrypt() really stores a count, even when that count is 0.
        qint64 opened = -1;
        PasswordContainer::Status status = Status::Ok;
        EXPECT_FALSE(PasswordContainer::decrypt(t.bytes, t.passcode, &status, &opened).has_value());
        EXPECT_NE(status, Status::Ok);
        EXPECT_EQ(opened, t.opened) << t.bytes.size();
    }
}

// The first chunk alone tells that a passcode is right for a container,
// whatever follows it, and nothing else does.
TEST_F(PasswordContainerTest, OpensWithLooksAtTheFirstChunkOnly)
{
    const QByteArray sealed = seal(pattern(160), cheap(64));
    QByteArray changedFirst = sealed;
    changedFirst[68 + 10] = char(changedFirst[68 + 10] ^ 1);
    QByteArray changedLater = sealed;
    // Byte 159, inside the second chunk, which spans 149 to 229.
    changedLater[68 + 81 + 10] = char(changedLater[68 + 81 + 10] ^ 1);
    struct Try {
        const char *what;
        QByteArray bytes;
        QString passcode;
        bool opens;
    };
    // The "empty" case passes because sealing no data still writes a chunk that can be
    // authenticated, while a bare header proves nothing about the passcode.
    for (const Try &t :
         {Try{"whole", sealed, kPasscode, true},
          Try{"cut after the first chunk", sealed.left(68 + 81 + 5), kPasscode, true},
          Try{"changed after the first chunk", changedLater, kPasscode, true},
          Try{"empty", seal(QByteArray(), cheap()), kPasscode, true},
          Try{"wrong passcode", sealed, QStringLiteral("wrong"), false},
          Try{"first chunk changed", changedFirst, kPasscode, false},
          Try{"first chunk cut", sealed.left(68 + 40), kPasscode, false},
          Try{"header only", sealed.left(68), kPasscode, false}, Try{"not sealed", pattern(300), kPasscode, false}}) {
        QBuffer in;
        in.setData(t.bytes);
        in.open(QIODevice::ReadOnly);
        EXPECT_EQ(PasswordContainer::opensWith(in, t.passcode), t.opens) << t.what;
    }
}

TEST_F(PasswordContainerTest, TrailingBytesAfterTheFinalChunkAreRefused)
{
    const QByteArray sealed = seal(pattern(100), cheap());
    EXPECT_EQ(open(sealed + QByteArray(1, '\0')), Status::Unauthentic);
    // Two containers joined together are not read as one after the other.
    EXPECT_EQ(open(sealed + sealed), Status::Unauthentic);
}

struct HeaderEdit {
    const char *name;
    int offset;
    // XOR suits the random salt and nonce: a fixed value could happen to match the byte already
    // there and change nothing, while XOR with a nonzero value always alters it.
    int width; // 1, 4 or 8 bytes set, little endian; 0: one byte XORed with the value
    quint64 value;
    Status expected;
};

class HeaderTampering : public PasswordContainerTest, public ::testing::WithParamInterface<HeaderEdit>
{};

TEST_P(HeaderTampering, IsRefused)
{
    const HeaderEdit edit = GetParam();
    QByteArray sealed = seal(pattern(100), cheap());
    auto *at = reinterpret_cast<uchar *>(sealed.data()) + edit.offset;
    // A width not listed here would leave the header intact, so open() would return Ok and the row
    // would fail visibly.
    switch (edit.width) {
    case 0: *at ^= uchar(edit.value); break;
    case 1: *at = uchar(edit.value); break;
    case 4: qToLittleEndian<quint32>(quint32(edit.value), at); break;
    case 8: qToLittleEndian<quint64>(edit.value, at); break;
    }
    EXPECT_EQ(open(sealed), edit.expected);
}

// NotSealed marks values refused from the header itself; Unauthentic marks acceptable values that
// no longer match what was sealed. Ops of 2 is still accepted although the fixture's default is 1,
// so the reader's ceiling does not follow the testing override.
INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderTampering,
    ::testing::Values(
        HeaderEdit{"magic", 0, 1, 'X', Status::NotSealed}, HeaderEdit{"version", 8, 1, 2, Status::NotSealed},
        HeaderEdit{"kdf", 9, 1, 7, Status::NotSealed}, HeaderEdit{"flags", 10, 1, 1, Status::NotSealed},
        // Other valid costs derive another key.
        HeaderEdit{"ops", 12, 4, 2, Status::Unauthentic}, HeaderEdit{"memory", 16, 8, 16384, Status::Unauthentic},
        // A forged cost is refused before any memory is taken for it.
        HeaderEdit{"huge memory", 16, 8, quint64(1) << 40, Status::NotSealed},
        HeaderEdit{"huge ops", 12, 4, 1000000, Status::NotSealed},
        // Nothing above what the writer records is derived either.
        HeaderEdit{"ops above the writer", 12, 4, 3, Status::NotSealed},
        HeaderEdit{"memory above the writer", 16, 8, quint64(128) << 20, Status::NotSealed},
        HeaderEdit{"sensitive memory", 16, 8, quint64(1) << 30, Status::NotSealed},
        // The key does not depend on the chunk size; the authenticated header does.
        HeaderEdit{"chunk size", 24, 4, 2048, Status::Unauthentic},
        HeaderEdit{"tiny chunk", 24, 4, 1, Status::NotSealed}, HeaderEdit{"salt", 30, 0, 0x55, Status::Unauthentic},
        HeaderEdit{"stream_nonce", 50, 0, 0x01, Status::Unauthentic}),
    [](const auto &info) {
        // gtest allows only letters, digits and underscores in parameter names, so "huge memory"
        // becomes "huge_memory". Names must also stay unique within the table.
        std::string name = info.param.name;
        for (char &c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST_F(PasswordContainerTest, PlainBytesAreNotAContainer)
{
    EXPECT_EQ(open(QByteArray("<?xml version=\"1.0\"?><plist/>")), Status::NotSealed);
    EXPECT_EQ(open(QByteArray()), Status::NotSealed);
}

// Plain TEST, not the fixture, so the real defaults apply. Both encrypt and decrypt then derive a
// key at full cost, which makes this slower than the other tests.
TEST(PasswordContainerDefaults, UseAtLeastTheInteractiveArgon2idCosts)
{
    const auto costs = PasswordContainer::defaultCosts();
    EXPECT_GE(costs.opsLimit, 2u);
    // 64 MiB, or 67108864 bytes.
    EXPECT_GE(costs.memLimit, quint64(64) << 20);
    const auto sealed = PasswordContainer::encrypt(QByteArray("index"), kPasscode);
    ASSERT_TRUE(sealed.has_value());
    // The header records what was used, so a later build can raise the defaults.
    EXPECT_EQ(qFromLittleEndian<quint32>(sealed->constData() + 12), costs.opsLimit);
    EXPECT_EQ(qFromLittleEndian<quint64>(sealed->constData() + 16), costs.memLimit);
    // Comparing the optional directly makes a failed decrypt an ordinary mismatch instead of a
    // dereference of an empty value.
    EXPECT_EQ(PasswordContainer::decrypt(*sealed, kPasscode), QByteArray("index"));
}
