/*
 * Computes digests of files and memory buffers through OpenSSL and returns them as lower-case
 * hexadecimal text. The path-based calls open the file, read it block by block into a Running
 * digest and close it again; hashOfData feeds one buffer to the same Running. A digest goes
 * through construction, any number of updates and then one finish. Failure at any stage comes out
 * as an empty string, so callers must not take that for a content identity.
 */
#include "engines/duplicates/FileHash.h"

#include "core/Service.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hashing may still run on a worker thread as the program ends: OpenSSL's
// own clean-up at exit would pull its tables from under it.
[[maybe_unused]] const bool kFileHashCryptoKept = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

} // namespace

// The lengths are in bytes and must match what OpenSSL reports for the algorithm, or Running
// refuses to start. The text is twice as long: 16 bytes of MD5 give 32 characters.
const FileHashComputationContext FileHash::md5Context{FileHashComputationContext::Algorithm::MD5, 16};
const FileHashComputationContext FileHash::sha1Context{FileHashComputationContext::Algorithm::SHA1, 20};
const FileHashComputationContext FileHash::sha512Context{FileHashComputationContext::Algorithm::SHA512, 64};

namespace {

const EVP_MD *digestOf(FileHashComputationContext::Algorithm algorithm)
{
    switch (algorithm) {
    case FileHashComputationContext::Algorithm::MD5: return EVP_md5();
    case FileHashComputationContext::Algorithm::SHA1: return EVP_sha1();
    case FileHashComputationContext::Algorithm::SHA512: return EVP_sha512();
    }
    return nullptr;
}

} // namespace

struct FileHash::Running::State {
    EVP_MD_CTX *context;
};

// On an unknown algorithm, a length mismatch or an OpenSSL failure m_state stays unset, which
// later turns finish() into an empty string.
FileHash::Running::Running(const FileHashComputationContext &context)
{
    const EVP_MD *md = digestOf(context.algorithm);
    if (!md || quint64(EVP_MD_get_size(md)) != context.digestLength)
        return;
    EVP_MD_CTX *c = EVP_MD_CTX_new();
    if (!c || EVP_DigestInit_ex(c, md, nullptr) != 1) {
        EVP_MD_CTX_free(c);
        return;
    }
    m_state = new State{c};
}

// Duplicates the digest in mid-course, so both objects can go on with different data after a
// shared beginning. If the copy fails, this object has no state and finishes empty.
FileHash::Running::Running(const Running &other) : m_failed(other.m_failed)
{
    if (!other.m_state)
        return;
    EVP_MD_CTX *c = EVP_MD_CTX_new();
    if (!c || EVP_MD_CTX_copy_ex(c, other.m_state->context) != 1) {
        EVP_MD_CTX_free(c);
        return;
    }
    m_state = new State{c};
}

FileHash::Running::Running(Running &&other) noexcept
    : m_state(std::exchange(other.m_state, nullptr)), m_failed(other.m_failed)
{}

// Swapping hands the old context to the other object, whose destructor frees it.
FileHash::Running &FileHash::Running::operator=(Running &&other) noexcept
{
    std::swap(m_state, other.m_state);
    std::swap(m_failed, other.m_failed);
    return *this;
}

FileHash::Running::~Running()
{
    if (m_state)
        EVP_MD_CTX_free(m_state->context);
    delete m_state;
}

void FileHash::Running::update(const char *data, qsizetype size)
{
    // A negative size is caught before the cast would make it enormous. The failure sticks, since
    // a digest lacking one piece would be wrong.
    if (!m_state || size < 0 || EVP_DigestUpdate(m_state->context, data, size_t(size)) != 1)
        m_failed = true;
}

QString FileHash::Running::finish()
{
    if (!m_state || m_failed)
        return QString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // This finalises the context, so no update or second finish may follow.
    if (EVP_DigestFinal_ex(m_state->context, digest, &length) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), length).toHex());
}

int FileHash::openRegularFile(const QString &path, bool noFollow)
{
    if (path.isEmpty())
        return -1;
    return openRegularFile(Service::encodeFileName(path), noFollow);
}

int FileHash::openRegularFile(const QByteArray &encoded, bool noFollow, struct stat *status)
{
    if (encoded.isEmpty())
        return -1;
    // Non-blocking, so opening a named pipe never waits for a writer.
    const int fd =
        ::open(encoded.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0)
        return -1;
    struct stat st;
    // Checked on the open descriptor, not the path, so the answer holds for the very file that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (status)
        *status = st;
    return fd;
}

QString FileHash::hashOfOpenFile(int fd, const FileHashComputationContext &context, std::span<char> buffer)
{
    Running digest(context);
    // With an empty buffer read() would return 0, which looks like end of file and would give the
    // digest of no data.
    if (!digest.isValid() || buffer.empty())
        return QString();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A partial digest is dropped here; the descriptor stays open for the caller to close.
            return QString();
        }
        digest.update(buffer.data(), n);
    }
    return digest.finish();
}

QString FileHash::hashOfData(const char *data, qsizetype size, const FileHashComputationContext &context)
{
    Running digest(context);
    digest.update(data, size);
    return digest.finish();
}

QString FileHash::hashOfFileAtPath(const QString &path, const FileHashComputationContext &context)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return QString();
    const std::unique_ptr<char[]> buffer(new char[readSize]);
    QString digest = hashOfOpenFile(fd, context, std::span<char>(buffer.get(), readSize));
    ::close(fd);
    return digest;
}

QString FileHash::md5HashOfFileAtPath(const QString &path)
{
    return hashOfFileAtPath(path, md5Context);
}

QString FileHash::SHA512HashOfFileAtPath(const QString &path)
{
    return hashOfFileAtPath(path, sha512Context);
}
