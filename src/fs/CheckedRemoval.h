#pragma once

#include "core/SeenStat.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The one road by which a listed item is deleted. Just before the deed the
// item's folder is opened one component at a time without following a link,
// the item is looked at there (not following a link either) and compared
// with what the scan saw; only then is it unlinked relative to that folder.
// A folder is emptied from its own descriptor, never by path, and never
// below a mount point: what another file system holds inside it stays
// (as `rm --one-file-system` leaves it).
class CheckedRemoval
{
public:
    CheckedRemoval() = delete;

    enum class Outcome {
        Removed,
        Skipped, // the item is not what was listed: nothing was done to it
        Failed,  // it is what was listed, and (some of) it stays
    };
    enum class Reason {
        None,
        Changed,     // another kind, size, time or file than the scan saw
        Gone,        // nothing there any more
        ThroughLink, // a folder on the way is now a link (or no folder)
        NotPermitted,
        Other,
        // Another file system is mounted at the item or inside it: the mount
        // and everything on it were left, and so was the item.
        HoldsMount,
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        Reason reason = Reason::Other;
        int error = 0; // errno of a failure
        // Bytes that left the disk: the allocated blocks (st_blocks x 512) of
        // every file whose last name went, and of every folder removed; a
        // file with another name elsewhere frees nothing, a sparse file only
        // the blocks it holds.
        qint64 freed = 0;

        bool removed() const { return outcome == Outcome::Removed; }
        bool skipped() const { return outcome == Outcome::Skipped; }
        // A skip the user should hear of: the item is there but not as listed.
        bool skippedAsChanged() const { return skipped() && reason != Reason::Gone; }
    };

    // What a record without a seen stat tells of its item's kind.
    enum class Expect { Any, Folder, NotFolder };

    // Removes the item `seen` describes when it is still that item.
    static Result remove(const SeenStat &seen);
    // A record made by hand: the item at `path` (bytes), reached without
    // links and removed when its kind is the expected one.
    static Result remove(const QByteArray &path, Expect expect);
    // Either, as a record has it.
    static Result remove(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect);

    // Asked just before each unlink of a removal, with the entry's path below
    // the item ("" for the item itself) and what is there now: false leaves
    // that entry, and with it every folder holding it. A folder's whole tree
    // is asked once before anything of it goes, so one refused then is left
    // whole (Skipped, Changed); a refusal later leaves the rest (Failed, Changed).
    using Vouch = std::function<bool(const QByteArray &below, const SeenStat &now)>;
    static Result remove(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect,
                         const Vouch &vouch);

    // The same checks without the deed, for an item another process is to
    // delete. Outcome Removed here means "still the listed item". A folder
    // this user may not even look into is passed as listed: there is nothing
    // to compare it with.
    static Result check(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect);

    // Short English text for a reason, for logs and lists of skipped items.
    static QString text(Reason reason);

    // The folder at `path` (bytes), opened from "/" without following a link
    // at any level (O_RDONLY | O_DIRECTORY); -1 with errno set otherwise.
    static int openFolder(const QByteArray &path);
};
