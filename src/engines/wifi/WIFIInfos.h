#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The rows of the Wi-Fi network lists and the container one screen holds.
// Rows are shared: the nearby and history lists hold the very rows of the
// store's list, so a change through one holder is seen by all.
class WIFIInfos
{
public:
    class wifiCateogry
    {
    public:
        enum Kind : qint64 { Stored = -1, Nearby = 0, History = 1, Header = 2 };

        wifiCateogry(QString ssid, QString password, bool isShowPassword, QString macAddress, qint64 kind);

        QString ssid;
        QString password;
        bool isShowPassword = false;
        QString macAddress;
        bool isConnect = false;
        qint64 kind = Stored;
    };
    using Row = std::shared_ptr<wifiCateogry>;

    explicit WIFIInfos(QList<Row> categoy);

    static const QStringList &headWIFIName();

    QList<Row> wifiCategory;
    QList<Row> plistCategory;
    QList<Row> nearybyWIFICategory;
    QList<Row> historyWIFICategory;
    QList<Row> headWIFICateogry;
    QHash<QString, QList<Row>> sameCateogry;
};

using WIFIInfosRef = std::shared_ptr<WIFIInfos>;
