/*
 * Runs a two-pane result screen: categories on the left, the items of the current one on the
 * right, with check boxes, search, sorting and cleaning. currentCategoryIndex ties the panes
 * together and counts in filterCategories, the list as the search left it, not in the window's
 * full list. After a box is clicked, both panes and both header boxes are brought up to date
 * together, the left pane before the right one, which looks up its category there. A clean starts
 * in cleanAction, which hands m_receiver to the service, and its outcome is drawn by finishClean.
 */
#include "ui/junk/PhotoMailJunkDetailViewController.h"

#include "core/ByteCount.h"
#include "engines/clean/CleanServices.h"
#include "ui/junk/CleanScreens.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/MainQueueCleanReceiver.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/SortMenu.h"
#include "ui/kit/TwoPaneScreenActions.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// Clips a button to its rounded frame. The radius of 11 stays below half the heights of the two
// buttons framed this way, 26 and 28.
void border(Layer *layer)
{
    layer->masksToBounds = true;
    layer->cornerRadius = 11;
    layer->borderWidth = 1;
    layer->borderColor = QColor(228, 228, 228);
}

} // namespace

// keepsCurrentRow makes reloadCategoryTableView put the selected row back by itself. Photos passes
// true; Mail passes false and relies on the callers that select the row after a reload.
PhotoMailJunkDetailViewController::PhotoMailJunkDetailViewController(const QString &name, bool keepsCurrentRow,
                                                                     QWidget *parent)
    : RelayoutOnResize(parent), m_keepsCurrentRow(keepsCurrentRow)
{
    setObjectName(name);
}

iPhotoJunkDetailViewController::iPhotoJunkDetailViewController(QWidget *parent)
    : PhotoMailJunkDetailViewController(QStringLiteral("iPhotoJunkDetailViewController"), true, parent)
{}

EmailJunkDetailViewController::EmailJunkDetailViewController(QWidget *parent)
    : PhotoMailJunkDetailViewController(QStringLiteral("EmailJunkDetailViewController"), false, parent)
{}

void PhotoMailJunkDetailViewController::buildViews()
{
    Views views;
    views.leftFooter = false;
    views.itemCell = QStringLiteral("iPhotoJunkDetailCellView");
    views.logo = false;
    views.searchClears = false;
    views.sortMenu = sortmenu::makeSortMenu;
    views.ruleInFooter = true;
    // The outlets touched below are made by buildFrame, so hiding and restyling them has to follow
    // it.
    buildFrame(this, views, twopane::screenActions(this, [this](CheckBtn *box) { rightDetailClickAction(box); }));
    // Back and Clean are titles in framed boxes, without the title, home,
    // rule and plate the frame's other screens show.
    for (QWidget *unused : std::initializer_list<QWidget *>{homeBtn, featureTextField, rightHorizationLine, cleanBtnBg})
        unused->hide();
    backBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void PhotoMailJunkDetailViewController::viewDidLoad()
{
    CleanSuperViewController::viewDidLoad();
    // A button takes ownership of its cell through the unique_ptr, so the two buttons cannot share
    // one.
    backBtn->setCell(std::make_unique<BackBtnCellView>());
    cleanBtn->setCell(std::make_unique<BackBtnCellView>());
}

void PhotoMailJunkDetailViewController::layoutViews(int, int)
{
    Metrics m;
    m.top = 96;
    m.bottom = 64;
    m.navX = 18;
    m.navY = 16;
    m.rightBoxX = 24;
    m.rightLabelWidth = 200;
    m.searchHeight = 26;
    // This must come first, since the calls below correct what the frame has placed. The shift by
    // two points is relative: without fresh positions from the frame in the same pass, the header
    // rows would creep upwards with every resize.
    const int rw = layoutFrame(this, m);
    backBtn->setGeometry(18, 16, 84, 26);
    // The header rows sit two points higher than the frame's.
    for (QWidget *v : std::initializer_list<QWidget *>{leftCategoryBtn, leftCategorySelectTextField, rightDetailBtn,
                                                       rightDetailSelectTextField, sortBtn})
        v->move(v->x(), v->y() - 2);
    // The bar lies over the size text in the footer.
    cleanProgressIndicator->setGeometry(24, 28, rw - 200, 8);
    // At rw = 500 the text and the bar are 300 wide and end at 324, while the button runs from 360
    // to 476. The bar covers 28 to 36 in height, within the text's 14 to 50.
    cleanSizeTextField->setGeometry(24, 14, rw - 200, 36);
    cleanBtn->setGeometry(rw - 140, 18, 116, 28);
}

// Looks and lists are renewed on every showing, so a change of theme or results made meanwhile is
// picked up. The views have to exist first, because setView uses them unchecked.
void PhotoMailJunkDetailViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    setView();
    initData();
}

void PhotoMailJunkDetailViewController::setView()
{
    // The panes, the search and the list texts take the theme's colours,
    // light or dark, as on every result screen.
    const QColor right = UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    twopane::paintPanes(leftTopCustomView, {rightBottomCustomView.data(), rightTopCustomView.data()},
                        categoryScrollView);
    detailScrollView->setWantsLayer(true);
    detailScrollView->layer()->backgroundColor = right;
    detailScrollView->update();
    cleanscreens::setBackground(this, right);
    setSearchTitle(searchField);
    UIUtil::setTextAttribute(rightDetailSelectTextField,
                             UIInfo::nsMyUI(QStringLiteral("detail_junkfile_right_top_selectall_font")));
    backBtn->setWantsLayer(true);
    border(backBtn->layer());
    UIUtil::setBtnAttribute(backBtn, QStringLiteral("< Back"),
                            UIInfo::nsMyUI(QStringLiteral("detail_back_button_font")));
    cleanBtn->setWantsLayer(true);
    border(cleanBtn->layer());
    cleanBtn->setAttributedTitle(UIUtil::getStringAttribute(
        QStringLiteral("Clean"), UIInfo::nsMyUI(QStringLiteral("detail_clean_button_font")), Qt::AlignHCenter));
    cleanBtn->layer()->backgroundColor = QColor(116, 24, 116);
    cleanBtn->update();
    // The footer is empty until a clean has something to tell.
    showFooter([this] { cleanSizeTextField->hide(); });
    cleanProgressIndicator->setVisible(showsCleanBar());
}

// A missing window and a window without a feature both give nullopt, so no finder number has to
// stand for "none".
std::optional<qint64> PhotoMailJunkDetailViewController::footerFeature() const
{
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    return feature ? std::optional<qint64>(feature->finder) : std::nullopt;
}

void PhotoMailJunkDetailViewController::initData()
{
    windowDelegate = featureWindow();
    // The left pane goes first: it sets up categoryTableDD, from which the right pane takes the
    // current category.
    reloadCategoryTableView();
    reloadDetailOutlineView();
    categoryTableView->selectRow(currentCategoryIndex);
}

// Gives -1 when no category is current. The range check is needed because a search can shorten the
// list: one that matches nothing leaves the index as it was, say 0, over an empty list.
qint64 PhotoMailJunkDetailViewController::currentCategoryFinder() const
{
    if (!categoryTableDD || currentCategoryIndex < 0
        || currentCategoryIndex >= categoryTableDD->filterCategories.size())
        return -1;
    return categoryTableDD->filterCategories.at(currentCategoryIndex).finder;
}

void PhotoMailJunkDetailViewController::reloadCategoryTableView()
{
    twopane::attachCategories<DetailCategoryDD>(
        categoryTableView, categoryTableDD, [this](int row) { categoryClick(row); }, windowCategories(),
        QStringLiteral("DetailCategoryCellView"), nullptr, this);
    // The row is noted before the reload because categoryClick, the callback given above,
    // overwrites currentCategoryIndex whenever it runs.
    const int index = currentCategoryIndex;
    categoryTableDD->reloadCategory(windowCategories());
    categoryTableView->reloadData();
    if (!m_keepsCurrentRow)
        return;
    currentCategoryIndex = index;
    // The data source is told of the row only while the list still reaches that far: with two
    // categories left, index 1 passes and index 2 does not. The index itself is put back either
    // way.
    if (index >= 0 && index < categoryTableDD->filterCategories.size())
        categoryTableDD->shouldSelectRow(categoryTableView, index);
    categoryTableView->selectRow(index);
}

void PhotoMailJunkDetailViewController::categoryClick(int row)
{
    // Both calls below read the index, so it has to be set before them.
    currentCategoryIndex = row;
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
}

void PhotoMailJunkDetailViewController::reloadDetailOutlineView()
{
    const std::optional<CategoryInfo> current = shownCategory(categoryTableDD, currentCategoryIndex);
    // Without a current category the pane is given an empty list, so the items of the one shown
    // before do not stay behind.
    const QList<DetailInfoRef> records = current ? current->details : QList<DetailInfoRef>();
    twopane::attachItems<iPhotoJunkDetailDetailDD>(detailOutlineView, detailOutlineDD, records,
                                                   QStringLiteral("iPhotoJunkDetailCellView"), this, this);
    reloadDetailOutlineViewFromDetail(records);
    showEmptyCategoryLine(current);
}

void PhotoMailJunkDetailViewController::reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details)
{
    showItems(detailOutlineDD, details);
}

void PhotoMailJunkDetailViewController::leftCategoryClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    // The filtered list is passed, not the window's full one, because the table's rows and the
    // current index count in it.
    leftCategoryClickState(categoryTableView, cb, currentCategoryIndex,
                           categoryTableDD ? categoryTableDD->filterCategories : QList<CategoryInfo>());
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    // The copy carries the row over the two reloads. Should categoryClick run during them,
    // currentCategoryIndex would change and another row would end up selected.
    const int row = currentCategoryIndex;
    reloadCategoryTableView();
    reloadDetailOutlineView();
    categoryTableView->selectRow(row);
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
}

// One item's box can change the state of its category and of both header boxes, so the left pane
// is reloaded too, not just the item's own pane.
void PhotoMailJunkDetailViewController::rightDetailClickAction(QObject *sender)
{
    CheckBtn *cb = clickedBox(sender, false);
    rightDetailClickState(detailOutlineView, cb, currentCategoryFinder());
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
    reloadCategoryTableView();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    categoryTableView->selectRow(currentCategoryIndex);
    reloadDetailOutlineView();
}

// Shared by the two header boxes, each of which can change many rows at once. The row is selected
// last, after the reloads that could disturb the selection.
void PhotoMailJunkDetailViewController::redrawAfterHeaderBox()
{
    reloadCategoryTableView();
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    reloadDetailOutlineView();
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, currentCategoryFinder());
    categoryTableView->selectRow(currentCategoryIndex);
}

void PhotoMailJunkDetailViewController::leftCategoryAction(QObject *sender)
{
    leftHeaderBoxClicked(clickedBox(sender, false));
    redrawAfterHeaderBox();
}

void PhotoMailJunkDetailViewController::rightDetailAction(QObject *sender)
{
    rightHeaderBoxClicked(clickedBox(sender, false), currentCategoryFinder(), detailOutlineView);
    redrawAfterHeaderBox();
}

void PhotoMailJunkDetailViewController::cleanAction()
{
    // One clean at a time: a further click while one is running does nothing.
    if (isCleaning())
        return;
    const std::optional<FeatureInfo> feature = windowDelegate ? windowDelegate->featureInfo() : std::nullopt;
    // This is the window's full list, not filterCategories, and the same list goes to the question
    // and to the clean. The question also gets the search text, so it can take the hidden items
    // into account.
    const QList<CategoryInfo> categories = feature ? feature->categoryInfo : QList<CategoryInfo>();
    // A search hides checked items that the clean removes all the same.
    if (!UIUtil::dialogOKCancel(
            QStringLiteral("Are you sure to delete files?"),
            cleanscreens::confirmationText(QStringLiteral("You will delete this file and cannot recover this file"),
                                           categories, searchField->text())))
        return;
    // Begun only once the user has agreed, since a cancelled question must not leave the screen in
    // its cleaning state, and before the service is called, so that the state is set when its
    // reports come in.
    beginClean();
    // Made at the first clean and used again for later ones. The shared pointer lets the service
    // hold the receiver along with this screen.
    if (!m_receiver)
        m_receiver = std::make_shared<MainQueueCleanReceiver<PhotoMailJunkDetailViewController>>(this);
    CleanServices::cleanModule(feature ? feature->finder : 0, categories, m_receiver);
}

void PhotoMailJunkDetailViewController::finishClean(const CleanOutcome &outcome)
{
    // What the clean left over has to be stored before the reloads, which take the window's
    // categories afresh; the other way round, the removed items would be listed again.
    keepCleanedCategories(outcome.left);
    noteWhatTheCleanEmptied(outcome);
    reloadCategoryTableView();
    reloadDetailOutlineView();
    categoryTableView->selectRow(currentCategoryIndex);
    updateLaftSelectAll(leftCategoryBtn, leftCategorySelectTextField);
    updateRightSelectAll(rightDetailBtn, rightDetailSelectTextField, windowDelegate ? currentCategoryFinder() : 0);
    // Comes last, so the clean counts as running until the lists and header boxes show its
    // outcome.
    endClean(outcome);
}

void PhotoMailJunkDetailViewController::backAction()
{
    backToScanScreen();
}

void PhotoMailJunkDetailViewController::searchKeyAction(QObject *sender)
{
    // No keyword means there is nothing to act on. The running clean is passed in because
    // filtering would change the lists under it.
    const std::optional<QString> keyword = searchTyped(sender, isCleaning());
    if (!keyword)
        return;
    if (categoryTableDD)
        categoryTableDD->filterCategory(*keyword);
    categoryTableView->reloadData();
    // With no match the items are cleared and the index is left alone; currentCategoryFinder then
    // answers -1, as the list is empty.
    if (!categoryTableDD || categoryTableDD->filterCategories.isEmpty()) {
        clearItems(detailOutlineDD, *keyword);
        return;
    }
    // The old index counted in the list before this search. Had it been 3 and the search left two
    // categories, it would point past the end, so the first match becomes current.
    currentCategoryIndex = 0;
    categoryTableView->selectRow(0);
    // The keyword has to reach the items before the reload below, which fills the pane for the
    // newly chosen category.
    if (detailOutlineDD)
        detailOutlineDD->filterDetails(*keyword);
    reloadDetailOutlineView();
}

void PhotoMailJunkDetailViewController::sortByAction(QObject *sender)
{
    // The menu's own titles, as shown, name the sort.
    sortmenu::sortItems(sender, detailOutlineDD, detailOutlineView, [](const QString &title) { return title; });
}

// These three reports change nothing on this screen: its lists are redrawn in one go by
// finishClean, not file by file.
void PhotoMailJunkDetailViewController::installFail(const QString &, qint64) {}
void PhotoMailJunkDetailViewController::processed(const QString &, qint64, qint64) {}
void PhotoMailJunkDetailViewController::finished(bool, const Folders &, qint64) {}
