/*
 * Runs the maintenance workspace: a category list on the left, a set of panes on the right, and a
 * header and footer button shared by the panes. The selected position, m_currentCategoryIndex,
 * drives the rest: it is turned into a category kind, the kind into a pane, and hideFeature fits
 * the header and footer to that pane. Category data is read from the window's feature record
 * whenever it is needed, so windowDelegate must be set before anything is filled. Check box
 * clicks, search and sort are passed to the panes, and the box clicks call back to refresh the
 * list and totals.
 */
#include "ui/maintenance/MaintenanceRootViewController.h"

#include "core/ByteCount.h"
#include "core/DispatchQueue.h"
#include "ui/kit/SortMenu.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/TableView.h"
#include "ui/kit/TwoPaneScreenActions.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/maintenance/MaintenanceCommonViewController.h"
#include "ui/maintenance/MaintenanceRootLeftCategoryDD.h"
#include "ui/maintenance/MaintenanceTabViewController.h"
#include "ui/maintenance/panes/MaintenanceDNSViewController.h"
#include "ui/maintenance/panes/MaintenanceSleepViewController.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"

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

} // namespace

MaintenanceRootViewController::MaintenanceRootViewController(QWidget *parent) : ToolKitSuperViewController(parent)
{
    setObjectName(QStringLiteral("MaintenanceRootViewController"));
}

MaintenanceRootViewController::~MaintenanceRootViewController() = default;

const QHash<CategoryKind, int> &MaintenanceRootViewController::type()
{
    // The values are used directly as tab indexes in transition, so they must stay equal to the
    // switcher's pane positions. A new category kind needs an entry here, or paneOf gives -1 for
    // it.
    static const QHash<CategoryKind, int> table{{CategoryKind::Clean, MaintenanceTabViewController::CommonPane},
                                                {CategoryKind::Battery, MaintenanceTabViewController::BatteryPane},
                                                {CategoryKind::Sleep, MaintenanceTabViewController::SleepPane},
                                                {CategoryKind::DNS, MaintenanceTabViewController::DNSPane}};
    return table;
}

void MaintenanceRootViewController::loadView()
{
    Views views;
    views.itemPane = false;
    views.rightGap = true;
    views.sortMenu = sortmenu::makeSortMenu;
    views.progressScaled = false;
    views.beforeFooter = [this] {
        m_tabs = new MaintenanceTabViewController;
        addChildViewController(m_tabs);
        // Keep-awake can end without a click on the footer button. hideFeature reads isSleep()
        // again, which turns the button from "Stop" back to "No Sleep".
        connect(qobject_cast<MaintenanceSleepViewController *>(
                    m_tabs->childViewController(MaintenanceTabViewController::SleepPane)),
                &MaintenanceSleepViewController::sleepEnded, this, [this] { hideFeature(); });
        // The DNS pane reports its outcome text; connected by name, as the
        // pane may be built without that report.
        if (QObject *dns = m_tabs->childViewController(MaintenanceTabViewController::DNSPane);
            dns && dns->metaObject()->indexOfSignal("DNSupdateCleanSizeText(QString)") >= 0)
            connect(dns, SIGNAL(DNSupdateCleanSizeText(QString)), this, SLOT(DNSupdateCleanSizeText(QString)));
    };
    buildFrame(this, views, twopane::screenActions(this));
    // Rows that give the longer titles the room the sizes do not need.
    categoryTableView->registerCellView(QStringLiteral("DetailCategoryCellView"), [this] {
        // Registered under the base cell's name, the same one reloadTableView gives the data
        // source; the two must match for the list to get these cells.
        auto *cell = new MaintenanceCategoryCellView;
        connect(cell->stateBtn, &QAbstractButton::clicked, this,
                [this, box = cell->stateBtn] { leftCategoryClickAction(box); });
        return cell;
    });
    // Hooked up last, because layoutViews uses the header widgets and m_tabs without checking
    // them.
    relayoutOnResize(this, [this] { layoutViews(); });
}

void MaintenanceRootViewController::layoutViews()
{
    // setDrakTopShadowView calls this directly, so it can run before the view has been built.
    if (!categoryTableView)
        return;
    const Metrics m;
    const int rw = layoutFrame(this, m);
    // The panes have no item header of their own: the right header is low.
    const int h = std::max(height(), m.minHeight);
    const int headerTop = 64;
    rightTopCustomView->setGeometry(m.left, 0, rw, headerTop);
    rightDetailBtn->setGeometry(26, 22, 22, 22);
    rightDetailSelectTextField->setGeometry(56, 18, 200, 30);
    // In a pane 900 wide the search field covers 480 to 710 and the sort button 730 to 880, which
    // leaves 20 between them and 20 at the edge.
    searchField->setGeometry(rw - 420, 18, 230, 28);
    sortBtn->setGeometry(rw - 170, 18, 150, 28);
    rightHorizationLine->setGeometry(m.left, headerTop - 1, rw, 1);
    // Four high and starting two above the header's end, so the bar lies across the dividing line.
    cleanProgressIndicator->setGeometry(m.left, headerTop - 2, rw, 4);
    // The panes get what is left between the header and the footer.
    m_tabs->setGeometry(m.left, headerTop, rw, h - headerTop - m.bottom);
    rightGapCustomView->setGeometry(m.left, h - m.bottom, rw, 0);
}

std::optional<FeatureInfo> MaintenanceRootViewController::feature() const
{
    // Empty until viewWillAppear has set windowDelegate, so callers must cope with having no
    // record.
    return windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
}

CategoryKind MaintenanceRootViewController::kindAt(int position) const
{
    const std::optional<FeatureInfo> f = feature();
    // Without a record, or with a position outside the categories, the answer is Clean, so paneOf
    // gives the item list's pane and not -1.
    return f && position >= 0 && position < f->categoryInfo.size() ? f->categoryInfo.at(position).type
                                                                   : CategoryKind::Clean;
}

qint64 MaintenanceRootViewController::finderAt(int position) const
{
    const std::optional<FeatureInfo> f = feature();
    // The finder is a category's own number and is not the same as its position; 0 stands for no
    // such category.
    return f && position >= 0 && position < f->categoryInfo.size() ? f->categoryInfo.at(position).finder : 0;
}

int MaintenanceRootViewController::paneOf(int position) const
{
    // A kind missing from the table gives -1, which hideFeature treats like the battery pane: no
    // footer button.
    return type().value(kindAt(position), -1);
}

int MaintenanceRootViewController::currentPaneIndex() const
{
    return paneOf(m_currentCategoryIndex);
}

void MaintenanceRootViewController::viewWillAppear()
{
    ToolKitSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    // Set before setView and reloadTableView, which both read the feature record through it. The
    // item list pane keeps its own pointer and has to be given the same window.
    windowDelegate = toolkitWindow();
    if (MaintenanceCommonViewController *common = m_tabs->commonView())
        common->delegate = windowDelegate;
    setView();
    reloadTableView();
}

void MaintenanceRootViewController::setView()
{
    loadViewIfNeeded();
    paintFrame(this, L(QStringLiteral("Clean")));

    const std::optional<FeatureInfo> f = feature();
    twopane::showFeatureTitle(featureTextField, f ? f->title : QString());
    setSearchTitle(searchField);
    setSortTitle(sortBtn, popUpItemName);
    setPopup(sortBtn);
    // An empty list is passed when there is no record, so the total is still brought up to date.
    updateSelectSizeTextFieldInCategory(f ? f->categoryInfo : QList<CategoryInfo>(), cleanSizeTextField);
    cleanProgressIndicator->hide();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, finderAt(m_currentCategoryIndex), emptyCateogry);
}

void MaintenanceRootViewController::reloadTableView()
{
    loadViewIfNeeded();
    // The data source is made once; later calls only hand it the current categories.
    if (!tableDD) {
        tableDD = new MaintenanceRootLeftCategoryDD({}, QStringLiteral("DetailCategoryCellView"), this, this);
        tableDD->categoryClickEvent = [this](int row) { categoryClickEvent(row); };
        categoryTableView->setDataSource(tableDD);
    }
    // Kept aside because a selection change during the reload can come back through
    // categoryClickEvent and overwrite the member.
    const int index = m_currentCategoryIndex;
    const std::optional<FeatureInfo> f = feature();
    tableDD->reloadCategory(f ? f->categoryInfo : QList<CategoryInfo>());
    categoryTableView->reloadData();
    m_currentCategoryIndex = index;
    tableDD->shouldSelectRow(categoryTableView, index);
    // The index may lie past the rows shown, for example with no record; then no row is selected.
    if (index >= 0 && index < tableDD->filterCategories.size())
        categoryTableView->selectRow(index);
}

void MaintenanceRootViewController::hideFeature()
{
    const int pane = currentPaneIndex();
    // Shown first because only the last branch hides them; otherwise they would stay hidden after
    // a visit to the battery pane.
    cleanSizeTextField->show();
    cleanBtn->show();
    cleanBtnBg->show();
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font"));
    // The item list's header, search and sort have nothing to act on elsewhere.
    const bool list = pane == type().value(CategoryKind::Clean);
    for (QWidget *w : {static_cast<QWidget *>(rightDetailBtn), static_cast<QWidget *>(rightDetailSelectTextField),
                       static_cast<QWidget *>(searchField), static_cast<QWidget *>(sortBtn)})
        w->setVisible(list);
    if (list) {
        refreshSelectionSize();
        UIUtil::setBtnAttribute(cleanBtn, L(QStringLiteral("Clean")), font);
    } else if (pane == type().value(CategoryKind::DNS)) {
        // Drops the item list's total, which says nothing about this pane.
        cleanSizeTextField->clear();
        UIUtil::setBtnAttribute(cleanBtn, L(QStringLiteral("Clean")), font);
    } else if (pane == type().value(CategoryKind::Sleep)) {
        cleanSizeTextField->clear();
        UIUtil::setBtnAttribute(
            cleanBtn,
            L(MaintenanceSleepViewController::isSleep() ? QStringLiteral("Stop") : QStringLiteral("No Sleep")), font);
    } else {
        // The battery pane, or a kind without a pane, has no action for the footer button.
        cleanSizeTextField->hide();
        cleanBtn->hide();
        cleanBtnBg->hide();
    }
}

void MaintenanceRootViewController::categoryClickEvent(int row)
{
    // Must be set before hideFeature, which finds the pane from this member.
    m_currentCategoryIndex = row;
    const int pane = paneOf(row);
    hideFeature();
    if (!m_tabs)
        return;
    // Going from one list category to another stays on the same pane, so its content is reloaded
    // in place. With list categories at 0 and 1, a click on 1 while 0 is shown ends here; a click
    // on the DNS category goes on to the transition.
    if (m_tabs->selectedTabViewItemIndex() == pane && pane == MaintenanceTabViewController::CommonPane) {
        updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, finderAt(row), emptyCateogry);
        m_tabs->reloadCommonView(pane, row);
        return;
    }
    m_tabs->transition(m_tabs->selectedTabViewItemIndex(), pane, TabViewController::Transition::None, row);
    // The header box belongs to the item list, so it is brought up to date only when that pane has
    // been opened.
    if (pane == MaintenanceTabViewController::CommonPane)
        updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, finderAt(row), emptyCateogry);
}

void MaintenanceRootViewController::refreshAfterCheck(qint64 categoryNumber)
{
    // The list is refilled from the window's record first, so its boxes show the new checks; the
    // header box and the footer total follow.
    reloadTableView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, categoryNumber, emptyCateogry);
    categoryTableView->selectRow(m_currentCategoryIndex);
    refreshSelectionSize();
}

void MaintenanceRootViewController::rightDetailClickAction()
{
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField, emptyCateogry);
    refreshAfterCheck(finderAt(m_currentCategoryIndex));
}

void MaintenanceRootViewController::refreshSelectionSize()
{
    const std::optional<FeatureInfo> f = feature();
    updateSelectSizeTextFieldInCategory(f ? f->categoryInfo : QList<CategoryInfo>(), cleanSizeTextField);
}

void MaintenanceRootViewController::leftCategoryClickAction(QObject *sender)
{
    auto *box = qobject_cast<CheckBtn *>(sender);
    // The click brings only the box, so its row is looked up from the view. Anything that is not a
    // CheckBtn gives -1 and is ignored below.
    const int row = box ? categoryTableView->rowForView(box) : -1;
    // Only list categories have items to check.
    if (row < 0 || kindAt(row) != CategoryKind::Clean)
        return;
    // A box can be clicked while another kind of pane is open. With the DNS pane showing, a click
    // on the box of list row 0 first opens the item list on row 0. The test needs the old
    // position, so it must come before the assignment below.
    if (m_tabs && kindAt(m_currentCategoryIndex) != CategoryKind::Clean)
        m_tabs->transition(m_tabs->selectedTabViewItemIndex(), paneOf(row), TabViewController::Transition::None, row);
    m_currentCategoryIndex = row;
    hideFeature();
    if (!m_tabs)
        return;
    // The pane calls back later, when this screen may be gone; the pointer then reads null and the
    // refresh is skipped.
    QPointer<MaintenanceRootViewController> self(this);
    m_tabs->leftCategoryClickAction(currentPaneIndex(), m_currentCategoryIndex, box, windowDelegate, [self] {
        // Queued, so the list is refilled on a later turn and not inside the pane's callback.
        DispatchQueue::main()->async([self] {
            if (self)
                self->refreshAfterCheck(self->m_currentCategoryIndex);
        });
    });
}

void MaintenanceRootViewController::leftCategoryAction(QObject *)
{
    // The workspace has no select-all over categories.
}

void MaintenanceRootViewController::rightDetailAction(QObject *sender)
{
    auto *box = qobject_cast<CheckBtn *>(sender);
    // The header box acts on item records, which only list categories have.
    if (!box || kindAt(m_currentCategoryIndex) != CategoryKind::Clean || !m_tabs)
        return;
    QPointer<MaintenanceRootViewController> self(this);
    m_tabs->rightDetailAction(currentPaneIndex(), m_currentCategoryIndex, box, windowDelegate, [self] {
        if (self)
            self->refreshAfterCheck(self->finderAt(self->m_currentCategoryIndex));
    });
}

void MaintenanceRootViewController::searchKeyAction(QObject *sender)
{
    // Search and sort work on the item list alone; hideFeature also hides their controls on the
    // other panes.
    if (kindAt(m_currentCategoryIndex) != CategoryKind::Clean || !m_tabs)
        return;
    m_tabs->searchKeyAction(currentPaneIndex(), m_currentCategoryIndex, sender, windowDelegate);
}

void MaintenanceRootViewController::sortByAction(QObject *sender)
{
    if (kindAt(m_currentCategoryIndex) != CategoryKind::Clean || !m_tabs)
        return;
    m_tabs->sortByAction(currentPaneIndex(), m_currentCategoryIndex, sender, windowDelegate);
}

void MaintenanceRootViewController::backAction()
{
    showScreen(statusEnum::overview, TabViewController::Transition::SlideRight);
}

void MaintenanceRootViewController::backHomeAction()
{
    backToMainWindow(window());
}

void MaintenanceRootViewController::cleanAction()
{
    if (!m_tabs)
        return;
    // One footer button serves all panes, so what it does depends on the pane of the selected
    // category, in step with the label hideFeature gives it.
    const int pane = currentPaneIndex();
    const MyUI font = UIInfo::nsMyUI(QStringLiteral("clean_junkfile_clean_font"));
    if (pane == type().value(CategoryKind::Clean)) {
        if (MaintenanceCommonViewController *common = m_tabs->commonView())
            common->deleteAction();
    } else if (pane == type().value(CategoryKind::Sleep)) {
        auto *sleep = qobject_cast<MaintenanceSleepViewController *>(
            m_tabs->childViewController(MaintenanceTabViewController::SleepPane));
        if (!sleep)
            return;
        // The same button starts and stops keep-awake, so the running state decides which of the
        // two a click means.
        if (MaintenanceSleepViewController::isSleep()) {
            UIUtil::setBtnAttribute(cleanBtn, L(QStringLiteral("No Sleep")), font);
            sleep->stopSleepAction(this);
        } else if (sleep->sleepAction(this)) {
            UIUtil::setBtnAttribute(cleanBtn, L(QStringLiteral("Stop")), font);
        } else {
            UIUtil::dialogOKCancel(QStringLiteral("Please choose no sleep timer!"), QString());
        }
    } else if (auto *dns = qobject_cast<MaintenanceDNSViewController *>(
                   m_tabs->childViewController(MaintenanceTabViewController::DNSPane))) {
        // This branch does not test which pane is selected. It relies on hideFeature hiding the
        // button on the battery pane, so a click arrives here from the DNS pane.
        dns->flushDNSAction(this);
    }
}

void MaintenanceRootViewController::updateCleanSizeText(qint64 size)
{
    // Goes through the DNS text's method, so both kinds of text get the same font and alignment
    // and are set on the main queue.
    DNSupdateCleanSizeText(L(QStringLiteral("Clean")) + QLatin1Char(' ') + ByteCount::string(size));
}

void MaintenanceRootViewController::DNSupdateCleanSizeText(const QString &desc)
{
    QPointer<MaintenanceRootViewController> self(this);
    // The text is captured by value, as the caller's string may be gone by the time the block
    // runs.
    DispatchQueue::main()->async([self, desc] {
        if (!self)
            return;
        self->cleanSizeTextField->setText(desc);
        UIUtil::setTextAttribute(self->cleanSizeTextField,
                                 UIInfo::nsMyUI(QStringLiteral("detail_detail_size_textfiled_font")),
                                 Qt::AlignRight | Qt::AlignVCenter);
    });
}

void MaintenanceRootViewController::SwitchLanguage()
{
    // The header and footer texts are looked up again in the new language before the category list
    // is refilled.
    setView();
    reloadTableView();
}

void MaintenanceRootViewController::setDrakTopShadowView()
{
    QPointer<MaintenanceRootViewController> self(this);
    // Although written first, this block is queued and runs after the base call and the layout
    // below.
    DispatchQueue::main()->async([self] {
        if (!self)
            return;
        if (QWidget *w = self->window())
            w->activateWindow();
        // Shows the search field only with the item list, the same rule hideFeature applies.
        self->searchField->setVisible(self->currentPaneIndex() == MaintenanceTabViewController::CommonPane);
    });
    ToolKitSuperViewController::setDrakTopShadowView(m_darkTopShadowView);
    layoutViews();
}

void MaintenanceRootViewController::updateView()
{
    // Repeats the click on the selected category, which fits the header and footer and reloads or
    // reopens its pane.
    categoryClickEvent(m_currentCategoryIndex);
    if (ToolKitBottomViewTabViewController *tabs = tabController()) {
        const std::optional<FeatureInfo> f = feature();
        // Screens are looked up by the feature's title followed by the screen's raw value, so this
        // finds the landing screen of the same tool.
        const auto overview = ViewDictionary().constFind((f ? f->title : QString()) + rawValue(statusEnum::overview));
        if (overview != ViewDictionary().constEnd())
            if (auto *dark = dynamic_cast<DarkBottomProtocol *>(tabs->childViewController(*overview));
                dark && dark->respondsToUpdateView())
                dark->updateView();
    }
    // Comes after the click above, so the selected tab is already the one that belongs to the
    // current category.
    if (m_tabs)
        m_tabs->updateView(m_tabs->selectedTabViewItemIndex(), m_currentCategoryIndex);
}

MaintenanceTabViewController *MaintenanceRootViewController::paneSwitcher() const
{
    return m_tabs;
}
