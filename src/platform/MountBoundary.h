#pragma once

#include <QtGlobal>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

// Where a mount begins: the one boundary every walk and the remover stop at.
// An item is the root of a mount (a bind mount of the same file system too)
// as the kernel tells it from the mount table (STATX_ATTR_MOUNT_ROOT). A
// btrfs subvolume that is not mounted has a device number of its own and
// still lies in its parent's mount: it is walked and removed as part of it,
// each of its items known by its own device and inode.
namespace MountBoundary {

// Whether the item of this statx answer is the root of a mount; none where
// the kernel does not tell (before Linux 5.8).
inline std::optional<bool> mountRootOf(const struct statx &item)
{
    if (!(item.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return std::nullopt;
    return (item.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Whether a mount begins at an item of device `device` in a folder of device
// `folderDevice`. Only where the kernel does not tell does a change of
// device stand in.
inline bool beginsMount(std::optional<bool> mountRoot, quint64 device, quint64 folderDevice)
{
    return mountRoot ? *mountRoot : device != folderDevice;
}

} // namespace MountBoundary
