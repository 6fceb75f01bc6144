#pragma once

#include "core/SeenStat.h"
#include "engines/hider/HideService.h"
#include "fs/LinkFreePath.h"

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
    // Sealed: the source of a seal already is a container. Changed: the
    // source changed after it was read (or is no longer at its place):
    // nothing was published and it was left as it is. KeptBoth: a user's
    // file changed after it was sealed: the sealed copy stands, and so does
    // the file. LivesOn: the user's file was sealed, but still has a name
    // (renamed, moved or linked meanwhile): the sealed copy stands, and the
    // plain file is still readable under that name. Gone: nothing stood at
    // the source's name when it was to be read (renamed, moved or deleted
    // meanwhile): nothing was done.
    enum class Outcome { Ok, Unreadable, NotOpened, WriteFailed, Taken, Sealed, Changed, KeptBoth, LivesOn, Gone };

    // A user's file as it was read, and the descriptor it was read through:
    // once its name is taken, the descriptor tells whether it has another.
    struct Source {
        SeenStat seen;
        LinkFreePath::Fd file;
    };

    static void setHook(std::function<bool(HideService::Step, const QString &)> hook);
    // False (errno EACCES) when the test hook refuses the step.
    static bool allowed(HideService::Step step, const QString &path);

    // A regular file, not a link or a folder; `mode` receives its permissions.
    static bool isRegularFile(const QString &path, mode_t *mode = nullptr);
    static bool exists(const QString &path);
    // Creates the folder (and missing parents) and makes it 0700.
    static bool ensurePrivateFolder(const QString &path);

    // What the disk holds for an item, whatever the index says: its sealed
    // bytes (the vault item, or the file sealed in place) and its plain file.
    struct Disk {
        bool sealed = false;
        bool plain = false;
    };
    static Disk diskOf(const HideInfo &info);

    // A regular file that starts with the container's header.
    static bool isSealed(const QString &path);
    // The entry lies in the vault folder or below it (its folder resolved,
    // the entry itself not), or is the folder itself.
    static bool insideVault(const QString &path);
    // Where plain bytes are written before they are moved out in one rename:
    // a 0700 folder of the vault ("" without a vault).
    static QString plainWorkFolder();
    // Removes what an interrupted step left in the vault (plain work files
    // and temporary files) and the plain temporary files it noted outside,
    // each through the one remover and only while it is the very file noted.
    static void removeStale();

    // Seals or opens `source` into a new file published at `target` (for
    // FreeName: at the first free name beside it); `publishedAt` receives the
    // place. On failure nothing but the temporary file was written, and that is gone.
    // Opened bytes are written in the vault's work folder and renamed out, so
    // no plain temporary file stands in the user's folder; only where the
    // target is on another file system are they written beside it, private
    // (0600) until in place, and that place is noted in the vault before
    // the first byte, for removeStale().
    // The source is read through one descriptor, reached without a link, and
    // must be unchanged once its bytes are written; `read` receives what it
    // was and keeps its descriptor. In place (Replace on the source itself)
    // the new file takes its place only if the very file read, unchanged,
    // still stands there: what came out otherwise goes back; sealed in
    // place, LivesOn when the file read still has a name.
    static Outcome transform(Direction direction, const QString &source, const QString &target, Publish publish,
                             mode_t mode, QString *publishedAt = nullptr, Source *read = nullptr);

    // Takes away the user's file `read` describes, now sealed at `sealedAt`,
    // through the one remover: only the very file sealed, unchanged and
    // still at its place. Ok when no name of it is left (gone already too:
    // the sealed copy is then the only one); LivesOn when it still has a
    // name elsewhere; KeptBoth when it changed: both stay. On a failure the
    // sealed copy is withdrawn and the file stays.
    static Outcome takeOriginal(const Source &read, const QString &sealedAt);

    // The permissions of a hidden file ride on its vault item as well, for
    // an index that is lost: -1 when the item carries none.
    static void keepMode(const QString &vaultItem, mode_t mode);
    static qint64 keptMode(const QString &vaultItem);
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
