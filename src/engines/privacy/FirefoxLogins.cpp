/*
 * Turns a logins file into a JSON object and back into bytes, and yields entry ids only when they
 * are whole numbers.
 */
#include "engines/privacy/FirefoxLogins.h"

#include <QFile>
#include <QJsonDocument>

std::optional<QJsonObject> FirefoxLogins::read(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

std::optional<QJsonObject> FirefoxLogins::parse(const QByteArray &bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // Broken JSON gives a null document, which is no object, so it ends here too.
    if (!doc.isObject() || !doc.object().value(QStringLiteral("logins")).isArray())
        return std::nullopt;
    return doc.object();
}

std::optional<qint64> FirefoxLogins::entryId(const QJsonValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    const QJsonValue id = entry.toObject().value(QStringLiteral("id"));
    if (!id.isDouble())
        return std::nullopt;
    const qint64 n = id.toInteger();
    // For an id of 2.5 toInteger gives its default 0, which differs from 2.5: refused.
    if (double(n) != id.toDouble())
        return std::nullopt;
    return n;
}

QByteArray FirefoxLogins::bytes(const QJsonObject &root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
