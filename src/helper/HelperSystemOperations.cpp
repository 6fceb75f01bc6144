// The known Wi-Fi networks and the DNS flush.
#include "helper/Helper.h"
#include "helper/HelperCommand.h"
#include "helper/KnownNetworks.h"

#include "core/PropertyList.h"

#include <QFileInfo>

void Helper::getWIFIInfo(const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    Folders answer;
    qint64 position = 0;
    if (const auto preferences = PropertyList::readFile(m_locations.path(HelperLocations::Location::AirportPreferences)))
        position = KnownNetworks::addAirportPreferences(*preferences, position, answer);
    KnownNetworks::addNetworkManagerConnections(m_locations.path(HelperLocations::Location::NetworkConnections),
                                                position, answer);
    if (progress)
        progress->finishedWithResult(true, answer, moduleIndex);
}

void Helper::flushDNS(const DeleteFilesProgressRef &progress, qint64 moduleIndex)
{
    // The first resolver cache present on this machine is flushed; success
    // is its tool's own word, the exit status 0.
    const HelperLocations::Command candidates[] = {HelperLocations::Command::ResolvectlFlush,
                                                   HelperLocations::Command::NscdInvalidate};
    QString failure = QStringLiteral("Error");
    for (const auto command : candidates) {
        const QString program = m_locations.program(command);
        if (!QFileInfo::exists(program))
            continue;
        const CommandResult result = HelperCommand::run(program, m_locations.fixedArguments(command));
        if (result.succeeded()) {
            if (progress)
                progress->finishedWithResult(true, {}, moduleIndex);
            return;
        }
        const auto output = result.outputText();
        if (output && !output->isEmpty())
            failure = *output;
        break;
    }
    if (progress)
        progress->finishedWithResult(false, {{failure, {}}}, moduleIndex);
}
