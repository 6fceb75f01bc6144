/*
 * Writes a file under a temporary name and renames it into place, so the destination shows the old
 * entry or the whole new one. open() creates the temporary file, the caller writes through
 * device(), and publish() or exchange() flushes it, renames it, sets the final mode and lets go of
 * it. A file not yet let go of is deleted by discard(), which the destructor and each new open()
 * run.
 */
#include "engines/crypto/AtomicFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A rename lasts through a crash only once its folder is flushed. Failure is ignored here because
// the file already stands at its target.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

// Call this before another system call can change errno. EIO stands in when errno is 0, as after a
// QFile failure that set none.
bool AtomicFile::fail()
{
    m_error = errno ? errno : EIO;
    return false;
}

bool AtomicFile::open(const QString &folder, mode_t mode)
{
    discard();
    QByteArray pattern = QFile::encodeName(folder) + "/.zentidy-XXXXXX";
    errno = 0;
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        return fail();
    m_tempPath = QFile::decodeName(pattern);
    m_mode = mode;
    if (::fchmod(m_fd, 0600) != 0 || !m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        // Recorded before discard(), whose close and unlink could overwrite errno.
        fail();
        discard();
        return false;
    }
    m_synced = false;
    return true;
}

bool AtomicFile::flushed()
{
    errno = 0;
    if (m_fd < 0)
        return fail();
    // QFile's own buffer must reach the kernel before fsync can put it on the disk.
    if (!m_synced) {
        if (!m_file.flush() || ::fsync(m_fd) != 0)
            return fail();
        m_synced = true;
    }
    return true;
}

bool AtomicFile::publish(const QString &target, bool replace)
{
    if (!flushed())
        return false;
    const QByteArray from = QFile::encodeName(m_tempPath);
    const QByteArray to = QFile::encodeName(target);
    int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), replace ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without RENAME_NOREPLACE: a hard link fails on an existing name.
        rc = ::link(from.constData(), to.constData());
        if (rc == 0)
            ::unlink(from.constData());
    }
    if (rc != 0)
        return fail();
    // Bytes under a temporary name are nobody's business but the owner's.
    ::fchmod(m_fd, m_mode);
    forget();
    syncFolder(QFile::encodeName(QFileInfo(target).absolutePath()));
    return true;
}

bool AtomicFile::exchange(int folder, const QByteArray &name)
{
    if (!flushed())
        return false;
    const QByteArray temporary = QFile::encodeName(QFileInfo(m_tempPath).fileName());
    // The temporary file may stand in another folder of the same file system.
    const int own =
        ::open(QFile::encodeName(QFileInfo(m_tempPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return fail();
    if (::renameat2(own, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE) != 0) {
        const bool failed = fail();
        ::close(own);
        return failed;
    }
    ::fchmod(m_fd, m_mode);
    // The temporary name now holds the displaced entry; with the path still set, the destructor
    // would delete it.
    forget();
    ::fsync(folder);
    ::fsync(own);
    ::close(own);
    return true;
}

void AtomicFile::forget()
{
    // Opened with DontCloseHandle, so QFile leaves the descriptor for the close below.
    m_file.close();
    ::close(m_fd);
    m_fd = -1;
    m_tempPath.clear();
}

void AtomicFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}
