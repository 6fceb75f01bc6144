/*
 * Cleans one module's tree: a walk on a background queue deletes the checked items the user may
 * remove and sends the rest to the helper, one request per category that needs it. The walk only
 * records positions and tallies; the lists themselves are cut afterwards, so a recorded index
 * keeps meaning the place the walk saw. Counting, helper answers and reports all hop to the main
 * queue, where the manager waits for the end of the walk and for every category to be counted, or
 * for a failed helper install. It then prunes the registry and tells the screen, once.
 */
#include "engines/clean/ModuleCleanService.h"

#include "core/AppModuleService.h"
#include "core/DispatchQueue.h"
#include "engines/clean/CleanServices.h"
#include "engines/operations/HelperOperations.h"
#include "fs/CheckedRemoval.h"
#include "fs/FileManager.h"
#include "privileged/HelperInstaller.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

const QString kLocalization = QStringLiteral("Localization");

QString pathOf(const FolderInfoRef &node)
{
    return Service::localFilePath(node->url);
}

// What became of a node the clean met.
enum class Fate {
    // Removed and Gone both take the item's position out of the tree, but only Removed adds to the
    // counts.
    Removed,
    Skipped, // no longer what the scan saw: stays listed
    Gone,    // nothing there any more
    Helper,  // still the listed item, and the user may not remove it
};

// The tree clean's own removal, through the checked road: what the user
// may delete goes here, the rest is only looked at before the helper gets
// it. The tree holds no trash: a file in a folder called "files" leaves
// whatever lies beside that folder.
Fate removeNode(const FolderInfoRef &node)
{
    const QByteArray path = CleanServices::itemBytes(node->url);
    // Without a scan record the path is all there is to go by, so one that is not absolute counts
    // as gone before the disk is touched.
    if (!node->seen && !path.startsWith('/'))
        return Fate::Gone;
    const CheckedRemoval::Expect expect = CleanServices::expectOf(node->url, node->isFolder, false);
    // This chooses between deleting and merely checking; both give the same kind of result, so the
    // tests below serve either way.
    const bool mine = FileManager::isDeletableFileAtPath(pathOf(node));
    const CheckedRemoval::Result result =
        mine ? CheckedRemoval::remove(path, node->seen, expect) : CheckedRemoval::check(path, node->seen, expect);
    // A change is told apart before the general skip: Gone would have the item pruned from the
    // tree, while a changed one must stay listed.
    if (result.skippedAsChanged())
        return Fate::Skipped;
    if (result.skipped())
        return Fate::Gone;
    // The helper gets two kinds: an item the user may not delete, even though its check passed,
    // and one whose removal in process did not succeed.
    if (!mine || !result.removed())
        return Fate::Helper;
    return Fate::Removed;
}

// The key the helper is asked under: the URL text as ever, or for a name
// that is not UTF-8 one that carries its bytes.
QString helperKey(const FolderInfoRef &node)
{
    const QByteArray path = CleanServices::itemBytes(node->url);
    // The encoded URL is plain ASCII, so reading it as Latin-1 loses nothing.
    return QByteArrayView(path).isValidUtf8() ? QString::fromLatin1(node->url.toEncoded())
                                              : HelperOperations::key(path);
}

void onMain(DispatchQueue::Work work)
{
    DispatchQueue::main()->async(std::move(work));
}

// Removes the listed positions (as they stood before any removal) from a list.
template <class T>
void removePositions(QList<T> &list, QList<qint64> positions)
{
    // Highest position first, so no removal shifts one still to come. Taking 1 and 3 from a, b, c,
    // d removes d, then b; in rising order b would go first and position 3 would then be past the
    // end.
    std::sort(positions.begin(), positions.end(), std::greater<>());
    // Sorting has put equal positions side by side, which unique needs. A position left in twice
    // would also take the neighbour that moved into its place.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (qint64 p : positions) {
        if (p >= 0 && p < list.size())
            list.removeAt(p);
    }
}

void renumber(QList<FolderInfoRef> &nodes)
{
    // Keeps each node's findex equal to its place in the list, which a removal before it has
    // changed.
    for (qsizetype i = 0; i < nodes.size(); ++i)
        nodes.at(i)->findex = i;
}

qint64 totalSize(const QList<FolderInfoRef> &nodes)
{
    qint64 total = 0;
    for (const FolderInfoRef &node : nodes)
        total += node->size;
    return total;
}

// Points into the registry itself, so pruning through it changes the module's own list, unlike the
// copy the walk reads. Null for an index out of range or a module without categories; the callers
// then only clear their records.
QList<Category> *categoriesOf(const CleanManager &m)
{
    QList<Module> &modules = AppModuleService::appModules();
    if (m.moduleIndex < 0 || m.moduleIndex >= modules.size() || !modules[m.moduleIndex].categories)
        return nullptr;
    return &*modules[m.moduleIndex].categories;
}

// Every recorded position is one of the tree as it stood before the clean;
// the helper's entries come first, as they were set aside.
void pruneChildren(CleanManager &m, bool withHelper)
{
    if (QList<Category> *categories = categoriesOf(m)) {
        for (qint64 ci = 0; ci < categories->size(); ++ci) {
            QList<std::pair<qint64, qint64>> pairs;
            if (withHelper)
                pairs += m.helperToolChildrenRemoveFolderDict.value(ci);
            pairs += m.commonCleanChildrenRemoveFolderDict.value(ci);
            // A node's children must go in one call, since a second call would use positions the
            // first had shifted. The pairs (2,0), (2,4) and (5,1) become 2 with 0 and 4, and 5
            // with 1.
            QHash<qint64, QList<qint64>> byNode;
            for (const auto &[node, child] : pairs)
                byNode[node].append(child);
            const QList<FolderInfoRef> &files = (*categories)[ci].files;
            for (auto it = byNode.cbegin(); it != byNode.cend(); ++it) {
                if (it.key() < 0 || it.key() >= files.size())
                    continue;
                const FolderInfoRef &node = files.at(it.key());
                // The files list is const, but its entries refer to shared nodes, so this cuts the
                // registry's own children.
                removePositions(node->children, it.value());
                renumber(node->children);
                node->size = totalSize(node->children);
            }
        }
    }
    // Without the helper its positions are left alone: those items were not removed and must stay
    // listed.
    if (withHelper)
        m.helperToolChildrenRemoveFolderDict.clear();
    // Spent positions are dropped, as they no longer fit the shortened lists and a second prune
    // would remove the wrong items.
    m.commonCleanChildrenRemoveFolderDict.clear();
}

// Has to follow pruneChildren: child pairs name their node by its position before the clean, and
// the category's size is summed from node sizes that pruneChildren has just renewed.
void pruneNodes(CleanManager &m, bool withHelper)
{
    if (QList<Category> *categories = categoriesOf(m)) {
        for (qint64 ci = 0; ci < categories->size(); ++ci) {
            QList<qint64> nodes;
            if (withHelper)
                nodes += m.helperToolRemoveFolderDict.value(ci);
            nodes += m.commonCleanRemoveFolderDict.value(ci);
            Category &category = (*categories)[ci];
            removePositions(category.files, nodes);
            renumber(category.files);
            category.size = totalSize(category.files);
        }
    }
    if (withHelper)
        m.helperToolRemoveFolderDict.clear();
    m.commonCleanRemoveFolderDict.clear();
}

// One category's helper request: forwards its replies to the clean and
// keeps the clean, and itself, alive until the final one.
class HelperRequest final : public DeleteFilesProgressProtocol
{
public:
    static DeleteFilesProgressRef make(std::shared_ptr<CleanManager> manager, Folders request)
    {
        auto receiver = std::shared_ptr<HelperRequest>(new HelperRequest(std::move(manager), std::move(request)));
        // The receiver owns itself on purpose, because the helper client holds it weakly. The
        // cycle ends in release(), so a request that never got a final reply would keep the
        // receiver and the manager alive.
        receiver->m_self = receiver;
        return receiver;
    }
    void installFailWithError(const QString &error, qint64 moduleIndex) override
    {
        // Only the first final reply finds a manager here; a later one gets null and is dropped.
        if (const auto manager = release())
            manager->installFailWithError(error, moduleIndex);
    }
    void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) override
    {
        // Progress is not a final reply, so the hold stays. The call under the lock only queues
        // work on the main queue.
        std::lock_guard lock(m_mutex);
        if (m_manager)
            m_manager->processedWithUrl(url, size, moduleIndex);
    }
    void finishedWithResult(bool result, const Folders &folders, qint64) override
    {
        // The request is copied into the block, which may run after this receiver is gone.
        if (const auto manager = release())
            onMain([manager, request = m_request, result, folders] { manager->answered(request, result, folders); });
    }

private:
    HelperRequest(std::shared_ptr<CleanManager> manager, Folders request)
        : m_manager(std::move(manager)), m_request(std::move(request))
    {}
    // The final reply: nothing more comes, the hold ends (the client holds
    // this receiver for the length of the call).
    std::shared_ptr<CleanManager> release()
    {
        std::lock_guard lock(m_mutex);
        m_self.reset();
        return std::exchange(m_manager, nullptr);
    }

    // Guards m_manager and m_self against replies that arrive at the same time.
    std::mutex m_mutex;
    std::shared_ptr<CleanManager> m_manager;
    const Folders m_request;
    std::shared_ptr<HelperRequest> m_self;
};

} // namespace

std::shared_ptr<CleanManager> CleanManager::create(qint64 moduleIndex, qint64 totalCategoryNumber,
                                                   const std::shared_ptr<CleanProtocol> &cleanService)
{
    // The constructor is private, and the object has to be owned by a shared_ptr from the start
    // because shared_from_this() is used throughout.
    return std::shared_ptr<CleanManager>(new CleanManager(moduleIndex, totalCategoryNumber, cleanService));
}

CleanManager::CleanManager(qint64 moduleIndex, qint64 totalCategoryNumber,
                           const std::shared_ptr<CleanProtocol> &cleanService)
    : totalCategoryNumer(totalCategoryNumber), moduleIndex(moduleIndex), cleanService(cleanService)
{}

void CleanManager::finished(bool result, const QStringList &errorFiles)
{
    m_lastResult = result;
    m_lastErrorFiles = errorFiles;
    countCategory();
}

void CleanManager::countCategory()
{
    // Each category adds one, either directly from the walk when it has nothing for the helper or
    // through finished() when its request is answered.
    ++cleanNumber;
    conclude();
}

void CleanManager::expectAnswer(const Folders &request, const QHash<QString, qint64> &sizes)
{
    // Merged, not replaced: each category sends its own request, and answers to earlier ones may
    // still be on their way.
    m_sent.insert(request);
    allFilePathAndSize.insert(sizes);
}

DeleteFilesProgressRef CleanManager::receiverFor(const Folders &request)
{
    return HelperRequest::make(shared_from_this(), request);
}

void CleanManager::answered(const Folders &request, bool result, const Folders &rows)
{
    QStringList errorFiles;
    bool allRemoved = true;
    // Goes by what was asked, not by what came back, so a key the answer leaves out is treated as
    // not removed.
    for (auto it = request.cbegin(); it != request.cend(); ++it) {
        const QList<qint64> &indices = it.value();
        const QList<qint64> row = rows.value(it.key());
        // Only a row for what was asked, with the indices sent, is believed.
        const bool believed = m_sent.value(it.key()) == indices && row.size() == indices.size() + 1
            && row.first(indices.size()) == indices;
        // For indices 2, 5 the row must read 2, 5 and a code, and that code decides. A row of 2, 5
        // alone, one starting 2, 6, or none at all counts as NotRemoved. The last value is read
        // only for a believed row, which cannot be empty.
        const std::optional<HelperFailure> failure =
            believed ? HelperFailures::ofRowCode(row.last()) : std::optional(HelperFailure::NotRemoved);
        // No failure means success: the position recorded by the walk stands and will be pruned.
        if (!failure)
            continue;
        allRemoved = false;
        m_helperFailure = HelperFailures::weightier(m_helperFailure, failure);
        errorFiles.append(it.key());
        // The item stays in the tree and out of the counts.
        --helperFileNumber;
        helperFileSize -= allFilePathAndSize.value(it.key(), 0);
        // The number of indices tells the level: two for a node, three for a child. Taking the
        // position out of the record is what keeps the item in the tree.
        if (indices.size() == 2) {
            helperToolRemoveFolderDict[indices.at(0)].removeAll(indices.at(1));
        } else if (indices.size() == 3) {
            helperToolChildrenRemoveFolderDict[indices.at(0)].removeAll(std::pair(indices.at(1), indices.at(2)));
            // A language node set to leave with its children keeps its place
            // while one of them is still there.
            helperToolRemoveFolderDict[indices.at(0)].removeAll(indices.at(1));
        }
    }
    finished(result && allRemoved, errorFiles);
}

void CleanManager::installFail(const QString &error)
{
    // Several categories may each have a request that fails this way; the first error is the one
    // told.
    if (m_installFailed)
        return;
    m_installFailed = true;
    m_helperFailure = HelperFailures::ofInstallFailure(error);
    m_installError = HelperInstaller::failureMessage(error);
    conclude();
}

void CleanManager::processed(const QString &url, qint64)
{
    // The size told is the one expectAnswer() recorded under this key, not the caller's; a text
    // that is no such key gives 0.
    if (const auto screen = cleanService.lock())
        screen->progress(url, allFilePathAndSize.value(url, 0));
}

void CleanManager::walkEnded()
{
    m_walkEnded = true;
    conclude();
}

// The registry is pruned only once the walk has written all it knows.
void CleanManager::conclude()
{
    // Called after each count, at the end of the walk and on an install failure, in whichever
    // order these come; m_reported keeps the outcome from being told twice.
    if (m_reported || !m_walkEnded)
        return;
    const auto screen = cleanService.lock();
    // Looked at before the count, because a request whose install failed never counts its category
    // and the total might not be reached. Only the in-process tallies are told.
    if (m_installFailed) {
        m_reported = true;
        ModuleCleanService::helperToolInstallError(*this);
        if (screen)
            screen->installFailFinish(m_installError, commonCleanFileNumber, commonCleanFileSize);
        return;
    }
    // With three categories and one answer outstanding the count is 2 and this waits; the answer
    // makes it 3. A module without categories has a total of 0, so the end of the walk alone
    // concludes.
    if (cleanNumber < totalCategoryNumer)
        return;
    m_reported = true;
    // The tree is pruned before the screen hears of the end, so a screen that reads the module
    // then finds it up to date.
    ModuleCleanService::updateModuleCategoryAndDetail(*this);
    // Items left because they changed since the scan make no success.
    if (screen)
        screen->allFinish(m_lastResult && skippedFiles.isEmpty(), m_lastErrorFiles + skippedFiles,
                          commonCleanFileNumber + helperFileNumber, commonCleanFileSize + helperFileSize);
}

void CleanManager::installFailWithError(const QString &error, qint64)
{
    // The block holds the manager, so it is still there when the main queue gets to it.
    onMain([self = shared_from_this(), error] { self->installFail(error); });
}

void CleanManager::processedWithUrl(const QString &url, qint64 size, qint64)
{
    onMain([self = shared_from_this(), url, size] { self->processed(url, size); });
}

void CleanManager::finishedWithResult(bool result, const Folders &folders, qint64)
{
    // An answer that reached the manager itself: the request it answers is
    // what was sent under its rows' keys.
    onMain([self = shared_from_this(), result, folders] {
        Folders request;
        for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
            // A key that was never sent is dropped, so it cannot lower the counts.
            if (self->m_sent.contains(it.key()))
                request.insert(it.key(), self->m_sent.value(it.key()));
        }
        self->answered(request, result, folders);
    });
}

void ModuleCleanService::cleanModule(qint64 moduleIndex, const std::shared_ptr<CleanProtocol> &cleanService)
{
    // The block holds the screen for the length of the walk; the manager and the queued reports
    // hold it weakly, so a screen that closes afterwards simply hears nothing more.
    DispatchQueue::global()->async([moduleIndex, cleanService] {
        QList<Category> categories;
        const QList<Module> &modules = AppModuleService::appModules();
        // A copy of the list, though its nodes are shared with the registry. For a bad index it
        // stays empty, and the clean still ends with a report.
        if (moduleIndex >= 0 && moduleIndex < modules.size() && modules.at(moduleIndex).categories)
            categories = *modules.at(moduleIndex).categories;
        auto manager = CleanManager::create(moduleIndex, categories.size(), cleanService);
        const auto report = [&](DispatchQueue::Work work) { onMain(std::move(work)); };
        const float count = float(categories.size());
        for (qint64 i = 0; i < categories.size(); ++i) {
            const Category &category = categories.at(i);
            HelperTable helperTable;
            manager->commonCleanRemoveFolderDict[i] = {};
            manager->commonCleanChildrenRemoveFolderDict[i] = {};
            manager->helperToolRemoveFolderDict[i] = {};
            manager->helperToolChildrenRemoveFolderDict[i] = {};
            // A category with state 0 is not walked, but it still reaches the count below, as the
            // total includes it.
            if (category.state != 0) {
                // Divisor for the progress share, used only inside the loop and so never zero.
                // With two categories, the first of four nodes in the second gives (1 + 1/4) / 2 =
                // 0.625.
                const float nodes = float(category.files.size());
                for (qint64 j = 0; j < category.files.size(); ++j) {
                    const FolderInfoRef &node = category.files.at(j);
                    // Localization nodes are not removed as a whole; their checked children go one
                    // by one in the branches below.
                    if (node->checked == 1 && category.type != kLocalization) {
                        const Fate fate = removeNode(node);
                        if (fate == Fate::Removed) {
                            manager->commonCleanRemoveFolderDict[i].append(j);
                            ++manager->commonCleanFileNumber;
                            manager->commonCleanFileSize += node->size;
                            report([cleanService = manager->cleanService, node] {
                                if (const auto screen = cleanService.lock())
                                    screen->progress(pathOf(node), node->size);
                            });
                        } else if (fate == Fate::Skipped) {
                            manager->skippedFiles.append(pathOf(node));
                        } else if (fate == Fate::Helper) {
                            ++manager->helperFileNumber;
                            manager->helperFileSize += node->size;
                            // The indices travel with the request and must come back in the
                            // answer's row, which is how answered() finds the item again.
                            helperTable.insert(helperKey(node), {{i, j}, node->size});
                            manager->helperToolRemoveFolderDict[i].append(j);
                        } else {
                            // Pruned like a removed item, but neither counted nor given a size,
                            // since this clean freed nothing.
                            manager->commonCleanRemoveFolderDict[i].append(j);
                            report([cleanService = manager->cleanService, path = pathOf(node)] {
                                if (const auto screen = cleanService.lock())
                                    screen->progress(path, 0);
                            });
                        }
                    } else if (node->checked == 1) {
                        // The list only grows, so comparing its length before and after shows
                        // whether a child of this node was skipped.
                        const qsizetype skippedBefore = manager->skippedFiles.size();
                        cleanChildrenModule(node, i, j, helperTable, *manager);
                        // A node that leaves with its children stays while one of them does.
                        if (manager->skippedFiles.size() == skippedBefore)
                            manager->helperToolRemoveFolderDict[i].append(j);
                    } else if (node->checked == -1) {
                        // A partly checked node loses its checked children only; its own position
                        // is not recorded, so it stays.
                        cleanChildrenModule(node, i, j, helperTable, *manager);
                    }
                    // This category's share of the walk, added to the share of those before it.
                    const float value = (float(i) + float(j + 1) / nodes) / count;
                    report([cleanService = manager->cleanService, value] {
                        if (const auto screen = cleanService.lock())
                            screen->percent(value);
                    });
                }
            }
            // Nothing for the helper means no answer will come, so the category is counted here.
            if (helperTable.isEmpty()) {
                report([manager] { manager->countCategory(); });
                continue;
            }
            Folders request;
            QHash<QString, qint64> sizes;
            for (auto it = helperTable.cbegin(); it != helperTable.cend(); ++it) {
                request.insert(it.key(), it.value().indices);
                sizes.insert(it.key(), it.value().size);
            }
            // What was sent is in place before any answer can be reported.
            report([manager, request, sizes] { manager->expectAnswer(request, sizes); });
            HelperOperations::remove(request, manager->receiverFor(request), moduleIndex);
        }
        // Queued after every report of the walk, so on the main queue the counts and expected
        // answers above come first.
        report([manager] { manager->walkEnded(); });
    });
}

void ModuleCleanService::cleanChildrenModule(const FolderInfoRef &file, qint64 ci, qint64 fi,
                                             HelperTable &helpToolFolder, CleanManager &cleanManager)
{
    for (qint64 k = 0; k < file->children.size(); ++k) {
        const FolderInfoRef &child = file->children.at(k);
        // Children that are not fully checked are passed over and keep their place.
        if (child->checked != 1)
            continue;
        const QString path = pathOf(child);
        const Fate fate = removeNode(child);
        if (fate == Fate::Removed) {
            cleanManager.commonCleanChildrenRemoveFolderDict[ci].append({fi, k});
            cleanManager.commonCleanFileSize += child->size;
            ++cleanManager.commonCleanFileNumber;
        } else if (fate == Fate::Skipped) {
            // Leaves before the progress report at the end of the loop, as nothing was removed;
            // the helper branch does the same because its item is still waiting.
            cleanManager.skippedFiles.append(path);
            continue;
        } else if (fate == Fate::Helper) {
            cleanManager.helperFileSize += child->size;
            ++cleanManager.helperFileNumber;
            cleanManager.helperToolChildrenRemoveFolderDict[ci].append({fi, k});
            // Three indices mark this as a child for answered(), against two for a whole node.
            helpToolFolder.insert(helperKey(child), {{ci, fi, k}, child->size});
            continue;
        } else {
            // Already gone: the position is pruned and progress is reported, but the counts stay
            // as they are.
            cleanManager.commonCleanChildrenRemoveFolderDict[ci].append({fi, k});
        }
        // The manager came by reference and the block outlives this call, so it takes a shared
        // hold of its own.
        onMain([manager = cleanManager.shared_from_this(), path] { manager->processed(path, 0); });
    }
}

void ModuleCleanService::updateModuleCategoryAndDetail(CleanManager &cleanManager)
{
    // Children first, while the node positions in their records still fit the list.
    cleanChildrenFile(cleanManager);
    cleanFile(cleanManager);
}

void ModuleCleanService::cleanChildrenFile(CleanManager &cleanManager)
{
    pruneChildren(cleanManager, true);
}

void ModuleCleanService::cleanFile(CleanManager &cleanManager)
{
    pruneNodes(cleanManager, true);
}

void ModuleCleanService::helperToolInstallError(CleanManager &cleanManager)
{
    // Prunes only what was removed in process; items meant for the helper stay listed, and so do
    // Localization nodes recorded to leave with their children.
    pruneChildren(cleanManager, false);
    pruneNodes(cleanManager, false);
}
