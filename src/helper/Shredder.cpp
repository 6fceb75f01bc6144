#include "helper/Shredder.h"

#include "fs/LinkFreePath.h"
#include "helper/HelperLog.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fillRandom(unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::getrandom(buffer + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool writeAt(int fd, const unsigned char *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

int shred_file(const char *path)
{
    // No link is followed on the way to the file either: as root it could
    // lead anywhere.
    QByteArray name;
    const LinkFreePath::Fd folder(LinkFreePath::openParent(QByteArray(path), name));
    struct stat checked {};
    if (!folder.valid() || ::fstatat(folder.get(), name.constData(), &checked, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return Shredder::shredAt(folder.get(), QByteArray(path), name.constData(), checked, {});
}

int Shredder::shredAt(int folder, const QByteArray &path, const char *name, const struct stat &checked,
                      const CheckedRemoval::Conditions &conditions, struct stat *shredded)
{
    // Only a lone regular file: never a link (as root it could lead anywhere),
    // a device, a pipe, or a file whose other names would keep the data.
    if (!S_ISREG(checked.st_mode) || checked.st_nlink != 1)
        return 0;
    // First a descriptor that opens nothing: a pipe put in its place since
    // the check would hold the worker in open() for ever.
    Descriptor item{::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC)};
    if (item.fd < 0)
        return 0;
    struct stat st {};
    if (::fstat(item.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_dev != checked.st_dev
        || st.st_ino != checked.st_ino)
        return 0;
    // A file bind-mounted over the name is another file's data, whatever the
    // name's folder says.
    struct statx sx {};
    if (::statx(item.fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0)
        return 0;
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return 0;
    if (folder != AT_FDCWD) {
        struct statx folderSx {};
        if ((sx.stx_mask & STATX_MNT_ID) && ::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &folderSx) == 0
            && (folderSx.stx_mask & STATX_MNT_ID) && folderSx.stx_mnt_id != sx.stx_mnt_id)
            return 0;
    }
    // What the remover would refuse to unlink is not overwritten either.
    struct stat folderStatus {};
    if (::fstat(folder, &folderStatus) != 0
        || CheckedRemoval::refusalAt(folder, path, std::nullopt, QByteArray(name), st, folderStatus, conditions))
        return 0;
    // Then that very file for writing, not truncated: the old blocks are the
    // ones to overwrite. A lease on it is waited out (the kernel bounds that).
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(item.fd);
    Descriptor file{::open(self.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
    struct stat opened {};
    if (file.fd < 0 || ::fstat(file.fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return 0;
    if (shredded)
        *shredded = st;

    // Each call has its own pattern, so no lock is held across the writes.
    const std::unique_ptr<unsigned char[]> random_byte_ar(new (std::nothrow) unsigned char[Shredder::kBlockSize]);
    if (!random_byte_ar)
        return 10;
    const off_t size = st.st_size;
    for (int pass = 1; pass <= Shredder::kPasses; ++pass) {
        HelperLog::print(QStringLiteral("- - - - -\npass_count: %1\n").arg(pass));
        // Only the allocated extents hold data: a hole written over would take
        // up the file's whole logical size on the disk.
        if (!fillRandom(random_byte_ar.get(), size_t(Shredder::kBlockSize)))
            return 10;
        off_t offset = 0;
        while (offset < size) {
            off_t data = ::lseek(file.fd, offset, SEEK_DATA);
            if (data < 0) {
                if (errno == ENXIO)
                    break; // only a hole is left
                if (errno != EINVAL)
                    return 10;
                data = offset; // no hole support: all of it is data
            }
            off_t hole = ::lseek(file.fd, data, SEEK_HOLE);
            if (hole < 0 || hole > size)
                hole = size;
            while (data < hole) {
                const size_t length = size_t(qMin<off_t>(Shredder::kBlockSize, hole - data));
                const bool tail = hole - data < Shredder::kBlockSize && hole == size;
                if (!writeAt(file.fd, random_byte_ar.get(), length, data))
                    return tail ? 20 : 10;
                data += off_t(length);
            }
            offset = hole;
        }
        // Unsynced, the new bytes may never reach the disk before the unlink.
        if (::fsync(file.fd) != 0)
            return 10;
    }
    return 1;
}
