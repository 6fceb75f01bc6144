// The known Wi-Fi networks and the DNS flush.
#include "helper/Helper.h"
#include "helper/HelperCommand.h"
#include "helper/KnownNetworks.h"

#include "core/PropertyList.h"

#include <QFileInfo>

#include <vector>

#include <pwd.h>

namespace {

QString userName(uint uid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace

void Helper::getWIFIInfo(const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    Folders answer;
    qint64 position = 0;
    if (const auto preferences =
            PropertyList::readFile(m_locations.path(HelperLocations::Location::AirportPreferences)))
        position = KnownNetworks::addAirportPreferences(*preferences, position, answer);
    // Connections NetworkManager keeps for certain users go to them alone.
    const std::optional<uint> uid = requester();
    KnownNetworks::addNetworkManagerConnections(m_locations.path(HelperLocations::Location::NetworkConnections),
                                                uid ? userName(*uid) : QString(), position, answer);
    if (progress)
        progress->finishedWithResult(true, answer, moduleIndex);
}

namespace {

// systemd-resolved runs when its runtime folder holds its socket; resolvectl
// alone (installed, service stopped) has no cache to flush.
bool resolvedRuns(const QString &root)
{
    const QString runtime = root + QStringLiteral("/run/systemd/resolve/");
    return QFileInfo::exists(runtime + QStringLiteral("io.systemd.Resolve"))
        || QFileInfo::exists(runtime + QStringLiteral("stub-resolv.conf"));
}

} // namespace

void Helper::flushDNS(const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    // The resolver cache running on this machine is flushed; success is its
    // tool's own word, the exit status 0. Without one nothing is cached.
    QList<HelperLocations::Command> candidates;
    if (resolvedRuns(m_locations.root()))
        candidates.append(HelperLocations::Command::ResolvectlFlush);
    candidates.append(HelperLocations::Command::NscdInvalidate);
    QString failure = QStringLiteral("No DNS cache runs on this machine");
    for (const auto command : std::as_const(candidates)) {
        const QString program = m_locations.program(command);
        if (!QFileInfo::exists(program))
            continue;
        const CommandResult result = HelperCommand::run(program, m_locations.fixedArguments(command));
        if (result.succeeded()) {
            if (progress)
                progress->finishedWithResult(true, {}, moduleIndex);
            return;
        }
        failure = QStringLiteral("Error");
        const auto output = result.outputText();
        if (output && !output->isEmpty())
            failure = *output;
        break;
    }
    if (progress)
        progress->finishedWithResult(false, {{failure, {}}}, moduleIndex);
}
