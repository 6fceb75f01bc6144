#pragma once

#include "engines/wifi/WIFIInfos.h"
#include "platform/WifiTypes.h"
#include "privileged/DeleteFilesProgressProtocol.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <tuple>

// The saved Wi-Fi store and the network operations of the Wi-Fi tool.
//
// The store, "wifiInfo.plist" in the application's data folder, is one
// property list sealed whole in the password-based container. Its key is a
// random secret of this installation kept in a 0600 file beside it; the old
// built-in passphrase (setting "wifiPassword", default 918) only opens a
// store written with it, and the next write seals it under the new key.
// Everything runs on the caller's (main) thread.
class WIFIService
{
public:
    WIFIService() = delete;

    using SsidMap = QList<QPair<QString, QString>>; // SSID -> BSSID, in order

    static const QString defaultPasswod;         // "------"
    static const QString defaultAsteriskPasword; // "******"

    // Where the store lives and where its template is; the defaults are the
    // application's data folder and the bundle's "WIFI.plist".
    static void setLocations(const QString &folder, const QString &templatePath);
    static QString wifiInfoPath();
    static QString wifiTempInfoPath();
    static QString keyPath();

    static bool hadWIFIPlist();
    static std::pair<bool, QString> createWIFIPlist();
    static std::tuple<QVariantMap, bool, QString> decrytWifiPlistInfo();
    static std::pair<bool, QString> encryptPlist(const QByteArray &dataPlist);
    static void removeTempPath();
    static QList<WIFIInfos::Row> handleDictonary(const QVariantMap &info);
    static void updatePlistDictonary(QVariantMap &oldDict, const WIFIInfos::Row &category);
    static void addPlistDictonary(QVariantMap &oldDict, const SsidMap &newHistoryRecord);
    // A network joined: its SSID, the address of the access point joined
    // and the password, each under its own key; an entry with that SSID and
    // address gets the password.
    static void addJoinedNetwork(QVariantMap &oldDict, const QString &ssid, const QString &macAddress,
                                 const QString &password);

    // Nearby: the stored rows in range, and new rows for the others.
    static void getNearbyWIFI(WIFIInfos *wifiInfos);
    // The same merge for a scan already made (a scan takes long: screens
    // make it on a worker and merge on their own thread).
    static void getNearbyWIFI(WIFIInfos *wifiInfos, const SsidMap &nearby);
    static SsidMap getNeartByWIFI();
    // History: asks the helper (operation 16, module index -1); the answer
    // reaches `protocols` only, matched by the request's id.
    static void getHistoryWIFI(const DeleteFilesProgressRef &protocols);
    static void getHistoryWIFI(WIFIInfos *wifiInfos, const std::optional<SsidMap> &historyWIFI);

    // The password saved for `ssid`, given to `done` later: empty text when
    // none is saved.
    static void getWIFIPassword(const QString &ssid, std::function<void(QString)> done);
    // Joins `ssid`. False when no interface sees it or an association
    // fails; `joinedAddress` gets the BSSID joined. A network whose kind
    // cannot be joined here (802.1X sign-in, an unknown kind) is not
    // tried: `failure` gets the sentence that says so.
    static bool joinWIFI(const QString &ssid, const QString &password, QString *joinedAddress = nullptr,
                         QString *failure = nullptr);
    // That sentence for a network of `kind`; empty for a kind joined here.
    static QString unsupportedJoinText(const QString &ssid, WifiKeyManagement kind);

private:
    static QString passphrase();
    static void writeStore(const QVariantMap &dict);
};
