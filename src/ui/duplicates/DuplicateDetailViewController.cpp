/*
 * Runs the duplicate result screen on top of the junk result screen. A click on a box changes the
 * marks first, then the category states are derived from them, and only then are the lists and
 * sizes redrawn. A clean starts in cleanAction after the questions are answered, and its outcome
 * arrives in finishClean. The sets are then rebuilt on a background queue and handed to
 * showCleaned on the main thread. The rules for marks depend on allFinder, which initData looks
 * up.
 */
#include "ui/duplicates/DuplicateDetailViewController.h"

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "core/SwitchLanguageService.h"
#include "engines/duplicates/DuplicateService.h"
#include "ui/duplicates/DuplicateDetailDD.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

const QString kSetCell = QStringLiteral("DuplicateDetailCellView");

} // namespace

DuplicateDetailViewController::DuplicateDetailViewController(QWidget *parent) : SystemJunkDetailViewController(parent)
{
    setObjectName(QStringLiteral("DuplicateDetailViewController"));
}

DuplicateDetailViewController::~DuplicateDetailViewController() = default;

void DuplicateDetailViewController::buildViews()
{
    SystemJunkDetailViewController::buildViews();
    // Each new cell gets its box wired to this screen. The outline is the context object of the
    // connection, so the connection ends with the outline.
    detailOutlineView->registerCellView(kSetCell, [this, outline = detailOutlineView.data()] {
        auto *cell = new DuplicateDetailCellView;
        QObject::connect(cell->checkBtn, &QAbstractButton::clicked, outline,
                         [this, box = cell->checkBtn] { rightDetailClickAction(box); });
        return cell;
    });
    // The right side lists sets, not one category's description.
    detailDescTextField->hide();
}

void DuplicateDetailViewController::initData()
{
    SystemJunkDetailViewController::initData();
    // Cleared first, so a second load cannot keep the finder of an earlier result. The title is
    // compared untranslated, which makes the lookup independent of the chosen language.
    allFinder = 0;
    for (const CategoryInfo &category : windowCategories()) {
        if (category.title == QLatin1String("All")) {
            allFinder = category.finder;
            break;
        }
    }
}

void DuplicateDetailViewController::reloadCategoryTableView()
{
    // Attached before the base reload, so that the reload works on a list with this screen's row
    // type.
    twopane::attachCategories<DuplicateDetailCategoryDD>(
        categoryTableView, categoryTableDD, [this](int row) { categoryClick(row); }, windowCategories(),
        QStringLiteral("DetailCategoryCellView"), this, this);
    SystemJunkDetailViewController::reloadCategoryTableView();
}

void DuplicateDetailViewController::reloadDetailOutlineView()
{
    // Without a current category nothing new is attached, and the base reload runs on what is
    // there.
    if (const std::optional<CategoryInfo> current = currentShownCategory())
        twopane::attachItems<DuplicateDetailDetailDD>(detailOutlineView, detailOutlineDD, current->details, kSetCell,
                                                      this, this);
    SystemJunkDetailViewController::reloadDetailOutlineView();
}

void DuplicateDetailViewController::writeSelectedSize()
{
    updateDuplicateSelectSizeTextFieldInCategory(windowCategories(), cleanSizeTextField);
}

void DuplicateDetailViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    // A local copy of the list on display, since the row index refers to that list. The pointer
    // handed over below is good for the duration of the call only. Before the table has its data
    // source the list is empty.
    const QList<CategoryInfo> shown = categoryTableDD ? categoryTableDD->filterCategories : QList<CategoryInfo>();
    duplicateLeftCategoryClickState(categoryTableView, cb, m_currentCategoryIndex, allFinder, &shown);
    duplicateUpdateLeftCategoryState();
    redrawAfterCategoryBox();
}

void DuplicateDetailViewController::rightDetailClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    duplicateRightDetailClickState(detailOutlineView, cb, allFinder);
    duplicateUpdateLeftCategoryState();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryTableDD ? currentCategoryFinder() : 0);
    // Remembered before the table is reloaded and selected again afterwards, so the right side
    // stays on the same category. A negative row means that none was current, and then nothing is
    // selected.
    const int row = m_currentCategoryIndex;
    reloadCategoryTableView();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    if (row >= 0)
        categoryTableView->selectRow(row);
    reloadDetailOutlineView();
    refreshSelectedSize();
}

void DuplicateDetailViewController::leftCategoryAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    // This box stands for the whole left list, not for one row, so allFinder fills both finder
    // arguments and no list is passed.
    duplicateLeftCategoryClickUpdateInfo(allFinder, cb, allFinder, std::nullopt);
    duplicateUpdateLeftCategoryState();
    redrawAfterHeaderBox();
}

void DuplicateDetailViewController::rightDetailAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    // The current category says which sets the header box covers; allFinder goes along because
    // marks are written through the all-files category.
    duplicateRightDetailClickUpdateInfo(cb, currentCategoryFinder(), allFinder, detailOutlineView);
    duplicateUpdateLeftCategoryState();
    redrawAfterHeaderBox();
}

void DuplicateDetailViewController::cleanAction()
{
    // A second press during a running clean is ignored.
    if (isCleaning())
        return;
    // Taken once, so that both questions and the request speak of the same selection.
    const QList<CategoryInfo> categories = windowCategories();
    if (!confirmClean(categories))
        return;
    // Nothing holds back one copy of a set: say plainly what would be lost.
    if (const qsizetype lost = MultipleCleanService::contentsLostEntirely(categories); lost > 0) {
        const QString text = L(QStringLiteral("Every copy of %1 file(s) is selected. Cleaning deletes them entirely, "
                                              "with no copy left. Delete them all the same?"))
                                 .arg(lost);
        if (!UIUtil::dialogOKCancel(L(QStringLiteral("Confirmation")), text))
            return;
    }
    beginClean();
    // The list of an earlier clean must not be read as the result of this one.
    m_skipped.clear();
    MultipleCleanService::multipleSameFileCleanModel(shownFeatureFinder(), categories, cleanReceiver());
}

void DuplicateDetailViewController::finishClean(const CleanOutcome &outcome)
{
    cleanFinsh(outcome);
}

void DuplicateDetailViewController::cleanFinsh(const CleanOutcome &outcome)
{
    // The rebuild reads every set's kind from the disk: off the main thread.
    QPointer<DuplicateDetailViewController> self(this);
    // Copied here so that the worker does not touch the screen. The weak pointer is tested only in
    // the main-thread block, because the screen may be destroyed while the rebuild runs.
    const qint64 all = allFinder;
    DispatchQueue::global()->async([self, outcome, all] {
        const QList<CategoryInfo> rebuilt = DuplicateService::filterAllFile(outcome.left, all);
        DispatchQueue::main()->async([self, rebuilt, outcome] {
            if (self)
                self->showCleaned(rebuilt, outcome);
        });
    });
}

void DuplicateDetailViewController::showCleaned(const QList<CategoryInfo> &rebuilt, const CleanOutcome &outcome)
{
    // The sets keep the sizes the rebuild gave them: what each still frees.
    keepCleanedCategories(rebuilt, CleanedMarks::perSet);
    // A folder set and the file sets inside it free the same bytes once.
    changeCategories([](QList<CategoryInfo> &categories) {
        // Needs the sets stored just above. Example: a folder set that frees 10 MB and a file set
        // inside it that frees the same 10 MB add up to 10, not 20.
        for (CategoryInfo &category : categories)
            category.size = DuplicateService::reclaimableTotal(category.details);
    });
    // Set before the clean is ended, so that code run by the next call already finds the new list
    // in skippedCopies().
    m_skipped = outcome.copiesLeft;
    endCleanShowingLeft(outcome);
}

void DuplicateDetailViewController::showLeftAfterClean(bool any)
{
    // With no set left there are no states to derive and no outline to fill, so the empty page
    // replaces the whole redraw.
    if (!any) {
        showNoCategoryLeft(QStringLiteral("Select All"));
        return;
    }
    // The states come first because the redraw that follows shows them.
    duplicateUpdateLeftCategoryState();
    SystemJunkDetailViewController::showLeftAfterClean(true);
    reloadDetailOutlineView();
}
