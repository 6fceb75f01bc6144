#pragma once

#include "core/SeenStat.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/stat.h>

class PackageDatabase;

// Which machine-wide places (/etc, /opt, /usr, /var) an uninstalled
// application may take with it: the one rule the uninstaller offers them by
// and the root helper removes them by, each asking the facts itself.
//
// A short name says nothing of whose a folder under /var/lib is. Only an
// application whose own program lies in a folder of its own may leave such
// places behind: a plain folder reached without a link, two levels or more
// below the root, none of the folders programs are looked for in, no system
// account's (uid 1-999), holding nothing a package lists. The place itself
// is neither a system account's nor a package's.
namespace MachineLeftovers {

// Whether `path` (a path below `root`, "" for the running system) lies in a
// machine-wide place.
bool isMachinePlace(const QString &path, const QString &root);

// The folders the machine's programs are looked for in, below `root`.
QStringList programFolders(const QString &root);

// Whether an item of status `st` belongs to a system account.
bool isSystemAccounts(const struct stat &st);

// Whether `program` (below `root`) lies in a folder of its own, as above;
// `pathFolders` are more folders programs are looked for in (the user's
// PATH), compared by identity like the machine's own.
bool liesInFolderOfItsOwn(const QString &program, const QString &root, const QStringList &pathFolders,
                          const PackageDatabase &packages);

// Whether the machine-wide place `item` may go as a leftover of the
// application whose own program is `program`: the program lies in a folder
// of its own, and the item, reached without a link, is not that folder nor
// in it, and neither a system account's nor a package's.
bool mayTake(const QString &item, const QString &program, const QString &root, const QStringList &pathFolders,
             const PackageDatabase &packages);

// The application's own program as the application saw it: what a
// machine-wide leftover's removal by the helper rests on (the condition
// "ownProgram" of its key).
struct OwnProgram {
    QByteArray path;
    SeenStat seen;

    // The program at `path` as it is now, reached without a link; none
    // when nothing is there.
    static std::optional<OwnProgram> look(const QString &path);
    // Still the item seen, at its path reached without a link, and in a
    // folder of its own (liesInFolderOfItsOwn).
    bool holds(const QString &root, const PackageDatabase &packages) const;

    // As a request carries it; none from anything that is not one, whole.
    QJsonObject toJson() const;
    static std::optional<OwnProgram> fromJson(const QJsonValue &value);
};

} // namespace MachineLeftovers
