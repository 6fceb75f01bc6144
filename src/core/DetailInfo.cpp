/*
 * Builds scan records and turns their compact child rows into full records on first need.
 */
#include "core/DetailInfo.h"

#include <QTimeZone>

QDateTime scanrecords::distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return past;
}

// The hash starts as findex, so records that compare equal also hash alike until someone renumbers
// them.
DetailInfo::DetailInfo(Init init)
    : title(std::move(init.title)), icon(std::move(init.icon)), description(std::move(init.description)),
      children(std::move(init.children)), childrenInfos(init.childrenInfos), findex(init.findex), size(init.size),
      hashValue(init.findex), date(std::move(init.date)), url(std::move(init.url)), id(std::move(init.id)),
      image(std::move(init.image)), state(init.state), color(init.color), kind(init.kind), isHidden(init.isHidden),
      canModify(init.canModify)
{}

const QList<DetailInfoRef> &DetailInfo::madeChildren()
{
    if (unmadeChildren) {
        // A mixed mark comes from children that are marked one by one, so made.
        Q_ASSERT(state != -1);
        children = unmadeChildren->make(state == 1 ? 1 : 0);
        // Dropping the rows makes later calls return these same records, so marks set on them are
        // kept.
        unmadeChildren.reset();
    }
    return children;
}
