#pragma once

#include "privileged/DeleteFilesProgressProtocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one way from the application to the root helper: one call per
// operation, which builds the request as the helper reads it and sends it
// through the helper client. Every call returns at once; the replies reach
// `receiver` on the client's thread (none: the work is done unanswered).
class HelperOperations
{
public:
    // The key a path travels under: the path itself when its bytes are UTF-8,
    // else a "file://" URL that carries the bytes.
    static QString key(const QByteArray &path);
    // The same for a path as the file system's bytes decode to it.
    static QString key(const QString &path);

    // Removes each key's item; each row comes back with the integers sent
    // under its key. A key with conditions goes only while they hold at its
    // deed, as the helper sees them there (docs/privileged-protocol.md).
    static void remove(const Folders &items, const DeleteFilesProgressRef &receiver, qint64 moduleIndex,
                       const KeyConditions &conditions = {});
    // Switches each key's start-up item off or on by moving it.
    static void move(const Folders &items, const DeleteFilesProgressRef &receiver, qint64 moduleIndex);

    // Overwrites and removes each file.
    static void shred(const QStringList &files, const DeleteFilesProgressRef &receiver, qint64 moduleIndex);
    // The request of a shred: each file's key -> [0, 2].
    static Folders shredRequest(const QStringList &files);

    // Flushes the system's DNS cache.
    static void flushDNS(const DeleteFilesProgressRef &receiver);
    // The networks the system knows, with their access points.
    static void wifiInfo(const DeleteFilesProgressRef &receiver);

    // One file to write to an NTFS partition.
    struct NTFSWrite {
        QString device; // the partition's device name ("sdb1")
        QString volume; // where the system has it mounted
        QString file;
        qint64 row = 0; // the file's place among the disk's files
        qint64 lastRow = -1;
    };
    // Takes the partition from the system's mount and mounts it writable; no reply.
    static void remountNTFS(const NTFSWrite &write, const DeleteFilesProgressRef &receiver, qint64 moduleIndex);
    // Copies the file onto the remounted partition.
    static void copyToNTFS(const NTFSWrite &write, const DeleteFilesProgressRef &receiver, qint64 moduleIndex);
    // The request of both: device, file and volume under their marks.
    static Folders ntfsRequest(const NTFSWrite &write);
};
