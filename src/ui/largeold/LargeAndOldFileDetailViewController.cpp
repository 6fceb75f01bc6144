/*
 * Drives a two-pane result screen in which a tick in one category must show in the others that
 * hold the same file. The box handlers write the new state, call
 * `duplicateUpdateLeftCategoryState` so the other categories follow, and redraw last. The reload
 * methods first install this screen's own list sources, then hand over to
 * `SystemJunkDetailViewController`, past the direct base. Cleaning runs from `cleanAction` through
 * the service to `cleanFinsh`, which rebuilds the categories before the remaining files are shown.
 */
#include "ui/largeold/LargeAndOldFileDetailViewController.h"

#include "core/Modules.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/scanners/LargeAndOldFileService.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"
#include "ui/largeold/LargeAndOldFileDetailCategoryDD.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>

namespace {

// Used both to register the row factory and to ask for rows. The two uses must agree, or `viewFor`
// gets no cell and calls `orderlyStop`.
const QString kCategoryCell = QStringLiteral("LargeAndOldFileDetailCategoryCellView");
const QString kFileCell = QStringLiteral("DetailDetailCellView");

} // namespace

LargeAndOldFileDetailViewController::LargeAndOldFileDetailViewController(QWidget *parent)
    : DuplicateDetailViewController(parent)
{
    setObjectName(QStringLiteral("LargeAndOldFileDetailViewController"));
}

LargeAndOldFileDetailViewController::~LargeAndOldFileDetailViewController() = default;

void LargeAndOldFileDetailViewController::buildViews()
{
    DuplicateDetailViewController::buildViews();
    // Each category has its own description here.
    detailDescTextField->show();
    // The handler runs `selectionChanged` before the click action, because that action works on
    // `m_currentCategoryIndex`.
    twopane::registerCategoryCells<LargeAndOldFileDetailCategoryCellView>(categoryTableView, kCategoryCell,
                                                                          [this](CheckBtn *box) {
                                                                              selectionChanged();
                                                                              leftCategoryClickAction(box);
                                                                          });
}

void LargeAndOldFileDetailViewController::initData()
{
    // No all-files category here: every list is written directly.
    allFinder = 0;
    SystemJunkDetailViewController::initData();
}

void LargeAndOldFileDetailViewController::reloadCategoryTableView()
{
    twopane::attachCategories<LargeAndOldFileDetailCategoryDD>(
        categoryTableView, categoryTableDD, [this](int row) { categoryClick(row); }, windowCategories(), kCategoryCell,
        this, this);
    SystemJunkDetailViewController::reloadCategoryTableView();
}

void LargeAndOldFileDetailViewController::reloadDetailOutlineView()
{
    // The list source is made once, and not before a category is shown, since it needs that
    // category's details. It must exist before the base reload below.
    if (!detailOutlineDD) {
        if (const std::optional<CategoryInfo> current = currentShownCategory()) {
            auto *files = new iPhotoJunkDetailDetailDD(current->details, kFileCell, this, this);
            files->cellImageViewShowData = false;
            detailOutlineDD = files;
            detailOutlineView->setDataSource(detailOutlineDD);
        }
    }
    SystemJunkDetailViewController::reloadDetailOutlineView();
}

void LargeAndOldFileDetailViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    SystemJunkDetailViewController::reloadDetailOutlineViewFromDetail(details);
}

void LargeAndOldFileDetailViewController::writeSelectedSize()
{
    // Counts from the window's full categories, not from `filterCategories`, so a search does not
    // change the selected size.
    updateLargeAndOldFileSelectSizeTextFieldInCategory(windowCategories(), cleanSizeTextField);
}

void LargeAndOldFileDetailViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    leftCategoryClickState(categoryTableView, cb, m_currentCategoryIndex,
                           categoryTableDD ? categoryTableDD->filterCategories : QList<CategoryInfo>());
    // The other categories holding these files follow.
    duplicateUpdateLeftCategoryState();
    redrawAfterCategoryBox();
}

void LargeAndOldFileDetailViewController::rightDetailClickAction(QObject *sender)
{
    // Read before the reloads below and put back as the last step, so the list stays where the
    // user clicked.
    const int scrolled = detailOutlineView->verticalScrollBar()->value();
    CheckBtn *cb = clickedBox(sender);
    const QModelIndex index = detailOutlineView->indexForView(cb);
    // The record is fetched while the clicked box still belongs to a row; the reloads below may
    // replace the rows. An invalid index leaves it null, and no state is changed.
    const DetailInfoRef file = index.isValid() && detailOutlineDD ? detailOutlineDD->itemRefAt(index) : nullptr;
    const std::optional<CategoryInfo> current = currentShownCategory();
    if (file && current) {
        const qint64 finder = current->finder;
        const int state = cb->state();
        // The record itself tells its place: a sorted or searched list, or
        // a stored position that is not a number, cannot name another file.
        changeCategories([&](QList<CategoryInfo> &categories) {
            if (finder < 0 || finder >= categories.size())
                return;
            const QList<DetailInfoRef> &files = categories.at(finder).details;
            for (qsizetype i = 0; i < files.size(); ++i) {
                // Compares the record's address, not its contents, so two files with equal names
                // or sizes are not mixed up. If the file sits at position 7 of the stored list, 7
                // is passed on, even when a sort shows it first.
                if (files.at(i).get() == file.get()) {
                    Modules::updateState(state, categories, finder, i, std::nullopt);
                    return;
                }
            }
        });
    }
    duplicateUpdateLeftCategoryState();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryTableDD ? currentCategoryFinder() : 0);
    reloadCategoryTableView();
    reloadDetailOutlineView();
    // Selects the current category again after the reload; a negative index means that there is
    // none.
    if (m_currentCategoryIndex >= 0)
        categoryTableView->selectRow(m_currentCategoryIndex);
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    refreshSelectedSize();
    detailOutlineView->verticalScrollBar()->setValue(scrolled);
}

void LargeAndOldFileDetailViewController::leftCategoryAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    const qsizetype count = windowCategories().size();
    // Walks the window's categories, so those hidden by a search take the header box's state as
    // well.
    for (qsizetype i = 0; i < count; ++i)
        leftCategoryClickUpdateInfo(int(i), cb);
    duplicateUpdateLeftCategoryState();
    redrawAfterHeaderBox();
}

void LargeAndOldFileDetailViewController::rightDetailAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender);
    rightHeaderBoxClicked(cb, windowDelegate && windowDelegate->featureInfo() ? currentCategoryFinder() : 0,
                          detailOutlineView);
    duplicateUpdateLeftCategoryState();
    redrawAfterHeaderBox();
}

void LargeAndOldFileDetailViewController::searchKeyAction(QObject *sender)
{
    SystemJunkDetailViewController::searchKeyAction(sender);
    // When the search leaves no category, the name and description of the last one must not stay
    // on screen.
    if (categoryTableDD && categoryTableDD->filterCategories.isEmpty())
        updateEmptyView();
}

void LargeAndOldFileDetailViewController::updateEmptyView()
{
    detailNameTextField->clear();
    detailDescTextField->clear();
    UIUtil::setTextAttribute(detailNameTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_name_font")),
                             Qt::AlignLeft);
    UIUtil::setTextAttribute(detailDescTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
}

void LargeAndOldFileDetailViewController::homeBackAction()
{
    backToMainWindow(window());
}

void LargeAndOldFileDetailViewController::cleanAction()
{
    // Ignores a second click while a clean is running.
    if (isCleaning())
        return;
    // One copy serves both the question and the clean, so what the user confirmed is what is sent.
    const QList<CategoryInfo> categories = windowCategories();
    if (!confirmClean(categories))
        return;
    beginClean();
    MultipleCleanService::LargeAndOldFilesCleanModel(shownFeatureFinder(), categories, cleanReceiver());
}

void LargeAndOldFileDetailViewController::cleanFinsh(const CleanOutcome &outcome)
{
    // Runs on the main thread: the rebuild renumbers the records that the
    // lists and their boxes read, so nothing else may read them meanwhile.
    const QList<CategoryInfo> rebuilt = LargeAndOldFileService::filterAllFile(outcome.left);

    // Stored before the end step, which shows what is left and would otherwise work from the lists
    // as they were before the clean.
    keepCleanedCategories(rebuilt);
    endCleanShowingLeft(outcome);
}

void LargeAndOldFileDetailViewController::showLeftAfterClean(bool any)
{
    // With nothing left there are no ticks to carry between categories, so that step is skipped.
    if (any)
        duplicateUpdateLeftCategoryState();
    SystemJunkDetailViewController::showLeftAfterClean(any);
}
