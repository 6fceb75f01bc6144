#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Property lists (XML and binary) as QVariant trees: dict -> QVariantMap,
// array -> QVariantList, string -> QString, integer -> qint64, real -> double,
// bool -> bool, date -> QDateTime (UTC), data -> QByteArray.
class PropertyList
{
public:
    static std::optional<QVariant> fromData(const QByteArray &data);
    static std::optional<QVariant> readFile(const QString &path);

    static QByteArray toXml(const QVariant &value);
};
