#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <span>

#include <sys/stat.h>

// Which digest a streamed hash computes.
struct FileHashComputationContext {
    enum class Algorithm { MD5, SHA1, SHA512 };

    Algorithm algorithm;
    quint64 digestLength; // bytes: 16 for MD5, 20 for SHA-1, 64 for SHA-512
};

// Content digests as lower-case hexadecimal text, streamed from the file so
// memory does not grow with its size. Anything that cannot be read as a
// regular file (missing, unreadable, a folder, a pipe, a read failing part
// way) gives the empty text. Calls share no state and may run on any thread.
class FileHash
{
public:
    FileHash() = delete;

    static const FileHashComputationContext md5Context;
    static const FileHashComputationContext sha1Context;
    static const FileHashComputationContext sha512Context;

    static QString md5HashOfFileAtPath(const QString &path);
    static QString SHA512HashOfFileAtPath(const QString &path);
    static QString hashOfFileAtPath(const QString &path, const FileHashComputationContext &context);

    // The digest of an already opened file from its current offset to its
    // end, read through `buffer`; "" when a read fails.
    static QString hashOfOpenFile(int fd, const FileHashComputationContext &context, std::span<char> buffer);
    // The digest of bytes in memory.
    static QString hashOfData(const char *data, qsizetype size, const FileHashComputationContext &context);

    // Opens a path for reading without ever blocking on a pipe or device:
    // -1 unless it names a regular file (a final symbolic link is followed
    // unless `noFollow`). The descriptor is left in blocking mode; `status`,
    // when given, receives what the descriptor names.
    static int openRegularFile(const QString &path, bool noFollow = false);
    static int openRegularFile(const QByteArray &encodedPath, bool noFollow = false, struct stat *status = nullptr);

    // Bytes read at a time when streaming.
    static constexpr qsizetype readSize = 256 * 1024;

    // A digest fed piece by piece; a copy carries on from the same bytes.
    class Running
    {
    public:
        explicit Running(const FileHashComputationContext &context);
        Running(const Running &other);
        Running(Running &&other) noexcept;
        Running &operator=(const Running &) = delete;
        Running &operator=(Running &&other) noexcept;
        ~Running();

        bool isValid() const { return m_state != nullptr; }
        void update(const char *data, qsizetype size);
        // The digest text; "" when any step failed.
        QString finish();

    private:
        struct State;
        State *m_state = nullptr;
        bool m_failed = false;
    };
};
