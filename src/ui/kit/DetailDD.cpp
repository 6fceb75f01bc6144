/*
 * Shows FolderInfo records as outline rows and turns row events into calls to the owner or the
 * file manager. `files` holds the records as handed over, and `filterFiles` holds the ones the
 * outline shows at its top level. A search rebuilds the second list from the first, while a sort
 * reorders only the second and does not store its arguments. After searchFiles or reloadData the
 * owner therefore has to call sort again to get its order back. The constructor fills `files`
 * alone, so the shown list starts empty until one of those two has run.
 */
#include "ui/kit/DetailDD.h"

#include "core/ByteCount.h"
#include "core/OrderlyStop.h"
#include "platform/Workspace.h"
#include "ui/kit/Button.h"
#include "ui/kit/CellOutlets.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/ListSemantics.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

DetailCellView::DetailCellView(QWidget *parent) : TableCellView(parent)
{
    // Has to come first, as the lines below dereference showFileBTN.
    celloutlets::make(this, detailCheck, detailImage, detailTitle, detailPath, detailSize, detailDate, showFileBTN);
    showFileBTN->setToolButtonStyle(Qt::ToolButtonIconOnly);
    showFileBTN->setIconSize(QSize(16, 16));
    showFileBTN->setFocusPolicy(Qt::NoFocus);
    showFileBTN->hide();
    // The lambda makes a virtual call at click time, so a subclass override takes effect although
    // the connection is made in the base constructor.
    connect(showFileBTN, &QAbstractButton::clicked, this, [this] { showFolder(showFileBTN); });
}

void DetailCellView::showFolder(QObject *)
{
    showFolder();
}

void DetailCellView::showFolder()
{
    // Failure can arrive in two ways, as a false return from selectFile or as a false passed to
    // the callback, and both end in the same message. The lambda captures nothing, so it does not
    // depend on this cell still existing when it is called.
    const auto tell = [](bool shown) {
        if (!shown)
            UIUtil::showCannotOpenFile();
    };
    if (!Workspace::selectFile(path, {}, tell))
        tell(false);
}

void DetailCellView::mouseEntered()
{
    showFileBTN->setImage(Images::named(QStringLiteral("SearchButtonIconActive")));
    showFileBTN->show();
}

void DetailCellView::mouseExited()
{
    showFileBTN->hide();
}

void DetailCellView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    detailCheck->setGeometry(8, (h - 22) / 2, 22, 22);
    detailImage->setGeometry(36, (h - 32) / 2, 32, 32);
    // The fixed columns at the right take 236 pixels: 84 for the size, 120 for the date and 32 for
    // the button, gaps included. At a width of 600 the text gets 600 - 76 - 236 = 288, so the size
    // starts at 368, the date at 452 and the button at 572. Below a width of 312 the text width is
    // held at 0 instead of going negative.
    const int columns = 84 + 120 + 32;
    const int textWidth = qMax(0, w - 76 - columns);
    detailTitle->setGeometry(76, 4, textWidth, h / 2 - 4);
    detailPath->setGeometry(76, h / 2, textWidth, h / 2 - 4);
    detailSize->setGeometry(76 + textWidth + 4, 0, 80, h);
    detailDate->setGeometry(76 + textWidth + 88, 0, 116, h);
    showFileBTN->setGeometry(w - 28, (h - 22) / 2, 22, 22);
}

DetailDD::DetailDD(QList<FolderInfoRef> files, QObject *parent)
    : RecordTreeDataSource<FolderInfo>(parent), files(std::move(files)), bytesFormatter(&ByteCount::string)
{}

void DetailDD::sort(const QString &sortDirection, const QString &sortby)
{
    ResetScope reset(*this);
    listsemantics::sortFiles(filterFiles, sortDirection, sortby);
}

void DetailDD::searchFiles(const QString &keywords)
{
    ResetScope reset(*this);
    this->keywords = keywords;
    filterFiles = listsemantics::filterFiles(files, keywords);
}

// Runs the stored search over the new records, so a reload keeps the user's filter. This scope is
// still open when searchFiles opens its own, so ResetScope has to bear nesting.
void DetailDD::reloadData(const QList<FolderInfoRef> &files)
{
    ResetScope reset(*this);
    this->files = files;
    searchFiles(keywords);
}

const FolderInfo *DetailDD::objectValueForItem(OutlineView *, const FolderInfo *item)
{
    return item;
}

// A local file URL whose path is /tmp/a%20b gives "/tmp/a b". Any other URL gives just its decoded
// path part, without scheme or host.
QString DetailDD::pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
}

QWidget *DetailDD::viewForItem(OutlineView *outlineView, const FolderInfo *item)
{
    if (!item || !outlineView)
        return nullptr;
    auto *cell = qobject_cast<DetailCellView *>(outlineView->makeView(cellViewName, this));
    // The code below dereferences the cell and its outlets without further checks, so it relies on
    // orderlyStop not returning. The cast gives null both for a missing cell and for one of
    // another class.
    if (!cell)
        zentidy::orderlyStop(QStringLiteral("the item list has no cell \"%1\" of its class").arg(cellViewName));
    if (!cell->detailTitle || !cell->detailSize || !cell->detailImage || !cell->detailCheck || !cell->detailDate
        || !cell->detailPath || !cell->showFileBTN)
        zentidy::orderlyStop(QStringLiteral("the item cell \"%1\" lacks an outlet").arg(cellViewName));

    cell->detailImage->setImage(Images::fromRef(item->icon));
    cell->detailSize->setText(bytesFormatter(item->size));
    // The label shows a shortened name and the tool tip the full one. The path is treated
    // likewise, and `cell->path` has to get the full text because showFolder hands it to the file
    // manager.
    cell->detailTitle->setText(listsemantics::shortened(item->name));
    cell->detailTitle->setToolTip(item->name);
    cell->detailCheck->setState(int(item->checked));
    const QString path = pathOf(item->url);
    cell->detailPath->setText(listsemantics::shortened(path));
    cell->path = path;
    cell->detailPath->setToolTip(path);
    cell->detailDate->setText(dateFormatter.string(item->date));
    UIUtil::setTextAttribute(cell->detailTitle, UIInfo::nsMyUI(QStringLiteral("table_title_font")));
    UIUtil::setTextAttribute(cell->detailSize, UIInfo::nsMyUI(QStringLiteral("table_size_font")));
    UIUtil::setTextAttribute(cell->detailPath, UIInfo::nsMyUI(QStringLiteral("table_path_font")));
    UIUtil::setTextAttribute(cell->detailDate, UIInfo::nsMyUI(QStringLiteral("table_date_font")));
    return cell;
}

// At a cell height of 46, layoutSubviews puts the title at 4 to 23, the path at 23 to 42 and the
// 32-pixel icon at 7.
double DetailDD::heightOfRowByItem(OutlineView *, const FolderInfo *)
{
    return 46;
}

bool DetailDD::isGroupItem(OutlineView *, const FolderInfo *)
{
    return false;
}

bool DetailDD::shouldSelectItem(OutlineView *, const FolderInfo *item)
{
    // The owner hears of the row before this method has answered, so its handler runs while the
    // outline is still waiting for the result.
    if (selectDetailEvent && item)
        selectDetailEvent(item->url);
    return true;
}

std::unique_ptr<RowView> DetailDD::rowViewForItem(OutlineView *, const FolderInfo *)
{
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor(QStringLiteral("main_table_select_color")));
    return rowView;
}

QString DetailDD::textOfItem(const FolderInfo *item) const
{
    return item ? item->name : QString();
}

QString DetailDD::toolTipOfItem(const FolderInfo *item) const
{
    if (!item)
        return {};
    const QString path = pathOf(item->url);
    return path.isEmpty() ? item->name : item->name + QLatin1Char('\n') + path;
}
