/*
 * Answers questions about the machine's Wi-Fi from two sources: a backend that lists and scans
 * interfaces, and host files that give addresses, gateway and signal. The constructor takes a
 * snapshot of interface states from the backend; the value getters then take the first entry's
 * name and ask a source about it. The default sources are shared by the whole process, created on
 * first use and guarded by one mutex. An object keeps the sources it was built with, so replacing
 * the defaults affects only objects made later.
 */
#include "engines/wifi/WiFiInfo.h"

#include "engines/wifi/WifiTexts.h"

#include <QMutex>

namespace {

// Guards both pointers below. It is not recursive, so nothing that runs while it is held may call
// back into the three default-source functions.
QMutex g_sourcesLock;
WifiBackendRef g_backend;
std::shared_ptr<WifiHostFiles> g_files;

} // namespace

// A null argument clears that source, and the next call of its getter creates a real one again.
void WiFiInfo::setDefaultSources(WifiBackendRef backend, std::shared_ptr<WifiHostFiles> files)
{
    QMutexLocker lock(&g_sourcesLock);
    g_backend = std::move(backend);
    g_files = std::move(files);
}

WifiBackendRef WiFiInfo::defaultBackend()
{
    QMutexLocker lock(&g_sourcesLock);
    // Tested and filled under the lock, so threads that arrive together share one backend.
    if (!g_backend)
        g_backend = WifiBackend::system();
    return g_backend;
}

std::shared_ptr<WifiHostFiles> WiFiInfo::defaultFiles()
{
    QMutexLocker lock(&g_sourcesLock);
    if (!g_files)
        g_files = std::make_shared<WifiHostFiles>();
    return g_files;
}

WiFiInfo::WiFiInfo() : WiFiInfo(defaultBackend(), defaultFiles()) {}

WiFiInfo::WiFiInfo(WifiBackendRef backend, std::shared_ptr<WifiHostFiles> files)
    : m_backend(std::move(backend)), m_files(std::move(files))
{
    if (!m_backend)
        return;
    for (const QString &name : m_backend->interfaceNames()) {
        // An interface whose state is absent is skipped, so `interfaces` can be shorter than the
        // backend's list of names.
        if (auto state = m_backend->interfaceState(name))
            interfaces.append(*state);
    }
}

QString WiFiInfo::noInterfaceText()
{
    return QStringLiteral("no Wi-Fi interface");
}

QString WiFiInfo::noServiceText()
{
    return QStringLiteral("No Wi-Fi service was found: NetworkManager is not running.");
}

QString WiFiInfo::noDeviceText()
{
    return QStringLiteral(
        "No Wi-Fi device was found: this computer has no wireless adapter that NetworkManager manages.");
}

bool WiFiInfo::serviceFound()
{
    // Holds its own reference: the lock is already released when the slow service call runs.
    const WifiBackendRef backend = defaultBackend();
    return backend && backend->serviceAvailable();
}

QString WiFiInfo::status() const
{
    return interfaces.isEmpty() ? noInterfaceText() : QString();
}

QString WiFiInfo::description() const
{
    return WifiTexts::interfaces(interfaces);
}

std::optional<QString> WiFiInfo::interfaceName() const
{
    if (interfaces.isEmpty())
        return std::nullopt;
    return interfaces.first().interfaceName;
}

std::optional<WifiHostFiles::Ipv4> WiFiInfo::ipv4() const
{
    const auto name = interfaceName();
    if (!name || !m_files)
        return std::nullopt;
    return m_files->ipv4(*name);
}

std::optional<QString> WiFiInfo::ipAddress() const
{
    const auto v4 = ipv4();
    return v4 ? std::optional<QString>(v4->address) : std::nullopt;
}

std::optional<quint32> WiFiInfo::netmask() const
{
    const auto v4 = ipv4();
    return v4 ? std::optional<quint32>(v4->mask) : std::nullopt;
}

std::optional<QString> WiFiInfo::subway() const
{
    const auto mask = netmask();
    if (!mask)
        return std::nullopt;
    // Highest byte first: 0xFFFFFF00 gives 255.255.255.0.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(*mask >> 24)
        .arg((*mask >> 16) & 0xff)
        .arg((*mask >> 8) & 0xff)
        .arg(*mask & 0xff);
}

std::optional<QString> WiFiInfo::gateWay() const
{
    const auto name = interfaceName();
    if (!name || !m_files)
        return std::nullopt;
    return m_files->gateway(*name);
}

std::optional<QString> WiFiInfo::macAddress() const
{
    const auto name = interfaceName();
    if (!name)
        return std::nullopt;
    // The address from the host files wins; the snapshot's is the fallback when they are missing
    // or have none.
    if (m_files) {
        if (auto address = m_files->hardwareAddress(*name))
            return address;
    }
    return interfaces.first().hardwareAddress;
}

std::optional<QString> WiFiInfo::signal() const
{
    const auto name = interfaceName();
    if (!name || !m_files)
        return std::nullopt;
    const auto level = m_files->signalLevel(*name);
    if (!level)
        return std::nullopt;
    return WifiTexts::signal(*level);
}

std::optional<QList<WifiNetwork>> WiFiInfo::activityNetwork() const
{
    const auto name = interfaceName();
    if (!name || !m_backend)
        return std::nullopt;
    return m_backend->scan(*name);
}

std::optional<QString> WiFiInfo::getWIFIName()
{
    const WiFiInfo info;
    if (info.interfaces.isEmpty())
        return std::nullopt;
    return info.interfaces.first().ssid;
}

QString WiFiInfo::getWIFIEN()
{
    const auto backend = defaultBackend();
    const QStringList names = backend ? backend->interfaceNames() : QStringList();
    // With wlan0 and wlan1 listed this gives wlan1, while interfaceName() on an object gives the
    // first. No interface state is read here.
    return names.isEmpty() ? QString() : names.last();
}
