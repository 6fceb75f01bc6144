/*
 * Keeps a two-pane result screen in step with the marks and categories held by the window's
 * feature. The left list shows those categories as the search filters them, and the current row
 * counts within that filtered list, with -1 for no row. Each showing paints first with setView and
 * then fills the lists with initData. A click on a check box first writes its marks, then the
 * lists, header boxes and footer are read again from the window. A clean hands the window's
 * categories to the engine, and finishClean stores what was left before anything is redrawn.
 */
#include "ui/junk/SystemJunkDetailViewController.h"

#include <algorithm>

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "core/SwitchLanguageService.h"
#include "engines/clean/CleanServices.h"
#include "ui/clean/CleanBottomTabViewController.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/MainQueueCleanReceiver.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/SortMenu.h"
#include "ui/kit/TableView.h"
#include "ui/kit/TwoPaneScreenActions.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardItemModel>

namespace {

// No category holds an item, nor a root it left unlooked (its own line says why).
bool nothingListed(const QList<CategoryInfo> &categories)
{
    // With no categories at all this is true as well, so an empty list counts as nothing listed.
    return std::all_of(categories.cbegin(), categories.cend(), [](const CategoryInfo &category) {
        return category.details.isEmpty() && category.leftInViews.isEmpty();
    });
}

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

} // namespace

SystemJunkDetailViewController::SystemJunkDetailViewController(QWidget *parent) : RelayoutOnResize(parent)
{
    setObjectName(QStringLiteral("SystemJunkDetailViewController"));
}

SystemJunkDetailViewController::~SystemJunkDetailViewController() = default;

void SystemJunkDetailViewController::buildViews()
{
    Views views;
    views.itemCell = QStringLiteral("DetailDetailCellView");
    views.sortMenu = sortmenu::makeSortMenu;
    views.progressName = "cleanProgrss";
    // The frame comes first: the lines below take its progress indicator and put both labels in
    // its top right pane.
    buildFrame(this, views, twopane::screenActions(this, [this](CheckBtn *box) { rightDetailClickAction(box); }));
    cleanProgrss = cleanProgressIndicator;
    detailNameTextField = cleanscreens::makeLabel(rightTopCustomView, "detailNameTextField");
    detailDescTextField = cleanscreens::makeLabel(rightTopCustomView, "detailDescTextField");
    detailDescTextField->setWordWrap(true);
}

void SystemJunkDetailViewController::layoutViews(int, int)
{
    // The frame keeps its own least size.
    const int rw = layoutFrame(this, Metrics());
    // Both labels start 24 in and end 266 short of the pane's right edge: a pane 600 wide gives
    // them 310.
    detailNameTextField->setGeometry(24, 10, rw - 290, 30);
    detailDescTextField->setGeometry(24, 38, rw - 290, 48);
}

std::optional<CategoryInfo> SystemJunkDetailViewController::currentShownCategory() const
{
    return shownCategory(categoryTableDD, m_currentCategoryIndex);
}

// The finder of the current row's category; -1 when the list exists but the row names nothing, 0
// before the list is made.
qint64 SystemJunkDetailViewController::currentCategoryFinder() const
{
    // No shown category reads as none: the header box then reads off.
    if (const auto category = currentShownCategory())
        return category->finder;
    return categoryTableDD ? -1 : 0;
}

void SystemJunkDetailViewController::setView()
{
    // Painted with no category left too: an emptied list follows the
    // appearance like a full one.
    loadViewIfNeeded();
    paintFrame(this, L(QStringLiteral("Clean")));
    cleanProgrss->setVisible(showsCleanBar());

    // Asked for directly, because this screen sets windowDelegate in initData, which runs after
    // setView on a showing.
    CleanWindowControllerProtocol *window = featureWindow();
    const std::optional<FeatureInfo> feature = window ? window->featureInfo() : std::nullopt;
    twopane::showFeatureTitle(featureTextField, feature ? feature->title : QString());
    // Before the list exists, the row is looked up in the feature's own categories, with its range
    // checked here: row 2 of 2 categories gives none. Once the list exists, the row counts within
    // the filtered categories instead.
    std::optional<CategoryInfo> current;
    if (categoryTableDD)
        current = currentShownCategory();
    else if (feature && m_currentCategoryIndex >= 0 && m_currentCategoryIndex < feature->categoryInfo.size())
        current = feature->categoryInfo.at(m_currentCategoryIndex);
    showCategoryTexts(current);
    setSearchTitle(searchField);
    setSortTitle(sortBtn, popUpItemName);
    setPopup(sortBtn);
    refreshSelectedSize();
}

void SystemJunkDetailViewController::initData()
{
    // Taken anew on each showing; the clean, the footer's feature and updateView all read the
    // feature through it.
    windowDelegate = featureWindow();
    reloadCategoryTableView();
    reloadDetailOutlineView();
    // Both header boxes follow the marks from the first showing on.
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    // The row is -1 after a search without hits or a clean that left no category, so the old
    // selection has to go.
    if (m_currentCategoryIndex >= 0)
        categoryTableView->selectRow(m_currentCategoryIndex);
    else
        categoryTableView->clearSelection();
    // Three cases, in this order: no clean has emptied anything and the list holds nothing, so the
    // scan itself found nothing; no current category, so the line speaks of nothing being left;
    // otherwise the line depends on the current category alone.
    const std::optional<CategoryInfo> current = currentShownCategory();
    if (!anyEmptiedByClean() && nothingListed(categoryTableDD->filterCategories))
        showNothingLeft(L(QStringLiteral("Nothing was found here: the scan listed nothing to clean.")));
    else if (!current)
        showNothingLeft();
    else
        showEmptyCategoryLine(current);
}

void SystemJunkDetailViewController::reloadCategoryTableView()
{
    twopane::attachCategories<DetailCategoryDD>(
        categoryTableView, categoryTableDD, [this](int row) { categoryClick(row); }, windowCategories(),
        QStringLiteral("DetailCategoryCellView"), this, this);
    // The reload can report another row through categoryClick or setCurrentCategoryIndex, so the
    // row is remembered here and put back afterwards.
    const int index = m_currentCategoryIndex;
    categoryTableDD->reloadCategory(windowCategories());
    categoryTableView->reloadData();
    if (m_currentCategoryIndex < 0)
        return;
    // Put back without clamping: row 5 of a list cut to 3 stays 5 and is merely not selected.
    // After a clean, endCleanShowingLeft moves such a row to 0 before it comes here.
    m_currentCategoryIndex = index;
    // A row the shortened list no longer has is not passed on: it names nothing.
    if (index >= categoryTableDD->filterCategories.size())
        return;
    categoryTableDD->shouldSelectRow(categoryTableView, index);
    categoryTableView->selectRow(index);
}

void SystemJunkDetailViewController::categoryClick(int row)
{
    // The row is written first because everything below reads the category through it. Changing
    // rows alters no marks, so the category header and the footer are left alone.
    m_currentCategoryIndex = row;
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryTableDD ? currentCategoryFinder() : 0);
    showCategoryTexts(currentShownCategory());
}

void SystemJunkDetailViewController::showCategoryTexts(const std::optional<CategoryInfo> &current)
{
    detailDescTextField->setText(L(current ? current->description : QString()));
    detailNameTextField->setText(L(current ? current->title : QString()));
    UIUtil::setTextAttribute(detailNameTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_name_font")),
                             Qt::AlignLeft);
    UIUtil::setTextAttribute(detailDescTextField, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_desc_font")),
                             Qt::AlignLeft | Qt::AlignTop);
}

void SystemJunkDetailViewController::reloadDetailOutlineView()
{
    const std::optional<CategoryInfo> current = currentShownCategory();
    // detailOutlineDD is made further down, so it stays null until a category is first shown;
    // searchKeyAction and sortByAction test for that.
    if (!current) {
        clearItems(detailOutlineDD);
        return;
    }
    twopane::attachItems<DetailDetailDD>(detailOutlineView, detailOutlineDD, current->details,
                                         QStringLiteral("DetailDetailCellView"), this, this);
    showItems(detailOutlineDD, current->details);
    showEmptyCategoryLine(current);
}

// Shows the given items in place of the category's own until the next reloadDetailOutlineView puts
// those back.
void SystemJunkDetailViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    showItems(detailOutlineDD, details);
}

void SystemJunkDetailViewController::writeSelectedSize()
{
    updateSelectSizeTextFieldInCategory(windowCategories(), cleanSizeTextField);
}

void SystemJunkDetailViewController::refreshSelectedSize()
{
    // The write goes through the virtual writeSelectedSize, so a derived screen's own selection
    // reaches the footer without replacing this method.
    showFooter([this] { writeSelectedSize(); });
}

void SystemJunkDetailViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    // The row has to be paired with the filtered list: during a search, row 0 may be the window's
    // fourth category.
    leftCategoryClickState(categoryTableView, cb, m_currentCategoryIndex,
                           categoryTableDD ? categoryTableDD->filterCategories : QList<CategoryInfo>());
    redrawAfterCategoryBox();
}

// A category's mark also concerns its items, so the item list, its header box and the footer are
// redrawn along with the category list.
void SystemJunkDetailViewController::redrawAfterCategoryBox()
{
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    const int row = m_currentCategoryIndex;
    reloadCategoryTableView();
    reloadDetailOutlineView();
    categoryTableView->selectRow(row);
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryTableDD ? currentCategoryFinder() : 0);
    refreshSelectedSize();
}

void SystemJunkDetailViewController::rightDetailClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    // The category is named by its finder, not its row, since a search shifts the rows; the row
    // stands in only while there is no list.
    rightDetailClickState(detailOutlineView, cb, categoryTableDD ? currentCategoryFinder() : m_currentCategoryIndex);
    redrawAfterItemBox();
    reloadDetailOutlineView();
    refreshSelectedSize();
}

// Refreshes the category list's data in place and leaves the items and the footer to the caller,
// as rightDetailClickAction does.
void SystemJunkDetailViewController::redrawAfterItemBox()
{
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryTableDD ? currentCategoryFinder() : 0);
    if (categoryTableDD)
        categoryTableDD->reloadCategory(windowCategories());
    categoryTableView->reloadData();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    if (m_currentCategoryIndex >= 0)
        categoryTableView->selectRow(m_currentCategoryIndex);
}

void SystemJunkDetailViewController::redrawAfterHeaderBox()
{
    // The category list is reloaded first, because the item header below takes its finder from
    // that list.
    reloadCategoryTableView();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
    if (m_currentCategoryIndex >= 0)
        categoryTableView->selectRow(m_currentCategoryIndex);
    refreshSelectedSize();
}

void SystemJunkDetailViewController::leftCategoryAction(QObject *sender)
{
    leftHeaderBoxClicked(clickedBox(sender, false));
    redrawAfterHeaderBox();
}

void SystemJunkDetailViewController::rightDetailAction(QObject *sender)
{
    // The finder is 0 when the window holds no feature.
    rightHeaderBoxClicked(clickedBox(sender, false),
                          windowDelegate && windowDelegate->featureInfo() ? currentCategoryFinder() : 0,
                          detailOutlineView);
    redrawAfterHeaderBox();
}

void SystemJunkDetailViewController::cleanAction()
{
    // A second press while a clean runs is ignored before any dialog opens.
    if (isCleaning())
        return;
    const std::optional<FeatureInfo> shown = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    if (!confirmClean(shown ? shown->categoryInfo : QList<CategoryInfo>()))
        return;
    beginClean();
    // Read again instead of reusing the copy made for the dialog, so the engine gets the marks as
    // they stand once the user has answered. With no feature the list is empty, yet the engine is
    // still called, since beginClean has already run.
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    const QList<CategoryInfo> categories = feature ? feature->categoryInfo : QList<CategoryInfo>();
    CleanServices::cleanModule(shownFeatureFinder(), categories, cleanReceiver());
}

bool SystemJunkDetailViewController::confirmClean(const QList<CategoryInfo> &categories)
{
    return UIUtil::dialogOKCancel(
        L(QStringLiteral("Confirmation")),
        cleanscreens::confirmationText(L(QStringLiteral("Are you sure to delete the selected files?")), categories,
                                       searchField->text()));
}

std::shared_ptr<CleanServiceProtocol> SystemJunkDetailViewController::cleanReceiver()
{
    // Made at the first clean and reused by later ones, so each clean of this screen reports to
    // the same receiver.
    if (!m_receiver)
        m_receiver = std::make_shared<MainQueueCleanReceiver<SystemJunkDetailViewController>>(this);
    return m_receiver;
}

// Unlike shownFeatureFinder, this tells a missing feature from one whose finder is 0.
std::optional<qint64> SystemJunkDetailViewController::footerFeature() const
{
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    return feature ? std::optional<qint64>(feature->finder) : std::nullopt;
}

qint64 SystemJunkDetailViewController::shownFeatureFinder() const
{
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    return feature ? feature->finder : 0;
}

void SystemJunkDetailViewController::finishClean(const CleanOutcome &outcome)
{
    // The window must hold what is left before the next call, which fills the lists from
    // windowCategories.
    keepCleanedCategories(outcome.left);
    endCleanShowingLeft(outcome);
}

void SystemJunkDetailViewController::endCleanShowingLeft(const CleanOutcome &outcome, const QStringList &more)
{
    noteWhatTheCleanEmptied(outcome, more);
    // Reloaded before the row is tested, so the test sees the shortened list. With 3 categories
    // left, row 4 becomes 0, and so does -1; row 2 stays.
    if (categoryTableDD)
        categoryTableDD->reloadCategory(windowCategories());
    const bool any = categoryTableDD && !categoryTableDD->filterCategories.isEmpty();
    if (any && (m_currentCategoryIndex < 0 || m_currentCategoryIndex >= categoryTableDD->filterCategories.size()))
        m_currentCategoryIndex = 0;
    showLeftAfterClean(any);
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    endClean(outcome, more);
}

void SystemJunkDetailViewController::showLeftAfterClean(bool any)
{
    // The caller has already brought the row into range when categories are left, so the reload
    // below can select it.
    if (!any) {
        showNoCategoryLeft(L(QStringLiteral("Select All")));
        return;
    }
    reloadCategoryTableView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
    showEmptyCategoryLine(currentShownCategory());
}

void SystemJunkDetailViewController::showNoCategoryLeft(const QString &selectAllText)
{
    categoryTableView->reloadData();
    // With -1, reloadCategoryTableView stops before selecting and initData clears the selection. A
    // later search with hits, or a clean that leaves categories, starts again at row 0.
    m_currentCategoryIndex = -1;
    clearItems(detailOutlineDD);
    resetRightHeader(selectAllText);
    showNothingLeft();
}

void SystemJunkDetailViewController::showNothingLeft()
{
    showNothingLeft(nothingLeftLine());
}

void SystemJunkDetailViewController::showNothingLeft(const QString &why)
{
    showEmptyLine(why);
}

void SystemJunkDetailViewController::backAction()
{
    backToScanScreen();
}

void SystemJunkDetailViewController::backHomeAction()
{
    backToMainWindow(window());
}

// Filters both lists by the typed text and moves to the first category that matches. The footer is
// not redrawn, because a search changes what is shown and not what is checked.
void SystemJunkDetailViewController::searchKeyAction(QObject *sender)
{
    const std::optional<QString> typed = searchTyped(sender, isCleaning());
    if (!typed || !categoryTableDD)
        return;
    const QString text = *typed;
    categoryTableDD->filterCategory(text);
    if (!categoryTableDD->filterCategories.isEmpty()) {
        m_currentCategoryIndex = 0;
        reloadCategoryTableView();
        // The item list gets the text before its reload; it is still null if no category has been
        // shown yet.
        if (detailOutlineDD)
            detailOutlineDD->filterDetails(text);
        reloadDetailOutlineView();
    } else {
        // Set before the reload, which then returns without selecting a row.
        m_currentCategoryIndex = -1;
        reloadCategoryTableView();
        clearItems(detailOutlineDD, text);
        updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, -1);
        // showCategoryTexts does not run on this path, so the last category's name and description
        // are cleared here.
        detailNameTextField->clear();
        detailDescTextField->clear();
    }
}

void SystemJunkDetailViewController::sortByAction(QObject *sender)
{
    if (!detailOutlineDD)
        return;
    // A menu title that popUpItemName does not hold is passed on unchanged.
    sortmenu::sortItems(sender, detailOutlineDD, detailOutlineView,
                        [this](const QString &title) { return popUpItemName.value(title, title); });
}

void SystemJunkDetailViewController::installFail(const QString &, qint64) {}
void SystemJunkDetailViewController::processed(const QString &, qint64, qint64) {}
void SystemJunkDetailViewController::finished(bool, const Folders &, qint64) {}

// Texts are translated as they are written, so painting and filling again is enough; no view is
// rebuilt.
void SystemJunkDetailViewController::SwitchLanguage()
{
    setView();
    initData();
}

void SystemJunkDetailViewController::setDrakTopShadowView()
{
    // The queued block may run after the screen is gone; the QPointer then reads null and the
    // block does nothing.
    QPointer<SystemJunkDetailViewController> self(this);
    DispatchQueue::main()->async([self] {
        if (!self)
            return;
        if (QWidget *w = self->window())
            w->activateWindow();
        self->searchField->show();
    });
    CleanSuperViewController::setDrakTopShadowView(m_darkTopShadowView);
    relayout();
}

// Passes the update on to the tab that tabFor picks for this feature's scan state. A child that is
// null or does not implement DarkBottomProtocol fails the cast and is skipped.
void SystemJunkDetailViewController::updateView()
{
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    const int index = tabFor(feature ? feature->title : QString(), statusEnum::scan);
    CleanBottomTabViewController *tabs = cleanscreens::tabControllerOf(this);
    if (!tabs)
        return;
    if (auto *dark = dynamic_cast<DarkBottomProtocol *>(tabs->childViewController(index));
        dark && dark->respondsToUpdateView())
        dark->updateView();
}

void SystemJunkDetailViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    // The search field exists only once the views are built, so this comes before hiding it. It
    // stays hidden until viewDidAppear has the result panes shown.
    loadViewIfNeeded();
    searchField->hide();
    setView();
    initData();
}

void SystemJunkDetailViewController::viewDidAppear()
{
    CleanSuperViewController::viewDidAppear();
    refreshSelectedSize();
    QPointer<SystemJunkDetailViewController> self(this);
    // The search field returns only after the panes report back, and then by way of the main
    // queue. The screen is checked inside the inner block, since it can go away while that block
    // waits.
    cleanscreens::showResultPanes(this, [self] {
        DispatchQueue::main()->async([self] {
            if (self)
                self->searchField->show();
        });
    });
}

// Undoes viewDidAppear's switch of panes, so the scan panes are back once this screen is left.
void SystemJunkDetailViewController::viewDidDisappear()
{
    cleanscreens::showScanPanes(this);
    CleanSuperViewController::viewDidDisappear();
}
