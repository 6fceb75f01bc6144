#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "core/Service.h"
#include "engines/clean/CleanOutcome.h"
#include "engines/clean/CleanServiceProtocol.h"

#include <QList>
#include <QStringList>

#include <functional>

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

    // A checked copy the duplicate clean left in place, and why.
    using SkippedCopy = CleanOutcome::LeftCopy;

    // The sets go one at a time. Just before a copy goes it is checked again
    // against the scan (size, date) and, byte for byte, against a copy of its
    // set that stays, held open from the set's first removal to its last; a
    // copy that fails is left in place. The kept copy is looked at again
    // after that comparison, and both copies together at each unlink of the
    // copy's removal, last, on the descriptors held (each still at its
    // place, and each file of either as it was compared), and a folder
    // copy loses only what was compared: anything else found in it, or any
    // change, leaves it and is told. A set with an unchecked copy keeps
    // all its copies when none of its unchecked ones is still there as the
    // scan saw it, outside every checked folder. A set whose checked copy
    // lies inside another checked copy goes after that one's set. A copy the
    // user may not delete goes to the helper only from inside a home folder
    // or a mounted volume, its request naming the comparison, which the
    // helper vouches for at each of its own unlinks as the clean does in
    // process (ComparedTwins). The copies left, each once with its reason,
    // are part of the clean's one outcome (CleanOutcome::copiesLeft).
    // Tests only: called on the clean's thread right after a checked copy
    // (at `ticked`) was compared with a kept one; before the last look at
    // each unlink its removal makes (`ticked` is then the entry about to go:
    // the copy or a path inside it); and, for a copy the helper removes,
    // after the clean's last look at it, as its request is made: so a test
    // can change the disk at exactly that step.
    enum class DeedStep { Compared, Unlinking, Requested };
    using DeedHook = std::function<void(DeedStep step, const QString &ticked)>;
    static void setDeedHookForTesting(DeedHook hook);

    static void multipleSameFileCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                           const CleanServiceRef &cleanService);
    // How many contents the checked copies would remove entirely: sets whose
    // every copy is checked or lies inside a checked copy of another set.
    static qsizetype contentsLostEntirely(const QList<CategoryInfo> &categoryInfo);
    // The checked copies of the sets, each once.
    static QList<DetailInfoRef> checkedCopies(const QList<CategoryInfo> &categoryInfo);
    // The bytes of those `checked` copies that no set of `after` lists any
    // more; a copy inside another one counted is not counted again.
    static qint64 removedSize(const QList<DetailInfoRef> &checked, const QList<CategoryInfo> &after);
    // True when two files or folders, each reached without a link on the
    // way, hold the same bytes (folders: the same names, kinds and file
    // contents throughout; links compared by target).
    static bool sameContent(const QString &a, const QString &b);
    // True for a path the helper may be asked to delete: inside a home
    // folder or a mounted volume, never one of the system's own folders.
    static bool helperMayDelete(const QString &path);
    static void LargeAndOldFilesCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                           const CleanServiceRef &cleanService);
    static void SimilarCleanModel(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                                  const CleanServiceRef &cleanService);

    // Drops removed records and children, recomputes each group's check mark
    // and size from what is left; renumbers nothing (the screen rebuilds).
    static void removeCategory(HelpToolCleanManager &helpToolCleanManager);

    static qint64 getTotalSizeInChildren(const QList<DetailInfoRef> &details);
};
