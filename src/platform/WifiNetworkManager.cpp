#include "platform/WifiNetworkManager.h"

#include "core/DispatchQueue.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <cmath>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kConnection = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kSecuritySetting = QStringLiteral("802-11-wireless-security");

constexpr uint kDeviceTypeWifi = 2;
constexpr uint kDeviceActivated = 100;
constexpr int kCallTimeoutMs = 5000;

using SettingsMap = QMap<QString, QVariantMap>;

void registerTypes()
{
    static const bool done = [] {
        qDBusRegisterMetaType<SettingsMap>();
        return true;
    }();
    Q_UNUSED(done);
}

QList<QDBusObjectPath> paths(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>()) {
        QList<QDBusObjectPath> list;
        value.value<QDBusArgument>() >> list;
        return list;
    }
    return value.value<QList<QDBusObjectPath>>();
}

QString pathText(const QVariant &value)
{
    return value.value<QDBusObjectPath>().path();
}

SettingsMap settingsOf(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>()) {
        SettingsMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.value<SettingsMap>();
}

} // namespace

Q_DECLARE_METATYPE(SettingsMap)

std::shared_ptr<WifiBackend> WifiBackend::system()
{
    return std::make_shared<WifiNetworkManager>();
}

WifiNetworkManager::WifiNetworkManager(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    registerTypes();
    // Made on whichever thread asks first, often a worker without an event
    // loop: the asynchronous replies are taken on the application's thread.
    if (!parent && QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
}

QVariantMap WifiNetworkManager::properties(const QString &path, const QString &interface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap map;
    reply.arguments().first().value<QDBusArgument>() >> map;
    return map;
}

bool WifiNetworkManager::serviceAvailable()
{
    return m_bus.isConnected() && m_bus.interface() && m_bus.interface()->isServiceRegistered(kService).value();
}

QStringList WifiNetworkManager::interfaceNames()
{
    if (!m_bus.isConnected())
        return {};
    const QDBusMessage reply =
        m_bus.call(QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetDevices")),
                   QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QStringList names;
    for (const QDBusObjectPath &device : paths(reply.arguments().first())) {
        const QVariantMap props = properties(device.path(), kDevice);
        if (props.value(QStringLiteral("DeviceType")).toUInt() == kDeviceTypeWifi)
            names.append(props.value(QStringLiteral("Interface")).toString());
    }
    return names;
}

QString WifiNetworkManager::devicePath(const QString &name)
{
    const QDBusMessage reply =
        m_bus.call(QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetDevices")),
                   QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    for (const QDBusObjectPath &device : paths(reply.arguments().first())) {
        const QVariantMap props = properties(device.path(), kDevice);
        if (props.value(QStringLiteral("DeviceType")).toUInt() == kDeviceTypeWifi
            && props.value(QStringLiteral("Interface")).toString() == name)
            return device.path();
    }
    return {};
}

QSet<WifiSecurity> WifiNetworkManager::securityOf(uint flags, uint wpaFlags, uint rsnFlags)
{
    constexpr uint kPrivacy = 0x1, kPsk = 0x100, kEap = 0x200, kSae = 0x400;
    QSet<WifiSecurity> set;
    if (!(flags & kPrivacy) && !wpaFlags && !rsnFlags) {
        set.insert(WifiSecurity::None);
        return set;
    }
    if ((flags & kPrivacy) && !wpaFlags && !rsnFlags)
        set.insert(WifiSecurity::WEP);
    if (wpaFlags & kPsk)
        set.insert(WifiSecurity::WPAPersonal);
    if (rsnFlags & (kPsk | kSae))
        set.insert(WifiSecurity::WPA2Personal);
    if ((wpaFlags & kPsk) && (rsnFlags & kPsk))
        set.insert(WifiSecurity::WPAPersonalMixed);
    if (wpaFlags & kEap)
        set.insert(WifiSecurity::WPAEnterprise);
    if (rsnFlags & kEap)
        set.insert(WifiSecurity::WPA2Enterprise);
    if ((wpaFlags & kEap) && (rsnFlags & kEap))
        set.insert(WifiSecurity::WPAEnterpriseMixed);
    if (set.isEmpty())
        set.insert(WifiSecurity::Unknown);
    return set;
}

WifiKeyManagement WifiNetworkManager::keyManagementOf(uint flags, uint wpaFlags, uint rsnFlags)
{
    constexpr uint kPrivacy = 0x1, kPsk = 0x100, kEap = 0x200, kSae = 0x400, kOwe = 0x800, kOweTransition = 0x1000,
                   kEapSuiteB = 0x2000, kKeyBits = 0xff00;
    const uint keys = (wpaFlags | rsnFlags) & kKeyBits;
    // A network offering a passphrase and SAE (WPA2/WPA3 transition) takes
    // the passphrase, which every driver knows.
    if (keys & kPsk)
        return WifiKeyManagement::PSK;
    if (keys & kSae)
        return WifiKeyManagement::SAE;
    if (keys & (kEap | kEapSuiteB))
        return WifiKeyManagement::Enterprise;
    if (keys & kOwe)
        return WifiKeyManagement::OWE;
    // The open half of an OWE transition pair is joined open.
    if ((keys & ~kOweTransition) == 0)
        return (flags & kPrivacy) && !(keys & kOweTransition) ? WifiKeyManagement::WEP : WifiKeyManagement::Open;
    return WifiKeyManagement::Unknown;
}

std::optional<QVariantMap> WifiNetworkManager::securitySettings(const WifiNetwork &network, const QString &password)
{
    // A network from elsewhere, without the access point's word: a typed
    // password is taken as a WPA passphrase.
    const WifiKeyManagement kind =
        network.keyManagement.value_or(password.isEmpty() ? WifiKeyManagement::Open : WifiKeyManagement::PSK);
    switch (kind) {
    case WifiKeyManagement::Open: return QVariantMap();
    case WifiKeyManagement::OWE: return QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("owe")}};
    case WifiKeyManagement::PSK:
        return QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")}, {QStringLiteral("psk"), password}};
    case WifiKeyManagement::SAE:
        return QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("sae")}, {QStringLiteral("psk"), password}};
    case WifiKeyManagement::WEP: {
        // 5 or 13 characters, or 10 or 26 hex digits, are the key itself
        // (wep-key-type 1); anything else is a passphrase hashed into one (2).
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
        const qsizetype n = password.size();
        const bool key = n == 5 || n == 13 || ((n == 10 || n == 26) && hex.match(password).hasMatch());
        return QVariantMap{{QStringLiteral("key-mgmt"), QStringLiteral("none")},
                           {QStringLiteral("auth-alg"), QStringLiteral("open")},
                           {QStringLiteral("wep-key0"), password},
                           {QStringLiteral("wep-key-type"), uint(key ? 1 : 2)}};
    }
    case WifiKeyManagement::Enterprise:
    case WifiKeyManagement::Unknown: break;
    }
    return std::nullopt;
}

qint64 WifiNetworkManager::dbmOf(int percent)
{
    return std::lround(-40.0 - 0.6 * (100 - qBound(0, percent, 100)));
}

std::optional<WifiChannel> WifiNetworkManager::channelOf(uint f, uint bandwidthMHz)
{
    WifiChannel channel;
    if (f == 2484) {
        channel = {14, WifiChannelBand::Band2GHz, WifiChannelWidth::Unknown};
    } else if (f >= 2407 && f < 2484) {
        channel = {(f - 2407) / 5, WifiChannelBand::Band2GHz, WifiChannelWidth::Unknown};
    } else if (f > 5000 && f < 5925) {
        channel = {(f - 5000) / 5, WifiChannelBand::Band5GHz, WifiChannelWidth::Unknown};
    } else if (f == 5935) {
        channel = {2, WifiChannelBand::Band6GHz, WifiChannelWidth::Unknown};
    } else if (f >= 5955 && f <= 7115) {
        channel = {(f - 5950) / 5, WifiChannelBand::Band6GHz, WifiChannelWidth::Unknown};
    } else {
        return std::nullopt;
    }
    switch (bandwidthMHz) {
    case 20: channel.channelWidth = WifiChannelWidth::Width20MHz; break;
    case 40: channel.channelWidth = WifiChannelWidth::Width40MHz; break;
    case 80: channel.channelWidth = WifiChannelWidth::Width80MHz; break;
    case 160: channel.channelWidth = WifiChannelWidth::Width160MHz; break;
    default: break;
    }
    return channel;
}

WifiNetwork WifiNetworkManager::accessPoint(const QString &path)
{
    const QVariantMap p = properties(path, kAccessPoint);
    WifiNetwork n;
    n.handle = path;
    const QByteArray ssid = p.value(QStringLiteral("Ssid")).toByteArray();
    if (!ssid.isEmpty())
        n.ssid = QString::fromUtf8(ssid);
    const QString bssid = p.value(QStringLiteral("HwAddress")).toString();
    if (!bssid.isEmpty())
        n.bssid = bssid.toLower();
    n.wlanChannel =
        channelOf(p.value(QStringLiteral("Frequency")).toUInt(), p.value(QStringLiteral("Bandwidth")).toUInt());
    n.rssiValue = dbmOf(p.value(QStringLiteral("Strength")).toInt());
    n.ibss = p.value(QStringLiteral("Mode")).toUInt() == 1;
    const uint flags = p.value(QStringLiteral("Flags")).toUInt();
    const uint wpa = p.value(QStringLiteral("WpaFlags")).toUInt();
    const uint rsn = p.value(QStringLiteral("RsnFlags")).toUInt();
    n.security = securityOf(flags, wpa, rsn);
    n.keyManagement = keyManagementOf(flags, wpa, rsn);
    return n;
}

std::optional<WifiInterfaceState> WifiNetworkManager::interfaceState(const QString &name)
{
    const QString device = devicePath(name);
    if (device.isEmpty())
        return std::nullopt;
    const QVariantMap d = properties(device, kDevice);
    const QVariantMap w = properties(device, kWireless);
    WifiInterfaceState s;
    s.interfaceName = name;
    s.serviceActive = d.value(QStringLiteral("State")).toUInt() == kDeviceActivated;
    switch (w.value(QStringLiteral("Mode")).toUInt()) {
    case 1: s.interfaceMode = WifiInterfaceMode::IBSS; break;
    case 2: s.interfaceMode = WifiInterfaceMode::Station; break;
    case 3: s.interfaceMode = WifiInterfaceMode::HostAP; break;
    default: break;
    }
    const QString hw = w.value(QStringLiteral("HwAddress")).toString();
    if (!hw.isEmpty())
        s.hardwareAddress = hw.toLower();
    s.transmitRate = w.value(QStringLiteral("Bitrate")).toUInt() / 1000.0;
    const QString active = pathText(w.value(QStringLiteral("ActiveAccessPoint")));
    if (!active.isEmpty() && active != QStringLiteral("/")) {
        const WifiNetwork ap = accessPoint(active);
        s.ssid = ap.ssid;
        s.bssid = ap.bssid;
        s.wlanChannel = ap.wlanChannel;
        s.rssiValue = ap.rssiValue;
        s.security = ap.security.isEmpty() ? WifiSecurity::None : *ap.security.begin();
        for (const WifiSecurity v : {WifiSecurity::WPA2Enterprise, WifiSecurity::WPA2Personal,
                                     WifiSecurity::WPAEnterprise, WifiSecurity::WPAPersonal, WifiSecurity::WEP}) {
            if (ap.security.contains(v)) {
                s.security = v;
                break;
            }
        }
    }
    for (const QDBusObjectPath &ap : paths(w.value(QStringLiteral("AccessPoints"))))
        s.cachedScanResults.append(accessPoint(ap.path()));
    return s;
}

std::optional<QList<WifiNetwork>> WifiNetworkManager::scan(const QString &name)
{
    const QString device = devicePath(name);
    if (device.isEmpty())
        return std::nullopt;
    // A scan refused as too soon after the last one still leaves that
    // fresh list to read.
    QDBusMessage request = QDBusMessage::createMethodCall(kService, device, kWireless, QStringLiteral("RequestScan"));
    request << QVariantMap();
    m_bus.call(request, QDBus::Block, kCallTimeoutMs);
    const QDBusMessage reply =
        m_bus.call(QDBusMessage::createMethodCall(kService, device, kWireless, QStringLiteral("GetAllAccessPoints")),
                   QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QList<WifiNetwork> networks;
    for (const QDBusObjectPath &ap : paths(reply.arguments().first()))
        networks.append(accessPoint(ap.path()));
    return networks;
}

bool WifiNetworkManager::associate(const QString &name, const WifiNetwork &network, const QString &password)
{
    const std::optional<QVariantMap> security = securitySettings(network, password);
    if (!security)
        return false;
    const QString device = devicePath(name);
    if (device.isEmpty() || !network.ssid)
        return false;
    SettingsMap settings;
    settings[QStringLiteral("connection")] =
        QVariantMap{{QStringLiteral("id"), *network.ssid}, {QStringLiteral("type"), QStringLiteral("802-11-wireless")}};
    settings[QStringLiteral("802-11-wireless")] = QVariantMap{{QStringLiteral("ssid"), network.ssid->toUtf8()}};
    if (!security->isEmpty())
        settings[kSecuritySetting] = *security;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("AddAndActivateConnection"));
    call << QVariant::fromValue(settings) << QVariant::fromValue(QDBusObjectPath(device))
         << QVariant::fromValue(QDBusObjectPath(network.handle.isEmpty() ? QStringLiteral("/") : network.handle));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return false;
    // Joined only once the connection is activated (2); deactivated (4) or
    // no answer in time is a failure.
    const QString active = reply.arguments().at(1).value<QDBusObjectPath>().path();
    const QDeadlineTimer deadline(m_joinLimitMs);
    do {
        const QVariantMap p = properties(active, kActive);
        if (p.isEmpty())
            return false;
        const uint state = p.value(QStringLiteral("State")).toUInt();
        if (state == 2)
            return true;
        if (state == 4 || state == 3)
            return false;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

namespace {

// The saved connection of `ssid`: one question per saved connection, so it
// runs on a worker.
QString connectionOf(QDBusConnection bus, const QString &ssid)
{
    const QDBusMessage list =
        bus.call(QDBusMessage::createMethodCall(kService, kSettingsPath, kSettings, QStringLiteral("ListConnections")),
                 QDBus::Block, kCallTimeoutMs);
    QString found;
    if (list.type() == QDBusMessage::ReplyMessage && !list.arguments().isEmpty()) {
        for (const QDBusObjectPath &connection : paths(list.arguments().first())) {
            const QDBusMessage reply = bus.call(
                QDBusMessage::createMethodCall(kService, connection.path(), kConnection, QStringLiteral("GetSettings")),
                QDBus::Block, kCallTimeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                continue;
            const SettingsMap settings = settingsOf(reply.arguments().first());
            if (settings.value(QStringLiteral("802-11-wireless")).value(QStringLiteral("ssid")).toByteArray()
                == ssid.toUtf8()) {
                found = connection.path();
                break;
            }
        }
    }
    return found;
}

} // namespace

void WifiNetworkManager::savedSecret(const QString &ssid, SecretCallback done)
{
    // The caller's thread never waits for NetworkManager: the search runs on
    // a worker and the secret is asked for on this object's thread.
    QPointer<WifiNetworkManager> self(this);
    DispatchQueue::global()->async([self, bus = m_bus, ssid, done = std::move(done)]() mutable {
        const QString found = connectionOf(bus, ssid);
        if (!self || found.isEmpty()) {
            DispatchQueue::main()->async([done = std::move(done)] { done(std::nullopt); });
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, found, done = std::move(done)]() mutable {
                if (self)
                    self->requestSecret(found, std::move(done));
                else
                    done(std::nullopt);
            },
            Qt::QueuedConnection);
    });
}

void WifiNetworkManager::requestSecret(const QString &found, SecretCallback done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, found, kConnection, QStringLiteral("GetSecrets"));
    call << kSecuritySetting;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            done(std::nullopt);
            return;
        }
        const QVariant psk = settingsOf(reply.arguments().first()).value(kSecuritySetting).value(QStringLiteral("psk"));
        done(psk.isValid() ? std::optional<QString>(psk.toString()) : std::nullopt);
    });
}
