#pragma once

#include "core/FeatureInfo.h"
#include "engines/clean/CleanServiceProtocol.h"
#include "engines/clean/CleanServices.h"
#include "privileged/DeleteFilesProgressProtocol.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Carries one clean from its start to its one report: forwards the
// in-process progress to the screen, receives the helper's answer, counts
// the ends of the two halves and, on the main queue, prunes the categories
// and calls allFinish once. It keeps itself alive while its helper request
// is out (the helper client holds receivers weakly).
class HelpToolCleanManager final : public DeleteFilesProgressProtocol,
                                   public CleanServiceProtocol,
                                   public std::enable_shared_from_this<HelpToolCleanManager>
{
public:
    static std::shared_ptr<HelpToolCleanManager> create(const CleanServiceRef &cleanService,
                                                        QList<CategoryInfo> categoryInfo);

    std::weak_ptr<CleanServiceProtocol> cleanService;
    int finshDoneCount = 0; // main queue only
    QList<CleanServices::DeleteInfo> helpToolDeleteCategory;
    QList<CategoryInfo> categoryInfo;
    bool isMultipleClean = false;
    bool doubleCleanMode = false;
    // A duplicate clean: its items are copies, and one left because it
    // changed is told among the copies left.
    bool leftAreCopies = false;

    // Who tells of a key the helper left because of its conditions, by key.
    using LeftForConditions = QHash<QString, std::function<void(ErrorKind code)>>;
    // The helper request as sent: every entry of each key (a path can stand
    // for several items), the integers sent under it, and who tells of a key
    // left for its conditions.
    void setHelperRequest(QHash<QString, QList<CleanServices::DeleteInfo>> entriesByKey, Folders sent,
                          LeftForConditions left = {});

    // The helper's answer: only rows that end in success mark their items removed.
    void installFailWithError(const QString &error, qint64 moduleIndex) override;
    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override;
    void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) override;

    // Ends one half of the clean.
    void finished();

    void allFinish(const CleanOutcome &outcome) override;
    void progress(qint64 size, const QString &path) override;
    void percent(float percent) override;

    // Why helper items stayed, once the helper half has ended; none when none did.
    std::optional<HelperFailure> helperFailure() const;
    // An item of the in-process half is still on disk; called before that half's finished().
    void inProcessItemStayed() { m_inProcessItemStayed = true; }
    // An item of the in-process half stayed (in part) because another file
    // system is mounted at it or inside it; called before that half's finished().
    void heldMount(const QString &item) { m_heldMounts.append(item); }
    // An item stayed because `view`, a folder on its way, shows another
    // folder; called from either half before its finished().
    void leftInView(const QString &item, const QString &view)
    {
        const std::lock_guard lock(m_inViewsMutex);
        m_inViews.append({item, view});
    }
    // A listed item was left because it is no longer what the scan saw.
    void itemSkipped(const DetailInfo &item);
    // A ticked copy of a duplicate set was left, for `copy.reason`.
    void copyLeft(const CleanOutcome::LeftCopy &copy);
    // Bytes an item's removal took off the disk.
    void addFreed(qint64 bytes) { m_freed += bytes; }
    qint64 freedBytes() const { return m_freed; }
    // A listed item left in place (changed, or kept for a mount inside it):
    // its row is to list what it holds now. `record` is its parent, or the
    // item itself. Measured here, on the clean's thread; written to the row
    // on the main queue at the end.
    void itemLeft(const DetailInfoRef &record, const DetailInfoRef &item);

private:
    HelpToolCleanManager(const CleanServiceRef &cleanService, QList<CategoryInfo> categoryInfo);
    void halfEnded();
    // After the helper removed the item under `key`: its .trashinfo, removed
    // here when the user may, else added to `left` for the helper.
    void trashInfoLeft(const QString &key, const QList<qint64> &indices, Folders &left);
    // The rows of items left show what they hold now.
    void resizeLeftRows();
    // The helper half ends once, whatever arrives.
    bool endHelperHalf() { return !m_helperHalfEnded.exchange(true); }

    QHash<QString, QList<CleanServices::DeleteInfo>> m_helperEntries;
    Folders m_sent;
    std::atomic<bool> m_helperHalfEnded{false};
    // Written before the helper half's finished(), read on the main queue after it.
    std::optional<HelperFailure> m_helperFailure;
    bool m_inProcessItemStayed = false;
    QStringList m_heldMounts;
    std::mutex m_inViewsMutex;
    QList<CleanOutcome::InView> m_inViews;
    std::atomic<qint64> m_skipped{0};
    std::mutex m_copiesMutex;
    QList<CleanOutcome::LeftCopy> m_copiesLeft;
    LeftForConditions m_leftForConditions;
    std::atomic<qint64> m_freed{0};
    // What the helper counted as gone from the disk, per key it removed.
    std::mutex m_helperFreedMutex;
    QHash<QString, qint64> m_helperFreed;
    struct LeftRow {
        DetailInfoRef record, item;
        qint64 size = 0;
    };
    std::mutex m_leftRowsMutex;
    QList<LeftRow> m_leftRows;
    bool m_reported = false; // main queue only
    std::shared_ptr<HelpToolCleanManager> m_keepAlive;
};
