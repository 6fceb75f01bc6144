#include "engines/clean/HelpToolCleanManager.h"

#include "core/AppModuleService.h"
#include "core/DispatchQueue.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/operations/HelperOperations.h"
#include "core/SeenStat.h"
#include "fs/FolderServices.h"

#include <QSet>

#include <algorithm>

#include <mutex>

namespace {

// Where the maker's editions remove a language record once the helper has
// removed all of its folders.
constexpr qint64 kLocalizationPosition = 4;
const QString kLocalizationTitle = QStringLiteral("Localization");

// The follow-up request for the .trashinfo files of entries the helper
// removed: its answer changes nothing in the clean, so the receiver only
// lives until then (the helper client holds receivers weakly).
class TrashInfoRequest final : public DeleteFilesProgressProtocol
{
public:
    static DeleteFilesProgressRef make()
    {
        auto receiver = std::shared_ptr<TrashInfoRequest>(new TrashInfoRequest);
        receiver->m_self = receiver;
        return receiver;
    }
    void installFailWithError(const QString &, qint64) override { release(); }
    void processedWithUrl(const QString &, qint64, qint64) override {}
    void finishedWithResult(bool, const Folders &, qint64) override { release(); }

private:
    TrashInfoRequest() = default;
    void release()
    {
        std::shared_ptr<TrashInfoRequest> self;
        std::lock_guard lock(m_mutex);
        self.swap(m_self);
    }
    std::mutex m_mutex;
    std::shared_ptr<TrashInfoRequest> m_self;
};

} // namespace

std::shared_ptr<HelpToolCleanManager> HelpToolCleanManager::create(const CleanServiceRef &cleanService,
                                                                   QList<CategoryInfo> categoryInfo)
{
    return std::shared_ptr<HelpToolCleanManager>(new HelpToolCleanManager(cleanService, std::move(categoryInfo)));
}

HelpToolCleanManager::HelpToolCleanManager(const CleanServiceRef &cleanService, QList<CategoryInfo> categoryInfo)
    : cleanService(cleanService), categoryInfo(std::move(categoryInfo))
{}

void HelpToolCleanManager::setHelperRequest(QHash<QString, QList<CleanServices::DeleteInfo>> entriesByKey, Folders sent,
                                            LeftForConditions left)
{
    m_helperEntries = std::move(entriesByKey);
    m_sent = std::move(sent);
    m_leftForConditions = std::move(left);
    // The helper client holds its receivers weakly; the clean holds itself
    // until its report is out.
    m_keepAlive = shared_from_this();
}

void HelpToolCleanManager::installFailWithError(const QString &error, qint64)
{
    if (!endHelperHalf())
        return;
    if (!helpToolDeleteCategory.isEmpty())
        m_helperFailure = HelperFailures::ofInstallFailure(error);
    for (const CleanServices::DeleteInfo &info : std::as_const(helpToolDeleteCategory)) {
        if (const auto resolved = CleanServices::resolve(categoryInfo, info)) {
            resolved->item->removeFromCategory = false;
            if (info.childrenI)
                resolved->record->removeFromCategory = false;
        }
    }
    finished();
}

void HelpToolCleanManager::processedWithUrl(const QString &url, qint64 size, qint64)
{
    // Items the helper removes are not reported to the screen; what it
    // counted as gone from the disk is, once its row says success.
    std::lock_guard lock(m_helperFreedMutex);
    m_helperFreed.insert(url, std::max<qint64>(size, 0));
}

void HelpToolCleanManager::finishedWithResult(bool, const Folders &folders, qint64 moduleIndex)
{
    if (!endHelperHalf())
        return;
    const bool localizationRule = kLocalizationPosition < categoryInfo.size()
        && categoryInfo.at(kLocalizationPosition).title == kLocalizationTitle && AppModuleService::isMakerEdition();
    QHash<qint64, QSet<const DetailInfo *>> removedChildren; // per language record
    Folders trashInfos;                                      // those the user may not remove, for the helper
    std::optional<HelperFailure> failure;
    qsizetype believed = 0;
    for (auto row = folders.cbegin(); row != folders.cend(); ++row) {
        const QList<qint64> &integers = row.value();
        const auto sent = m_sent.constFind(row.key());
        // A row is believed only for a path that was asked for, with the
        // integers sent under it.
        if (integers.isEmpty() || sent == m_sent.cend() || integers.first(integers.size() - 1) != sent.value())
            continue;
        ++believed;
        const bool success = integers.last() == HelperProtocol::code(ErrorKind::Success);
        // Left by the helper because it, or what it rests on, is not as its
        // conditions say: told by whoever gave them, not as a failure.
        const bool leftForConditions = integers.last() == HelperProtocol::code(ErrorKind::Changed)
            || integers.last() == HelperProtocol::code(ErrorKind::ConditionChanged);
        if (leftForConditions) {
            const auto teller = m_leftForConditions.constFind(row.key());
            for (const CleanServices::DeleteInfo &info : m_helperEntries.value(row.key())) {
                if (const auto resolved = CleanServices::resolve(categoryInfo, info)) {
                    itemLeft(resolved->record, resolved->item);
                    if (teller == m_leftForConditions.cend())
                        itemSkipped(*resolved->item);
                }
            }
            if (teller != m_leftForConditions.cend() && *teller)
                (*teller)(ErrorKind(integers.last()));
        }
        failure = HelperFailures::weightier(failure, HelperFailures::ofRowCode(integers.last()));
        if (success)
            trashInfoLeft(row.key(), sent.value(), trashInfos);
        {
            // One path, however many records list it; a failed one counts
            // what the helper told went before it stopped.
            std::lock_guard lock(m_helperFreedMutex);
            m_freed += m_helperFreed.value(row.key(), 0);
        }
        for (const CleanServices::DeleteInfo &info : m_helperEntries.value(row.key())) {
            const auto resolved = CleanServices::resolve(categoryInfo, info);
            if (!resolved)
                continue;
            if (!success) {
                resolved->item->removeFromCategory = false;
                if (info.childrenI)
                    resolved->record->removeFromCategory = false;
                continue;
            }
            resolved->item->removeFromCategory = true;
            if (localizationRule && info.childrenI && info.ci == kLocalizationPosition) {
                QSet<const DetailInfo *> &removed = removedChildren[info.di];
                removed.insert(resolved->item.get());
                if (removed.size() == resolved->record->children.size())
                    resolved->record->removeFromCategory = true;
            }
        }
    }
    // Sent from elsewhere than the helper client's own thread, which is delivering this answer.
    if (!trashInfos.isEmpty()) {
        DispatchQueue::global()->async(
            [trashInfos, moduleIndex] { HelperOperations::remove(trashInfos, TrashInfoRequest::make(), moduleIndex); });
    }
    // A path the answer says nothing of stays where it was.
    if (believed < m_sent.size())
        failure = HelperFailures::weightier(failure, HelperFailure::NotRemoved);
    m_helperFailure = failure;
    finished();
}

void HelpToolCleanManager::trashInfoLeft(const QString &key, const QList<qint64> &indices, Folders &left)
{
    // Every entry under a key names the same path.
    for (const CleanServices::DeleteInfo &info : m_helperEntries.value(key)) {
        if (!info.item->trashEntry)
            return;
        const QByteArray entry = CleanServices::trashEntryPath(*info.item);
        qint64 infoFreed = 0;
        QByteArray view;
        const bool gone = CleanServices::removeTrashInfo(entry, &infoFreed, &view);
        addFreed(infoFreed);
        if (!view.isEmpty())
            leftInView(Service::decodeFileName(CleanServices::trashInfoOf(entry).value_or(QByteArray())),
                       Service::decodeFileName(view));
        if (gone)
            return;
        if (const auto trashInfo = CleanServices::trashInfoOf(entry))
            left.insert(HelperOperations::key(*trashInfo), indices);
        return;
    }
}

void HelpToolCleanManager::itemSkipped(const DetailInfo &item)
{
    if (!leftAreCopies) {
        ++m_skipped;
        return;
    }
    QString path = Service::localFilePath(item.url);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    copyLeft({path, CleanOutcome::LeftCopy::Reason::Changed});
}

void HelpToolCleanManager::copyLeft(const CleanOutcome::LeftCopy &copy)
{
    const std::lock_guard lock(m_copiesMutex);
    m_copiesLeft.append(copy);
}

void HelpToolCleanManager::finished()
{
    DispatchQueue::main()->async([self = shared_from_this()] { self->halfEnded(); });
}

void HelpToolCleanManager::halfEnded()
{
    ++finshDoneCount;
    const bool over = !doubleCleanMode || finshDoneCount == 2;
    if (!over || m_reported)
        return;
    m_reported = true;
    if (isMultipleClean)
        MultipleCleanService::removeCategory(*this);
    else
        CleanServices::removeCategory(*this);
    resizeLeftRows();
    CleanOutcome outcome;
    outcome.left = categoryInfo;
    outcome.freed = m_freed.load();
    outcome.changed = m_skipped.load();
    outcome.heldMounts = m_heldMounts;
    {
        const std::lock_guard lock(m_copiesMutex);
        outcome.copiesLeft = m_copiesLeft;
    }
    {
        const std::lock_guard lock(m_inViewsMutex);
        outcome.inViews = m_inViews;
    }
    // An item the user could not remove in process is told as one the helper could not.
    outcome.helperFailure = HelperFailures::weightier(
        m_helperFailure, m_inProcessItemStayed ? std::optional(HelperFailure::NotRemoved) : std::nullopt);
    allFinish(outcome);
    m_keepAlive.reset();
}

void HelpToolCleanManager::itemLeft(const DetailInfoRef &record, const DetailInfoRef &item)
{
    if (!item)
        return;
    // Whatever is there now, of whichever kind; nothing there holds nothing.
    const std::optional<SeenStat> now = SeenStat::of(CleanServices::itemBytes(item->url));
    const qint64 size =
        now ? FolderServices::calculateSize(item->url, now->isFolder() ? DetailKind::Folder : DetailKind::File) : 0;
    std::lock_guard lock(m_leftRowsMutex);
    m_leftRows.append({record ? record : item, item, size});
}

void HelpToolCleanManager::resizeLeftRows()
{
    QList<LeftRow> rows;
    {
        std::lock_guard lock(m_leftRowsMutex);
        rows.swap(m_leftRows);
    }
    for (const LeftRow &row : std::as_const(rows)) {
        row.item->size = row.size;
        if (row.record == row.item)
            continue;
        // A group lists the sum of the children it still has.
        qint64 total = 0;
        for (const DetailInfoRef &child : std::as_const(row.record->children))
            total += child->size;
        row.record->size = total;
    }
}

void HelpToolCleanManager::allFinish(const CleanOutcome &outcome)
{
    if (const auto screen = cleanService.lock())
        screen->allFinish(outcome);
}

std::optional<HelperFailure> HelpToolCleanManager::helperFailure() const
{
    return m_helperFailure;
}

void HelpToolCleanManager::progress(qint64 size, const QString &path)
{
    if (const auto screen = cleanService.lock())
        screen->progress(size, path);
}

void HelpToolCleanManager::percent(float percent)
{
    if (const auto screen = cleanService.lock())
        screen->percent(doubleCleanMode ? percent / 2.0f : percent);
}
