#pragma once

#include <QString>

// What a tree takes on its disk, measured as `du` does, so a test can say
// how many bytes a removal really gives back.
namespace testsupport {

// The allocated bytes (st_blocks x 512) below and including `path`, each
// file counted once however many names it has inside (links not followed).
qint64 usedBytes(const QString &path);
// What removing `path` gives back: the allocated bytes of its folders and of
// its files that have no name outside it.
qint64 leavingBytes(const QString &path);
// A file `length` bytes long of which only the first `data` bytes are
// written: the rest is a hole that takes no blocks.
void writeSparse(const QString &path, qint64 length, qint64 data);
// A second name for the file at `existing`; fails the test on error.
void hardLink(const QString &existing, const QString &newName);
// Waits until a change made now gets a later status-change time than the
// item at `path` has (the file system's clock is coarse), so that a change
// right after the item was seen shows; fails the test if it never does.
void waitForChangeTimePast(const QString &path);

} // namespace testsupport
