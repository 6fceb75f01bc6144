#pragma once

#include "engines/hider/HideService.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The hider's file steps. A new file is always written beside its
// destination and renamed into place; nothing is removed before its
// replacement stands, and every step passes the test hook first.
class VaultFiles
{
public:
    VaultFiles() = delete;

    enum class Direction { Seal, Open };
    enum class Publish { Replace, NoReplace, FreeName };
    enum class Outcome { Ok, Unreadable, NotOpened, WriteFailed, Taken };

    static void setHook(std::function<bool(HideService::Step, const QString &)> hook);
    // False (errno EACCES) when the test hook refuses the step.
    static bool allowed(HideService::Step step, const QString &path);

    // A regular file, not a link or a folder; `mode` receives its permissions.
    static bool isRegularFile(const QString &path, mode_t *mode = nullptr);
    static bool exists(const QString &path);
    // Creates the folder (and missing parents) and makes it 0700.
    static bool ensurePrivateFolder(const QString &path);

    // Seals or opens `source` into a new file published at `target` (for
    // FreeName: at the first free name beside it); `publishedAt` receives the
    // place. On failure nothing but the temporary file was written, and that is gone.
    static Outcome transform(Direction direction, const QString &source, const QString &target, Publish publish,
                             mode_t mode, QString *publishedAt = nullptr);
    // Places `bytes` at `target`: NotWritten when the temporary file could not
    // be made, NotPublished when it could not take the target's place.
    enum class Written { Ok, NotWritten, NotPublished };
    static Written writeNew(const QByteArray &bytes, const QString &target, bool replace);

    // Removes a file whose content now stands elsewhere. `vanished` tells a
    // file that was already gone (which is not a failure of the caller's step).
    static bool removeSource(const QString &path, bool *vanished);

    // "report.pdf" -> "report <n>.pdf"; "notes" -> "notes <n>.".
    static QString freeName(const QString &path, qint64 n);
};
