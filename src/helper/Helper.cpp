#include "helper/Helper.h"

#include "helper/FileRemoval.h"
#include "helper/HelperLog.h"
#include "privileged/OperationFacts.h"

#include <QByteArrayView>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cstdio>

#include <unistd.h>

namespace {
thread_local std::optional<uint> t_requester;
thread_local const std::atomic<bool> *t_stop = nullptr;
const std::atomic<bool> kNeverStopped{false};
} // namespace

std::optional<uint> Helper::requester()
{
    return t_requester;
}

const std::atomic<bool> &Helper::stopFlag()
{
    return t_stop ? *t_stop : kNeverStopped;
}

Helper::RequesterScope::RequesterScope(uint uid, const std::atomic<bool> *stop)
{
    t_requester = uid;
    t_stop = stop;
}

Helper::RequesterScope::~RequesterScope()
{
    t_requester.reset();
    t_stop = nullptr;
}

Helper::Helper(QVariantMap info, HelperLocations locations)
    : m_info(std::move(info)), m_locations(std::move(locations)),
      m_packages(std::make_unique<PackageDatabase>(m_locations.root()))
{}

QString Helper::bundleIdentifier() const
{
    return m_info.value(QStringLiteral("CFBundleIdentifier")).toString();
}

QString Helper::version() const
{
    return m_info.value(QStringLiteral("CFBundleVersion")).toString();
}

void Helper::operation(const Folders &folders, bool foldersValid, const DeleteFilesProgressRef &progress, qint64 type,
                       qint64 moduleIndex, const KeyConditions &conditions)
{
    const auto *facts = privileged::factsOf(type);
    if (!facts)
        return;
    const bool complete = foldersValid && std::all_of(folders.cbegin(), folders.cend(), [&](const QList<qint64> &list) {
                              return list.size() >= facts->leastInts;
                          });
    // Conditions are a delete's, each of one of its keys: any other is not understood.
    const bool conditionsKnown = conditions.isEmpty()
        || (type == HelperProtocol::code(OperationType::Delete)
            && std::all_of(conditions.keyBegin(), conditions.keyEnd(),
                           [&](const QString &key) { return folders.contains(key); }));
    if (!complete || !conditionsKnown) {
        // Nothing of a malformed request is carried out.
        if (facts->answers && progress)
            progress->finishedWithResult(false, {}, moduleIndex);
        return;
    }
    switch (static_cast<OperationType>(type)) {
    case OperationType::Delete: deleteItems(folders, progress, moduleIndex, conditions); break;
    case OperationType::Shredder: shred(folders, progress, moduleIndex); break;
    case OperationType::Move: {
        const auto [result, rows] = move(folders, progress, moduleIndex);
        if (progress)
            progress->finishedWithResult(result, rows, moduleIndex);
        break;
    }
    case OperationType::GetWIFIInfo: getWIFIInfo(progress, moduleIndex); break;
    case OperationType::Dns: flushDNS(progress, moduleIndex); break;
    case OperationType::UsbTrashFile: getUSBTrashInfo(folders, progress, moduleIndex); break;
    case OperationType::AddFileToNTFS: addFileToNTFS(folders, progress, moduleIndex); break;
    case OperationType::MoveFileToNTFS: moveFileToNTFS(folders, progress, moduleIndex); break;
    case OperationType::Usb:
    case OperationType::HandleUSB: handleUSB(folders, progress, moduleIndex); break;
    case OperationType::Start:
    case OperationType::Stop: break; // the listener's: they act on the caller's own requests
    }
}

void Helper::uninstall()
{
    const FileRemoval::Protection protection(m_locations.root());
    const auto remove = [&](const QString &path) {
        return FileRemoval::removeItem(path.toUtf8(), protection) == FileRemoval::Outcome::Done;
    };
    bool ok = remove(m_locations.path(HelperLocations::Location::InstalledHelper));
    if (ok) {
        for (const QString &file : m_locations.installedDaemonFiles())
            ok = remove(file) && ok;
    }
    if (!ok)
        HelperLog::print(QStringLiteral("error in uninstalling helper tool\n"));
}

void Helper::exitWithCode(qint64 code)
{
    HelperLog::log(QStringLiteral("exit with code ") + QString::number(code));
    std::fflush(nullptr);
    // Other connections' threads are still running: end without tearing down
    // what they use. The status is the low byte, as for any exit.
    ::_exit(int(code & 0xff));
}

QString Helper::handleString(const QString &url)
{
    static const QString scheme = QStringLiteral("file://");
    static const QRegularExpression strayPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (!url.startsWith(scheme))
        return url;
    const QString rest = url.mid(scheme.size());
    // A URL text that does not decode names nothing (as everywhere in the system).
    if (rest.contains(strayPercent))
        return {};
    const QByteArray decoded = QByteArray::fromPercentEncoding(rest.toUtf8());
    if (!QByteArrayView(decoded).isValidUtf8())
        return {};
    return QString::fromUtf8(decoded);
}

std::optional<QByteArray> Helper::itemPath(const QString &key)
{
    static const QString scheme = QStringLiteral("file://");
    static const QRegularExpression strayPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    // No path reaches PATH_MAX bytes: a longer key names nothing, and is
    // not copied (percent-encoded, a byte takes at most three characters).
    if (key.size() > scheme.size() + 3 * PATH_MAX)
        return std::nullopt;
    QByteArray path;
    if (key.startsWith(scheme)) {
        // Decoded once, to the file system's own bytes: a name that is not
        // UTF-8 travels this way and must reach the very same file.
        const QString rest = key.mid(scheme.size());
        if (rest.contains(strayPercent))
            return std::nullopt;
        path = QByteArray::fromPercentEncoding(rest.toUtf8());
    } else {
        path = key.toUtf8();
    }
    // A relative path would name something below the helper's working folder,
    // and a NUL would cut the path short in the system calls.
    if (!path.startsWith('/') || path.contains('\0') || path.size() >= PATH_MAX)
        return std::nullopt;
    return path;
}

QStringList Helper::sortedKeys(const Folders &folders)
{
    QList<std::pair<QString, QString>> keys;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        keys.append({it.key().normalized(QString::NormalizationForm_C), it.key()});
    std::sort(keys.begin(), keys.end());
    QStringList sorted;
    for (const auto &key : keys)
        sorted.append(key.second);
    return sorted;
}
