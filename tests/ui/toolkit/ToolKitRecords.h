/*
 * Builds the detail and category records that the toolkit tests work on.
 */
#pragma once

#include "core/FeatureInfo.h"

// Small records for the toolkit list tests.
namespace toolkittest {

// The title comes from findex, so findex 7 is titled "r7". The result is a shared reference,
// through which a test can later read changes made elsewhere.
inline DetailInfoRef record(qint64 findex, int state, qint64 size, QList<DetailInfoRef> children = {})
{
    DetailInfo::Init init{.state = state,
                          .findex = findex,
                          .title = QStringLiteral("r%1").arg(findex),
                          .size = size,
                          .description = {},
                          .childrenInfos = {}};
    init.children = std::move(children);
    return DetailInfo::make(std::move(init));
}

// State and size are stored as given and not worked out from the details, so a test can make them
// disagree.
inline CategoryInfo category(QList<DetailInfoRef> details, int state = 0, qint64 size = 0)
{
    CategoryInfo c;
    c.details = std::move(details);
    c.state = state;
    c.size = size;
    return c;
}

} // namespace toolkittest
