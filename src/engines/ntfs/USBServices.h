#pragma once

#include "engines/ntfs/USBModels.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The NTFS tool's view of the machine: the mounted NTFS volumes with their
// devices, free space and top-level entries, the tool's own read-write
// mount point, the removable volumes, and unmounting. Reads go through the
// platform's `Volumes` on the root of `Paths::current()` (a temporary tree
// in tests); nothing here asks the user anything or talks to the helper.
class USBServices
{
public:
    USBServices() = delete;

    // All mounted NTFS volumes that have a device, in mount-table order,
    // each with its free space and top-level listing. The tool's own FUSE
    // mount is not among them.
    static QList<USBModelsRef> getNTFSInfo();
    // The device name (without "/dev/") of the volume mounted at `url`; ""
    // when none is mounted there or it has no block device.
    static QString getDevInfo(const QUrl &url);
    // The non-hidden top-level items of the folder at `url`, sorted by name.
    static QList<DetailInfoRef> getDiskFile(const QUrl &url);
    // Refreshes the record at `row` from the tool's mount point; an index
    // outside the list changes nothing.
    static QList<USBModelsRef> getNTFSFolderInfo(int row, const QList<USBModelsRef> &usbModels);
    // The same for the record of `diskId`: the volume that was remounted,
    // wherever its row now is. False when no record has that device.
    static bool refreshRemounted(const QString &diskId, const QList<USBModelsRef> &usbModels);

    // What a delete of listed entries did.
    struct Removal {
        int removed = 0;
        int changed = 0; // not what was listed any more: left as they are
        int failed = 0;
    };
    // Deletes the checked entries of `files` that lie in the tool's mount
    // point, each only while it is still the entry that was listed (checked
    // again just before, reached without following a link).
    static Removal removeChecked(const QList<DetailInfoRef> &files);

    // The tool's read-write mount point (machine path, without the root).
    static QString mountPoint();
    // The file-system type at `path` as the tool reads it: "ntfs", the
    // FUSE type at the tool's mount point, another kernel type; "" when
    // nothing is mounted there.
    static QString fileSystemType(const QString &path);
    // Whether the tool's mount point holds a FUSE mount now.
    static bool isRemounted();
    // The device name of the FUSE mount at the tool's mount point; "" when
    // there is none.
    static QString remountedDevice();
    // Free bytes of the file system at `path`; 0 when unreadable.
    static qint64 freeSize(const QString &path);

    // One removable, unmountable volume of the volume window.
    struct RemovableVolume {
        QUrl url;
        QString name;
        QString description;
        QString type;
        bool removable = false;
        bool writable = false;
        bool unmountable = false;
        QString device;
    };
    static QList<RemovableVolume> removableVolumes();

    // Unmounts the file system of `device` mounted at `path`; `done` gets
    // the outcome later, on the main thread. The desktop's disk service
    // (udisks2) does it for the user; tests put their own in.
    using Done = std::function<void(bool unmounted)>;
    using Unmounter = std::function<void(const QString &device, const QString &path, Done done)>;
    static void unmount(const QString &device, const QString &path, Done done);
    static void setUnmounterForTesting(Unmounter unmounter);

    // Whether writing is possible here: Debian's ntfs-3g installed (a path
    // holding "/bin/ntfs-3g") and the kernel's FUSE device present.
    static bool ntfsInstalled();
    // The ntfs-3g program found (under the root); empty when none is.
    static QString ntfsProgram();
    static bool fuseInstalled();

    // The path of a machine path below the root tests run on.
    static QString rooted(const QString &path);
};
