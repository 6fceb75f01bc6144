/*
 * Fills the item rows of an outline from shared DetailInfo records, with a background that follows
 * the check mark. `details` holds the records as given, and `filterDetailsList` is derived from it
 * and supplies the top rows. The search word and the sort choice are stored, so reloadDetails can
 * apply both to new records. filterDetails by itself rebuilds the shown list without sorting it,
 * so a caller that wants the chosen order has to call sortData afterwards.
 */
#include "ui/kit/DetailDetailDD.h"

#include "core/ByteCount.h"
#include "core/OrderlyStop.h"
#include "ui/kit/Button.h"
#include "ui/kit/CellOutlets.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/Images.h"
#include "ui/kit/ListSemantics.h"
#include "ui/kit/OutlineBgView.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

DetailDetailCellView::DetailDetailCellView(QWidget *parent) : TableCellView(parent)
{
    celloutlets::make(this, backgroundView, checkBtn, titleTextField, sizeTextField, watchPathBtn);
    watchPathBtn->setToolButtonStyle(Qt::ToolButtonIconOnly);
    watchPathBtn->setIconSize(QSize(16, 16));
    watchPathBtn->setFocusPolicy(Qt::NoFocus);
    connect(watchPathBtn, &QAbstractButton::clicked, this, [this] { watchPathAction(); });
}

void DetailDetailCellView::watchPathAction()
{
    // `path` has no value until viewForItem fills the cell, and a click before that does nothing.
    if (path)
        pathaction::reveal(*path);
}

void DetailDetailCellView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    backgroundView->setGeometry(3, 4, qMax(0, w - 20), qMax(0, h - 8));
    // Right edge of the background, from which the button, size and title are placed leftwards. At
    // a width of 400 it is 383, so the button starts at 353, the size at 263, and the title runs
    // from 42 to 255. Below a width of 187 the title's width stays at 0.
    const int right = 3 + qMax(0, w - 20);
    checkBtn->setGeometry(12, (h - 22) / 2, 22, 22);
    watchPathBtn->setGeometry(right - 30, (h - 24) / 2, 24, 24);
    const int sizeWidth = 84;
    sizeTextField->setGeometry(right - 36 - sizeWidth, 0, sizeWidth, h);
    titleTextField->setGeometry(42, 0, qMax(0, right - 36 - sizeWidth - 8 - 42), h);
}

DetailDetailDD::DetailDetailDD(QList<DetailInfoRef> details, QString cellName, QWidget *controller, QObject *parent)
    : RecordTreeDataSource<DetailInfo>(parent), details(std::move(details)), cellName(std::move(cellName)),
      byteString(&ByteCount::string), controller(controller)
{}

void DetailDetailDD::reloadDetails(const QList<DetailInfoRef> &details)
{
    ResetScope reset(*this);
    this->details = details;
    // Filtering has to precede sorting, because filterDetails replaces the list that sortData
    // reorders. In the other order the sort would be lost.
    filterDetails(keyword);
    sortData(sortDirection, sortBy);
}

void DetailDetailDD::filterDetails(const QString &keyword)
{
    ResetScope reset(*this);
    this->keyword = keyword;
    filterDetailsList = listsemantics::filterDetails(details, keyword);
}

void DetailDetailDD::sortData(const QString &sortDirection, const QString &sortby)
{
    ResetScope reset(*this);
    this->sortDirection = sortDirection;
    sortBy = sortby;
    listsemantics::sortDetails(filterDetailsList, sortDirection, sortby);
}

// The gradient runs horizontally, as both end points have y = 0, with stops at the start, middle
// and end. getUnSelectLayer differs only in its colours.
GradientLayer DetailDetailDD::getSelectLayer(const QRectF &frame)
{
    return UIUtil::getLayer(frame, UIInfo::nsGradualColor(QStringLiteral("detail_detail_select_row_gradual")),
                            {0.0, 0.5, 1.0}, QPointF(0, 0), QPointF(1, 0));
}

GradientLayer DetailDetailDD::getUnSelectLayer(const QRectF &frame)
{
    return UIUtil::getLayer(frame, UIInfo::nsGradualColor(QStringLiteral("detail_detail_unselect_row_gradual")),
                            {0.0, 0.5, 1.0}, QPointF(0, 0), QPointF(1, 0));
}

bool DetailDetailDD::shouldShowOutlineCellForItem(OutlineView *, const DetailInfo *)
{
    return true;
}

// At a cell height of 40, layoutSubviews gives the background 32 pixels, with 4 free above and
// below.
double DetailDetailDD::heightOfRowByItem(OutlineView *, const DetailInfo *)
{
    return 40;
}

const DetailInfo *DetailDetailDD::objectValueForItem(OutlineView *, const DetailInfo *item)
{
    return item;
}

QWidget *DetailDetailDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    if (!item || !outlineView)
        return nullptr;
    auto *cell = qobject_cast<DetailDetailCellView *>(outlineView->makeView(cellName, this));
    // As in DetailDD, what follows relies on orderlyStop not returning.
    if (!cell)
        zentidy::orderlyStop(QStringLiteral("the item list has no cell \"%1\" of its class").arg(cellName));
    if (!cell->checkBtn || !cell->titleTextField || !cell->sizeTextField || !cell->watchPathBtn
        || !cell->backgroundView)
        zentidy::orderlyStop(QStringLiteral("the item cell \"%1\" lacks an outlet").arg(cellName));

    cell->checkBtn->setState(item->state);

    cell->titleTextField->setText(item->title);
    // The URL is stored twice: the title field previews its own copy, and the reveal button uses
    // `cell->path`. Both have to be set on every fill, or a reused cell would act on the record it
    // showed before.
    cell->titleTextField->path = item->url;
    UIUtil::setTextAttribute(cell->titleTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_title_font")),
                             Qt::AlignLeft);
    cell->path = item->url;

    cell->sizeTextField->setText(byteString(item->size));
    UIUtil::setTextAttribute(cell->sizeTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_size_font")),
                             Qt::AlignRight);

    cell->watchPathBtn->setImage(Images::named(QStringLiteral("SearchPath")));

    // A reused cell still holds its bgView, so without this check each refill would add another
    // child to the background. lower() keeps it beneath its sibling widgets.
    if (!cell->bgView) {
        const QRect frame = cell->geometry();
        auto *bg = new OutlineBgView(cell->backgroundView);
        bg->setGeometry(frame.x() + 3, 0, frame.width() - 20, frame.height() - 8);
        bg->setWantsLayer(true);
        bg->lower();
        cell->bgView = bg;
    }

    // Reads the state back from the check box, so setState above has to run first. Only state 1
    // gets the selected gradient; any other value gets the unselected one.
    GradientLayer layer = cell->checkBtn->state() == 1 ? getSelectLayer(QRectF()) : getUnSelectLayer(QRectF());
    layer.masksToBounds = true;
    layer.cornerRadius = 6;
    cell->backgroundView->setLayer(layer);
    return cell;
}

bool DetailDetailDD::isGroupItem(OutlineView *, const DetailInfo *)
{
    return true;
}

bool DetailDetailDD::shouldSelectItem(OutlineView *, const DetailInfo *)
{
    return false;
}

std::unique_ptr<RowView> DetailDetailDD::rowViewForItem(OutlineView *, const DetailInfo *)
{
    return std::make_unique<CustomOutlineRowView>();
}

QString DetailDetailDD::textOfItem(const DetailInfo *item) const
{
    return item ? item->title : QString();
}

// The path gets a second line only when it adds something. Title "a" with the file /tmp/a gives
// both lines, while a title that already equals the path, or a URL that is not a local file, gives
// the title alone.
QString DetailDetailDD::toolTipOfItem(const DetailInfo *item) const
{
    if (!item)
        return {};
    const QString path = item->url.isLocalFile() ? item->url.toLocalFile() : QString();
    return path.isEmpty() || path == item->title ? item->title : item->title + QLatin1Char('\n') + path;
}
