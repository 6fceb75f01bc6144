#pragma once

#include "core/SeenStat.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>

// The one road by which a listed item is deleted. Just before the deed the
// item's folder is opened one component at a time without following a link,
// the item is looked at there (not following a link either) and compared
// with what the scan saw; only then is it unlinked relative to that folder.
// A folder is emptied from its own descriptor, never by path, and never
// below a mount point (MountBoundary::beginsMount): what another mount
// holds inside it stays (as `rm --one-file-system` leaves it), while a btrfs
// subvolume that is not mounted goes as part of its folder. Nothing is
// removed where a view of a folder shown elsewhere lies on the item's way
// from the home or "/" (LinkFreePath::viewOnTheWay): its entries are that
// folder's; only an item found below a root the user named
// (SeenStat::namedRoot) is the user's whatever mount that root is. The
// remover knows its own deeds: the link count and status-change time its
// own unlink of one name gave the file's other names are no change.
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
        // A folder on the item's way (its own folder, or one above it) shows
        // another folder mounted there: the item is that folder's, and stays.
        InAView,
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
        // The deed was tried: a failure after this may have taken part of it.
        bool begun = false;
        // InAView: the folder that is the view (its mount point).
        QByteArray view{};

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

    // What a caller adds to the checks, asked at the deed: the helper's
    // folders a system cannot lose and the package manager's files, or the
    // duplicate clean's kept copy.
    struct Conditions {
        // Refuses the item `name` (status `item`) in its open folder `folder`
        // (status `folderStatus`); the item stays, told as not permitted.
        std::function<bool(int folder, const QByteArray &name, const struct stat &item,
                           const struct stat &folderStatus)>
            refusesItem;
        // Refuses a folder met inside a tree: it stays with all it holds.
        std::function<bool(const struct stat &folder)> refusesFolder;
        Vouch vouch;
    };
    static Result remove(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect,
                         const Conditions &conditions);

    // What the road judges of the item at `path` (seen as `seen`, or none),
    // the entry `name` of the open folder `parent` (status `parentStatus`),
    // at the deed, once the entry is known to be the listed item (status
    // `item`): a view on the way to it, the place it lies in and the
    // caller's conditions. None when it may go. Whoever destroys an item's
    // content before its unlink asks this first.
    static std::optional<Result> refusalAt(int parent, const QByteArray &path, const std::optional<SeenStat> &seen,
                                           const QByteArray &name, const struct stat &item,
                                           const struct stat &parentStatus, const Conditions &conditions);

    // Moves the entry `name` of the open folder `from` into the open folder
    // `to` under the same name, when it is still the item of status
    // `expected` (device and inode) and no mount; never replaces an entry.
    static Result moveAt(int from, const QByteArray &name, const struct stat &expected, int to);
    // Removes the folder at `path` (bytes), reached without links, only when
    // it is empty: what came into it since stays, and so does it.
    static Result removeEmptyFolder(const QByteArray &path);
    // Removes the folder `name` of the open folder `parent` when it is still
    // the folder of status `expected` and empty.
    static Result removeEmptyFolderAt(int parent, const QByteArray &name, const struct stat &expected);

    // The same checks without the deed, for an item another process is to
    // delete. Outcome Removed here means "still the listed item". A folder
    // this user may not even look into is passed as listed: there is nothing
    // to compare it with.
    static Result check(const QByteArray &path, const std::optional<SeenStat> &seen, Expect expect);

    // Short English text for a reason, for logs and lists of skipped items.
    static QString text(Reason reason);
};
