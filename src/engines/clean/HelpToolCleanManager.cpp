#include "engines/clean/HelpToolCleanManager.h"

#include "core/AppModuleService.h"
#include "core/DispatchQueue.h"
#include "engines/clean/MultipleCleanService.h"

#include <QSet>

namespace {

// Where the maker's editions remove a language record once the helper has
// removed all of its folders.
constexpr qint64 kLocalizationPosition = 4;
const QString kLocalizationTitle = QStringLiteral("Localization");

} // namespace

std::shared_ptr<HelpToolCleanManager> HelpToolCleanManager::create(const CleanServiceRef &cleanService,
                                                                   QList<CategoryInfo> categoryInfo)
{
    return std::shared_ptr<HelpToolCleanManager>(new HelpToolCleanManager(cleanService, std::move(categoryInfo)));
}

HelpToolCleanManager::HelpToolCleanManager(const CleanServiceRef &cleanService, QList<CategoryInfo> categoryInfo)
    : cleanService(cleanService), categoryInfo(std::move(categoryInfo))
{
}

void HelpToolCleanManager::setHelperRequest(QHash<QString, QList<CleanServices::DeleteInfo>> entriesByKey, Folders sent)
{
    m_helperEntries = std::move(entriesByKey);
    m_sent = std::move(sent);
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

void HelpToolCleanManager::processedWithUrl(const QString &, qint64, qint64)
{
    // Items the helper removes are not reported to the screen.
}

void HelpToolCleanManager::finishedWithResult(bool, const Folders &folders, qint64)
{
    if (!endHelperHalf())
        return;
    const bool localizationRule = kLocalizationPosition < categoryInfo.size()
        && categoryInfo.at(kLocalizationPosition).title == kLocalizationTitle
        && AppModuleService::isMakerEdition();
    QHash<qint64, QSet<const DetailInfo *>> removedChildren; // per language record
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
        failure = HelperFailures::weightier(failure, HelperFailures::ofRowCode(integers.last()));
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
    // A path the answer says nothing of stays where it was.
    if (believed < m_sent.size())
        failure = HelperFailures::weightier(failure, HelperFailure::NotRemoved);
    m_helperFailure = failure;
    finished();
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
    if (m_helperFailure)
        helperFailed(*m_helperFailure);
    allFinish(categoryInfo);
    m_keepAlive.reset();
}

void HelpToolCleanManager::allFinish(const QList<CategoryInfo> &)
{
    if (const auto screen = cleanService.lock())
        screen->allFinish(categoryInfo);
}

void HelpToolCleanManager::helperFailed(HelperFailure reason)
{
    if (const auto screen = cleanService.lock())
        screen->helperFailed(reason);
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
