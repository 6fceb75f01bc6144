/*
 * Fills a new container: the given rows go into wifiCategory, and one Header row is made for each
 * title, in title order.
 */
#include "engines/wifi/WIFIInfos.h"

#include <utility>

WIFIInfos::wifiCateogry::wifiCateogry(QString ssid, QString password, bool isShowPassword, QString macAddress,
                                      qint64 kind)
    : ssid(std::move(ssid)), password(std::move(password)), isShowPassword(isShowPassword),
      macAddress(std::move(macAddress)), kind(kind)
{}

WIFIInfos::WIFIInfos(QList<Row> categoy) : wifiCategory(std::move(categoy))
{
    // These rows carry just a title and the Header kind; the remaining lists stay empty until
    // others fill them.
    for (const QString &title : headWIFIName())
        headWIFICateogry.append(
            std::make_shared<wifiCateogry>(title, QString(), false, QString(), wifiCateogry::Header));
}

const QStringList &WIFIInfos::headWIFIName()
{
    static const QStringList names{QStringLiteral("Nearby WiFi"), QStringLiteral("History WiFi")};
    return names;
}
