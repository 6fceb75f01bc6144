#pragma once

#include "core/SeenStat.h"
#include "fs/AtomicFile.h"
#include "fs/LinkFreePath.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

// The one road by which a file that is not our own (a browser's list, a
// desktop entry, a file sealed in place) is written over, as CheckedRemoval
// is the one by which one is deleted. The file is held while it is read:
// its folder reached from "/" without a link, the file opened in it without
// following one. Its new content is written beside it (AtomicFile), and it
// takes the file's place only while that is still the file read: its folder
// still the one its path reaches without a link, the entry the same device,
// inode, size, modification and status-change time, looked at once more
// right before the rename. The rename is a swap (RENAME_EXCHANGE), so what
// came out is looked at too: a change that landed between that last look
// and the swap is swapped back and stays. The old file then goes through
// the remover. What changed is left as it is, and the caller tells it.
//
// What remains: a change made through a descriptor already open on the old
// file after the swap lands in the old file, which is the replaced one (as
// with any editor's save); on a file system that cannot swap, the last look
// comes right before a plain rename, and nothing can look after it.
class CheckedReplacement
{
public:
    CheckedReplacement() = delete;

    // A regular file held open while a decision rests on it.
    struct Held {
        QByteArray folderPath; // links in it resolved once, when it was held
        QByteArray name;
        LinkFreePath::Fd folder;
        LinkFreePath::Fd file;
        SeenStat seen; // what it was when held; its path: folderPath/name
        mode_t mode = 0;
    };
    // The regular file at `path` (absolute); none for anything else, a link
    // at its end, or one that cannot be opened.
    // `gone`, when given, tells a failure because nothing stands at the path.
    static std::optional<Held> hold(const QString &path, bool *gone = nullptr);
    // Its bytes through its descriptor; none when it holds more than `limit`
    // or changed while it was read.
    static std::optional<QByteArray> readAll(const Held &held, qint64 limit);

    enum class Outcome {
        Written, // the new content stands in the file's place
        Changed, // not the file held any more, or gone: it was left as it is
        Failed,  // it is, and it stays: nothing could be written or put in place
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        int error = 0; // errno of a failure

        bool written() const { return outcome == Outcome::Written; }
        bool changed() const { return outcome == Outcome::Changed; }
    };

    // The held file's content becomes `bytes`, with its permissions.
    static Result replace(const Held &held, const QByteArray &bytes);
    // What must be as it was held: everything its status tells (device,
    // inode, size, modification and status-change time), or only its
    // content's (the status-change time left out) for a caller that tells
    // a new name or mode of the file itself, as the hider does.
    enum class Same { Whole, Content };
    // `written` (in the held file's folder or another of its file system)
    // takes the held file's place; a new file not put in place stays the
    // caller's to discard.
    static Result replace(AtomicFile &written, const Held &held, Same same = Same::Whole);
    // A new file of `bytes` at `path` where nothing stands: Changed when a
    // file stands there by now, never written over.
    static Result create(const QString &path, const QByteArray &bytes, mode_t mode);

    // Tests only: called once the new content is written and before the
    // last look (Written), then between that look and the swap (Checked),
    // with the path being replaced, so a test can change it at that step.
    enum class Step { Written, Checked };
    static void setHookForTesting(std::function<void(Step step, const QByteArray &path)> hook);
};
