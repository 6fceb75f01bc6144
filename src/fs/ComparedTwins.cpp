/*
 * Answers whether two compared copies still stand as they did when they were compared, and carries
 * that comparison to and from JSON. A record read by fromJson goes to reopen, which opens both
 * places afresh and keeps the recorded pairs. The verdicts then stat entries below the held items
 * and match them against those pairs, so the recorded stats, not the reopened files, are the
 * measure. Nothing is cached between calls: each verdict looks at the disk again.
 */
#include "fs/ComparedTwins.h"

#include "fs/SeenRecord.h"

#include <QJsonArray>

namespace {

using SeenRecord::pathBytes;
using SeenRecord::pathText;

// Null when the place cannot be opened. The shared pointer lets copies of a ComparedTwins use the
// same open item.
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
        entries.append(QJsonObject{{QStringLiteral("below"), pathText(pair.below)},
                                   {QStringLiteral("ticked"), SeenRecord::toJson(pair.a)},
                                   {QStringLiteral("kept"), SeenRecord::toJson(pair.b)}});
    return {{QStringLiteral("kept"), pathText(keptPlace)},
            {QStringLiteral("ticked"), pathText(tickedPlace)},
            {QStringLiteral("entries"), entries}};
}

// All or nothing: one malformed entry refuses the whole record, since a shortened list would leave
// a pair out of keptThroughout unnoticed. Both places must be absolute.
std::optional<ComparedTwins::Record> ComparedTwins::Record::fromJson(const QJsonObject &object)
{
    const auto kept = pathBytes(object.value(QStringLiteral("kept")));
    const auto ticked = pathBytes(object.value(QStringLiteral("ticked")));
    const QJsonValue entries = object.value(QStringLiteral("entries"));
    if (!kept || !ticked || !kept->startsWith('/') || !ticked->startsWith('/') || !entries.isArray())
        return std::nullopt;
    // Filled by position, kept before ticked; both are byte arrays, so a swap would still compile.
    Record record{*kept, *ticked, {}};
    for (const QJsonValue &entry : entries.toArray()) {
        const QJsonObject pair = entry.toObject();
        const auto below = pathBytes(pair.value(QStringLiteral("below")));
        const auto a = SeenRecord::fromJson(pair.value(QStringLiteral("ticked")));
        const auto b = SeenRecord::fromJson(pair.value(QStringLiteral("kept")));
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
    // The hash serves entry's lookup by path, while the list keeps the order for record. Should a
    // path come twice, the later pair wins here, but keptThroughout still checks both.
    for (const OpenedItem::Compared &pair : compared)
        m_pairs.insert(pair.below, pair);
}

std::optional<ComparedTwins> ComparedTwins::reopen(const Record &record, Verdict *why)
{
    auto kept = held(record.keptPlace);
    // The ticked copy is tried only once the kept one is open, so with both gone `why` says
    // KeptChanged. On success `why` is not written.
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
    // A path that was never compared counts as changed: with pairs "" and "a", asking for "b"
    // gives TickedChanged. The ticked side is judged first, so it is the one named when both have
    // changed.
    if (pair == m_pairs.cend() || !pair->a.sameItemAs(now) || !tickedAsCompared(*pair))
        return Verdict::TickedChanged;
    if (!m_kept->item.stillAt(m_kept->place) || !keptAsCompared(*pair))
        return Verdict::KeptChanged;
    return Verdict::Holds;
}

// Does not check that the kept copy is still at its place; both callers do that first.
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
