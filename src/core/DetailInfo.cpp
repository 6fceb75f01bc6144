#include "core/DetailInfo.h"

#include <QTimeZone>

QDateTime scanrecords::distantPast()
{
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return past;
}

DetailInfo::DetailInfo(Init init)
    : state(init.state), findex(init.findex), title(std::move(init.title)), icon(std::move(init.icon)),
      image(std::move(init.image)), size(init.size), color(init.color), kind(init.kind), date(std::move(init.date)),
      url(std::move(init.url)), description(std::move(init.description)), isHidden(init.isHidden),
      canModify(init.canModify), childrenInfos(init.childrenInfos), children(std::move(init.children)),
      id(std::move(init.id)), hashValue(init.findex)
{}
