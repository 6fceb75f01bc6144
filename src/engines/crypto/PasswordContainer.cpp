/*
 * Seals a byte stream under a passcode and opens it again, using libsodium. A fixed header records
 * the costs, a random salt and the stream header; Argon2id turns passcode and salt into the key,
 * and the data follows as separately authenticated chunks, the last one tagged final. The device
 * versions of encrypt() and decrypt() do the work in constant memory for a given chunk size, while
 * the byte array versions and opensWith() wrap them. Keys, stream states and plain chunk buffers
 * are wiped when they go out of scope.
 */
#include "engines/crypto/PasswordContainer.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <sodium.h>

#include <cstring>
#include <mutex>

namespace {

using Status = PasswordContainer::Status;
using Costs = PasswordContainer::Costs;

constexpr char kMagic[8] = {'Z', 'T', 'D', 'Y', 'S', 'E', 'A', 'L'};
constexpr quint8 kVersion = 1;
constexpr quint8 kKdfArgon2id13 = 1;

// Field offsets in the header; docs/container-format.md is the reference.
constexpr int kOffVersion = 8;
constexpr int kOffKdf = 9;
constexpr int kOffFlags = 10;
constexpr int kOffOps = 12;
constexpr int kOffMem = 16;
constexpr int kOffChunk = 24;
constexpr int kOffSalt = 28;
// The salt is 16 bytes, so the stream header starts at 44 and its 24 bytes end the header at 68.
// The assertions below stop the build if libsodium's sizes and the class constants disagree.
constexpr int kOffStream = kOffSalt + crypto_pwhash_SALTBYTES;

static_assert(kOffStream + crypto_secretstream_xchacha20poly1305_HEADERBYTES == PasswordContainer::kHeaderSize);
static_assert(crypto_secretstream_xchacha20poly1305_ABYTES == PasswordContainer::kChunkOverhead);

// Bounds a reader accepts. The costs are read before anything can be
// authenticated (the key comes from them), so a forged header may ask for no
// more than our own writer ever records: libsodium's interactive limits.
constexpr quint64 kMaxOps = crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
constexpr quint64 kMaxMem = crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE;
constexpr quint32 kMinChunk = PasswordContainer::kMinChunkSize;
constexpr quint32 kMaxChunk = 16u << 20;

std::mutex g_costsMutex;
std::optional<Costs> g_testCosts;

// sodium_init() returns 1 when the library is already initialised, so only a negative result is a
// failure. The static runs it once, even when several threads arrive together.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Secret bytes that are wiped when they go out of scope.
struct Wiped {
    explicit Wiped(qsizetype size) : bytes(size, Qt::Uninitialized) {}
    // Keep `bytes` unshared: data() on a shared QByteArray detaches, and the wipe would then clear
    // the new copy and leave the old one.
    ~Wiped() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
    Wiped(const Wiped &) = delete;
    Wiped &operator=(const Wiped &) = delete;
    unsigned char *data() { return reinterpret_cast<unsigned char *>(bytes.data()); }
    QByteArray bytes;
};

struct StreamState {
    ~StreamState() { sodium_memzero(&state, sizeof state); }
    crypto_secretstream_xchacha20poly1305_state state;
};

// Reads up to `size` bytes, fewer only at the end of the stream; -1 on error.
qint64 readFully(QIODevice &in, char *to, qint64 size)
{
    // A device may hand over less than asked before its end. encrypt() takes a short count as the
    // end of the data, so a single read() could seal only part of the input.
    qint64 done = 0;
    while (done < size) {
        const qint64 n = in.read(to + done, size - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// A write of 0 bytes counts as failure, or the loop might never end. With size 0 the device is not
// called and the result is true, which lets an empty final chunk pass even a sink that refuses
// everything.
bool writeFully(QIODevice &out, const char *from, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = out.write(from + done, size - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The UTF-8 copy of the passcode sits in a Wiped so that it is cleared on return. The key depends
// on passcode, salt, opsLimit and memLimit, not on chunkSize. False means the derivation could not
// run, for example for lack of memory.
bool deriveKey(Wiped &key, const QString &passcode, const unsigned char *salt, const Costs &costs)
{
    Wiped secret(0);
    secret.bytes = passcode.toUtf8();
    return crypto_pwhash(key.data(), size_t(key.bytes.size()), secret.bytes.constData(), size_t(secret.bytes.size()),
                         salt, costs.opsLimit, size_t(costs.memLimit), crypto_pwhash_ALG_ARGON2ID13)
        == 0;
}

} // namespace

Costs PasswordContainer::defaultCosts()
{
    {
        std::lock_guard lock(g_costsMutex);
        if (g_testCosts)
            return *g_testCosts;
    }
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE, 64u << 10};
}

void PasswordContainer::setDefaultCostsForTesting(std::optional<Costs> costs)
{
    std::lock_guard lock(g_costsMutex);
    g_testCosts = costs;
}

// encrypt() and decrypt() both check this, so nothing is written that the reader would refuse for
// its costs. It also keeps opsLimit within the four bytes the header gives it.
bool PasswordContainer::acceptsCosts(const Costs &costs)
{
    return costs.opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && costs.opsLimit <= kMaxOps
        && costs.memLimit >= crypto_pwhash_argon2id_MEMLIMIT_MIN && costs.memLimit <= kMaxMem
        && costs.chunkSize >= kMinChunk && costs.chunkSize <= kMaxChunk;
}

// Needs only the first 10 bytes, and tests the size first so that at() stays in range. Flags and
// costs are not looked at, so decrypt() may still answer NotSealed.
bool PasswordContainer::carriesHeader(const QByteArray &head)
{
    return head.size() > kOffKdf && std::memcmp(head.constData(), kMagic, sizeof kMagic) == 0
        && quint8(head.at(kOffVersion)) == kVersion && quint8(head.at(kOffKdf)) == kKdfArgon2id13;
}

bool PasswordContainer::carriesMagic(const QByteArray &head)
{
    return head.size() >= qsizetype(sizeof kMagic) && std::memcmp(head.constData(), kMagic, sizeof kMagic) == 0;
}

// Must match how encrypt() cuts the data. With 65536-byte chunks, 0 bytes give 68 + 0 + 17 = 85;
// 65536 bytes are still one chunk, 65621; 65537 bytes need two, 68 + 65537 + 34 = 65639.
qint64 PasswordContainer::sealedSize(qint64 plainSize, quint32 chunkSize)
{
    // A stream always ends in a final chunk, which may be empty.
    const qint64 chunks = plainSize == 0 ? 1 : (plainSize + chunkSize - 1) / chunkSize;
    return kHeaderSize + plainSize + chunks * kChunkOverhead;
}

Status PasswordContainer::encrypt(QIODevice &in, QIODevice &out, const QString &passcode)
{
    return encrypt(in, out, passcode, defaultCosts());
}

Status PasswordContainer::encrypt(QIODevice &in, QIODevice &out, const QString &passcode, const Costs &costs)
{
    if (!sodiumReady() || !acceptsCosts(costs))
        return Status::KeyFailed;

    // Zeroed because the two flag bytes are not set below and decrypt() accepts them only as 0.
    unsigned char header[kHeaderSize] = {};
    std::memcpy(header, kMagic, sizeof kMagic);
    header[kOffVersion] = kVersion;
    header[kOffKdf] = kKdfArgon2id13;
    qToLittleEndian<quint32>(quint32(costs.opsLimit), header + kOffOps);
    qToLittleEndian<quint64>(costs.memLimit, header + kOffMem);
    qToLittleEndian<quint32>(costs.chunkSize, header + kOffChunk);
    randombytes_buf(header + kOffSalt, crypto_pwhash_SALTBYTES);

    StreamState stream;
    {
        // The key lives only in this block, as the loop needs just the stream state. init_push
        // also fills in the header's last 24 bytes, so the header cannot be written out before it.
        Wiped key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
        if (!deriveKey(key, passcode, header + kOffSalt, costs))
            return Status::KeyFailed;
        crypto_secretstream_xchacha20poly1305_init_push(&stream.state, header + kOffStream, key.data());
    }
    if (!writeFully(out, reinterpret_cast<const char *>(header), kHeaderSize))
        return Status::WriteFailed;

    // One chunk is read ahead so the last one can carry the final tag even
    // when the length is a multiple of the chunk size.
    Wiped current(costs.chunkSize);
    Wiped next(costs.chunkSize);
    QByteArray sealed(qsizetype(costs.chunkSize) + kChunkOverhead, Qt::Uninitialized);
    qint64 have = readFully(in, current.bytes.data(), costs.chunkSize);
    bool first = true;
    for (;;) {
        if (have < 0)
            return Status::ReadFailed;
        qint64 nextHave = 0;
        // A short chunk is already the last, so nothing is read after it. Take 131072 bytes in
        // 65536-byte chunks: the first read ahead gives 65536, so chunk one is a plain message;
        // the next gives 0, so chunk two is final.
        if (have == qint64(costs.chunkSize)) {
            nextHave = readFully(in, next.bytes.data(), costs.chunkSize);
            if (nextHave < 0)
                return Status::ReadFailed;
        }
        const bool final = nextHave == 0;
        unsigned long long sealedLength = 0;
        // The whole header is authenticated with the first chunk, so a changed
        // version, cost or chunk size is caught even where the key would not change.
        crypto_secretstream_xchacha20poly1305_push(&stream.state, reinterpret_cast<unsigned char *>(sealed.data()),
                                                   &sealedLength, current.data(), (unsigned long long)have,
                                                   first ? header : nullptr, first ? kHeaderSize : 0,
                                                   final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                                         : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        if (!writeFully(out, sealed.constData(), qint64(sealedLength)))
            return Status::WriteFailed;
        if (final)
            return Status::Ok;
        first = false;
        std::swap(current.bytes, next.bytes);
        have = nextHave;
    }
}

// Chunks go to `out` as they authenticate, so any status but Ok may leave partial data there,
// which the caller must throw away.
Status PasswordContainer::decrypt(QIODevice &in, QIODevice &out, const QString &passcode)
{
    if (!sodiumReady())
        return Status::KeyFailed;

    unsigned char header[kHeaderSize] = {};
    const qint64 headerHave = readFully(in, reinterpret_cast<char *>(header), kHeaderSize);
    if (headerHave < 0)
        return Status::ReadFailed;
    // Compares only the bytes that came: an input cut to 5 matching bytes is Truncated, while 5
    // other bytes are NotSealed.
    const size_t magicHave = size_t(std::min<qint64>(headerHave, sizeof kMagic));
    if (headerHave == 0 || std::memcmp(header, kMagic, magicHave) != 0)
        return Status::NotSealed;
    if (headerHave < kHeaderSize)
        return Status::Truncated;
    Costs costs;
    costs.opsLimit = qFromLittleEndian<quint32>(header + kOffOps);
    costs.memLimit = qFromLittleEndian<quint64>(header + kOffMem);
    costs.chunkSize = qFromLittleEndian<quint32>(header + kOffChunk);
    if (header[kOffVersion] != kVersion || header[kOffKdf] != kKdfArgon2id13 || header[kOffFlags] != 0
        || header[kOffFlags + 1] != 0 || !acceptsCosts(costs))
        return Status::NotSealed;

    StreamState stream;
    {
        Wiped key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
        // A wrong passcode does not fail here: it yields a different key and shows up as
        // Unauthentic at the first chunk.
        if (!deriveKey(key, passcode, header + kOffSalt, costs))
            return Status::KeyFailed;
        if (crypto_secretstream_xchacha20poly1305_init_pull(&stream.state, header + kOffStream, key.data()) != 0)
            return Status::Unauthentic;
    }

    QByteArray sealed(qsizetype(costs.chunkSize) + kChunkOverhead, Qt::Uninitialized);
    Wiped plain(costs.chunkSize);
    bool first = true;
    for (;;) {
        // Asks for exactly one full sealed chunk, chunkSize + 17 bytes, to keep in step with
        // encrypt(). A chunk cut short with 17 or more bytes left goes on to the pull and fails
        // there as Unauthentic.
        const qint64 have = readFully(in, sealed.data(), sealed.size());
        if (have < 0)
            return Status::ReadFailed;
        if (have < kChunkOverhead)
            return Status::Truncated; // cut at, or just after, a chunk boundary
        unsigned long long plainLength = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&stream.state, plain.data(), &plainLength, &tag,
                                                       reinterpret_cast<const unsigned char *>(sealed.constData()),
                                                       (unsigned long long)have, first ? header : nullptr,
                                                       first ? kHeaderSize : 0)
            != 0)
            return Status::Unauthentic;
        // encrypt() writes only these two tags, so libsodium's push and rekey tags are refused
        // even when they authenticate.
        if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE
            && tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL)
            return Status::Unauthentic;
        if (!writeFully(out, plain.bytes.constData(), qint64(plainLength)))
            return Status::WriteFailed;
        first = false;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            char extra = 0;
            const qint64 more = readFully(in, &extra, 1);
            if (more < 0)
                return Status::ReadFailed;
            return more == 0 ? Status::Ok : Status::Unauthentic; // nothing may follow the final chunk
        }
    }
}

namespace {

// Takes no byte: opening stops at the first chunk's plain bytes.
class RefusingSink : public QIODevice
{
public:
    RefusingSink() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

// Costs a full key derivation and reads the header and first chunk from `in`, so rewind before
// using it again. Later chunks are not checked: true does not mean the whole container decrypts.
bool PasswordContainer::opensWith(QIODevice &in, const QString &passcode)
{
    RefusingSink sink;
    // Its plain bytes refused, or an empty final chunk: the first chunk authenticated.
    const Status status = decrypt(in, sink, passcode);
    return status == Status::WriteFailed || status == Status::Ok;
}

std::optional<QByteArray> PasswordContainer::encrypt(const QByteArray &data, const QString &passcode, quint32 chunkSize)
{
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    QByteArray sealed;
    Costs costs = defaultCosts();
    // A size below the minimum keeps the default. One above the reader's maximum is passed on, and
    // encrypt() refuses it, giving nullopt.
    if (chunkSize >= kMinChunkSize)
        costs.chunkSize = chunkSize;
    sealed.reserve(sealedSize(data.size(), costs.chunkSize));
    QBuffer out(&sealed);
    out.open(QIODevice::WriteOnly);
    if (encrypt(in, out, passcode, costs) != Status::Ok)
        return std::nullopt;
    out.close();
    return sealed;
}

std::optional<QByteArray> PasswordContainer::decrypt(const QByteArray &sealed, const QString &passcode, Status *status,
                                                     qint64 *opened)
{
    QBuffer in;
    in.setData(sealed);
    in.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer out(&plain);
    out.open(QIODevice::WriteOnly);
    const Status result = decrypt(in, out, passcode);
    if (status)
        *status = result;
    // Set on failure too: it counts the plain bytes of the chunks that authenticated before the
    // stream went wrong.
    if (opened)
        *opened = plain.size();
    out.close();
    if (result != Status::Ok) {
        // Partial plain data is cleared, not returned, so callers get the whole content or
        // nothing.
        sodium_memzero(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    return plain;
}
