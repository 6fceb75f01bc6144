/*
 * Reads and writes RAR 5 archives whose entries are stored uncompressed, with optional AES-256
 * encryption of the contents. Reader::open walks the headers and records where each entry's block
 * and data lie; readData and rawBlock go back to the same file descriptor for the bytes when
 * asked. Writer expects setPassword (if any) and begin, then the add calls, then finish. Its bytes
 * gather in m_buffer, whose first byte has the archive offset m_pending, and full buffers pass
 * through handOut to an output thread. Because writing lags behind, a write error may surface in a
 * later call, at the latest in finish.
 */
#include "engines/archive/Rar5Format.h"

#include "core/Service.h"

#include <atomic>

#include <QFile>
#include <QIODevice>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace Rar5 {

namespace {

// Decryption may still run on a worker thread as the program ends: OpenSSL's
// own clean-up at exit would pull its tables from under it.
[[maybe_unused]] const bool kRar5CryptoKept = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

// Flags of the general header. The first two say that an extra-area size and a data size follow
// the flags, in that order; the other two mark an entry that continues from or into another
// volume.
constexpr quint64 kFlagExtra = 0x0001;
constexpr quint64 kFlagData = 0x0002;
constexpr quint64 kFlagDataFromPrevious = 0x0008;
constexpr quint64 kFlagDataToNext = 0x0010;

// Flags inside a file header. The time and the CRC are optional four-byte fields, present just
// when their flag is set.
constexpr quint64 kFileDirectory = 0x0001;
constexpr quint64 kFileUnixTime = 0x0002;
constexpr quint64 kFileCrc = 0x0004;

constexpr quint64 kExtraEncryption = 0x01;
constexpr quint64 kExtraRedirection = 0x05;

// The first says that the twelve bytes of checkValue() follow the IV, the second that the stored
// CRC went through tweakedCrc().
constexpr quint64 kEncryptionHasCheck = 0x0001;
constexpr quint64 kEncryptionTweaked = 0x0002;

constexpr quint64 kHostUnix = 1;
// The writer hands out whole megabytes and reads a megabyte at a time.
constexpr qsizetype kFlushAt = 1 << 20;
constexpr qint64 kReadChunk = 1 << 20;

// Byte by byte, so the result does not depend on the host's byte order: 0x12345678 becomes 78 56
// 34 12.
void appendLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// `pos` moves and `v` is set only when all four bytes are there.
bool readLe32(const QByteArray &in, qsizetype &pos, quint32 &v)
{
    if (pos + 4 > in.size())
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(in[pos + i])) << (8 * i);
    pos += 4;
    return true;
}

// 32 bytes, the size of an AES-256 key; empty on failure, which deriveKeys tests for.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int rounds)
{
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), rounds,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return {};
    return out;
}

// Empty when the generator fails. addFile checks for that, so no salt or IV is made of
// uninitialized bytes.
QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1)
        return {};
    return out;
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// Null on failure. The context carries the CBC chain from one update to the next, so each entry
// needs a cipher of its own and its data must pass through in order.
Cipher makeCipher(const QByteArray &key, const QByteArray &iv, bool encrypt)
{
    Cipher ctx(EVP_CIPHER_CTX_new());
    if (!ctx
        || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                             reinterpret_cast<const unsigned char *>(key.constData()),
                             reinterpret_cast<const unsigned char *>(iv.constData()), encrypt ? 1 : 0)
            != 1)
        return {};
    // Entries are padded with zeros to whole blocks; the unpacked size tells
    // where the contents end.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    return ctx;
}

bool cipherUpdate(EVP_CIPHER_CTX *ctx, const char *in, qsizetype size, QByteArray &out)
{
    // An update may give back more than it was fed when part of a block was held from before,
    // hence the spare room; `n` then says how much really came.
    out.resize(size + 32);
    int n = 0;
    if (EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                         reinterpret_cast<const unsigned char *>(in), int(size))
        != 1)
        return false;
    out.resize(n);
    return true;
}

} // namespace

QByteArray signature()
{
    // The length is given because the last byte is zero: read as a C string, the signature would
    // lose it.
    return QByteArray("Rar!\x1a\x07\x01\x00", 8);
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02. Zero
// still takes one byte, which is why the test is at the end of the loop.
void appendVint(QByteArray &out, quint64 value)
{
    do {
        quint8 byte = value & 0x7f;
        value >>= 7;
        if (value)
            byte |= 0x80;
        out.append(char(byte));
    } while (value);
}

// Ten bytes of seven bits are enough for 64 bits; an eleventh would mean a damaged number. On
// failure `pos` may already have moved, so callers give up rather than try again. Encodings longer
// than needed are accepted.
bool readVint(const QByteArray &in, qsizetype &pos, quint64 &value)
{
    value = 0;
    for (int i = 0; i < 10; ++i) {
        if (pos >= in.size())
            return false;
        const quint8 byte = quint8(in[pos++]);
        value |= quint64(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Every byte packed or unpacked goes through here: libdeflate's CRC folds
// with carry-less multiplication, several times zlib's table-driven speed.
quint32 crc32(quint32 crc, const char *data, qsizetype size)
{
    // An empty range must leave the running CRC alone: for a null buffer libdeflate returns its
    // starting value, not the one passed in.
    return size > 0 ? quint32(libdeflate_crc32(crc, data, size_t(size))) : crc;
}

// Gives the AES key, the key for tweakedCrc and the eight-byte password check. With a log2Count of
// 15 the three round counts are 32768, 32784 and 32800. The range test comes before the shift,
// which a negative or too large count would make undefined. Any password yields keys; whether it
// is the right one shows when passwordCheck is compared.
std::optional<Keys> deriveKeys(const QByteArray &password, const QByteArray &salt, int log2Count)
{
    if (log2Count < 0 || log2Count > kMaxLog2Count || salt.size() != 16)
        return std::nullopt;
    // PBKDF2's output after n rounds is the running XOR of the chain, so the
    // values "16 and 32 rounds further on" are PBKDF2 with those counts.
    const int rounds = 1 << log2Count;
    Keys keys;
    keys.key = pbkdf2(password, salt, rounds);
    keys.hashKey = pbkdf2(password, salt, rounds + 16);
    const QByteArray check = pbkdf2(password, salt, rounds + 32);
    if (keys.key.isEmpty() || keys.hashKey.isEmpty() || check.isEmpty())
        return std::nullopt;
    keys.passwordCheck = QByteArray(8, '\0');
    // Folds 32 bytes into 8: byte 0 of the check is the XOR of bytes 0, 8, 16 and 24, and so on.
    for (int i = 0; i < check.size(); ++i)
        keys.passwordCheck[i % 8] = char(keys.passwordCheck[i % 8] ^ check[i]);
    return keys;
}

// Ties the CRC of encrypted contents to the password: an HMAC over its four little-endian bytes,
// folded back to 32 bits by XOR, where digest bytes 0, 4, 8... meet in the lowest byte. Reader and
// Writer must compute it alike, since the result is what the header stores.
quint32 tweakedCrc(quint32 crc, const QByteArray &hashKey)
{
    QByteArray raw;
    appendLe32(raw, crc);
    unsigned char digest[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), hashKey.constData(), int(hashKey.size()),
         reinterpret_cast<const unsigned char *>(raw.constData()), size_t(raw.size()), digest, &len);
    quint32 out = 0;
    for (unsigned int i = 0; i < len; ++i)
        out ^= quint32(digest[i]) << ((i & 3) * 8);
    return out;
}

// The eight check bytes followed by the first four of their SHA-256. The extra four let readData
// tell a damaged check from a wrong password.
QByteArray checkValue(const QByteArray &passwordCheck)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(passwordCheck.constData()), size_t(passwordCheck.size()), digest);
    return passwordCheck + QByteArray(reinterpret_cast<const char *>(digest), 4);
}

// The Unix mode, file type bits included. A Unix entry holds it directly in its attributes; for
// other hosts it is made up, so a read-only file becomes 0444 and another one 0644.
quint32 Entry::mode() const
{
    if (hostOs == kHostUnix)
        return quint32(attributes);
    // Windows attributes: only "directory" and "read-only" have a meaning here.
    if (directory)
        return S_IFDIR | 0755;
    return S_IFREG | ((attributes & 0x1) ? 0444 : 0644);
}

// --- Reader ---

Reader::~Reader()
{
    // The descriptor belongs to the Reader from the moment open() receives it, even if that open()
    // then fails.
    if (m_fd >= 0)
        ::close(m_fd);
}

// Up to `size` bytes at `offset`, fewer only at the end of the file.
QByteArray Reader::readAt(qint64 offset, qint64 size) const
{
    // The full size is allocated before anything is read, so callers bound it first: open() by
    // kMaxHeaderSize, rawBlock by a block already found to lie within the file.
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    out.resize(readInto(offset, out.data(), out.size()));
    return out;
}

// Up to `size` bytes at `offset` into `out`: how many came.
qsizetype Reader::readInto(qint64 offset, char *out, qsizetype size) const
{
    // pread leaves the descriptor's own position alone. Short reads are continued and interrupted
    // ones repeated; a real read error looks like the end of the file, so callers compare the
    // count with what they wanted.
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(m_fd, out + got, size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

bool Reader::open(const QString &path)
{
    // By the name's bytes: QFile alone would encode a name that is not UTF-8
    // lossily and open another file or none.
    return open(path, ::open(Service::encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC));
}

// Takes over `fd`; a negative one is reported as an archive that cannot be opened. Results of an
// earlier open are dropped, but the derived keys and the rounds spent stay, so the round budget
// covers all archives opened through this Reader. On a failure further on, the entries read up to
// there remain listed.
bool Reader::open(const QString &path, int fd)
{
    m_path = path;
    m_entries.clear();
    m_error.clear();
    m_signatureFound = false;
    m_headersEncrypted = false;
    if (m_fd >= 0)
        ::close(m_fd);

    // Only headers are read here, the data is read when asked for, so the
    // archive is read once.
    m_fd = fd;
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        m_error = QStringLiteral("cannot open the archive: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (readAt(0, 8) != signature()) {
        m_error = QStringLiteral("not a RAR 5 archive");
        return false;
    }
    m_signatureFound = true;
    const qint64 fileSize = st.st_size;
    qint64 offset = 8;
    bool ended = false;
    // Most headers fit in one small read; a longer one takes a second.
    constexpr qint64 kHeadRead = 512;
    // One buffer for every header; whatever an entry keeps is copied out.
    QByteArray headBuffer(kHeadRead, Qt::Uninitialized);
    // One block a turn: its header is checked and parsed, then its data is stepped over unread.
    while (offset < fileSize) {
        // No copy: `head` points into headBuffer and is valid until the next turn refills it.
        // Nothing shares headBuffer, so data() does not move it and both pointers agree.
        const QByteArray head =
            QByteArray::fromRawData(headBuffer.constData(), readInto(offset, headBuffer.data(), kHeadRead));
        // The CRC and the header size come first; the size is at most three
        // bytes for any header the format allows.
        qsizetype pos = 0;
        quint32 storedCrc = 0;
        quint64 headerSize = 0;
        // The size is not yet covered by a checked CRC, so it is bounded here before it decides
        // how much is read and allocated.
        if (!readLe32(head, pos, storedCrc) || !readVint(head, pos, headerSize) || headerSize == 0
            || headerSize > kMaxHeaderSize) {
            m_error = QStringLiteral("damaged header at offset %1").arg(offset);
            return false;
        }
        // The CRC covers the size field as well as what it counts, so `header` begins at the size
        // field. A size of 20 in one byte gives sizeLen 1, wanted 21, and with the CRC 25 bytes on
        // disk.
        const qsizetype sizeLen = pos - 4;
        const qint64 wanted = qint64(sizeLen) + qint64(headerSize);
        const QByteArray header = 4 + wanted <= head.size()
            ? QByteArray::fromRawData(head.constData() + 4, qsizetype(wanted))
            : readAt(offset + 4, wanted);
        if (header.size() != qsizetype(sizeLen + headerSize)
            || crc32(0, header.constData(), header.size()) != storedCrc) {
            m_error = QStringLiteral("damaged header at offset %1").arg(offset);
            return false;
        }
        // From here on positions count from the size field, which is skipped.
        pos = sizeLen;
        quint64 type = 0, flags = 0, extraSize = 0, dataSize = 0;
        bool ok = readVint(header, pos, type) && readVint(header, pos, flags);
        if (ok && (flags & kFlagExtra))
            ok = readVint(header, pos, extraSize);
        if (ok && (flags & kFlagData))
            ok = readVint(header, pos, dataSize);
        const qsizetype headerEnd = header.size();
        if (!ok || extraSize > quint64(headerEnd - pos)) {
            m_error = QStringLiteral("damaged header at offset %1").arg(offset);
            return false;
        }
        // Counted back from the end, so fields this code does not know ahead of the extra area are
        // passed over.
        const qsizetype extraStart = headerEnd - qsizetype(extraSize);
        const qint64 blockSize = 4 + header.size() + qint64(dataSize);
        // dataSize is compared by itself first: 2^64 - 1 would turn into -1 in blockSize and slip
        // through the second test.
        if (dataSize > quint64(fileSize) || offset + blockSize > fileSize) {
            m_error = QStringLiteral("the archive is cut short");
            return false;
        }

        // Success, though no entries follow: hasEncryptedEntries() then answers true and
        // canReadAllData() false from the flag alone.
        if (type == EncryptionHeader) {
            // Everything after this header is encrypted, names included.
            m_headersEncrypted = true;
            return true;
        }
        // Whatever follows the end block is ignored.
        if (type == EndHeader) {
            ended = true;
            break;
        }
        // Blocks of other types, the main header among them, are just stepped over by their size.
        if (type == FileHeader || type == ServiceHeader) {
            Entry e;
            e.headerType = int(type);
            quint64 fileFlags = 0, nameLen = 0;
            // The fields have no tags, so they must be read in exactly this order, the one
            // Writer::fileFields writes.
            ok = readVint(header, pos, fileFlags) && readVint(header, pos, e.unpackedSize)
                && readVint(header, pos, e.attributes);
            quint32 v = 0;
            if (ok && (fileFlags & kFileUnixTime)) {
                ok = readLe32(header, pos, v);
                e.mtime = v;
            }
            if (ok && (fileFlags & kFileCrc)) {
                ok = readLe32(header, pos, v);
                e.crc = v;
            }
            ok = ok && readVint(header, pos, e.compressionInfo) && readVint(header, pos, e.hostOs)
                && readVint(header, pos, nameLen) && nameLen <= quint64(extraStart - pos);
            if (!ok) {
                m_error = QStringLiteral("damaged file header at offset %1").arg(offset);
                return false;
            }
            // A real copy, since `header` may point into the buffer that the next turn overwrites.
            // The name stays raw bytes here, with no decoding.
            e.name = QByteArray(header.constData() + pos, qsizetype(nameLen));
            e.directory = fileFlags & kFileDirectory;
            e.splitAcrossVolumes = flags & (kFlagDataFromPrevious | kFlagDataToNext);

            // The extra area: records of (size, type, data).
            qsizetype rp = extraStart;
            // A record's size counts its type and data but not the size field itself. Zero is
            // refused because a record has at least a type.
            while (rp < headerEnd) {
                quint64 recSize = 0, recType = 0;
                if (!readVint(header, rp, recSize) || recSize == 0 || recSize > quint64(headerEnd - rp)) {
                    m_error = QStringLiteral("damaged extra record at offset %1").arg(offset);
                    return false;
                }
                const qsizetype recEnd = rp + qsizetype(recSize);
                // Cut off at the record's end but starting where `header` does: `rp` keeps its
                // meaning and no readVint on it can run into the next record.
                const QByteArray rec = QByteArray::fromRawData(header.constData(), recEnd);
                readVint(rec, rp, recType);
                if (recType == kExtraEncryption) {
                    Encryption enc;
                    quint64 version = 0, encFlags = 0;
                    // 33 bytes of fixed length: one for the round count, 16 of salt and 16 of IV.
                    ok = readVint(rec, rp, version) && readVint(rec, rp, encFlags) && rp + 33 <= recEnd;
                    if (ok) {
                        // Taken as stored; keysFor and readData refuse a count above kMaxLog2Count
                        // before any key is derived from it.
                        enc.log2Count = quint8(rec[rp]);
                        enc.salt = QByteArray(rec.constData() + rp + 1, 16);
                        enc.iv = QByteArray(rec.constData() + rp + 17, 16);
                        rp += 33;
                        if (encFlags & kEncryptionHasCheck) {
                            ok = rp + 12 <= recEnd;
                            if (ok)
                                enc.check = QByteArray(rec.constData() + rp, 12);
                        }
                        enc.tweakedChecksums = encFlags & kEncryptionTweaked;
                    }
                    // Version 0 is AES-256. Another one fails the whole archive, as its record
                    // could not be interpreted.
                    if (!ok || version != 0) {
                        m_error = QStringLiteral("unknown encryption at offset %1").arg(offset);
                        return false;
                    }
                    e.encryption = enc;
                } else if (recType == kExtraRedirection) {
                    // Unlike an encryption record, one that cannot be read in full does not fail
                    // the archive; the target is just not set.
                    quint64 redirFlags = 0, len = 0;
                    if (readVint(rec, rp, e.redirectionType) && readVint(rec, rp, redirFlags) && readVint(rec, rp, len)
                        && len <= quint64(recEnd - rp))
                        e.redirectionTarget = QByteArray(rec.constData() + rp, qsizetype(len));
                }
                // Set from the record's size, not from how far the parsing got, so unknown records
                // and trailing fields are skipped.
                rp = recEnd;
            }
            // rawBlock copies from the first pair, header included; readData starts past the
            // header with the second.
            e.blockOffset = offset;
            e.blockSize = blockSize;
            e.dataOffset = offset + 4 + header.size();
            e.dataSize = dataSize;
            m_entries.append(std::move(e));
        }
        offset += blockSize;
    }
    // Reaching the end of the file without an end block counts as cut short, even if each block
    // before it was whole.
    if (!ended) {
        m_error = QStringLiteral("the archive is cut short");
        return false;
    }
    return true;
}

// Service blocks do not count, only file entries.
bool Reader::hasEncryptedEntries() const
{
    if (m_headersEncrypted)
        return true;
    for (const Entry &e : m_entries)
        if (e.headerType == FileHeader && e.encryption)
            return true;
    return false;
}

// True when readData can handle each file entry: stored (method 0) and within one volume.
// Directories and symbolic links pass in any case, as their contents are not needed. Encrypted
// entries pass too, but need the password.
bool Reader::canReadAllData() const
{
    if (m_headersEncrypted)
        return false;
    for (const Entry &e : m_entries)
        if (e.headerType == FileHeader && !e.directory && !e.isSymlink() && (e.method() != 0 || e.splitAcrossVolumes))
            return false;
    return true;
}

namespace {
// Zero means not set: keysFor then uses kMaxRoundsPerReader. It applies to every Reader in the
// process.
std::atomic<quint64> g_roundBudget{0};
} // namespace

void setRoundBudgetForTesting(quint64 rounds)
{
    g_roundBudget = rounds;
}

// Keys are derived once for each salt, count and password, and a cached answer costs none of the
// budget. That includes wrong passwords, which yield keys like any other. Empty when the count is
// out of range, the budget would be passed or the derivation fails.
std::optional<Keys> Reader::keysFor(const Encryption &encryption, const QByteArray &password)
{
    for (const CachedKeys &c : std::as_const(m_keys))
        if (c.salt == encryption.salt && c.log2Count == encryption.log2Count && c.password == password)
            return c.keys;
    if (encryption.log2Count < 0 || encryption.log2Count > kMaxLog2Count)
        return std::nullopt;
    const quint64 budget = g_roundBudget ? g_roundBudget.load() : kMaxRoundsPerReader;
    // The chain runs 48 rounds past the key's own count.
    const quint64 cost = (quint64(1) << encryption.log2Count) + 48;
    // The refused request is not charged, so a cheaper one may still pass later; m_keyBudgetSpent
    // stays set to tell this refusal from a failed derivation.
    if (m_roundsSpent + cost > budget) {
        m_keyBudgetSpent = true;
        return std::nullopt;
    }
    m_roundsSpent += cost;
    std::optional<Keys> keys = deriveKeys(password, encryption.salt, encryption.log2Count);
    if (keys)
        m_keys.append({encryption.salt, encryption.log2Count, password, *keys});
    return keys;
}

// Passes the contents to `sink` in order, in pieces of at most a megabyte, and checks the CRC only
// after the last one. A false return can therefore come after the sink has taken everything, and
// the caller must then discard it. Without a password check in the archive, a wrong password is
// found out just as late. An empty entry never calls the sink.
bool Reader::readData(const Entry &entry, const QByteArray &password,
                      const std::function<bool(const char *, qsizetype)> &sink, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (entry.method() != 0)
        return fail(QStringLiteral("compressed entries are not read here"));
    if (entry.splitAcrossVolumes)
        return fail(QStringLiteral("the entry continues in another volume"));

    std::optional<Keys> keys;
    Cipher cipher;
    if (entry.encryption) {
        const Encryption &enc = *entry.encryption;
        if (enc.log2Count > kMaxLog2Count)
            return fail(QStringLiteral("the archive asks for too many key rounds"));
        // Tested before the costly key derivation, so a damaged check is not reported as a wrong
        // password.
        if (enc.check && checkValue(enc.check->left(8)) != *enc.check)
            return fail(QStringLiteral("damaged password check"));
        keys = keysFor(enc, password);
        if (!keys)
            return fail(QStringLiteral("cannot derive the key"));
        if (enc.check && keys->passwordCheck != enc.check->left(8))
            return fail(QStringLiteral("wrong password"));
        // CBC data comes in whole blocks and may be longer than the contents by its padding: 20
        // bytes of contents are stored as 32.
        if (entry.dataSize % 16 != 0 || entry.dataSize < entry.unpackedSize)
            return fail(QStringLiteral("damaged encrypted data"));
        cipher = makeCipher(keys->key, enc.iv, false);
        if (!cipher)
            return fail(QStringLiteral("cannot start the decryption"));
    } else if (entry.dataSize != entry.unpackedSize) {
        return fail(QStringLiteral("damaged entry sizes"));
    }

    if (m_fd < 0)
        return fail(QStringLiteral("cannot read the archive"));
    // `left` counts stored bytes, `plainLeft` contents. For a 20-byte encrypted file they start at
    // 32 and 20; the sink and the CRC get 20 bytes and the 12 of padding are dropped.
    quint64 left = entry.dataSize;
    quint64 plainLeft = entry.unpackedSize;
    qint64 at = entry.dataOffset;
    quint32 crc = 0;
    QByteArray plain;
    const qsizetype chunkSize = qsizetype(qMin<quint64>(left, kReadChunk));
    // Kept between calls and only ever grown, so extracting many entries does not allocate for
    // each.
    if (m_chunk.size() < chunkSize)
        m_chunk.resize(chunkSize);
    while (left > 0) {
        // readInto fills the request unless the file ends, and the chunk size is a multiple of 16
        // for encrypted data, so the cipher gets whole blocks.
        const qsizetype got = readInto(at, m_chunk.data(), qsizetype(qMin<quint64>(left, quint64(chunkSize))));
        if (got == 0)
            return fail(QStringLiteral("the archive is cut short"));
        left -= quint64(got);
        at += got;
        const char *data = m_chunk.constData();
        qsizetype size = got;
        if (cipher) {
            if (!cipherUpdate(cipher.get(), m_chunk.constData(), got, plain))
                return fail(QStringLiteral("cannot decrypt"));
            data = plain.constData();
            size = plain.size();
        }
        const qsizetype take = qsizetype(qMin<quint64>(plainLeft, quint64(size)));
        plainLeft -= quint64(take);
        crc = crc32(crc, data, take);
        if (take > 0 && !sink(data, take))
            return fail(QStringLiteral("cannot write the contents"));
    }
    // An entry without a stored CRC is accepted unchecked.
    if (entry.crc) {
        const quint32 expected = *entry.crc;
        const quint32 got =
            entry.encryption && entry.encryption->tweakedChecksums ? tweakedCrc(crc, keys->hashKey) : crc;
        // Without a check value the CRC is the first sign of a wrong password, so the message has
        // to leave both causes open.
        if (got != expected)
            return fail(entry.encryption && !entry.encryption->check ? QStringLiteral("wrong password or damaged data")
                                                                     : QStringLiteral("checksum error"));
    }
    return true;
}

// True also when there is nothing to compare with: the entry is not encrypted or has no check, and
// readData then finds out. False can also mean that no key was derived, for instance because the
// round budget is used up.
bool Reader::passwordMatches(const Entry &entry, const QByteArray &password)
{
    if (!entry.encryption || !entry.encryption->check)
        return true;
    const std::optional<Keys> keys = keysFor(*entry.encryption, password);
    return keys && keys->passwordCheck == entry.encryption->check->left(8);
}

// Header and data exactly as stored, for Writer::addRaw; an encrypted entry keeps its salt and IV
// and needs no password. The whole block is held in memory. Empty means failure, since a block is
// at least its header.
QByteArray Reader::rawBlock(const Entry &entry)
{
    if (m_fd < 0)
        return {};
    const QByteArray block = readAt(entry.blockOffset, entry.blockSize);
    return block.size() == entry.blockSize ? block : QByteArray();
}

// --- Writer ---

namespace {
// Buffers handed to the output thread and not yet written: enough to keep
// it busy while the next ones fill, few enough to bound the memory.
constexpr int kBuffersInFlight = 3;
// A buffer below the flush mark can take one more read plus some headers and padding without being
// reallocated.
constexpr qsizetype kBufferCapacity = kFlushAt + kReadChunk + (64 << 10);
} // namespace

// The thread that writes the archive: whole buffers in order, and the
// completed headers over what it wrote before.
struct Writer::Output {
    // `mutex` guards the queue, the spare buffers, the error and `stopping`. The device and `end`
    // are used without it, by whichever single thread does the writing.
    struct Piece {
        qint64 offset;
        QByteArray bytes;
        bool data; // false: a header put back over bytes already written
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> queue;
    QList<QByteArray> spare;
    QString error;
    bool stopping = false;
    std::thread thread;
    qint64 end = 0; // where the data written so far ends

    // Data goes to the device's current position, so after a header has been put back the position
    // must return to `end`, or the next data would overwrite what follows that header. A partial
    // write counts as a failure. `onFlushed` hears of data only, and on the writing thread.
    bool put(QIODevice *out, const std::function<void(qint64, qint64)> &onFlushed, const Piece &piece)
    {
        const qint64 size = piece.bytes.size();
        if (!piece.data)
            return out->seek(piece.offset) && out->write(piece.bytes) == size && out->seek(end);
        if (out->write(piece.bytes) != size)
            return false;
        end = piece.offset + size;
        if (onFlushed)
            onFlushed(piece.offset, size);
        return true;
    }

    void run(QIODevice *out, const std::function<void(qint64, qint64)> &onFlushed)
    {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [this] { return !queue.empty() || stopping; });
            // Stops only once the queue is empty, so everything queued before `stopping` was set
            // still gets written.
            if (queue.empty())
                return;
            Piece piece = std::move(queue.front());
            // After a failure the remaining pieces are taken off without being written; otherwise
            // those waiting on the queue would never wake.
            const bool failed = !error.isEmpty();
            // Unlocked while writing, so that the caller can queue the next buffer in the
            // meantime.
            lock.unlock();
            const bool ok = failed || put(out, onFlushed, piece);
            lock.lock();
            // Out of the queue only once written: the queue's length is
            // what is still to be written.
            queue.pop_front();
            if (!ok && error.isEmpty())
                error = QStringLiteral("cannot write the archive: %1").arg(out->errorString());
            if (piece.data) {
                // Emptied but with its memory kept, for flush() to fill again.
                piece.bytes.resize(0);
                spare.append(std::move(piece.bytes));
            }
            changed.notify_all();
        }
    }
};

// The device is used until finish() returns or the Writer is destroyed, possibly from the output
// thread, so it must outlive both. It must be seekable for archives larger than one buffer.
Writer::Writer(QIODevice *out) : m_out(out)
{
    m_buffer.reserve(kBufferCapacity);
}

Writer::~Writer()
{
    if (!m_output)
        return;
    {
        // Unfinished: what is still queued is of no use.
        std::lock_guard lock(m_output->mutex);
        // The first piece stays: the thread may be writing it and will pop it afterwards, and that
        // pop must find it at the front.
        if (m_output->queue.size() > 1)
            m_output->queue.erase(m_output->queue.begin() + 1, m_output->queue.end());
    }
    stopOutput();
}

// Applies to files added from now on. Forgetting the keys makes the next addFile draw a new salt
// and derive again; an empty password turns encryption off.
void Writer::setPassword(const QByteArray &password, int log2Count)
{
    m_password = password;
    m_log2Count = log2Count;
    m_keys.reset();
}

// Queues bytes for the output thread (started on the first), waiting while
// it is behind by more than a few buffers.
bool Writer::handOut(qint64 offset, QByteArray &&bytes, bool data)
{
    // The thread receives its own copy of m_onFlushed here, so a callback set later would not be
    // heard.
    if (!m_output) {
        m_output = std::make_unique<Output>();
        try {
            m_output->thread = std::thread(
                [output = m_output.get(), out = m_out, onFlushed = m_onFlushed] { output->run(out, onFlushed); });
        } catch (const std::system_error &) {
            // No thread to be had: everything is written here instead.
        }
    }
    // Joinable unless the thread could not be started; then nobody else touches m_output and no
    // lock is needed.
    if (!m_output->thread.joinable()) {
        Output::Piece piece{offset, std::move(bytes), data};
        // Once a write failed, nothing more goes out and finish() fails too.
        if (m_output->error.isEmpty() && !m_output->put(m_out, m_onFlushed, piece))
            m_output->error = QStringLiteral("cannot write the archive: %1").arg(m_out->errorString());
        if (!m_output->error.isEmpty()) {
            m_error = m_output->error;
            return false;
        }
        if (data) {
            piece.bytes.resize(0);
            m_output->spare.append(std::move(piece.bytes));
        }
        return true;
    }
    std::unique_lock lock(m_output->mutex);
    m_output->queue.push_back({offset, std::move(bytes), data});
    m_output->changed.notify_all();
    // A piece being written still counts as queued. An error ends the wait too, and it may stem
    // from an earlier piece than this one.
    m_output->changed.wait(lock,
                           [this] { return m_output->queue.size() < kBuffersInFlight || !m_output->error.isEmpty(); });
    if (!m_output->error.isEmpty()) {
        m_error = m_output->error;
        return false;
    }
    return true;
}

// Waits until everything queued is written and ends the output thread.
bool Writer::stopOutput()
{
    if (!m_output)
        return true;
    {
        std::lock_guard lock(m_output->mutex);
        m_output->stopping = true;
        m_output->changed.notify_all();
    }
    if (m_output->thread.joinable())
        m_output->thread.join();
    // Read without the lock: the thread has ended.
    const QString error = m_output->error;
    m_output.reset();
    if (!error.isEmpty()) {
        m_error = error;
        return false;
    }
    return true;
}

// Hands the buffer on whatever its size and takes a written one back in exchange, so that a few
// buffers circulate. m_pending moves on only when the hand-over succeeded.
bool Writer::flush()
{
    if (m_buffer.isEmpty())
        return true;
    const qint64 size = m_buffer.size();
    if (!handOut(m_pending, std::move(m_buffer), true))
        return false;
    m_pending += size;
    {
        std::lock_guard lock(m_output->mutex);
        if (!m_output->spare.isEmpty())
            m_buffer = m_output->spare.takeLast();
    }
    // A recycled buffer still has its capacity; this is for when none was ready yet.
    if (m_buffer.capacity() < kBufferCapacity)
        m_buffer.reserve(kBufferCapacity);
    return true;
}

bool Writer::write(const QByteArray &bytes)
{
    m_buffer += bytes;
    return m_buffer.size() < kFlushAt || flush();
}

// Puts `bytes` back at `offset`, over bytes of the same length written before.
bool Writer::rewriteAt(qint64 offset, const QByteArray &bytes)
{
    // Three cases: all still in the buffer, all handed out, or split. With m_pending at 1,000,000,
    // 60 bytes for offset 999,990 split into 10 queued for the device and 50 copied to the start
    // of the buffer.
    if (offset >= m_pending) {
        std::memcpy(m_buffer.data() + (offset - m_pending), bytes.constData(), size_t(bytes.size()));
        return true;
    }
    // Bytes before m_pending have been handed to the output thread, which
    // writes these after them; any that are still held are put back here.
    const qsizetype handed = qsizetype(qMin<qint64>(bytes.size(), m_pending - offset));
    if (handed < bytes.size())
        std::memcpy(m_buffer.data(), bytes.constData() + handed, size_t(bytes.size() - handed));
    return handOut(offset, bytes.left(handed), false);
}

// Builds a header: CRC, size, type, flags, sizes of the extra area and the data, fields, extra
// area. The size is itself of variable length and inside the CRC, so the body is completed first.
// A dataSize of 0 is written out, while no dataSize leaves out both the field and its flag. The
// data itself is the caller's to append.
QByteArray Writer::block(int type, quint64 flags, const QByteArray &fields, const QByteArray &extra,
                         std::optional<quint64> dataSize) const
{
    QByteArray body;
    if (!extra.isEmpty())
        flags |= kFlagExtra;
    if (dataSize)
        flags |= kFlagData;
    appendVint(body, quint64(type));
    appendVint(body, flags);
    if (!extra.isEmpty())
        appendVint(body, quint64(extra.size()));
    if (dataSize)
        appendVint(body, *dataSize);
    body += fields;
    body += extra;
    QByteArray sized;
    appendVint(sized, quint64(body.size()));
    sized += body;
    QByteArray out;
    appendLe32(out, crc32(0, sized.constData(), sized.size()));
    out += sized;
    return out;
}

bool Writer::writeBlock(int type, quint64 flags, const QByteArray &fields, const QByteArray &extra,
                        std::optional<quint64> dataSize)
{
    return write(block(type, flags, fields, extra, dataSize));
}

// Fields in the order Reader::open expects them. `mode` goes into the attributes unchanged, which
// matches the Unix host written below. A missing CRC makes the header shorter, so addFile passes 0
// as its placeholder instead of none.
QByteArray Writer::fileFields(quint64 fileFlags, quint64 unpackedSize, quint32 mode, quint32 mtime,
                              std::optional<quint32> crc, const QByteArray &name) const
{
    QByteArray f;
    appendVint(f, fileFlags | kFileUnixTime | (crc ? kFileCrc : 0));
    appendVint(f, unpackedSize);
    appendVint(f, mode);
    appendLe32(f, mtime);
    if (crc)
        appendLe32(f, *crc);
    appendVint(f, 0); // compression: version 0, stored
    appendVint(f, kHostUnix);
    appendVint(f, quint64(name.size()));
    f += name;
    return f;
}

// Must come before any add call, as the signature has to be the archive's first eight bytes.
bool Writer::begin()
{
    if (!write(signature()))
        return false;
    QByteArray fields;
    appendVint(fields, 0); // archive flags
    return writeBlock(MainHeader, 0, fields, {}, std::nullopt);
}

bool Writer::addDirectory(const QByteArray &name, quint32 mtime, quint32 mode)
{
    // Readers expect a data size in every file header, even an empty one.
    return writeBlock(FileHeader, 0, fileFields(kFileDirectory, 0, mode, mtime, std::nullopt, name), {}, quint64(0));
}

// The target travels in an extra record, not as data, so the entry has size 0 and the CRC of
// nothing.
bool Writer::addSymlink(const QByteArray &name, const QByteArray &target, quint32 mtime, quint32 mode)
{
    QByteArray rec;
    appendVint(rec, kExtraRedirection);
    appendVint(rec, 1); // Unix symbolic link
    appendVint(rec, 0);
    appendVint(rec, quint64(target.size()));
    rec += target;
    QByteArray extra;
    // The size in front counts the record's type and fields but not itself, as the reading loop in
    // open() expects.
    appendVint(extra, quint64(rec.size()));
    extra += rec;
    return writeBlock(FileHeader, 0, fileFields(0, 0, mode, mtime, crc32(0, nullptr, 0), name), extra, quint64(0));
}

// `size` is promised in the header before the contents are read, so `source` must give exactly
// that many bytes from its current position; more or fewer fails. A failure can leave an
// incomplete entry in the stream, so the archive must then be given up.
bool Writer::addFile(const QByteArray &name, quint32 mtime, quint32 mode, QIODevice *source, qint64 size)
{
    QByteArray extra;
    Cipher cipher;
    quint64 dataSize = quint64(size);
    if (!m_password.isEmpty()) {
        // One salt and one set of keys serve all files under this password, so the slow derivation
        // runs once, here and again in a Reader that caches it. Each file still gets its own IV.
        if (!m_keys) {
            m_salt = randomBytes(16);
            m_keys = m_salt.isEmpty() ? std::nullopt : deriveKeys(m_password, m_salt, m_log2Count);
        }
        const QByteArray iv = randomBytes(16);
        if (!m_keys || iv.isEmpty() || !(cipher = makeCipher(m_keys->key, iv, true))) {
            m_error = QStringLiteral("cannot set up the encryption");
            return false;
        }
        QByteArray rec;
        appendVint(rec, kExtraEncryption);
        appendVint(rec, 0); // AES-256
        appendVint(rec, kEncryptionHasCheck | kEncryptionTweaked);
        rec.append(char(m_log2Count));
        rec += m_salt;
        rec += iv;
        rec += checkValue(m_keys->passwordCheck);
        appendVint(extra, quint64(rec.size()));
        extra += rec;
        // Up to the next whole block: 20 becomes 32, 32 stays 32 and 0 stays 0.
        dataSize = (dataSize + 15) / 16 * 16;
    }
    // The header carries the CRC ahead of the data: it goes out with a
    // placeholder (the CRC is a fixed four bytes) and is completed once the
    // data has been read, so each file is read only once. A file that fits
    // in one buffer starts a new one rather than straddle two: its header is
    // then completed before it is handed out, not written a second time over
    // a page that is already on its way to the disk.
    const QByteArray header =
        block(FileHeader, 0, fileFields(0, quint64(size), mode, mtime, quint32(0), name), extra, dataSize);
    // With 900,000 bytes held and 200,000 to come, the sum passes 1,048,576, so the held bytes go
    // out first.
    const qint64 whole = header.size() + qint64(dataSize);
    if (whole <= kReadChunk && m_buffer.size() + whole > kFlushAt && !flush())
        return false;
    // An archive offset rather than an index into the buffer, since flushes during the copy move
    // the buffer on. Taken after the flush above and before the header is added.
    const qint64 headerAt = m_pending + m_buffer.size();
    if (!write(header))
        return false;

    auto changed = [&] {
        m_error = QStringLiteral("%1 changed while it was read").arg(QString::fromUtf8(name));
        return false;
    };
    quint32 crc = 0;
    qint64 left = size;
    bool ended = false;
    // For 10 bytes left, 11 are asked for: 10 coming back ends the file, 11 means it grew.
    while (left > 0) {
        // The last read asks for one byte more: a file that grew gives it,
        // one that did not stops short, and no read is spent on the end.
        const qint64 want = left <= kReadChunk ? left + 1 : kReadChunk;
        char *to;
        // Contents to encrypt are read aside, with room for the padding; others go straight into
        // the output buffer, which saves a copy.
        if (cipher) {
            m_input.resize(qsizetype(want + 16));
            to = m_input.data();
        } else {
            const qsizetype at = m_buffer.size();
            m_buffer.resize(at + qsizetype(want));
            to = m_buffer.data() + at;
        }
        const qint64 got = source->read(to, want);
        // Nothing read means the file shrank or could not be read, more than `left` that it grew.
        // The room made in the buffer is taken back first.
        if (got <= 0 || got > left) {
            if (!cipher)
                m_buffer.resize(m_buffer.size() - qsizetype(want));
            return changed();
        }
        ended = got < want;
        left -= got;
        // Before the padding is added: the CRC covers the contents alone.
        crc = crc32(crc, to, qsizetype(got));
        if (cipher) {
            qsizetype n = qsizetype(got);
            // Zeros complete the last block, as the cipher's own padding is off. After 20 bytes
            // come 12 zeros, giving the 32 the header announced.
            if (left == 0 && n % 16) {
                std::memset(to + n, 0, size_t(16 - n % 16));
                n += 16 - n % 16;
            }
            const qsizetype at = m_buffer.size();
            m_buffer.resize(at + n + 32);
            int out = 0;
            if (EVP_CipherUpdate(cipher.get(), reinterpret_cast<unsigned char *>(m_buffer.data() + at), &out,
                                 reinterpret_cast<const unsigned char *>(to), int(n))
                != 1) {
                m_buffer.resize(at);
                m_error = QStringLiteral("cannot encrypt %1").arg(QString::fromUtf8(name));
                return false;
            }
            m_buffer.resize(at + out);
        } else {
            // Drops the part the read did not fill, the extra byte asked for at the end included.
            m_buffer.resize(m_buffer.size() - qsizetype(want - got));
        }
        // Not after the last piece: if the header is still in this buffer, it can be completed in
        // memory below before the buffer leaves.
        if (left > 0 && m_buffer.size() >= kFlushAt && !flush())
            return false;
    }
    char more;
    // `ended` is still false here only for a size of 0, where the loop did not run; one read then
    // confirms that the file is still empty.
    if (!ended && source->read(&more, 1) != 0)
        return changed();
    if (m_keys && cipher)
        crc = tweakedCrc(crc, m_keys->hashKey);
    // The same arguments but for the CRC, whose length is fixed, so the new header covers the old
    // one exactly. The flush held back in the loop follows after it.
    return rewriteAt(headerAt,
                     block(FileHeader, 0, fileFields(0, quint64(size), mode, mtime, crc, name), extra, dataSize))
        && (m_buffer.size() < kFlushAt || flush());
}

// For blocks from Reader::rawBlock, which bring their own header and CRC; nothing is checked here.
// An empty block adds nothing and is not reported, so a failed rawBlock must be caught by the
// caller.
bool Writer::addRaw(const QByteArray &block)
{
    return write(block);
}

// The last call: it adds the end block, without which Reader::open calls the archive cut short,
// and success here is what shows that all queued bytes were written.
bool Writer::finish()
{
    QByteArray fields;
    appendVint(fields, 0); // the last volume
    if (!writeBlock(EndHeader, 0, fields, {}, std::nullopt))
        return false;
    // Set once anything has been handed out. The rest must then go through the same queue to stay
    // in order, and stopOutput waits for it.
    if (m_output)
        return flush() && stopOutput();
    // An archive that fits in one buffer is written here, at once.
    if (m_out->write(m_buffer) != m_buffer.size()) {
        m_error = QStringLiteral("cannot write the archive: %1").arg(m_out->errorString());
        return false;
    }
    if (m_onFlushed)
        m_onFlushed(m_pending, m_buffer.size());
    m_pending += m_buffer.size();
    m_buffer.resize(0);
    return true;
}

} // namespace Rar5
