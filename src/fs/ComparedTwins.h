#pragma once

#include "core/SeenStat.h"
#include "fs/OpenedItem.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>

#include <memory>
#include <optional>

// What a duplicate's ticked copy's removal relies on once it was compared
// byte for byte with a kept copy: every entry of it is one that was
// compared (the same file, not written since), and its twin in the kept
// copy is still as it was compared, both copies still at their places.
// Asked after the comparison and at each unlink, where both copies are
// looked at again, together, on the descriptors held: the removal's own
// look at the entry was taken before. The same rule holds in the helper,
// which gets the comparison as a record and holds both copies itself.
class ComparedTwins
{
public:
    enum class Verdict { Holds, TickedChanged, KeptChanged };

    // A copy held open, and where it was found.
    struct Held {
        QByteArray place;
        OpenedItem item;
    };

    // What a comparison saw, for another process to vouch for: the places
    // of both copies and each pair of entries compared (OpenedItem::Compared:
    // `a` the ticked side, `b` the kept one).
    struct Record {
        QByteArray keptPlace;
        QByteArray tickedPlace;
        QList<OpenedItem::Compared> compared;

        // As a request carries it; none from anything that is not one, whole.
        QJsonObject toJson() const;
        static std::optional<Record> fromJson(const QJsonObject &object);
    };

    ComparedTwins(std::shared_ptr<const Held> kept, std::shared_ptr<const Held> ticked,
                  const QList<OpenedItem::Compared> &compared);
    // Both copies opened again at their places, as the record names them;
    // what was opened is judged at each look, so a copy replaced since the
    // comparison shows there. None when either is not there to open.
    static std::optional<ComparedTwins> reopen(const Record &record, Verdict *why = nullptr);

    Record record() const;

    // The kept side throughout, as right after the comparison.
    Verdict keptThroughout() const;
    // One entry of the ticked copy (its path below the copy, "" for the
    // copy itself, and what is there now), about to be unlinked.
    Verdict entry(const QByteArray &below, const SeenStat &now) const;

private:
    bool keptAsCompared(const OpenedItem::Compared &pair) const;
    bool tickedAsCompared(const OpenedItem::Compared &pair) const;

    std::shared_ptr<const Held> m_kept;
    std::shared_ptr<const Held> m_ticked;
    QList<OpenedItem::Compared> m_compared; // in the comparison's order
    QHash<QByteArray, OpenedItem::Compared> m_pairs;
};
