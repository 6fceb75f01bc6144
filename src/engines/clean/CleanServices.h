#pragma once

#include "core/DetailInfo.h"
#include "core/FeatureInfo.h"
#include "core/Service.h"
#include "engines/clean/CleanServiceProtocol.h"
#include "fs/CheckedRemoval.h"
#include "privileged/HelperProtocol.h"

#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class HelpToolCleanManager;

// Deletes the checked records of a result screen: in process where the user
// may delete an item, through the privileged helper otherwise; then prunes
// the categories. Class-level members only.
class CleanServices : public Service
{
public:
    CleanServices() = delete;

    // One item queued for deletion: its category, record and (for a child)
    // child position in the clean's categories, and the item itself. Nothing
    // is done to an entry unless the item at its position is that very item.
    struct DeleteInfo {
        qint64 ci = 0;
        qint64 di = 0;
        std::optional<qint64> childrenI;
        bool removeCi = false;
        bool deleteState = true;
        DetailInfoRef item;

        DeleteInfo() = default;
        DeleteInfo(qint64 ci, qint64 di, std::optional<qint64> childrenI, DetailInfoRef item)
            : ci(ci), di(di), childrenI(childrenI), item(std::move(item))
        {}
    };

    // The record and item an entry names; none when its positions name
    // nothing in `categories` or name another item than the entry's.
    struct Resolved {
        DetailInfoRef record; // the child's parent, or the item itself
        DetailInfoRef item;
    };
    static std::optional<Resolved> resolve(const QList<CategoryInfo> &categories, const DeleteInfo &info);
    // What an item's deed rests on besides the item itself, as its asker
    // gives it: checked where the deed is done, in process or in the helper.
    struct DeedTerms {
        DeedTerms() = default;
        DeedTerms(CheckedRemoval::Vouch vouch) : vouch(std::move(vouch)) {}
        // Asked at each unlink of the in-process removal (may be empty); a
        // refusal is told by the asker.
        CheckedRemoval::Vouch vouch;
        // The same terms for the helper, made as the item's request is made:
        // the conditions its key goes with (HelperOperations::remove); none
        // when empty.
        std::function<QJsonObject()> forHelper;
        // The helper left the item for them (its row's code: ErrorKind::Changed
        // or ConditionChanged); the asker tells why.
        std::function<void(ErrorKind code)> helperLeft;
    };
    // A condition an item's deed rests on besides the item itself (a
    // duplicate's kept copy), asked just before that item's own removal (or
    // its request to the helper): none leaves it in place and listed, and
    // the asker tells why; else the terms of its deed. With a condition,
    // helper items go one request each, each sent right after its own item
    // was asked about, the next asked once it is answered.
    using DeedCondition = std::function<std::optional<DeedTerms>(const Resolved &entry)>;

    // Returns at once; the clean runs on the global queue. `featureI` is the
    // module index of the helper request. The screen hears progress and
    // percent on the clean's thread and one allFinish on the main queue.
    // `condition` as for deleteDetailInfo.
    static void cleanModule(qint64 featureI, const QList<CategoryInfo> &categoryInfo,
                            const CleanServiceRef &cleanService, const DeedCondition &condition = {});

    // The in-process half, to its end on the calling thread.
    static void deleteDetailInfo(const QList<DeleteInfo> &deleteInfos,
                                 const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager,
                                 const DeedCondition &condition = {});
    // The helper half: sends the request and returns.
    static void helpToolDeleteDetailInfo(qint64 featureI, const QList<DeleteInfo> &helpToolDelete,
                                         const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager,
                                         const DeedCondition &condition = {});
    // Runs the halves a selection needs, in process first: an empty selection
    // still ends in one allFinish.
    static void cleanHalves(qint64 featureI, const QList<DeleteInfo> &inProcess, const QList<DeleteInfo> &helper,
                            const std::shared_ptr<HelpToolCleanManager> &helpToolCleanManager,
                            const DeedCondition &condition = {});

    // Drops removed records and children and renumbers the rest by position.
    static void removeCategory(HelpToolCleanManager &helpToolCleanManager);
    // The categories sorted by finder and their records by findex, without
    // removed records; a record with children has them sorted by findex,
    // without removed ones, and is then handed to `keptParent`.
    static QList<CategoryInfo> pruned(QList<CategoryInfo> categories,
                                      const std::function<void(DetailInfo &record)> &keptParent);

    // Removes a listed record's item through the checked road: only while it
    // is still what the scan saw (a record made by hand: of the kind its URL
    // and kind say).
    static CheckedRemoval::Result removeRecord(const DetailInfo &item, const CheckedRemoval::Vouch &vouch = {});
    // The same check without the deed, before an item goes to the helper.
    static CheckedRemoval::Result checkRecord(const DetailInfo &item);
    // What a record without a seen stat tells of its item's kind.
    static CheckedRemoval::Expect expectOf(const QUrl &url, bool folder, bool notFolder);
    // The file-system bytes of the item a URL names; empty when it names nothing.
    static QByteArray itemBytes(const QUrl &url);
    // The path that describes an entry lying directly in a trash's "files"
    // folder ("Trash/files/<name>", ".Trash-<uid>/files/<name>",
    // ".Trash/<uid>/files/<name>"): "../info/<name>.trashinfo". None for
    // anything else.
    static std::optional<QByteArray> trashInfoOf(const QByteArray &entry);
    // The other way: the entry a trash's "<name>.trashinfo" describes.
    static std::optional<QByteArray> trashEntryOf(const QByteArray &info);
    // Call only once the entry itself is gone: removes its .trashinfo when
    // that is a regular file (a link there is left as it is, and not
    // followed, nor is any link on the way), adding the blocks that left
    // the disk to `freed`. False only when such a file stays because the
    // user may not remove it. One left because its folder (or one above) is
    // a view of a folder shown elsewhere is another folder's file: `view`
    // then names that folder.
    static bool removeTrashInfo(const QByteArray &entry, qint64 *freed = nullptr, QByteArray *view = nullptr);
    // The same for a removed record: only an entry the trash scan listed in
    // a real trash (DetailInfo::trashEntry) has a .trashinfo of ours to
    // remove; any other file in a folder called "files" keeps its neighbours.
    static bool removeTrashInfo(const DetailInfo &item, qint64 *freed = nullptr, QByteArray *view = nullptr);
    // The path a record's .trashinfo is found from: where the scan saw it.
    static QByteArray trashEntryPath(const DetailInfo &item);
    // The text progress reports for an item.
    static QString absoluteString(const QUrl &url);
};
