#pragma once

#include "core/DetailInfo.h"

#include <QUrl>

// Scan records of the tour's sample homes.
namespace tourrecords {

// A file found at `path`, named by its last component; the caller adds its
// date, kind or children and makes it.
inline DetailInfo::Init fileAt(qint64 findex, const QString &path, qint64 size, int state)
{
    DetailInfo::Init init{.state = state,
                          .findex = findex,
                          .title = path.section(QLatin1Char('/'), -1),
                          .size = size,
                          .description = {},
                          .childrenInfos = {}};
    init.url = QUrl::fromLocalFile(path);
    init.kind = DetailKind::File;
    return init;
}

} // namespace tourrecords
