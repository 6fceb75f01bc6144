#pragma once

#include "core/DispatchQueue.h"
#include "core/FeatureInfo.h"
#include "core/Service.h"
#include "fs/CheckedRemoval.h"
#include "platform/Paths.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// The uninstaller's scan and category building (class-level members only).
//
// Applications are macOS-style bundles (folders named "*.app") in the
// applications folder and the home folder on the macOS table; on Linux, the
// launchers the desktop's menu shows (DesktopApps). One category per
// application: its own items first, its leftovers behind.
class UninstallerService : public Service
{
public:
    UninstallerService() = delete;

    static constexpr float step = 3.0f;
    static constexpr float regularStep = 2.0f;

    using Progress = std::function<void(const QString &path, qint64 size)>;
    using ShowPercent = std::function<void(float increment)>;
    using SingleDone = std::function<void(const CategoryInfo &)>;
    using Done = std::function<void(const FeatureInfo &, qint64 total)>;

    // "pro" or "regular"; any other variant only resets the scan state. Runs
    // on `dispatch`; `progress`, `showPercent` and `done` arrive on the main
    // queue, `done` last.
    static void scanUninstallerSoftware(const FeatureInfo &featureInfo, const QString &version, Progress progress,
                                        ShowPercent showPercent, SingleDone singleDone, Done done,
                                        const DispatchQueueRef &dispatch);

    // The application paths the scan groups, in the order met. Linux: the
    // menu's launchers, in every variant. macOS table: "pro" lists the top
    // level of the applications folders and, to six levels, the home folder;
    // "regular" the home folder only, and only what the user may delete.
    // Hidden items are skipped, no bundle is entered and no link followed.
    static QStringList discoverApplications(const QString &variant, const Paths &paths = Paths::current());
    // The freedesktop folders of desktop entries (none on the macOS table).
    static QStringList desktopEntryFolders(const Paths &paths);

    // One category per distinct identifier of `appURL` (applications just moved
    // to the Trash): its bundles, then the leftovers found for the first one.
    static QList<CategoryInfo> getAppList(const QList<QUrl> &appURL, const Paths &paths = Paths::current());

    // The bytes `records` stand for, each thing to remove once: the records
    // of one package or Flatpak (one per launcher of it) are one removal,
    // two records of one path one file.
    static qint64 removalSize(const QList<DetailInfoRef> &records);
    // The same over the categories' records; with `checkedOnly`, only the
    // checked ones (the selection).
    static qint64 removalSize(const QList<CategoryInfo> &categories, bool checkedOnly);

    // What the clean vouches for at each unlink of `record`'s removal, of
    // `categories` as the clean takes them: a program's own folder (listed
    // after the program) goes only once nothing is left in it, so whatever
    // came into it since the scan stays with it, and `changed` hears of such
    // a folder once (its own program still there as the scan saw it, not
    // ticked or not as listed, is no change of the folder's). Nothing more
    // for any other record.
    static CheckedRemoval::Vouch deedVouch(const DetailInfo &record, const QList<CategoryInfo> &categories,
                                           const std::function<void()> &changed = {});
    // Whether `categories` hold a program's own folder, the one record
    // deedVouch vouches for: without one, the clean needs no condition (and
    // its items for the helper may go in one request).
    static bool holdsOwnFolder(const QList<CategoryInfo> &categories);

    // Whether the record is the application's own (its launcher, package or
    // Flatpak, its own program or folder), not one of its leftovers.
    static bool isApplicationRecord(const DetailInfo &record);
    // Whether the category's application itself is gone, asked of the facts
    // now: its package no longer installed, its launcher, Flatpak and own
    // program no longer there as listed. Its leftovers go only then. The
    // Trash road's categories hold leftovers only, of applications found
    // gone; any other without a record of the application's is not gone.
    static bool isApplicationGone(const CategoryInfo &category, const Paths &paths);
    // The conditions a leftover's removal by the helper rests on, as its
    // request carries them: for one in a machine-wide place, the
    // application's own program as it is now ("ownProgram",
    // MachineLeftovers::OwnProgram), by whose rule the helper takes it;
    // none for another. No answer when that program is no longer there to
    // look at: the leftover then stays.
    static std::optional<QJsonObject> deedConditions(const DetailInfo &record);

    // The categories that still hold a record, numbered afresh.
    static QList<CategoryInfo> updateCategory(const QList<CategoryInfo> &finishCategory);

    // The desktop's applications (Linux table): one category per launcher,
    // titled by its name, its way of removal in the category's description
    // and the first record's id ("package:NAME", "flatpak:ID", "files").
    static FeatureInfo groupDesktopApps(const FeatureInfo &featureInfo, const QStringList &launchers,
                                        const QString &variant, const Paths &paths, qint64 *total);
    // The Trash road's categories for launchers moved to the Trash: only
    // applications really gone, only their leftovers in the home.
    static QList<CategoryInfo> trashedDesktopApps(const QStringList &launchers, const Paths &paths);

    // Category building shared by the scan and the Trash road.
    static FeatureInfo groupApplications(const FeatureInfo &featureInfo, const QStringList &applications,
                                         const QString &variant, const Paths &paths, qint64 *total, bool trashRoad);
};
