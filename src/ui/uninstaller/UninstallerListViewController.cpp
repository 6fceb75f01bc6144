/*
 * Drives the uninstaller's two lists, applications on the left and the chosen one's records on the
 * right. Subclasses supply the store through listCategories and setListCategories; a click reads
 * the list, changes it, stores it and rebuilds the views from the store. m_currentCategoryIndex
 * ties the panes together and counts rows of the filtered list. cleanAction removes applications
 * first; finishClean then starts cleanLeftovers for the leftovers held back, or merges the results
 * and rebuilds the lists. Ticks, searches and further cleans are refused while isCleaning() holds,
 * because the engine is working on the same records.
 */
#include "ui/uninstaller/UninstallerListViewController.h"

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "engines/clean/CleanServices.h"
#include "engines/uninstaller/AppRemoval.h"
#include "engines/uninstaller/UninstallerService.h"
#include "platform/Paths.h"
#include "ui/clean/CleanSelection.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/MainQueueCleanReceiver.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/SortMenu.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/uninstaller/UninstallerDetailDD.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

// The line for an application that stays with the leftovers ticked for it.
QString keptWithApplication(const QString &title)
{
    return L(QStringLiteral("%1 is still installed: its leftovers were kept.")).arg(title);
}

} // namespace

UninstallerListViewController::UninstallerListViewController(QWidget *parent) : RelayoutOnResize(parent) {}

UninstallerListViewController::~UninstallerListViewController() = default;

void UninstallerListViewController::buildViews()
{
    Views views;
    views.itemCell = QStringLiteral("DetailDetailCellView");
    views.sortMenu = sortmenu::makeSortMenu;
    buildFrame(this, views,
               {[this](CheckBtn *box) { leftCategoryClickAction(box); },
                [this](CheckBtn *box) { rightDetailClickAction(box); },
                [this] { leftCategoryAction(leftCategoryBtn); },
                [this] { rightDetailAction(rightDetailBtn); },
                [this] { cleanAction(); },
                {},
                {},
                [this] { searchKeyAction(searchField); },
                [this] { sortByAction(sortBtn); }});
}

void UninstallerListViewController::layoutViews(int, int)
{
    // The frame keeps its own least size.
    Metrics m;
    m.minWidth = 640;
    m.left = 340;
    m.top = 110;
    m.navY = 12;
    m.logoY = 10;
    m.featureY = 44;
    m.featureHeight = 28;
    layoutFrame(this, m);
}

void UninstallerListViewController::setView()
{
    loadViewIfNeeded();
    paintFrame(this, L(QStringLiteral("Clean")));

    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    twopane::showFeatureTitle(featureTextField, feature ? feature->title : QString());
    setSearchTitle(searchField);
    setSortTitle(sortBtn, popUpItemName);
    setPopup(sortBtn);
    if (!isCleaning()) {
        cleanProgressIndicator->hide();
        updateSelectionLabel();
    }
}

std::optional<qint64> UninstallerListViewController::footerFeature() const
{
    ToolKitWindowProtocol *window = toolkitWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    return feature ? std::optional<qint64>(feature->finder) : std::nullopt;
}

// The application table goes first because it brings m_currentCategoryIndex into range, and the
// outline and the right header both depend on that index.
void UninstallerListViewController::initData()
{
    reloadCategoryTableView();
    reloadDetailOutlineView();
    updateLeftHeader();
    updateRightHeader();
    if (categoryTableDD && m_currentCategoryIndex >= 0
        && m_currentCategoryIndex < categoryTableDD->filterCategories.size())
        categoryTableView->selectRow(m_currentCategoryIndex);
    // A clean still running keeps its controls off through a theme switch.
    setControlsEnabled(!isCleaning());
}

std::optional<CategoryInfo> UninstallerListViewController::currentShownCategory() const
{
    return shownCategory(categoryTableDD, m_currentCategoryIndex);
}

// Gives -1 when no application is selected; callers test for a negative value before changing
// marks.
qint64 UninstallerListViewController::selectedFinder() const
{
    const std::optional<CategoryInfo> current = currentShownCategory();
    return current ? current->finder : -1;
}

void UninstallerListViewController::reloadCategoryTableView()
{
    twopane::attachCategories<UninstallerDetailCategoryDD>(
        categoryTableView, categoryTableDD, [this](int row) { categoryClick(row); }, listCategories(),
        QStringLiteral("DetailCategoryCellView"), this, this);
    categoryTableDD->reloadCategory(listCategories());
    categoryTableView->reloadData();
    const int rows = int(categoryTableDD->filterCategories.size());
    if (rows == 0)
        return;
    // An index the new list no longer reaches falls back to the first row: with index 4 and three
    // rows left, row 0 is chosen. An empty list has returned above and leaves the index as it was.
    if (m_currentCategoryIndex < 0 || m_currentCategoryIndex >= rows)
        m_currentCategoryIndex = 0;
    const int row = m_currentCategoryIndex;
    categoryTableDD->shouldSelectRow(categoryTableView, row);
    categoryTableView->selectRow(row);
}

void UninstallerListViewController::categoryClick(int row)
{
    m_currentCategoryIndex = row;
    reloadDetailOutlineView();
    updateRightHeader();
}

void UninstallerListViewController::reloadDetailOutlineView()
{
    const std::optional<CategoryInfo> current = currentShownCategory();
    if (!current) {
        clearItems(detailOutlineDD);
        return;
    }
    // The outline's data source is made when the first application is shown and reused afterwards,
    // so its search term carries over from one application to the next.
    if (!detailOutlineDD) {
        detailOutlineDD =
            new UninstallerDetailDetailDD(current->details, QStringLiteral("DetailDetailCellView"), this, this);
        // The search term typed before the outline existed still applies.
        if (searchField)
            detailOutlineDD->keyword = searchField->text();
        detailOutlineView->setDataSource(detailOutlineDD);
    }
    detailOutlineDD->reloadDetails(current->details);
    detailOutlineView->reloadData();
}

void UninstallerListViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    showItems(detailOutlineDD, details);
}

void UninstallerListViewController::updateLeftHeader()
{
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField, listCategories());
}

void UninstallerListViewController::updateRightHeader()
{
    const qint64 finder = selectedFinder();
    if (finder < 0) {
        resetRightHeader(L(QStringLiteral("Select All")));
        return;
    }
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, finder, listCategories());
}

void UninstallerListViewController::updateSelectionLabel()
{
    // A package ticked under two of its launchers is one removal.
    showFooter(
        [this] { writeSelectionSize(UninstallerService::removalSize(listCategories(), true), cleanSizeTextField); });
}

// The list is stored before anything is redrawn, since the reloads and headers read it back
// through listCategories(). The table precedes the outline, which looks up its application in the
// table's filtered rows.
void UninstallerListViewController::storeMarks(const QList<CategoryInfo> &categories)
{
    setListCategories(categories);
    reloadCategoryTableView();
    updateLeftHeader();
    reloadDetailOutlineView();
    updateRightHeader();
    updateSelectionLabel();
}

// Gives null if the sender is no check box or a clean is running. Otherwise the box has already
// moved to its next state on return, so callers read box->state() as the state to apply.
CheckBtn *UninstallerListViewController::takeClick(QObject *sender)
{
    auto *box = qobject_cast<CheckBtn *>(sender);
    if (!box || isCleaning())
        return nullptr;
    box->setState(CleanSelection::clicked(box->state()));
    return box;
}

void UninstallerListViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *box = takeClick(sender);
    if (!box)
        return;
    // The row is looked up before storeMarks reloads the table, while the box still belongs to its
    // cell.
    const int row = categoryTableView->rowForView(box);
    if (row < 0 || !categoryTableDD)
        return;
    m_currentCategoryIndex = row;
    QList<CategoryInfo> categories = listCategories();
    // The row counts the filtered list while the marks belong in the full one, so both lists are
    // passed. Under a search, row 0 may be the fifth application of the full list.
    CleanSelection::categoryClick(categories, categoryTableDD->filterCategories, row, box->state());
    storeMarks(categories);
}

void UninstallerListViewController::rightDetailClickAction(QObject *sender)
{
    // Without an outline the click is not taken at all, which leaves the box in its old state.
    CheckBtn *box = detailOutlineDD ? takeClick(sender) : nullptr;
    if (!box)
        return;
    const QModelIndex index = detailOutlineView->indexForView(box);
    const DetailInfoRef item = index.isValid() ? detailOutlineDD->itemRefAt(index) : nullptr;
    const qint64 finder = selectedFinder();
    if (!item || finder < 0)
        return;
    // A top-level record has no parent, and null is passed for it.
    const DetailInfoRef parent = index.parent().isValid() ? detailOutlineDD->itemRefAt(index.parent()) : nullptr;
    QList<CategoryInfo> categories = listCategories();
    CleanSelection::itemClick(categories, finder, item, parent, box->state());
    setListCategories(categories);
    updateRightHeader();
    // filterCategories holds its own copies of the categories, so the table needs the stored list
    // again to show the new marks. Reloading is followed by selecting the current row once more.
    categoryTableDD->reloadCategory(listCategories());
    categoryTableView->reloadData();
    if (m_currentCategoryIndex >= 0)
        categoryTableView->selectRow(m_currentCategoryIndex);
    updateLeftHeader();
    reloadDetailOutlineView();
    updateSelectionLabel();
}

void UninstallerListViewController::leftCategoryAction(QObject *sender)
{
    CheckBtn *box = takeClick(sender);
    if (!box)
        return;
    // Every application, also those the search hides.
    QList<CategoryInfo> categories = listCategories();
    // Goes by index because the list being walked is also the one handed to updateState.
    for (qsizetype i = 0; i < categories.size(); ++i)
        Modules::updateState(box->state(), categories, categories.at(i).finder, -1, -1);
    storeMarks(categories);
}

void UninstallerListViewController::rightDetailAction(QObject *sender)
{
    CheckBtn *box = takeClick(sender);
    if (!box)
        return;
    const qint64 finder = selectedFinder();
    if (finder < 0) {
        resetRightHeader(L(QStringLiteral("Select All")));
        return;
    }
    QList<CategoryInfo> categories = listCategories();
    CleanSelection::itemHeaderClick(categories, finder, box->state());
    storeMarks(categories);
}

void UninstallerListViewController::searchKeyAction(QObject *sender)
{
    // The item header works on the whole application, which a search hides part of.
    const std::optional<QString> typed = searchTyped(sender, isCleaning());
    if (!typed)
        return;
    const QString term = *typed;
    if (!categoryTableDD)
        reloadCategoryTableView();
    categoryTableDD->filterCategory(term);
    // When nothing matches, the index becomes -1, so no application counts as selected, and the
    // outline and its header are emptied to agree with the table.
    if (categoryTableDD->filterCategories.isEmpty()) {
        m_currentCategoryIndex = -1;
        reloadCategoryTableView();
        clearItems(detailOutlineDD, term);
        resetRightHeader(L(QStringLiteral("Select All")));
        return;
    }
    // Any match moves the selection to the first row, because the old index counted rows of the
    // previous filter.
    m_currentCategoryIndex = 0;
    if (detailOutlineDD)
        detailOutlineDD->filterDetails(term);
    reloadCategoryTableView();
    reloadDetailOutlineView();
}

void UninstallerListViewController::sortByAction(QObject *sender)
{
    // The lookup falls back to the title itself when popUpItemName has no entry for it.
    sortmenu::sortItems(sender, detailOutlineDD, detailOutlineView,
                        [this](const QString &title) { return popUpItemName.value(title, title); });
}

// Sorts the ticked records into three groups before anything is deleted: installer removals, other
// application records, and leftovers. Installer removals run first, if there are any, then a clean
// of the application records; the leftovers wait, unticked, in m_heldLeftovers until finishClean
// sees the first step end.
void UninstallerListViewController::cleanAction()
{
    if (isCleaning())
        return;
    if (!UIUtil::dialogOKCancel(L(QStringLiteral("Confirmation")),
                                L(QStringLiteral("Are you sure to delete the selected files?"))))
        return;
    // Copies of this list share its records, so a state changed through one copy shows in the
    // others, byRemoval and m_cleaned included.
    const QList<CategoryInfo> categories = listCategories();
    // From here until the finish has rebuilt the lists, the records are the
    // clean engine's: nothing may check, search or start another clean.
    beginClean();
    if (!m_receiver)
        m_receiver = std::make_shared<MainQueueCleanReceiver<UninstallerListViewController>>(this);

    // An application a package or Flatpak installed goes through its
    // installer first, once however many of its launchers are ticked; its
    // records are never files for the clean to delete, and every launcher's
    // record of it leaves the lists with it.
    QStringList removals;
    QHash<QString, QList<DetailInfoRef>> byRemoval;
    for (const CategoryInfo &category : categories) {
        for (const DetailInfoRef &record : category.details) {
            if (!record->id || !AppRemoval::isInstallerRemoval(*record->id))
                continue;
            // The tick is read before it is cleared: it decides whether the installer runs, while
            // the cleared state keeps the clean from taking the record as a file.
            const bool checked = record->state == 1;
            record->state = 0;
            QString removal = *record->id;
            // Separates a user's own installation from a system-wide one with the same id. With
            // home /home/u, a "flatpak:org.example.App" record under /home/u/ becomes
            // "flatpak:org.example.App:user". The added slash keeps /home/u2 from matching.
            if (removal.startsWith(QLatin1String("flatpak:"))
                && record->url.toLocalFile().startsWith(Paths::current().home() + QLatin1Char('/')))
                removal += QStringLiteral(":user");
            if (checked && !removals.contains(removal))
                removals.append(removal);
            // Unticked records are gathered too, so that a second launcher of a removed package
            // also leaves the lists.
            byRemoval[removal].append(record);
        }
    }
    m_installerRemoved.clear();
    m_installerMessages.clear();
    // An application's leftovers go only once the application is gone: the
    // first step removes the applications, the second their leftovers.
    m_heldLeftovers.clear();
    // A value left here would make finishClean take the end of the first step for the end of the
    // second.
    m_firstStep.reset();
    m_cleaned = categories;
    for (const CategoryInfo &category : categories)
        for (const DetailInfoRef &record : category.details)
            if (record->state == 1 && !UninstallerService::isApplicationRecord(*record)) {
                // With an application and two of its caches ticked, the first step sees only the
                // application, and the two caches go to m_heldLeftovers. Installer records were
                // unticked above and so are not held.
                record->state = 0;
                m_heldLeftovers.append(record);
            }
    // A folder that stays because something came into it since the scan is
    // told with the items that changed.
    m_folderChanges = std::make_shared<std::atomic<qint64>>(0);
    CleanServices::DeedCondition condition;
    // The condition stays empty unless a category holds its own folder. It shares ownership of the
    // counter, which therefore lives as long as either the screen or the condition needs it.
    if (UninstallerService::holdsOwnFolder(categories))
        condition = [categories, changes = m_folderChanges](const CleanServices::Resolved &entry) {
            return std::optional<CleanServices::DeedTerms>(
                UninstallerService::deedVouch(*entry.item, categories, [changes] { ++*changes; }));
        };
    if (removals.isEmpty()) {
        CleanServices::cleanModule(cleanFeatureIndex(), categories, m_receiver, condition);
        return;
    }
    // The screen may be gone when the installers finish. The index and receiver are taken now, so
    // the clean can still start, and only the notes kept in the screen are skipped.
    QPointer<UninstallerListViewController> self(this);
    const qint64 index = cleanFeatureIndex();
    const auto receiver = m_receiver;
    AppRemoval::remove(
        removals,
        [self, byRemoval, categories, index, receiver, condition](const QList<AppRemoval::Outcome> &outcomes) {
            if (self) {
                for (const AppRemoval::Outcome &outcome : outcomes) {
                    // Removed records are remembered by address, for comparison in finishClean. A
                    // failed removal leaves its records in the lists and adds its message, if it
                    // has one.
                    if (outcome.removed) {
                        for (const DetailInfoRef &record : byRemoval.value(outcome.removal))
                            self->m_installerRemoved.insert(record.get());
                    } else if (!outcome.message.isEmpty()) {
                        self->m_installerMessages.append(outcome.message);
                    }
                }
            }
            CleanServices::cleanModule(index, categories, receiver, condition);
        });
}

// Runs between the two steps: asks of each application with held leftovers whether it is gone,
// ticks those leftovers again if so, and otherwise leaves them unticked with a line in the
// outcome. If one application of two is still there, only the other's leftovers go on.
void UninstallerListViewController::cleanLeftovers(CleanOutcome first)
{
    const Paths paths = Paths::current();
    // The applications as listed when the clean began, what the first step
    // removed of them included: whether each is gone is asked of those.
    const QList<CategoryInfo> listed = std::exchange(m_cleaned, {});
    bool any = false;
    for (const CategoryInfo &category : listed) {
        QList<DetailInfoRef> ticked;
        for (const DetailInfoRef &record : category.details)
            if (m_heldLeftovers.contains(record))
                ticked.append(record);
        if (ticked.isEmpty())
            continue;
        if (!UninstallerService::isApplicationGone(category, paths)) {
            first.kept << keptWithApplication(category.title);
            continue;
        }
        for (const DetailInfoRef &record : std::as_const(ticked))
            record->state = 1;
        any = true;
    }
    // Must be empty before finishClean runs again, or the end of the second step would start yet
    // another one.
    m_heldLeftovers.clear();
    // With no application gone there is no second step. m_firstStep is still unset, so finishClean
    // completes with the first outcome alone and adds nothing twice.
    if (!any) {
        finishClean(first);
        return;
    }
    const QList<CategoryInfo> categories = first.left;
    m_firstStep = first;
    // Asked again at each leftover's deed: the application may be back.
    auto keptAtTheDeed = std::make_shared<std::pair<std::mutex, QStringList>>();
    m_keptAtTheDeed = keptAtTheDeed;
    const CleanServices::DeedCondition stillGone = [listed, paths, keptAtTheDeed,
                                                    changes = m_folderChanges](const CleanServices::Resolved &entry) {
        // Finds the application that listed this record. Terms are returned once that application
        // is gone; an empty optional means the leftover is not to be deleted, either because its
        // conditions could not be had, which counts as a change, or because the application is
        // present.
        for (const CategoryInfo &category : listed) {
            if (!category.details.contains(entry.record))
                continue;
            if (UninstallerService::isApplicationGone(category, paths)) {
                // A machine-wide leftover goes with the program it was found
                // by, as the helper finds it at its deed.
                const std::optional<QJsonObject> conditions = UninstallerService::deedConditions(*entry.item);
                if (!conditions) {
                    if (changes)
                        ++*changes;
                    return std::optional<CleanServices::DeedTerms>();
                }
                CleanServices::DeedTerms terms;
                // An empty set of conditions is valid and gives terms without a helper part,
                // unlike a missing set, which refuses the deed.
                if (!conditions->isEmpty())
                    terms.forHelper = [conditions = *conditions] { return conditions; };
                return std::optional(terms);
            }
            // A title is noted once, however many of the application's leftovers are turned down.
            std::lock_guard lock(keptAtTheDeed->first);
            if (!keptAtTheDeed->second.contains(category.title))
                keptAtTheDeed->second.append(category.title);
        }
        return std::optional<CleanServices::DeedTerms>();
    };
    CleanServices::cleanModule(cleanFeatureIndex(), categories, m_receiver, stillGone);
}

// Entered at the end of each step. The first time, held leftovers lead to cleanLeftovers and an
// early return; the next time, m_firstStep is set and both outcomes are joined. Without held
// leftovers the first entry goes straight through. The state of the clean is taken out with
// std::exchange, so the next clean starts without it.
void UninstallerListViewController::finishClean(CleanOutcome outcome)
{
    // The first step's end starts the second; the second's completes it.
    if (!m_firstStep && !m_heldLeftovers.isEmpty()) {
        cleanLeftovers(outcome);
        return;
    }
    if (m_firstStep) {
        CleanOutcome first = *std::exchange(m_firstStep, std::nullopt);
        first.add(outcome);
        outcome = first;
    }
    if (const auto keptAtTheDeed = std::exchange(m_keptAtTheDeed, nullptr)) {
        std::lock_guard lock(keptAtTheDeed->first);
        for (const QString &title : std::as_const(keptAtTheDeed->second))
            outcome.kept << keptWithApplication(title);
    }
    // An application its installer did not remove: the user hears what to do.
    outcome.kept = std::exchange(m_installerMessages, {}) + outcome.kept;
    // What an installer removed leaves the lists with the files the clean
    // deleted. Its blocks are out of our sight: the package's own size
    // counts, once.
    const QList<CategoryInfo> &finishCategory = outcome.left;
    QList<DetailInfoRef> removedByInstaller;
    for (const CategoryInfo &category : finishCategory)
        for (const DetailInfoRef &record : category.details)
            if (m_installerRemoved.contains(record.get()))
                removedByInstaller.append(record);
    outcome.freed += UninstallerService::removalSize(removedByInstaller);
    if (m_folderChanges)
        outcome.changed += std::exchange(m_folderChanges, nullptr)->load();
    QList<CategoryInfo> remaining = finishCategory;
    for (CategoryInfo &category : remaining) {
        // Removal leaves gaps in findex, so the records are numbered anew by position: if 0, 1 and
        // 2 lose the middle one, the last becomes 1.
        category.details.removeIf(
            [this](const DetailInfoRef &record) { return m_installerRemoved.contains(record.get()); });
        for (qsizetype i = 0; i < category.details.size(); ++i)
            category.details[i]->findex = i;
    }
    // Cleared only here, since both the freed size and the removal above look records up in it.
    m_installerRemoved.clear();
    const QList<CategoryInfo> categories = updateLeftCategoryState(UninstallerService::updateCategory(remaining));
    // Stored before the header and table are refreshed, because they read the list back from the
    // store.
    setListCategories(categories);
    updateLeftHeader();
    categoryTableDD->reloadCategory(categories);
    // The search still applies, so the table can be empty although applications remain. The
    // selection and the right pane are then reset just as for a search without a match.
    if (!categoryTableDD->filterCategories.isEmpty()) {
        if (m_currentCategoryIndex < 0 || m_currentCategoryIndex >= categoryTableDD->filterCategories.size())
            m_currentCategoryIndex = 0;
        reloadCategoryTableView();
        updateRightHeader();
    } else {
        categoryTableView->reloadData();
        m_currentCategoryIndex = -1;
        clearItems(detailOutlineDD);
        resetRightHeader(L(QStringLiteral("Select All")));
    }
    // Comes last, so that the clean counts as running until the lists have been rebuilt.
    endClean(outcome);
}

void UninstallerListViewController::setDrakTopShadowView()
{
    ToolKitSuperViewController::setDrakTopShadowView(m_darkTopShadowView);
    relayout();
}
