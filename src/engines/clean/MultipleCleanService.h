#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "core/Service.h"
#include "engines/clean/CleanServiceProtocol.h"

#include <QList>

class HelpToolCleanManager;

// The clean of the result screens whose records sit in several places:
// duplicate groups (listed in the all-files category and again by kind),
// large and old files (one file in a size and an age category) and groups of
// similar pictures (a category each). Each checked record is queued once and
// carried with its entry, so a list rebuilt in the meantime cannot make a
// position name another file. Class-level members only.
class MultipleCleanService : public Service
{
public:
    MultipleCleanService() = delete;

    static void multipleSameFileCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                           const CleanServiceRef &cleanService);
    static void LargeAndOldFilesCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                           const CleanServiceRef &cleanService);
    static void SimilarCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                  const CleanServiceRef &cleanService);

    // Drops removed records and children, recomputes each group's check mark
    // and size from what is left; renumbers nothing (the screen rebuilds).
    static void removeCategory(HelpToolCleanManager &helpToolCleanManager);

    static qint64 getTotalSizeInChildren(const QList<DetailInfoRef> &details);
};
