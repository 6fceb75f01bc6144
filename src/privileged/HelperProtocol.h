#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// The privileged link's vocabulary, shared by the helper daemon and the
// application's client.

// A request or result dictionary: path (or name) -> list of integers.
using Folders = QMap<QString, QList<qint64>>;

// What the deed of each key rests on besides its item: key -> the named
// conditions the helper vouches for at that deed (a delete's
// "comparedWith": a duplicate's kept copy; "ownProgram": the program a
// machine-wide leftover was found by). Sent only to a helper that reads
// them (HelperProtocol::readsConditions).
using KeyConditions = QMap<QString, QJsonObject>;

// What the client asks the helper to do (`operationType`).
enum class OperationType : qint64 {
    Delete = 1,
    Shredder = 2,
    Move = 4,
    Usb = 8,
    GetWIFIInfo = 16,
    Dns = 32,
    UsbTrashFile = 64,
    AddFileToNTFS = 128,
    MoveFileToNTFS = 129,
    HandleUSB = 130,
    Stop = -1,
    Start = -2,
};

// The last integer of a result row (`errorKind`).
enum class ErrorKind : qint64 {
    Success = 1,
    OverTime = 2,
    Delete = 3,
    Nocause = 4,
    ShredFail = 5,
    MoreFail = 6,
    Stop = 7,
    GetRoot = 8,       // the client's own: the helper never sends it
    NotAuthorized = 9, // polkit refused the caller this operation
    // A key's conditions: its item is not what they say (left as it is), or
    // something else they name is not (left too), or they cannot be read.
    Changed = 10,
    ConditionChanged = 11,
};

class HelperProtocol
{
public:
    // Label of the helper: launchd label, Mach service name and bundle identifier on
    // macOS, the systemd unit name here.
    static QString label();
    // Where the installed helper listens.
    static QString defaultSocketPath();
    // Where the helper mounts an NTFS partition through ntfs-3g, and where the
    // NTFS tool watches for it ("/Volumes/NTFS" on macOS).
    static QString ntfsMountPoint();

    // Whether a helper of this version vouches for a key's conditions; one
    // that does not is never sent any.
    static bool readsConditions(const QString &helperVersion);

    static constexpr qint64 code(OperationType type) { return static_cast<qint64>(type); }
    static constexpr qint64 code(ErrorKind kind) { return static_cast<qint64>(kind); }
};
