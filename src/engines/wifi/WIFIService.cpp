/*
 * Keeps the known Wi-Fi networks in an encrypted property list and builds the nearby and history
 * rows from it. A change starts with decrytWifiPlistInfo, passes the dictionary to one of the
 * update or add methods, and ends in writeStore, which seals it and swaps the file. The row
 * builders match scanned or historic names against plistCategory, so that list has to be filled
 * first. The folder and template paths are shared state behind a mutex; the store, its temporary
 * file and its key all live in that folder. Joining and password lookup go to the Wi-Fi backend
 * and leave the store alone.
 */
#include "engines/wifi/WIFIService.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/crypto/PasswordContainer.h"
#include "engines/operations/HelperOperations.h"
#include "engines/wifi/WiFiInfo.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Stands in as the password of nearby networks that have no stored row.
const QString WIFIService::defaultPasswod = QStringLiteral("------");
const QString WIFIService::defaultAsteriskPasword = QStringLiteral("******");

namespace {

// Guards both paths below; the readers return copies, so no lock is held while files are used.
QMutex g_locationsLock;
QString g_folder;
QString g_template;

const QString kWifi = QStringLiteral("WIFI");
const QString kSsid = QStringLiteral("SSID");
const QString kPassword = QStringLiteral("Password");
const QString kShow = QStringLiteral("isShowPassword");
const QString kMac = QStringLiteral("MacAddress");

QString folder()
{
    QMutexLocker lock(&g_locationsLock);
    // The default is resolved once and kept. Passing an empty folder to setLocations brings it
    // back on the next call.
    if (g_folder.isEmpty())
        g_folder = Paths::current().applicationData(Bundle::main().bundleIdentifier());
    return g_folder;
}

QString templatePath()
{
    QMutexLocker lock(&g_locationsLock);
    if (g_template.isEmpty())
        return Bundle::main().pathForResource(QStringLiteral("WIFI"), QStringLiteral("plist"));
    return g_template;
}

QString text(const QVariantMap &entry, const QString &key)
{
    // A missing key or a value of another type reads as empty text instead of being converted.
    const QVariant v = entry.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// The random key of this installation, made on first use.
std::optional<QString> installationKey(bool create)
{
    const QString path = WIFIService::keyPath();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = existing.read(256).trimmed();
        if (key.size() >= 32)
            return QString::fromLatin1(key);
        // A key file that is too short is refused, not replaced, even when create is set: a fresh
        // key could not open a store sealed with the earlier one.
        return std::nullopt;
    }
    if (!create || !QDir().mkpath(QFileInfo(path).path()))
        return std::nullopt;
    QByteArray raw(32, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 32 bytes are 8 words. As hex they become 64 characters,
    // above the minimum of 32 checked when reading.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QByteArray key = raw.toHex();
    // O_EXCL makes this fail if another process created the file since the check above, so an
    // existing key is not overwritten. Mode 0600 keeps it to the owner.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    const bool written = ::write(fd, key.constData(), key.size()) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        // A partial key left behind would be found by the next call and taken as the existing key,
        // or block the making of a new one.
        QFile::remove(path);
        return std::nullopt;
    }
    return QString::fromLatin1(key);
}

} // namespace

void WIFIService::setLocations(const QString &folderPath, const QString &templateFile)
{
    QMutexLocker lock(&g_locationsLock);
    g_folder = folderPath;
    g_template = templateFile;
}

QString WIFIService::wifiInfoPath()
{
    return folder() + QStringLiteral("/wifiInfo.plist");
}

QString WIFIService::wifiTempInfoPath()
{
    return folder() + QStringLiteral("/wifiInfoTemp.plist");
}

QString WIFIService::keyPath()
{
    return folder() + QStringLiteral("/wifiInfo.key");
}

// Read from the settings at each call. decrytWifiPlistInfo falls back on it; encryptPlist seals
// with the installation key alone.
QString WIFIService::passphrase()
{
    return QSettings().value(QStringLiteral("wifiPassword"), QStringLiteral("918")).toString();
}

bool WIFIService::hadWIFIPlist()
{
    // exists follows links and is false for a dangling one, so the second test makes a link count
    // as present whatever it points to.
    return QFileInfo::exists(wifiInfoPath()) || QFileInfo(wifiInfoPath()).isSymLink();
}

std::pair<bool, QString> WIFIService::createWIFIPlist()
{
    const QString source = templatePath();
    const auto plist = source.isEmpty() ? std::nullopt : PropertyList::readFile(source);
    // The template must parse as a dictionary before anything is created on disk.
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return {false, QStringLiteral("App no WIFI plist file")};
    const QString dir = folder();
    // mkdir makes just the last level, so the parent folder has to exist.
    if (!QFileInfo::exists(dir) && !QDir().mkdir(dir))
        return {false, QStringLiteral("Create Application Support Dictonary Fail")};
    // QFile::copy does not overwrite: with a store already in place this fails and the store stays
    // as it was.
    if (!QFile::copy(source, wifiInfoPath()))
        return {false, QStringLiteral("Create WIFI plist Fail")};
    // The copy takes over the template's permissions, which may be read-only or open to others.
    QFile::setPermissions(wifiInfoPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {true, QString()};
}

// The flag tells that the file was read and no temporary file is left, not that decryption worked:
// an unreadable store gives an empty dictionary and true. The methods that change the store return
// early when the dictionary has no network list, which keeps such a result from being written over
// the file.
std::tuple<QVariantMap, bool, QString> WIFIService::decrytWifiPlistInfo()
{
    QFile file(wifiInfoPath());
    if (!file.open(QIODevice::ReadOnly))
        return {QVariantMap(), false, QStringLiteral("get Data error")};
    const QByteArray sealed = file.readAll();
    std::optional<QByteArray> plain;
    // Reading passes false so that it does not create a key as a side effect.
    if (const auto key = installationKey(false))
        plain = PasswordContainer::decrypt(sealed, *key);
    if (!plain) // a store written under the old built-in passphrase
        plain = PasswordContainer::decrypt(sealed, passphrase());
    if (QFileInfo::exists(wifiTempInfoPath()) && !QFile::remove(wifiTempInfoPath()))
        return {QVariantMap(), false, QStringLiteral("remove temp file fail")};
    QVariantMap dict;
    if (plain) {
        if (const auto root = PropertyList::fromData(*plain); root && root->typeId() == QMetaType::QVariantMap)
            dict = root->toMap();
    }
    return {dict, true, QString()};
}

// Seals the data into a temporary file, flushes it and renames it over the store. The rename comes
// last and replaces the file in one step within the same folder, so a failure earlier on leaves
// the old store intact.
std::pair<bool, QString> WIFIService::encryptPlist(const QByteArray &dataPlist)
{
    const auto key = installationKey(true);
    if (!key)
        return {false, QStringLiteral("Create Encrypt File fail")};
    const auto sealed = PasswordContainer::encrypt(dataPlist, *key);
    if (!sealed)
        return {false, QStringLiteral("Create Encrypt File fail")};
    // A leftover from an interrupted run would make the O_EXCL open below fail.
    if (QFileInfo::exists(wifiTempInfoPath()) && !QFile::remove(wifiTempInfoPath()))
        return {false, QStringLiteral("remove temp file fail")};
    const int fd = ::open(QFile::encodeName(wifiTempInfoPath()).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {false, QStringLiteral("Create Encrypt File fail")};
    const bool written = ::write(fd, sealed->constData(), sealed->size()) == sealed->size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        return {false, QStringLiteral("Create Encrypt File fail")};
    if (::rename(QFile::encodeName(wifiTempInfoPath()).constData(), QFile::encodeName(wifiInfoPath()).constData()) != 0)
        return {false, QStringLiteral("replace encrypt file fail")};
    removeTempPath();
    return {true, QString()};
}

void WIFIService::removeTempPath()
{
    if (QFileInfo::exists(wifiTempInfoPath()))
        QFile::remove(wifiTempInfoPath());
}

QList<WIFIInfos::Row> WIFIService::handleDictonary(const QVariantMap &info)
{
    QList<WIFIInfos::Row> rows;
    const QVariant list = info.value(kWifi);
    if (list.typeId() != QMetaType::QVariantList)
        return rows;
    for (const QVariant &element : list.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap e = element.toMap();
        const QVariant show = e.value(kShow);
        // The show flag must be a real boolean; a number or text counts as false, so the password
        // stays hidden.
        rows.append(std::make_shared<WIFIInfos::wifiCateogry>(text(e, kSsid), text(e, kPassword),
                                                              show.typeId() == QMetaType::Bool && show.toBool(),
                                                              text(e, kMac), WIFIInfos::wifiCateogry::Stored));
    }
    return rows;
}

// Callers get no result. When sealing or replacing fails, the file keeps its earlier content while
// the caller's dictionary already holds the change.
void WIFIService::writeStore(const QVariantMap &dict)
{
    if (encryptPlist(PropertyList::toXml(dict)).first)
        removeTempPath();
}

void WIFIService::updatePlistDictonary(QVariantMap &oldDict, const WIFIInfos::Row &category)
{
    if (!category || oldDict.value(kWifi).typeId() != QMetaType::QVariantList)
        return;
    QVariantList list = oldDict.value(kWifi).toList();
    for (QVariant &element : list) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap e = element.toMap();
        // Name and hardware address must both match, so two access points with one name keep
        // separate passwords. Every matching entry is updated.
        if (category->ssid == text(e, kSsid) && category->macAddress == text(e, kMac)) {
            e.insert(kPassword, category->password);
            e.insert(kShow, category->isShowPassword);
            // toMap gave a copy, so the changed map has to be put back into the list.
            element = e;
        }
    }
    oldDict.insert(kWifi, list);
    writeStore(oldDict);
}

void WIFIService::addPlistDictonary(QVariantMap &oldDict, const SsidMap &newHistoryRecord)
{
    if (oldDict.value(kWifi).typeId() != QMetaType::QVariantList)
        return;
    QVariantList list = oldDict.value(kWifi).toList();
    QStringList known;
    for (const QVariant &element : list)
        known.append(element.typeId() == QMetaType::QVariantMap ? text(element.toMap(), kSsid) : QString());
    for (const auto &[ssid, bssid] : newHistoryRecord) {
        // Compares names alone, unlike the other two methods that change the list: a known name
        // seen at a new address adds nothing, and its stored password is kept.
        if (known.contains(ssid))
            continue;
        list.append(QVariantMap{{kSsid, ssid}, {kPassword, QString()}, {kShow, false}, {kMac, bssid}});
    }
    oldDict.insert(kWifi, list);
    writeStore(oldDict);
}

// Stores the password of a network under its name and address. An existing entry keeps its show
// flag; a new one starts with the password hidden.
void WIFIService::addJoinedNetwork(QVariantMap &oldDict, const QString &ssid, const QString &macAddress,
                                   const QString &password)
{
    if (oldDict.value(kWifi).typeId() != QMetaType::QVariantList)
        return;
    QVariantList list = oldDict.value(kWifi).toList();
    bool found = false;
    for (QVariant &element : list) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap e = element.toMap();
        if (text(e, kSsid) == ssid && text(e, kMac) == macAddress) {
            e.insert(kPassword, password);
            element = e;
            found = true;
        }
    }
    if (!found)
        list.append(QVariantMap{{kSsid, ssid}, {kPassword, password}, {kShow, false}, {kMac, macAddress}});
    oldDict.insert(kWifi, list);
    writeStore(oldDict);
}

WIFIService::SsidMap WIFIService::getNeartByWIFI()
{
    SsidMap map;
    const WiFiInfo info;
    const auto networks = info.activityNetwork();
    if (!networks)
        return map;
    for (const WifiNetwork &n : *networks) {
        if (!n.ssid || !n.bssid || n.ssid->isEmpty())
            continue;
        // A repeated name keeps its first position but takes the latest address: A/1, B/2, A/3
        // gives A/3, B/2.
        auto it = std::find_if(map.begin(), map.end(), [&](const auto &p) { return p.first == *n.ssid; });
        if (it != map.end())
            it->second = *n.bssid;
        else
            map.append({*n.ssid, *n.bssid});
    }
    return map;
}

void WIFIService::getNearbyWIFI(WIFIInfos *wifiInfos)
{
    if (!wifiInfos)
        return;
    getNearbyWIFI(wifiInfos, getNeartByWIFI());
}

// Builds the nearby rows in scan order, reusing the stored row where the name is known so that its
// password comes along. The rows of plistCategory must not be null.
void WIFIService::getNearbyWIFI(WIFIInfos *wifiInfos, const SsidMap &nearby)
{
    if (!wifiInfos)
        return;
    QHash<QString, WIFIInfos::Row> index;
    for (const auto &row : wifiInfos->plistCategory) {
        // Marks all stored rows, including those the scan did not find.
        row->kind = WIFIInfos::wifiCateogry::Nearby;
        // With several stored rows of one name, the last one wins.
        index.insert(row->ssid, row);
    }
    QList<WIFIInfos::Row> rows;
    for (const auto &[ssid, bssid] : nearby) {
        if (const auto row = index.value(ssid))
            rows.append(row);
        else
            rows.append(std::make_shared<WIFIInfos::wifiCateogry>(ssid, defaultPasswod, false, bssid,
                                                                  WIFIInfos::wifiCateogry::Nearby));
    }
    wifiInfos->nearybyWIFICategory = rows;
}

void WIFIService::getHistoryWIFI(const DeleteFilesProgressRef &protocols)
{
    HelperOperations::wifiInfo(protocols);
}

// With a history list, builds rows in its order and adds unknown names to the store; without one,
// the stored rows themselves serve as the history.
void WIFIService::getHistoryWIFI(WIFIInfos *wifiInfos, const std::optional<SsidMap> &historyWIFI)
{
    if (!wifiInfos)
        return;
    QHash<QString, WIFIInfos::Row> index;
    for (const auto &row : wifiInfos->plistCategory)
        index.insert(row->ssid, row);
    QList<WIFIInfos::Row> rows;
    if (historyWIFI) {
        for (const auto &[ssid, bssid] : *historyWIFI) {
            if (const auto row = index.value(ssid)) {
                // The row is shared, so one that is also in the nearby list changes there too.
                // Whichever of the nearby and history calls runs last decides its kind.
                row->kind = WIFIInfos::wifiCateogry::History;
                rows.append(row);
            } else {
                rows.append(std::make_shared<WIFIInfos::wifiCateogry>(ssid, QString(), false, bssid,
                                                                      WIFIInfos::wifiCateogry::History));
            }
        }
        // The file is read afresh, so the additions build on its current content. plistCategory is
        // not extended here, and a failed read just skips the storing.
        auto [dict, ok, message] = decrytWifiPlistInfo();
        if (ok)
            addPlistDictonary(dict, *historyWIFI);
    } else {
        for (const auto &row : wifiInfos->plistCategory)
            rows.append(std::make_shared<WIFIInfos::wifiCateogry>(row->ssid, row->password, row->isShowPassword,
                                                                  row->macAddress, WIFIInfos::wifiCateogry::History));
    }
    wifiInfos->historyWIFICategory = rows;
}

// The callback gets empty text both when there is no backend and when no secret is found. Without
// a backend it runs before this method returns.
void WIFIService::getWIFIPassword(const QString &ssid, std::function<void(QString)> done)
{
    const auto backend = WiFiInfo::defaultBackend();
    if (!backend) {
        done(QString());
        return;
    }
    backend->savedSecret(ssid,
                         [done = std::move(done)](std::optional<QString> secret) { done(secret.value_or(QString())); });
}

// Empty text means the network may be joined; joinWIFI uses it as the test as well as the message.
QString WIFIService::unsupportedJoinText(const QString &ssid, WifiKeyManagement kind)
{
    switch (kind) {
    case WifiKeyManagement::Enterprise:
        return QStringLiteral("\u201c%1\u201d asks for an 802.1X sign-in (WPA Enterprise), which cannot be set up "
                              "here. Join it from the system's network settings.")
            .arg(ssid);
    case WifiKeyManagement::Unknown:
        return QStringLiteral("\u201c%1\u201d uses a kind of security that cannot be joined here. Join it from the "
                              "system's network settings.")
            .arg(ssid);
    default: return {};
    }
}

// Tries the network on each interface that sees it. True needs at least one such interface and no
// refusal or failure on any: if one joins and another fails, the result is false although
// joinedAddress has been filled.
bool WIFIService::joinWIFI(const QString &ssid, const QString &password, QString *joinedAddress, QString *failure)
{
    const WiFiInfo info;
    bool seen = false;
    bool result = true;
    QString prepared = password;
    // Removes a single trailing newline, as pasted or entered text may carry; other white space
    // may belong to the password.
    if (prepared.endsWith(QLatin1Char('\n')))
        prepared.chop(1);
    for (const WifiInterfaceState &state : info.interfaces) {
        const auto networks = info.backend()->scan(state.interfaceName);
        if (!networks)
            continue;
        std::optional<WifiNetwork> match;
        for (const WifiNetwork &n : *networks) {
            // The search does not stop at the first hit, so the last entry of that name is used,
            // as in getNeartByWIFI.
            if (n.ssid == ssid)
                match = n;
        }
        if (!match)
            continue;
        seen = true;
        // A network that reports no key management is treated as PSK and so is attempted, while
        // Enterprise and Unknown are refused before the backend is asked.
        if (const QString refusal = unsupportedJoinText(ssid, match->keyManagement.value_or(WifiKeyManagement::PSK));
            !refusal.isEmpty()) {
            if (failure)
                *failure = refusal;
            result = false;
            // A refusal on one interface does not stop the others from being tried.
            continue;
        }
        if (!info.backend()->associate(state.interfaceName, *match, prepared))
            result = false;
        else if (joinedAddress)
            *joinedAddress = match->bssid.value_or(QString());
    }
    // A network no interface sees was not joined.
    return seen && result;
}
