#include "fs/ComparedTwins.h"

#include "privileged/HelperMessage.h"

#include <QJsonArray>

namespace {

// Paths are the file system's bytes, which need not be UTF-8: each byte
// outside the unreserved set travels as its escape.
QString textOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding("/"));
}

std::optional<QByteArray> bytesOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return std::nullopt;
    return QByteArray::fromPercentEncoding(text.toLatin1());
}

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

QJsonObject statToJson(const SeenStat &stat)
{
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

std::optional<SeenStat> statFromJson(const QJsonValue &value)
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
    if (object.contains(QStringLiteral("birth"))) {
        stat.birth = timeFrom(object.value(QStringLiteral("birth")));
        if (!stat.birth)
            return std::nullopt;
    }
    return stat;
}

std::shared_ptr<const ComparedTwins::Held> held(const QByteArray &place)
{
    std::optional<OpenedItem> opened = OpenedItem::open(place);
    if (!opened)
        return nullptr;
    return std::make_shared<const ComparedTwins::Held>(ComparedTwins::Held{place, std::move(*opened)});
}

} // namespace

QJsonObject ComparedTwins::Record::toJson() const
{
    QJsonArray entries;
    for (const OpenedItem::Compared &pair : compared)
        entries.append(QJsonObject{{QStringLiteral("below"), textOf(pair.below)},
                                   {QStringLiteral("ticked"), statToJson(pair.a)},
                                   {QStringLiteral("kept"), statToJson(pair.b)}});
    return {{QStringLiteral("kept"), textOf(keptPlace)},
            {QStringLiteral("ticked"), textOf(tickedPlace)},
            {QStringLiteral("entries"), entries}};
}

std::optional<ComparedTwins::Record> ComparedTwins::Record::fromJson(const QJsonObject &object)
{
    const auto kept = bytesOf(object.value(QStringLiteral("kept")));
    const auto ticked = bytesOf(object.value(QStringLiteral("ticked")));
    const QJsonValue entries = object.value(QStringLiteral("entries"));
    if (!kept || !ticked || !kept->startsWith('/') || !ticked->startsWith('/') || !entries.isArray())
        return std::nullopt;
    Record record{*kept, *ticked, {}};
    for (const QJsonValue &entry : entries.toArray()) {
        const QJsonObject pair = entry.toObject();
        const auto below = bytesOf(pair.value(QStringLiteral("below")));
        const auto a = statFromJson(pair.value(QStringLiteral("ticked")));
        const auto b = statFromJson(pair.value(QStringLiteral("kept")));
        if (!entry.isObject() || !below || !a || !b)
            return std::nullopt;
        record.compared.append({*below, *a, *b});
    }
    // A comparison always has its two items themselves.
    if (record.compared.isEmpty() || !record.compared.constFirst().below.isEmpty())
        return std::nullopt;
    return record;
}

ComparedTwins::ComparedTwins(std::shared_ptr<const Held> kept, std::shared_ptr<const Held> ticked,
                             const QList<OpenedItem::Compared> &compared)
    : m_kept(std::move(kept)), m_ticked(std::move(ticked)), m_compared(compared)
{
    for (const OpenedItem::Compared &pair : compared)
        m_pairs.insert(pair.below, pair);
}

std::optional<ComparedTwins> ComparedTwins::reopen(const Record &record, Verdict *why)
{
    auto kept = held(record.keptPlace);
    auto ticked = kept ? held(record.tickedPlace) : nullptr;
    if (!ticked) {
        if (why)
            *why = kept ? Verdict::TickedChanged : Verdict::KeptChanged;
        return std::nullopt;
    }
    return ComparedTwins(std::move(kept), std::move(ticked), record.compared);
}

ComparedTwins::Record ComparedTwins::record() const
{
    return {m_kept->place, m_ticked->place, m_compared};
}

ComparedTwins::Verdict ComparedTwins::keptThroughout() const
{
    if (!m_kept->item.stillAt(m_kept->place))
        return Verdict::KeptChanged;
    for (const OpenedItem::Compared &pair : m_compared)
        if (!keptAsCompared(pair))
            return Verdict::KeptChanged;
    return Verdict::Holds;
}

ComparedTwins::Verdict ComparedTwins::entry(const QByteArray &below, const SeenStat &now) const
{
    const auto pair = m_pairs.constFind(below);
    if (pair == m_pairs.cend() || !pair->a.sameItemAs(now) || !tickedAsCompared(*pair))
        return Verdict::TickedChanged;
    if (!m_kept->item.stillAt(m_kept->place) || !keptAsCompared(*pair))
        return Verdict::KeptChanged;
    return Verdict::Holds;
}

bool ComparedTwins::keptAsCompared(const OpenedItem::Compared &pair) const
{
    const std::optional<SeenStat> now = m_kept->item.statBelow(pair.below);
    return now && pair.b.sameItemAs(*now);
}

bool ComparedTwins::tickedAsCompared(const OpenedItem::Compared &pair) const
{
    if (!m_ticked->item.stillAt(m_ticked->place))
        return false;
    const std::optional<SeenStat> now = m_ticked->item.statBelow(pair.below);
    return now && pair.a.sameItemAs(*now);
}
