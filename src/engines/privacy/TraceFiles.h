#pragma once

#include "core/ImageRef.h"
#include "fs/CheckedRemoval.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The file work of the privacy engine. Paths named by a browser's own data
// (download targets, local-storage rows) are outside input: removals never
// follow a symbolic link, downloaded files must be regular files, and
// local-storage entries are removed only inside their storage folder.
class TraceFiles
{
public:
    TraceFiles() = delete;

    struct Facts {
        qint64 size = 0;
        QDateTime modified; // invalid when unreadable
        bool isDirectory = false;
        bool isRegular = false;
    };

    // The entry itself (a link is not followed); nothing when it does not exist.
    static std::optional<Facts> facts(const QString &path);
    // The user may remove the entry: it exists and its folder lets us unlink it.
    static bool isDeletable(const QString &path);

    // The entry at `path` lies strictly inside `root` (its folder, links
    // resolved, is `root` or below it; the entry itself is not resolved).
    // A root that is itself a link has nothing inside it: the link is not
    // followed to another folder.
    static bool isInside(const QString &root, const QString &path);

    // Removes a regular file; refuses folders, links and anything else.
    static bool removeRegularFile(const QString &path);
    // A file a browser recorded by its path: an absolute path with no "." or
    // ".." step, naming a regular file (not a link) in the very folder the
    // path names, once that folder's links are resolved.
    static bool isRecordedFile(const QString &path);
    // Removes such a file, checked again as it is unlinked from its folder
    // (a path that no longer names it: skipped as changed).
    // `freed` (when given) gains the bytes that left the disk: the file's
    // blocks when this was its last name.
    static CheckedRemoval::Result removeRecordedFile(const QString &path, qint64 *freed = nullptr);
    // A folder itself, not a link to one, nor reached through a link below
    // the home (see fsinternal::lookAtRoot).
    static bool isRealFolder(const QString &path);
    // Removes the entry at `path` (a folder with everything in it) when it lies
    // strictly inside `root`; nothing below it is reached through a link.
    // `freed` (when given) gains the blocks of the files whose last name went
    // and of the folders removed, also of what went before a failure.
    static CheckedRemoval::Result removeInside(const QString &root, const QString &path, qint64 *freed = nullptr);
    // The same for a companion file that may not exist: absent counts as removed.
    static CheckedRemoval::Result removeCompanionInside(const QString &root, const QString &path,
                                                        qint64 *freed = nullptr);
    // The blocks (st_blocks x 512) the regular file at `path` holds; 0 when
    // there is none (a link is not followed).
    static qint64 allocatedBytes(const QString &path);

    // A file a browser downloaded: the regular file at `path`, which must lie
    // below the download folder `downloads` and be reached from it without
    // following a link on the way. Nothing otherwise.
    static std::optional<Facts> downloadedFile(const QString &downloads, const QString &path);

    // Whether the browser that keeps the link `lockLink` runs now: the link
    // exists and does not name a process of this machine that has ended
    // (target "<host>:+<pid>" for Firefox, "<host>-<pid>" for Chrome).
    static bool browserRunning(const QString &lockLink);

    // Bytes of the regular files below a folder, links not followed.
    static qint64 folderSize(const QString &path);

    // The file's picture: the icon-theme name of its type.
    static ImageRef effectiveIcon(const QString &path);
    // A picture of the bundle by name ("images/<name>.svg" or ".png"); empty when absent.
    static ImageRef bundleImage(const QString &name);
};
