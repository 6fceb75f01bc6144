#pragma once

#include "core/OwnedFd.h"

#include <QByteArray>
#include <QList>

#include <optional>

#include <fcntl.h>

// Opening a path without following a symbolic link at any level: from an
// anchor (an open folder, "/" by default) one component at a time, so a
// folder swapped for a link on the way leads nowhere. The walkers, the
// opened items, the remover and the helper all reach their items this way.
namespace LinkFreePath {

// An owned descriptor.
using Fd = OwnedFd;

// The components of an absolute path ("." and empty ones dropped); none for
// a relative path, one holding a NUL, or one that climbs with "..".
std::optional<QList<QByteArray>> componentsOf(const QByteArray &path);

// Opens `parts` below the open folder `anchor` (not taken over): the folders
// on the way as places, the last with `lastFlags` (O_NOFOLLOW and O_CLOEXEC
// added), none of them a link. No parts: the anchor itself, opened again
// with `lastFlags`. -1 with errno set otherwise (ELOOP or ENOTDIR for a link
// or a file on the way, ENOENT for a missing one).
int openBelow(int anchor, const QList<QByteArray> &parts, int lastFlags);

// The folder at the absolute `path`, opened from "/" that way.
int openFolder(const QByteArray &path, int flags = O_RDONLY | O_DIRECTORY);

// The folder holding the last component of the absolute `path`, opened from
// "/" that way as a place (O_PATH | O_DIRECTORY), and that component's name;
// -1 with errno set otherwise (EINVAL: not absolute, "/" itself, or "..").
int openParent(const QByteArray &path, QByteArray &name);

// Whether nothing is at the absolute `path`: it, or a folder on its way, is
// missing. A link on the way is something: it may lead anywhere.
bool isAbsent(const QByteArray &path);

// Whether `path` lies strictly below the folder `root` and is reached from
// it without a link at any level, itself included (the way to `root` is the
// machine's own). None of the two may climb with "..".
bool liesBelowWithoutLinks(const QByteArray &root, const QByteArray &path);

// What the folder `name` of the open folder `dirfd` is (an empty name: the
// open folder itself; a link is not followed): no mount's root, a volume of
// its own, or a view of a folder shown elsewhere (MountView's one rule). A
// mount the table does not know is taken for a view.
enum class MountKind { NotAMount, Volume, View };
MountKind mountKind(int dirfd, const char *name);

// Whether a view lies on the way to the folder open on `folder`, opened at
// `path`: from the anchor (the home when `path` is the home or below it,
// else "/") down to the folder itself. The mounts judged are the ones the
// open folder lies in, so a mount made after its opening changes nothing.
// The mount point of the first view met from the folder up, none when
// there is none (or when `folder` lies on the anchor's own mount).
std::optional<QByteArray> viewOnTheWay(int folder, const QByteArray &path);

// Resolves one component at a time, as on a kernel without openat2 (tests).
void setResolveByComponent(bool byComponent);

} // namespace LinkFreePath
