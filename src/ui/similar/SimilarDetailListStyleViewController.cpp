/*
 * Shows one group of similar pictures as rows and writes a tick back to the window's groups.
 * shownGroup turns a row of the group list into a position among all groups, and
 * reloadDetailOutlineView hands that group's records to the data source, which fills the cells. A
 * click on a box goes the other way, from the cell through detailSingleClickAction into the stored
 * categories, and then refreshes the surrounding screen. The group list has to be set before the
 * row, since the row is looked up in it.
 */
#include "ui/similar/SimilarDetailListStyleViewController.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailOpenFileBtnView.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/VerticalScroller.h"
#include "ui/kit/View.h"
#include "ui/similar/SimilarDetailCategoryDD.h"
#include "ui/similar/SimilarDetailViewController.h"
#include "ui/similar/ThumbnailLoader.h"

#include <QLabel>

namespace {

const QString kListCell = QStringLiteral("SimilarListCellView");

} // namespace

SimilarListCellView::SimilarListCellView(QWidget *parent) : iPhotoJunkDetailCellView(parent)
{
    // A thumbnail that arrives is shown by the row that asked for it.
    connect(ThumbnailLoader::shared(), &ThumbnailLoader::ready, this, [this](const QString &path, int size) {
        // The loader is shared and the block page declares a thumbnail size of 128, not 64, so
        // both path and size have to match before this cell redraws.
        if (path == picturePath && size == SimilarDetailListDD::kThumbnailSize)
            showThumbnail();
    });
}

void SimilarListCellView::showThumbnail()
{
    const QImage image = picturePath.isEmpty()
        ? QImage()
        : ThumbnailLoader::shared()->thumbnail(picturePath, SimilarDetailListDD::kThumbnailSize);
    imageViews->setImage(image.isNull() ? icon : QIcon(QPixmap::fromImage(image)));
}

QString SimilarDetailListDD::shortPath(const QString &path)
{
    // A path of exactly 40 characters stays whole; one of 41 becomes its first 40 plus three dots,
    // 43 in all.
    return path.size() > 40 ? path.left(40) + QStringLiteral("...") : path;
}

QWidget *SimilarDetailListDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    if (!item || !outlineView)
        return nullptr;
    auto *cell = qobject_cast<SimilarListCellView *>(outlineView->makeView(cellName, this));
    if (!cell)
        return nullptr;
    // The outline passes a bare pointer, but the click handler needs the shared record and its
    // position, so both are found again by address. Without a match the record stays null, and a
    // click on the box then does nothing.
    DetailInfoRef record;
    int row = 0;
    for (qsizetype i = 0; i < filterDetailsList.size(); ++i)
        if (filterDetailsList.at(i).get() == item) {
            record = filterDetailsList.at(i);
            row = int(i);
        }
    cell->info = record;
    cell->row = row;
    cell->checkBtn->setState(item->state);
    cell->icon = Images::fromRef(item->icon);
    // Every row of a group is a picture; one that does not decode keeps its
    // icon. (The type's description is in the user's language: no word in
    // it tells a picture everywhere.)
    cell->picturePath = cellImageViewShowData ? item->url.toLocalFile() : QString();
    // Called once icon and picturePath belong to this row, because it reads both; earlier it would
    // draw the picture of the row the cell showed before.
    cell->showThumbnail();
    cell->openBtn->path = item->url;
    cell->viewBtn->path = item->url;
    cell->viewBtn->setImage(Images::named(QStringLiteral("SearchPath")));
    cell->openBtn->setImage(Images::named(QStringLiteral("OpenFile")));
    cell->titleTextField->setText(item->title);
    cell->titleTextField->path = item->url;
    UIUtil::setTextAttribute(cell->titleTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_title_font")),
                             Qt::AlignLeft);
    cell->pathTextField->setText(shortPath(Service::handleURLToString(item->url)));
    cell->pathTextField->path = item->url;
    UIUtil::setTextAttribute(cell->pathTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_description_font")),
                             Qt::AlignLeft);
    cell->sizeTextField->setText(byteString(item->size));
    UIUtil::setTextAttribute(cell->sizeTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
    cell->dateTextField->setText(formatter.string(item->date));
    UIUtil::setTextAttribute(cell->dateTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_date_font")),
                             Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

SimilarDetailListStyleViewController::SimilarDetailListStyleViewController(QWidget *parent)
    : CleanSuperViewController(parent)
{
    setObjectName(QStringLiteral("SimilarDetailListStyleViewController"));
}

SimilarDetailListStyleViewController::~SimilarDetailListStyleViewController() = default;

void SimilarDetailListStyleViewController::loadView()
{
    detailScrollView = namedviews::make<View>(this, "detailScrollView");
    detailOutlineView = namedviews::make<OutlineView>(detailScrollView, "detailOutlineView");
    detailOutlineView->setVerticalScrollBar(new VerticalScroller(detailOutlineView));
    OutlineView *outline = detailOutlineView;
    // The rows are painted from one shared cell: a thumbnail that arrives
    // shows once the list repaints.
    connect(ThumbnailLoader::shared(), &ThumbnailLoader::ready, outline->viewport(), qOverload<>(&QWidget::update));
    // The click handler reads info and row from the cell at the moment of the click, since the
    // same cell is refilled for one row after another. With outline as the connection's context,
    // the handler goes when the outline does.
    outline->registerCellView(kListCell, [this, outline] {
        auto *cell = new SimilarListCellView;
        QObject::connect(cell->checkBtn, &QAbstractButton::clicked, outline, [this, cell] {
            if (!cell->info)
                return;
            // A mixed box (-1) counts as ticked: -1 is passed on as 1, other states unchanged.
            detailSingleClickAction(cell->checkBtn->state() == -1 ? 1 : cell->checkBtn->state(), cell->info, cell->row);
        });
        return cell;
    });
}

void SimilarDetailListStyleViewController::resizeEvent(QResizeEvent *event)
{
    CleanSuperViewController::resizeEvent(event);
    if (detailScrollView) {
        detailScrollView->setGeometry(rect());
        detailOutlineView->setGeometry(detailScrollView->rect());
    }
}

void SimilarDetailListStyleViewController::setCurrentCategory(int row)
{
    m_currentCategory = row;
    reloadDetailOutlineView();
}

void SimilarDetailListStyleViewController::viewWillAppear()
{
    CleanSuperViewController::viewWillAppear();
    loadViewIfNeeded();
    windowDelegate = similarpages::windowOf(this);
    setView();
    reloadDetailOutlineView();
}

void SimilarDetailListStyleViewController::setView()
{
    loadViewIfNeeded();
    detailOutlineView->setAutoFillBackground(false);
    detailOutlineView->viewport()->setAutoFillBackground(false);
    detailScrollView->setWantsLayer(true);
    detailScrollView->layer()->backgroundColor =
        UIInfo::nsColor(QStringLiteral("clean_junkfile_detail_right_table_color"));
    detailScrollView->update();
}

qint64 SimilarDetailListStyleViewController::shownGroup() const
{
    // During a search, row and position differ: if the visible groups have finder 2 and 5, row 1
    // gives 5. Without a group list the row itself is taken as the position, and a row outside the
    // visible groups gives -1.
    if (!m_categoryDD)
        return m_currentCategory;
    if (m_currentCategory < 0 || m_currentCategory >= m_categoryDD->filterCategories.size())
        return -1;
    return m_categoryDD->filterCategories.at(m_currentCategory).finder;
}

void SimilarDetailListStyleViewController::reloadDetailOutlineView()
{
    // Before the view is loaded, setCurrentCategory only remembers the row; viewWillAppear loads
    // the view and then fills it.
    if (!isViewLoaded())
        return;
    if (!detailOutlineDD) {
        detailOutlineDD = new SimilarDetailListDD({}, kListCell, this, this);
        detailOutlineView->setDataSource(detailOutlineDD);
    }
    windowDelegate = similarpages::windowOf(this);
    const qint64 group = m_currentCategory < 0 ? -1 : shownGroup();
    // A position that does not fit the window's groups gives an empty list instead of an index out
    // of range.
    const QList<CategoryInfo> groups = windowCategories();
    detailOutlineDD->reloadDetails(group >= 0 && group < groups.size() ? groups.at(group).details
                                                                       : QList<DetailInfoRef>());
    detailOutlineView->reloadData();
}

void SimilarDetailListStyleViewController::detailSingleClickAction(int state, const DetailInfoRef &info, int)
{
    windowDelegate = similarpages::windowOf(this);
    if (!windowDelegate || !info)
        return;
    const qint64 group = shownGroup();
    // The early returns below leave only the callback, so this flag tells the code after it
    // whether a record was written and the screen needs a refresh.
    bool written = false;
    // The record itself tells its place: the rows go by name, the group keeps its own order.
    changeCategories([&](QList<CategoryInfo> &categories) {
        if (group < 0 || group >= categories.size())
            return;
        const qsizetype at = categories.at(group).details.indexOf(info);
        if (at < 0)
            return;
        Modules::updateState(state, categories, group, at, std::nullopt);
        written = true;
    });
    if (!written)
        return;
    // Page, tab controller, screen: two steps up. If the page is held elsewhere, the tick is
    // stored but nothing around it is refreshed.
    ViewController *tabs = parentViewController();
    auto *s = qobject_cast<SimilarDetailViewController *>(tabs ? tabs->parentViewController() : nullptr);
    if (!s)
        return;
    // The header box takes the position among all groups, while selectRow below takes the visible
    // row; swapping them would address the wrong group during a search.
    updateRightSelectAll(s->rightDetailBtn, s->rightDetailSelectTextField, group);
    s->reloadCategoryTableView();
    updateLaftSelectAll(s->leftCategoryBtn, s->leftCategorySelectTextField);
    if (m_currentCategory >= 0)
        s->categoryTableView->selectRow(m_currentCategory);
    s->selectionChanged();
    s->refreshSelectedSize();
}
