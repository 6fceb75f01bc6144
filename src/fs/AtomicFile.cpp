/*
 * Writes a file under a random hidden name and moves it to its destination in one rename, so
 * readers never see it half written. The order is open() or openAt(), writing through device(),
 * then publish(), exchange() or replaceAt(). The object owns two descriptors, the temporary file's
 * and its folder's, and a non-empty name means there is still a file to remove. A successful move
 * ends in forget(), which gives up that name; every other path ends in discard(), which deletes
 * it.
 */
#include "fs/AtomicFile.h"

#include "core/Service.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes a rename durable, since the entry belongs to the folder and not to the file. A failure
// here is not reported: the file is already in place.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// ".zentidy-" and six letters or digits, as mkstemp would pick them.
QByteArray freshName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = ".zentidy-";
    // The array's size includes the closing NUL, so one is taken off, and bounded() excludes its
    // limit: the indexes run from 0 to 61.
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return name;
}

} // namespace

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail()
{
    // Must run before any cleanup call that could change errno. EIO stands in when a step failed
    // without setting it.
    m_error = errno ? errno : EIO;
    return false;
}

bool AtomicFile::open(const QString &folder, mode_t mode)
{
    discard();
    errno = 0;
    m_folder = ::open(Service::encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return fail();
    return create(folder, mode);
}

bool AtomicFile::openAt(int folder, const QString &folderPath, mode_t mode)
{
    discard();
    errno = 0;
    // A duplicate, so closing it later leaves the caller's descriptor open.
    m_folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (m_folder < 0)
        return fail();
    return create(folderPath, mode);
}

bool AtomicFile::create(const QString &folderPath, mode_t mode)
{
    for (int tries = 0; m_fd < 0 && tries < 100; ++tries) {
        m_name = freshName();
        // O_EXCL refuses a name that already exists, symbolic links included, so no other file is
        // ever opened here. Only such a clash is worth another name; other errors end the loop.
        m_fd = ::openat(m_folder, m_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        // Cleared so that discard() does not unlink an entry this object never created.
        m_name.clear();
        fail();
        discard();
        return false;
    }
    m_folderPath = Service::encodeFileName(folderPath);
    // The root folder is dropped before the slash is added, giving "/name" instead of "//name".
    m_tempPath = Service::decodeFileName((m_folderPath == "/" ? QByteArray() : m_folderPath) + '/' + m_name);
    m_mode = mode;
    // QFile must not close the descriptor, because forget() and discard() close it themselves.
    if (::fchmod(m_fd, 0600) != 0 || !m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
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
    // Done once, so all writing must be finished before the first attempt to place the file.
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
    const QByteArray to = Service::encodeFileName(target);
    // When this fails the temporary file stays, so the caller can try another target.
    int rc = ::renameat2(m_folder, m_name.constData(), AT_FDCWD, to.constData(), replace ? 0 : RENAME_NOREPLACE);
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without RENAME_NOREPLACE: a hard link fails on an existing name.
        rc = ::linkat(m_folder, m_name.constData(), AT_FDCWD, to.constData(), 0);
        if (rc == 0)
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    if (rc != 0)
        return fail();
    // Bytes under a temporary name are nobody's business but the owner's.
    ::fchmod(m_fd, m_mode);
    forget();
    syncFolder(Service::encodeFileName(QFileInfo(target).absolutePath()));
    return true;
}

bool AtomicFile::exchange(int folder, const QByteArray &name)
{
    return putAt(folder, name, RENAME_EXCHANGE);
}

bool AtomicFile::replaceAt(int folder, const QByteArray &name)
{
    return putAt(folder, name, 0);
}

bool AtomicFile::putAt(int folder, const QByteArray &name, unsigned flags)
{
    if (!flushed())
        return false;
    if (::renameat2(m_folder, m_name.constData(), folder, name.constData(), flags) != 0)
        return fail();
    ::fchmod(m_fd, m_mode);
    ::fsync(folder);
    ::fsync(m_folder);
    // After an exchange the temporary name holds the other file, and forgetting it keeps the
    // destructor from deleting that.
    forget();
    return true;
}

void AtomicFile::forget()
{
    // Closed before the descriptor, which QFile may still need to write to.
    m_file.close();
    ::close(m_fd);
    m_fd = -1;
    m_name.clear();
    m_folderPath.clear();
    m_tempPath.clear();
    ::close(m_folder);
    m_folder = -1;
}

void AtomicFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_folder >= 0) {
        // Unlinked through the held folder, so this has to come before that descriptor is closed.
        // Calling discard() again finds nothing left to do.
        if (!m_name.isEmpty())
            ::unlinkat(m_folder, m_name.constData(), 0);
        ::close(m_folder);
        m_folder = -1;
    }
    m_name.clear();
    m_folderPath.clear();
    m_tempPath.clear();
}
