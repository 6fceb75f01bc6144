#pragma once

#include <QByteArray>

#include <sys/stat.h>

// Removal and moves of items as root, by descriptor and without following
// symbolic links, so nothing outside the named item can be reached.
namespace FileRemoval {

// Removes the item; a folder with everything in it. Does not descend into
// another file system (whatever is mounted below stays, and the removal fails).
bool removeItem(const QByteArray &path);

// The item's own status (a link is not followed).
bool itemStatus(const QByteArray &path, struct stat *status);

// Whether the current user may remove the item: it exists and its folder is
// writable (false on a read-only file system).
bool isDeletable(const QByteArray &path);

// Moves `path` into the folder `targetFolder` under the same name; never
// replaces an item already there. With `create`, a missing target folder is
// made first (its own parent must exist).
bool moveInto(const QByteArray &path, const QByteArray &targetFolder, bool create);

} // namespace FileRemoval

namespace FileRemoval {
// Removes a single non-folder entry (a link itself, never its target).
// `size` gets the size of a regular file, 0 for anything else.
bool removeFile(const QByteArray &path, qint64 *size);
} // namespace FileRemoval
