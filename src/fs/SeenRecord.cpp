/*
 * Writes a path or the state of an item as JSON and reads it back, strictly enough that a damaged
 * record is refused rather than half read. toJson and fromJson are a pair: a key name or number
 * form changed in one must change in the other. Both write and read times as [seconds,
 * nanoseconds] through the local helpers, and a failed part anywhere makes the whole result empty.
 */
#include "fs/SeenRecord.h"

#include "privileged/HelperMessage.h"

#include <QJsonArray>

namespace {

using privileged::integerOf;

QJsonArray timeOf(qint64 sec, qint64 nsec)
{
    return {sec, nsec};
}

std::optional<std::pair<qint64, qint64>> timeFrom(const QJsonValue &value)
{
    const QJsonArray pair = value.toArray();
    if (!value.isArray() || pair.size() != 2)
        return std::nullopt;
    const auto sec = integerOf(pair.at(0));
    const auto nsec = integerOf(pair.at(1));
    if (!sec || !nsec)
        return std::nullopt;
    return std::pair(*sec, *nsec);
}

} // namespace

namespace SeenRecord {

QString pathText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding("/"));
}

std::optional<QByteArray> pathBytes(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // toLatin1() would turn a character beyond Latin-1 into "?", and so name another path; a text
    // with such a character is refused before that.
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    return QByteArray::fromPercentEncoding(text.toLatin1());
}

QJsonObject toJson(const SeenStat &stat)
{
    // The unsigned device and inode numbers pass through qint64, which fromJson casts back: 2^64 -
    // 1 is written as -1.
    QJsonObject object{{QStringLiteral("type"), qint64(stat.type)},
                       {QStringLiteral("dev"), qint64(stat.dev)},
                       {QStringLiteral("ino"), qint64(stat.ino)},
                       {QStringLiteral("size"), stat.size},
                       {QStringLiteral("mtime"), timeOf(stat.mtimeSec, stat.mtimeNsec)},
                       {QStringLiteral("ctime"), timeOf(stat.ctimeSec, stat.ctimeNsec)}};
    if (stat.birth)
        object.insert(QStringLiteral("birth"), timeOf(stat.birth->first, stat.birth->second));
    return object;
}

std::optional<SeenStat> fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto type = integerOf(object.value(QStringLiteral("type")));
    const auto dev = integerOf(object.value(QStringLiteral("dev")));
    const auto ino = integerOf(object.value(QStringLiteral("ino")));
    const auto size = integerOf(object.value(QStringLiteral("size")));
    const auto mtime = timeFrom(object.value(QStringLiteral("mtime")));
    const auto ctime = timeFrom(object.value(QStringLiteral("ctime")));
    if (!type || !dev || !ino || !size || !mtime || !ctime)
        return std::nullopt;
    SeenStat stat;
    stat.type = quint32(*type);
    stat.dev = quint64(*dev);
    stat.ino = quint64(*ino);
    stat.size = *size;
    stat.mtimeSec = mtime->first;
    stat.mtimeNsec = mtime->second;
    stat.ctimeSec = ctime->first;
    stat.ctimeNsec = ctime->second;
    // A missing birth time is allowed, but a malformed one refuses the record, so it is not
    // mistaken for an item without one.
    if (object.contains(QStringLiteral("birth"))) {
        stat.birth = timeFrom(object.value(QStringLiteral("birth")));
        if (!stat.birth)
            return std::nullopt;
    }
    return stat;
}

} // namespace SeenRecord
