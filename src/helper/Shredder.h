#pragma once

#include "fs/CheckedRemoval.h"

#include <QByteArray>

#include <sys/stat.h>

// Overwrites one regular file in place with random bytes. Results:
// 1 overwritten to its full length and synced, 0 not a lone regular file or
// not openable (nothing written), 10 a block write (or the sync) failed,
// 20 the tail write failed. Calls run side by side: nothing is shared.
int shred_file(const char *path);

namespace Shredder {
constexpr qint64 kBlockSize = 1024 * 1024;
constexpr int kPasses = 1;

// The same for `name` in the folder `folder` (a link there is never
// followed), the item at `path`, only while it is still the file `checked` (its status as the
// caller checked it): a lone regular file, the same device and inode, and
// not a mount of its own. Before the first write it is judged as the
// deletion road judges it at its unlink, with `conditions`: what the road
// would leave is never overwritten. Only the file's allocated extents are
// written, so a sparse file takes no more room than it had. `shredded` gets
// the file's status.
int shredAt(int folder, const QByteArray &path, const char *name, const struct stat &checked,
            const CheckedRemoval::Conditions &conditions, struct stat *shredded = nullptr);
} // namespace Shredder
