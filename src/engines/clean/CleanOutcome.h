#pragma once

#include "core/FeatureInfo.h"
#include "privileged/HelperFailure.h"

#include <QList>
#include <QStringList>

#include <optional>

// All a clean did, handed to its result screen once at its end: what is
// left listed, the bytes that left the disk, and what stayed and why. A
// screen tells it whole (TwoPaneResultFrame::tellOutcome), never in parts.
struct CleanOutcome {
    // The categories as the clean left them: what went is no longer listed,
    // and a record left in place lists what it still holds.
    QList<CategoryInfo> left;
    // Bytes that left the disk (a file that keeps another name elsewhere
    // frees nothing), the trash's bookkeeping of what went included.
    qint64 freed = 0;
    // Traces erased inside files that stay (a browser's database rows): they
    // free no block, so their number says what went.
    int erased = 0;
    // Listed items left in place because they changed since the scan.
    qint64 changed = 0;
    // Items left (in part) because another file system is mounted at them or
    // inside them; that mount and everything on it stayed.
    QStringList heldMounts;
    // Items left because a folder on their way (their own, or one above) is
    // a mount that shows another folder: the item and that folder.
    using InView = LeftInView;
    QList<InView> inViews;
    // Why items meant for the privileged helper stayed, when any did.
    std::optional<HelperFailure> helperFailure;
    // A ticked copy of a duplicate set that the clean left in place, and why.
    struct LeftCopy {
        enum class Reason {
            Changed,      // no longer the bytes, size or date the scan saw
            SystemFolder, // the user may not delete it and it lies outside every home and volume
            NoCopyKept,   // every copy meant to stay is gone, changed, or inside a checked folder
            KeptChanged,  // the copy it was compared with changed before it went: it stays
        };
        QString path;
        Reason reason;
    };
    // Of a duplicate clean: every ticked copy left, once, in the order left.
    QList<LeftCopy> copiesLeft;
    // What stayed for a reason of the screen's own (an application its
    // installer kept, and its leftovers with it): one translated line each.
    QStringList kept;

    // What stayed and why, one translated line each; empty when nothing did.
    QStringList notes() const;
    // Adds what a later part of the same clean did: `later` left the lists
    // as they now are.
    void add(const CleanOutcome &later);
    // The lines for the copies a duplicate clean left, by reason.
    static QStringList copiesLeftNotes(const QList<LeftCopy> &copies);
    // The line for an item left because a folder on its way is a view, or
    // (a root the scan left) a link: one text, whether the scan or the deed
    // left it. A view's line names the item once, the view when that is a
    // folder above it, and what the view shows, as the mount table tells it
    // now.
    static QString inViewNote(const InView &left);
    // One line per item left because another file system is mounted in it.
    static QStringList heldMountNotes(const QStringList &items);
};
