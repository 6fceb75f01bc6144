#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

// A password-based container of our own (format: docs/container-format.md):
// a versioned header with the key-derivation costs and salt, an Argon2id key
// and XChaCha20-Poly1305 chunks (libsodium's secretstream). Streams are
// sealed and opened chunk by chunk, so memory stays constant for any size;
// a wrong passcode, a truncated stream, a changed byte or trailing bytes make
// opening fail. The passcode is never kept beyond a call.
class PasswordContainer
{
public:
    PasswordContainer() = delete;

    enum class Status {
        Ok,
        NotSealed,   // no container header, or a version or costs this build does not read
        Unauthentic, // wrong passcode, or the bytes were changed
        Truncated,   // the stream ends before its final chunk
        ReadFailed,
        WriteFailed,
        KeyFailed, // the key could not be derived: out of memory, or costs out of range
    };

    struct Costs {
        quint64 opsLimit = 0;  // Argon2id passes
        quint64 memLimit = 0;  // Argon2id memory in bytes
        quint32 chunkSize = 0; // plain bytes per sealed chunk
    };

    // What a container written now records in its header.
    static Costs defaultCosts();
    // Tests seal with cheap costs; std::nullopt restores the defaults.
    static void setDefaultCostsForTesting(std::optional<Costs> costs);
    // Whether a header with these costs would be read back.
    static bool acceptsCosts(const Costs &costs);

    static constexpr int kHeaderSize = 68;
    static constexpr int kChunkOverhead = 17;

    // Whether bytes start the way a container does (magic, version and key
    // derivation; `head` may be cut at any length, up to kHeaderSize bytes suffice).
    static bool carriesHeader(const QByteArray &head);
    // Whether bytes start with the magic alone (any version).
    static bool carriesMagic(const QByteArray &head);

    // Sealed size of `plainSize` bytes (header plus one overhead per chunk).
    static qint64 sealedSize(qint64 plainSize, quint32 chunkSize);

    // The in-memory forms, for small documents such as an index. A chunk
    // size (at least kMinChunkSize) overrides the default one.
    static std::optional<QByteArray> encrypt(const QByteArray &data, const QString &passcode, quint32 chunkSize = 0);
    // `opened` receives how many plain bytes authenticated before a failure:
    // more than none means the passcode is right and the container damaged.
    static std::optional<QByteArray> decrypt(const QByteArray &sealed, const QString &passcode,
                                             Status *status = nullptr, qint64 *opened = nullptr);
    static constexpr quint32 kMinChunkSize = 64;

    // Streams: read `in` to its end, write to `out`. On failure `out` may
    // hold a partial result, which the caller discards.
    static Status encrypt(QIODevice &in, QIODevice &out, const QString &passcode);
    static Status encrypt(QIODevice &in, QIODevice &out, const QString &passcode, const Costs &costs);
    static Status decrypt(QIODevice &in, QIODevice &out, const QString &passcode);
    // Whether the passcode opens the container's first chunk (reading the
    // header and that chunk only): the passcode is right for it, whatever
    // may be damaged further on. No plain byte is handed out.
    static bool opensWith(QIODevice &in, const QString &passcode);
};
