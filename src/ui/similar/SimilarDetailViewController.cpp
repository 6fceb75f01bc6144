/*
 * Runs the result screen for similar pictures: groups on the left, one group's pictures on the
 * right as blocks or rows. m_currentCategoryIndex, a row among the visible groups or -1 for none,
 * ties the two sides together; it is set first, then the left list is reloaded, then the right
 * page is refilled through changeStyle. Cleaning runs from cleanAction, which keeps a copy of the
 * groups and sends out the deletable pictures, to finishClean, which rebuilds the groups from that
 * copy and the outcome.
 */
#include "ui/similar/SimilarDetailViewController.h"

#include "core/ByteCount.h"
#include "core/Modules.h"
#include "core/SwitchLanguageService.h"
#include "engines/clean/MultipleCleanService.h"
#include "engines/similar/SimilarService.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/largeold/LargeAndOldFileDetailCategoryDD.h"
#include "ui/similar/SimilarDetailBlockStyleViewController.h"
#include "ui/similar/SimilarDetailCategoryDD.h"
#include "ui/similar/SimilarDetailListStyleViewController.h"
#include "ui/similar/SimilarDetailTabViewController.h"
#include "ui/similar/ThumbnailLoader.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>

namespace {

QString L(const QString &text)
{
    return SwitchLanguageService::getLocalString(text);
}

const QString kGroupCell = QStringLiteral("LargeAndOldFileDetailCategoryCellView");

} // namespace

SimilarDetailViewController::SimilarDetailViewController(QWidget *parent) : SystemJunkDetailViewController(parent)
{
    setObjectName(QStringLiteral("SimilarDetailViewController"));
}

SimilarDetailViewController::~SimilarDetailViewController() = default;

SimilarDetailCategoryDD *SimilarDetailViewController::groupList() const
{
    // The cast is unchecked and relies on reloadCategoryTableView attaching a list of exactly this
    // type; a null pointer stays null.
    return static_cast<SimilarDetailCategoryDD *>(categoryTableDD);
}

void SimilarDetailViewController::buildViews()
{
    SystemJunkDetailViewController::buildViews();
    twopane::registerCategoryCells<LargeAndOldFileDetailCategoryCellView>(categoryTableView, kGroupCell,
                                                                          [this](CheckBtn *box) {
                                                                              selectionChanged();
                                                                              leftCategoryClickAction(box);
                                                                          });
    // The right side shows the pictures in the pane below, not a category's texts.
    detailOutlineView->hide();
    detailNameTextField->hide();
    detailDescTextField->hide();
    // Nothing to sort: blocks keep the group's order, the list goes by name.
    sortBtn->hide();
    // The order of adding fixes the tab numbers: blocks 0, list 1. dict() and the casts in setView
    // rely on it.
    childrenTabView = new SimilarDetailTabViewController;
    childrenTabView->addTabViewItem(new SimilarDetailBlockStyleViewController);
    childrenTabView->addTabViewItem(new SimilarDetailListStyleViewController);
    addChildViewController(childrenTabView);
    childrenTabView->setParent(detailScrollView);
    childrenTabView->setSelectedTabViewItemIndex(0);
    blockBtn = namedviews::make<BtnView>(rightTopCustomView, "blockBtn");
    listBtn = namedviews::make<BtnView>(rightTopCustomView, "listBtn");
    for (BtnView *b : {blockBtn.data(), listBtn.data()}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setCheckable(true);
    }
    connect(blockBtn, &QAbstractButton::clicked, this, [this] { changeBlockAction(); });
    connect(listBtn, &QAbstractButton::clicked, this, [this] { changeListAction(); });
}

void SimilarDetailViewController::resizeEvent(QResizeEvent *event)
{
    SystemJunkDetailViewController::resizeEvent(event);
    if (!childrenTabView)
        return;
    childrenTabView->setGeometry(detailScrollView->rect());
    const int rw = rightTopCustomView->width();
    // Both buttons keep to the right edge: with a width of 400 they span 210 to 290 and 296 to
    // 376, leaving 6 between them and 24 at the edge.
    blockBtn->setGeometry(rw - 190, 90, 80, 28);
    listBtn->setGeometry(rw - 104, 90, 80, 28);
}

void SimilarDetailViewController::styleButtons()
{
    const MyUI look = UIInfo::nsMyUI(QStringLiteral("sortby_button_font"));
    UIUtil::setBtnAttribute(blockBtn, L(QStringLiteral("Block")), look);
    UIUtil::setBtnAttribute(listBtn, L(QStringLiteral("List")), look);
    // A click toggles a checkable button by itself, so clicking the current style would uncheck
    // it; both are set again from currentDetailStyleID. This comes before the loop, which picks
    // the background by isChecked.
    blockBtn->setChecked(currentDetailStyleID == 0);
    listBtn->setChecked(currentDetailStyleID == 1);
    for (BtnView *b : {blockBtn.data(), listBtn.data()}) {
        b->setWantsLayer(true);
        b->layer()->backgroundColor =
            b->isChecked() ? UIInfo::nsColor(QStringLiteral("similar_configure_sort_color")) : QColor(Qt::transparent);
        b->layer()->cornerRadius = 6;
        b->update();
    }
}

void SimilarDetailViewController::setView()
{
    SystemJunkDetailViewController::setView();
    // The pages follow the appearance while one of them is shown.
    if (!childrenTabView)
        return;
    if (auto *blocks = qobject_cast<SimilarDetailBlockStyleViewController *>(childrenTabView->childViewController(0)))
        blocks->paintPage();
    if (auto *list = qobject_cast<SimilarDetailListStyleViewController *>(childrenTabView->childViewController(1)))
        list->setView();
}

void SimilarDetailViewController::initData()
{
    // The pages open on the first group.
    m_currentCategoryIndex = windowCategories().isEmpty() ? -1 : 0;
    SystemJunkDetailViewController::initData();
    styleButtons();
}

void SimilarDetailViewController::reloadCategoryTableView()
{
    twopane::attachCategories<SimilarDetailCategoryDD>(
        categoryTableView, categoryTableDD, [this](int row) { categoryClick(row); }, windowCategories(), kGroupCell,
        this, this);
    int index = m_currentCategoryIndex;
    categoryTableDD->reloadCategory(windowCategories());
    categoryTableView->reloadData();
    if (m_currentCategoryIndex < 0)
        return;
    if (categoryTableDD->filterCategories.isEmpty()) {
        m_currentCategoryIndex = -1;
        return;
    }
    // A remembered row past the end of the list: the first group is taken.
    if (index >= categoryTableDD->filterCategories.size())
        index = 0;
    // Stored before the row is selected, so anything the selection sets off already finds the
    // corrected row.
    m_currentCategoryIndex = index;
    categoryTableDD->shouldSelectRow(categoryTableView, index);
    categoryTableView->selectRow(index);
}

void SimilarDetailViewController::reloadDetailOutlineView()
{
    // A group shown fills the pane; with none, initData or the clean's end
    // says why it is empty.
    if (m_currentCategoryIndex >= 0)
        hideEmptyLine();
    // Even when the style stays the same, this route hands the page its list and row again; the
    // transition then refills it without a slide.
    if (currentDetailStyleID == 0)
        changeBlockAction();
    else
        changeListAction();
}

void SimilarDetailViewController::changeStyle(const QString &style)
{
    if (!childrenTabView)
        return;
    // A name that is not in the table gives 0, the blocks page.
    const int to = SimilarDetailTabViewController::dict().value(style);
    childrenTabView->transition(childrenTabView->selectedTabViewItemIndex(), to,
                                style == QLatin1String("Block") ? TabViewController::Transition::SlideRight
                                                                : TabViewController::Transition::SlideLeft,
                                m_currentCategoryIndex, groupList());
    currentDetailStyleID = to;
    styleButtons();
}

void SimilarDetailViewController::changeBlockAction()
{
    changeStyle(QStringLiteral("Block"));
}

void SimilarDetailViewController::changeListAction()
{
    changeStyle(QStringLiteral("List"));
}

void SimilarDetailViewController::rightDetailClickAction()
{
    selectionChanged();
    redrawAfterItemBox();
    refreshSelectedSize();
}

void SimilarDetailViewController::leftCategoryAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    // Without a group there is nothing to tick, so the box is put back to unticked.
    if (m_currentCategoryIndex == -1) {
        cb->setState(0);
        return;
    }
    SystemJunkDetailViewController::leftCategoryAction(sender);
}

void SimilarDetailViewController::rightDetailAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    if (m_currentCategoryIndex == -1) {
        cb->setState(0);
        return;
    }
    // A click on a mixed box ticks the whole group: -1 becomes 1 before the state is passed on.
    if (cb->state() == -1)
        cb->setState(1);
    rightHeaderBoxClicked(cb, categoryTableDD ? currentCategoryFinder() : 0, nullptr);
    redrawAfterHeaderBox();
}

void SimilarDetailViewController::sortByAction(QObject *) {}

void SimilarDetailViewController::searchKeyAction(QObject *sender)
{
    // The pictures' box works on a whole group: not while a search narrows the list.
    const std::optional<QString> typed = searchTyped(sender, isCleaning());
    if (!typed)
        return;
    const QString text = *typed;
    if (categoryTableDD)
        categoryTableDD->filterCategory(text);
    // A search starts at its first match: row 4 before it becomes row 0, or -1 when no title
    // matches.
    m_currentCategoryIndex = categoryTableDD && !categoryTableDD->filterCategories.isEmpty() ? 0 : -1;
    // The left list goes first because the page looks its group up by row in the filtered list.
    reloadCategoryTableView();
    reloadDetailOutlineView();
    // With nothing found, the old selection and the header box would otherwise still speak of the
    // previous group.
    if (m_currentCategoryIndex < 0) {
        categoryTableView->clearSelection();
        updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, -1);
    }
}

void SimilarDetailViewController::setControlsEnabled(bool enabled)
{
    SystemJunkDetailViewController::setControlsEnabled(enabled);
    // Nothing that rewrites or rebuilds the groups runs while the engine reads them.
    if (childrenTabView)
        childrenTabView->setEnabled(enabled);
}

void SimilarDetailViewController::cleanAction()
{
    if (isCleaning())
        return;
    const QList<CategoryInfo> groups = windowCategories();
    const qint64 total = getSelectSizeInCategory(groups).first;
    // Declining leaves selectSize and the saved groups as they were, since neither is assigned
    // before this point.
    if (!confirmClean(groups))
        return;
    selectSize = total;
    beginClean();
    // The whole list is kept, including pictures that are not sent, because finishClean has to put
    // those back beside what the engine kept.
    m_beforeClean = groups;
    // Pictures the user may not delete are not handed to the root helper
    // from here: they stay, and the user is told.
    m_withheld.clear();
    // Only the picture lists in this copy change, not those in m_beforeClean. From a group of
    // three with one picture that is ticked but may not be modified, two go to the engine and one
    // to m_withheld; without the tick it is left out and not counted.
    QList<CategoryInfo> sent = groups;
    for (CategoryInfo &group : sent) {
        QList<DetailInfoRef> deletable;
        for (const DetailInfoRef &picture : group.details) {
            if (picture->canModify)
                deletable.append(picture);
            else if (picture->state == 1)
                m_withheld.append(picture);
        }
        group.details = deletable;
    }
    MultipleCleanService::SimilarCleanModel(shownFeatureFinder(), sent, cleanReceiver());
}

void SimilarDetailViewController::finishClean(const CleanOutcome &outcome)
{
    // What is left of each group: what the engine kept, and what was never sent.
    QSet<const DetailInfo *> kept;
    // Pictures are matched by the address of their record, so the outcome has to hold the same
    // records that were sent, not copies with equal contents.
    for (const CategoryInfo &group : outcome.left)
        for (const DetailInfoRef &picture : group.details)
            kept.insert(picture.get());
    // Going through the saved groups keeps their order. With A, B and an unmodifiable C, and only
    // B kept by the engine, the group becomes B, C. A group left with no pictures still stays in
    // the list at this step.
    QList<CategoryInfo> left = m_beforeClean;
    for (CategoryInfo &group : left) {
        QList<DetailInfoRef> pictures;
        for (const DetailInfoRef &picture : group.details)
            if (!picture->canModify || kept.contains(picture.get()))
                pictures.append(picture);
        group.details = pictures;
    }
    // These are exactly the pictures dropped above: modifiable and not kept by the engine.
    for (const CategoryInfo &group : m_beforeClean)
        for (const DetailInfoRef &picture : group.details)
            if (!kept.contains(picture.get()) && picture->canModify)
                ThumbnailLoader::shared()->forget(picture->url.toLocalFile());
    // Cleared only now, as both loops above read it.
    m_beforeClean.clear();
    // On the main thread: the renumbering rewrites the records the pages read.
    const QList<CategoryInfo> groups = SimilarService::updateCateogry(left);

    keepCleanedCategories(groups);
    // m_withheld is filled when cleaning starts and emptied at the next start, so the number here
    // belongs to this run.
    QStringList notes;
    if (!m_withheld.isEmpty())
        notes << L(QStringLiteral("%1 picture(s) you may not delete were left in place.")).arg(m_withheld.size());
    endCleanShowingLeft(outcome, notes);
}

void SimilarDetailViewController::showLeftAfterClean(bool any)
{
    // The pages show the first group left, or none.
    if (!any) {
        // Set before the reload, which hands this index on to the page.
        m_currentCategoryIndex = -1;
        categoryTableView->reloadData();
        reloadDetailOutlineView();
        resetRightHeader(L(QStringLiteral("Select All")));
        // Two blank panes alone would look like a failure.
        showNothingLeft();
        return;
    }
    // Set before the base class and the page refill run, so both start from the first remaining
    // group and not from a row of the old list.
    m_currentCategoryIndex = 0;
    SystemJunkDetailViewController::showLeftAfterClean(true);
    reloadDetailOutlineView();
}
