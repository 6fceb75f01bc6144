#include "engines/privacy/FirefoxLogins.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

std::optional<QJsonObject> FirefoxLogins::read(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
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
    if (double(n) != id.toDouble())
        return std::nullopt;
    return n;
}

bool FirefoxLogins::write(const QString &path, const QJsonObject &root)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
