/*
 * Turns each operation into a request map, an operation code and a module index, and passes them
 * to the helper client through send(). Nothing is returned here, so a caller learns the outcome
 * only through its receiver. The request builders are separate from the sending calls, and the two
 * NTFS operations share one.
 */
#include "engines/operations/HelperOperations.h"

#include "core/Service.h"
#include "privileged/XPCUtil.h"

namespace {

// The helper's marks for the partition and its mount in an NTFS request.
constexpr qint64 kDeviceMark = -2;
constexpr qint64 kVolumeMark = -3;

// Requests of no module (system-wide, shared by every feature) use this index.
constexpr qint64 kSystemIndex = -1;

// Only remove() passes conditions; for the other operations they stay empty.
void send(const Folders &request, const DeleteFilesProgressRef &receiver, OperationType type, qint64 moduleIndex,
          const KeyConditions &conditions = {})
{
    XPCUtil::main()->operation(request, receiver, HelperProtocol::code(type), moduleIndex, conditions);
}

} // namespace

QString HelperOperations::key(const QByteArray &path)
{
    return XPCUtil::key(path);
}

QString HelperOperations::key(const QString &path)
{
    // The text is turned back into file-system bytes first, so both overloads apply the same rule
    // to the same bytes.
    return XPCUtil::key(Service::encodeFileName(path));
}

// The items must already be stored under key() names, since they are sent as given; shred() takes
// plain paths and builds the keys itself.
void HelperOperations::remove(const Folders &items, const DeleteFilesProgressRef &receiver, qint64 moduleIndex,
                              const KeyConditions &conditions)
{
    send(items, receiver, OperationType::Delete, moduleIndex, conditions);
}

void HelperOperations::move(const Folders &items, const DeleteFilesProgressRef &receiver, qint64 moduleIndex)
{
    send(items, receiver, OperationType::Move, moduleIndex);
}

void HelperOperations::shred(const QStringList &files, const DeleteFilesProgressRef &receiver, qint64 moduleIndex)
{
    send(shredRequest(files), receiver, OperationType::Shredder, moduleIndex);
}

Folders HelperOperations::shredRequest(const QStringList &files)
{
    Folders request;
    for (const QString &file : files)
        request.insert(key(file), {0, HelperProtocol::code(OperationType::Shredder)});
    return request;
}

void HelperOperations::flushDNS(const DeleteFilesProgressRef &receiver)
{
    // These system-wide operations name no items, so the request is empty and the operation code
    // alone tells the helper what to do.
    send({}, receiver, OperationType::Dns, kSystemIndex);
}

void HelperOperations::wifiInfo(const DeleteFilesProgressRef &receiver)
{
    send({}, receiver, OperationType::GetWIFIInfo, kSystemIndex);
}

void HelperOperations::remountNTFS(const NTFSWrite &write, const DeleteFilesProgressRef &receiver, qint64 moduleIndex)
{
    send(ntfsRequest(write), receiver, OperationType::AddFileToNTFS, moduleIndex);
}

void HelperOperations::copyToNTFS(const NTFSWrite &write, const DeleteFilesProgressRef &receiver, qint64 moduleIndex)
{
    send(ntfsRequest(write), receiver, OperationType::MoveFileToNTFS, moduleIndex);
}

Folders HelperOperations::ntfsRequest(const NTFSWrite &write)
{
    QString volume = write.volume;
    // The volume always travels with a closing slash: "/media/DATA" is sent as "/media/DATA/".
    if (!volume.endsWith(QLatin1Char('/')))
        volume += QLatin1Char('/');
    // The first number tells the three entries apart: -2 for the device, -3 for the volume, and
    // the row for the file. With row 0 and last row 4 the file carries {0, 4}.
    return {{write.device, {kDeviceMark, -1}}, {write.file, {write.row, write.lastRow}}, {volume, {kVolumeMark, -1}}};
}
