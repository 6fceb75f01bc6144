/*
 * Measures the disk blocks a tree takes and sets up the files such measurements need. Both
 * measuring functions run the same recursive walk, which adds up folders directly and gathers
 * other entries in a hash keyed by device and inode; they differ only in which of the gathered
 * files they add. The rest makes sparse files and hard links, and waits for the file system's
 * clock to move on.
 */
#include "support/DiskUsage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Inode = std::pair<quint64, quint64>;

// Links is the file's name count as the file system reports it, namesInside how many of those
// names the walk met.
struct Seen {
    qint64 bytes = 0;
    nlink_t links = 0;
    nlink_t namesInside = 0;
};

// Every entry below and including `path`, files by identity.
void walk(const QByteArray &path, QHash<Inode, Seen> &files, qint64 &folders)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        // A second name of the same file finds the same entry, so its bytes are set again, not
        // added.
        Seen &seen = files[{quint64(st.st_dev), quint64(st.st_ino)}];
        seen.bytes = qint64(st.st_blocks) * 512;
        seen.links = st.st_nlink;
        ++seen.namesInside;
        return;
    }
    folders += qint64(st.st_blocks) * 512;
    DIR *dir = ::opendir(path.constData());
    // A folder that cannot be opened still counts with its own blocks, but nothing below it does.
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        walk(path + '/' + entry->d_name, files, folders);
    }
    ::closedir(dir);
}

} // namespace

namespace testsupport {

qint64 usedBytes(const QString &path)
{
    QHash<Inode, Seen> files;
    qint64 total = 0;
    walk(QFile::encodeName(path), files, total);
    for (const Seen &seen : std::as_const(files))
        total += seen.bytes;
    return total;
}

qint64 leavingBytes(const QString &path)
{
    QHash<Inode, Seen> files;
    qint64 total = 0;
    walk(QFile::encodeName(path), files, total);
    for (const Seen &seen : std::as_const(files))
        total += seen.namesInside >= seen.links ? seen.bytes : 0;
    return total;
}

void writeSparse(const QString &path, qint64 length, qint64 data)
{
    writeFile(path, QByteArray(int(data), 'd'));
    QFile f(path);
    // ReadWrite keeps the bytes just written, where WriteOnly alone would truncate them; growing
    // the file then leaves the hole.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.resize(length)) << path.toStdString();
}

void hardLink(const QString &existing, const QString &newName)
{
    makeDir(QFileInfo(newName).absolutePath());
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()), 0)
        << newName.toStdString();
}

void waitForChangeTimePast(const QString &path)
{
    struct stat seen {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &seen), 0) << path.toStdString();
    const QByteArray probe = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.clock-probe"));
    const auto later = [&] {
        struct stat now {};
        ::unlink(probe.constData());
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool ok = fd >= 0 && ::fstat(fd, &now) == 0;
        if (fd >= 0)
            ::close(fd);
        ::unlink(probe.constData());
        // Nanoseconds decide only within the same second, and an equal time is not yet later.
        return ok
            && (now.st_ctim.tv_sec > seen.st_ctim.tv_sec
                || (now.st_ctim.tv_sec == seen.st_ctim.tv_sec && now.st_ctim.tv_nsec > seen.st_ctim.tv_nsec));
    };
    EXPECT_TRUE(spinUntil(later)) << "the clock never moved past " << path.toStdString();
}

} // namespace testsupport
