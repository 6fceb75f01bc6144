#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Firefox's saved-logins file "logins.json": a JSON object whose "logins"
// list holds one object per saved login, each with an integer "id".
class FirefoxLogins
{
public:
    FirefoxLogins() = delete;

    // The file's object when it is one and holds a "logins" list.
    static std::optional<QJsonObject> read(const QString &path);
    static std::optional<QJsonObject> parse(const QByteArray &bytes);
    static QJsonArray logins(const QJsonObject &root) { return root.value(QStringLiteral("logins")).toArray(); }
    // An entry's "id" when the entry is an object and the id a whole number.
    static std::optional<qint64> entryId(const QJsonValue &entry);
    // The object as the file holds it, compactly.
    static QByteArray bytes(const QJsonObject &root);
};
