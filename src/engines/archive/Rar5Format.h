#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;

// RAR 5.0 archives, as far as this application writes and reads them itself:
// every entry is stored (no compression) and may be encrypted with AES-256
// in CBC mode under a key derived with PBKDF2-HMAC-SHA256 (2^n rounds).
// Compressed entries are left to libarchive, which has no decryption; so an
// encrypted archive is readable here only when its entries are stored.
//
// Layout: the 8-byte signature, then blocks, each
//   CRC32 | header size | type | flags | [extra size] | [data size] | fields | extra | data
// where the sizes and most fields are "vints" (7 bits a byte, low first, high
// bit set on every byte but the last) and the CRC covers everything from the
// header size to the end of the extra area.
namespace Rar5 {

enum HeaderType { MainHeader = 1, FileHeader = 2, ServiceHeader = 3, EncryptionHeader = 4, EndHeader = 5 };
// A redirection that names another entry of the archive, by its name.
inline constexpr quint64 kHardLink = 4;

QByteArray signature();
void appendVint(QByteArray &out, quint64 value);
// Reads the vint at `pos` and moves past it; false when it runs off the end
// or is longer than ten bytes.
bool readVint(const QByteArray &in, qsizetype &pos, quint64 &value);
quint32 crc32(quint32 crc, const char *data, qsizetype size);

inline constexpr int kDefaultLog2Count = 15;
// Archives asking for more rounds are refused (a hostile archive could
// otherwise keep a reader busy for hours).
inline constexpr int kMaxLog2Count = 24;
// What one reader may spend on key derivations, in rounds: each entry may
// carry its own salt, and a hostile archive could otherwise ask for the
// largest count again for every entry. Four derivations at the largest
// count, or thousands at the usual one.
inline constexpr quint64 kMaxRoundsPerReader = quint64(4) << kMaxLog2Count;
void setRoundBudgetForTesting(quint64 rounds); // 0: back to kMaxRoundsPerReader
// The largest header the format allows.
inline constexpr quint64 kMaxHeaderSize = 2 * 1024 * 1024;

// The three values one PBKDF2-HMAC-SHA256 chain gives: the AES key after 2^n
// rounds, the checksum key after 16 more, and the password check (its 32
// bytes folded into 8) after 32 more.
struct Keys {
    QByteArray key;
    QByteArray hashKey;
    QByteArray passwordCheck;
};
std::optional<Keys> deriveKeys(const QByteArray &password, const QByteArray &salt, int log2Count);
// A CRC32 as stored for an encrypted entry: run through HMAC-SHA256 with
// the checksum key and folded back to 32 bits, so it tells nothing of the
// plain data.
quint32 tweakedCrc(quint32 crc, const QByteArray &hashKey);
// The 12 stored bytes: the password check and 4 bytes of its SHA-256.
QByteArray checkValue(const QByteArray &passwordCheck);

struct Encryption {
    int log2Count = 0;
    QByteArray salt;
    QByteArray iv;
    std::optional<QByteArray> check;
    bool tweakedChecksums = false;
};

struct Entry {
    int headerType = FileHeader;
    QByteArray name; // UTF-8 as stored, "/" between components
    bool directory = false;
    quint64 unpackedSize = 0;
    quint64 attributes = 0;
    quint64 hostOs = 1;
    std::optional<quint32> mtime;
    std::optional<quint32> crc;
    quint64 compressionInfo = 0;
    std::optional<Encryption> encryption;
    quint64 redirectionType = 0; // 1: a Unix symbolic link; kHardLink
    QByteArray redirectionTarget;
    bool splitAcrossVolumes = false;
    qint64 blockOffset = 0; // the whole block, header and data
    qint64 blockSize = 0;
    qint64 dataOffset = 0;
    quint64 dataSize = 0;

    int method() const { return int((compressionInfo >> 7) & 7); }
    bool isSymlink() const { return redirectionType == 1 || redirectionType == 2; }
    // Unix permission and type bits, whichever system wrote the entry.
    quint32 mode() const;
};

class Reader
{
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Reads every header of the archive at `path`; false (with a reason)
    // when it is not a RAR 5 archive or a header is damaged.
    bool open(const QString &path);
    // The same through `fd`, open on the archive at `path`, taken over.
    bool open(const QString &path, int fd);
    QString errorString() const { return m_error; }
    // The last open found the RAR 5 signature (whether or not what follows
    // it could be read).
    bool signatureFound() const { return m_signatureFound; }

    const QList<Entry> &entries() const { return m_entries; }
    bool headersEncrypted() const { return m_headersEncrypted; }
    bool hasEncryptedEntries() const;
    // Whether readData can give every entry's contents (stored, not split).
    bool canReadAllData() const;

    // Hands the entry's plain contents to `sink` piece by piece and checks
    // them against the stored CRC32. An encrypted entry needs its password;
    // a wrong one is told from the password check before any data is read.
    bool readData(const Entry &entry, const QByteArray &password,
                  const std::function<bool(const char *, qsizetype)> &sink, QString *error);
    // False when the entry's password check says `password` is wrong (an
    // entry without a check, or not encrypted, passes).
    bool passwordMatches(const Entry &entry, const QByteArray &password);
    // The block's bytes as stored, to copy into another archive unchanged.
    QByteArray rawBlock(const Entry &entry);
    // A key was refused because the archive's distinct salts and counts
    // asked for more rounds than a reader may spend.
    bool keyBudgetSpent() const { return m_keyBudgetSpent; }

private:
    std::optional<Keys> keysFor(const Encryption &encryption, const QByteArray &password);
    QByteArray readAt(qint64 offset, qint64 size) const;
    qsizetype readInto(qint64 offset, char *out, qsizetype size) const;

    QString m_path;
    int m_fd = -1;
    QString m_error;
    QList<Entry> m_entries;
    bool m_signatureFound = false;
    bool m_headersEncrypted = false;
    struct CachedKeys {
        QByteArray salt;
        int log2Count;
        QByteArray password;
        Keys keys;
    };
    QList<CachedKeys> m_keys;
    quint64 m_roundsSpent = 0;
    bool m_keyBudgetSpent = false;
    // One buffer for every entry's data: a fresh one per entry costs an
    // allocation and its pages' first touch each time.
    QByteArray m_chunk;
};

class Writer
{
public:
    // Writes to `out`, which must stay open until finish() and be seekable:
    // a file's header is completed once its data has gone by. Once the
    // archive outgrows one buffer, `out` is written by a thread of the
    // writer's own until finish(), while the next files are read.
    explicit Writer(QIODevice *out);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    // An empty password writes plain entries.
    void setPassword(const QByteArray &password, int log2Count = kDefaultLog2Count);

    bool begin();
    bool addDirectory(const QByteArray &name, quint32 mtime, quint32 mode);
    bool addSymlink(const QByteArray &name, const QByteArray &target, quint32 mtime, quint32 mode);
    // Stores the `size` bytes `source` holds from where it stands, read once.
    // A source that holds more or less than that fails the entry.
    bool addFile(const QByteArray &name, quint32 mtime, quint32 mode, QIODevice *source, qint64 size);
    bool addRaw(const QByteArray &block);
    // Writes the end and hands out everything still held back.
    bool finish();
    QString errorString() const { return m_error; }
    // Called with each range once it has been handed to `out` (offset,
    // size), on the thread that wrote it.
    void setOnFlushed(std::function<void(qint64, qint64)> onFlushed) { m_onFlushed = std::move(onFlushed); }

private:
    QByteArray block(int type, quint64 flags, const QByteArray &fields, const QByteArray &extra,
                     std::optional<quint64> dataSize) const;
    bool writeBlock(int type, quint64 flags, const QByteArray &fields, const QByteArray &extra,
                    std::optional<quint64> dataSize);
    bool flush();
    bool handOut(qint64 offset, QByteArray &&bytes, bool data);
    bool stopOutput();
    bool rewriteAt(qint64 offset, const QByteArray &bytes);
    QByteArray fileFields(quint64 fileFlags, quint64 unpackedSize, quint32 mode, quint32 mtime,
                          std::optional<quint32> crc, const QByteArray &name) const;
    bool write(const QByteArray &bytes);

    QIODevice *m_out;
    struct Output;
    std::unique_ptr<Output> m_output;
    // Bytes not yet handed to `out`; the first of them belongs at m_pending.
    QByteArray m_buffer;
    qint64 m_pending = 0;
    QByteArray m_input;
    std::function<void(qint64, qint64)> m_onFlushed;
    QString m_error;
    QByteArray m_password;
    QByteArray m_salt;
    int m_log2Count = kDefaultLog2Count;
    std::optional<Keys> m_keys;
};

} // namespace Rar5
