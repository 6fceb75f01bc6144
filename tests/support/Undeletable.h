/*
 * Blocks deletion by taking write permission from the folder, or, for root, by setting the file
 * system's immutable flag. The constructor records which way it took and whether it worked, and
 * the destructor undoes just that.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder's entries undeletable for the running user (root included)
// for the life of the guard; false when this machine cannot.
class Undeletable
{
public:
    explicit Undeletable(const QString &dir) : m_dir(QFile::encodeName(dir))
    {
        // Root ignores permission bits, so mode 0555 holds back only other users.
        if (geteuid() != 0) {
            m_ok = chmod(m_dir.constData(), 0555) == 0;
            m_chmod = true;
            return;
        }
        const int fd = open(m_dir.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The present flags are read first, so that setting one keeps the others.
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            close(fd);
    }
    ~Undeletable()
    {
        if (!m_ok)
            return;
        if (m_chmod) {
            // Sets a fixed mode; the one before the guard is not remembered.
            chmod(m_dir.constData(), 0755);
            return;
        }
        const int fd = open(m_dir.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            close(fd);
    }
    bool ok() const { return m_ok; }

private:
    QByteArray m_dir;
    bool m_ok = false;
    bool m_chmod = false;
};
