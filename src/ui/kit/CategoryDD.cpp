/*
 * Lists categories in a table: `categories` holds the full set, and `filterFiles` the rows shown,
 * which the row methods index. Searching rebuilds the shown rows from the full set, sorting
 * reorders the shown rows alone, and reloading replaces the full set and repeats the last search.
 * Each of these opens a ResetScope before it touches the data. The cell view places its parts by
 * hand from its current size.
 */
#include "ui/kit/CategoryDD.h"

#include "core/ByteCount.h"
#include "core/OrderlyStop.h"
#include "ui/kit/CellOutlets.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/ListSemantics.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

CategoryCellView::CategoryCellView(QWidget *parent) : TableCellView(parent)
{
    celloutlets::make(this, categoryImage, categoryTitle, categoryDescription, categorySize, categoryCheck);
}

void CategoryCellView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    categoryImage->setGeometry(14, (h - 40) / 2, 40, 40);
    // Text ends 6 before the size label. At width 600 it runs from 66 to 450, the size from 456 to
    // 552 and the check mark from 564 to 586. Below 216 the text width stays at 0 rather than
    // going negative.
    const int textWidth = qMax(0, w - 66 - 150);
    categoryTitle->setGeometry(66, 10, textWidth, h / 2 - 10);
    categoryDescription->setGeometry(66, h / 2, textWidth, h / 2 - 10);
    categorySize->setGeometry(w - 144, (h - 26) / 2, 96, 26);
    categoryCheck->setGeometry(w - 36, (h - 22) / 2, 22, 22);
}

// Fills `categories` only; the list has no rows until searchFiles or reloadData builds
// `filterFiles`.
CategoryDD::CategoryDD(QList<Category> cates, std::function<void(int row)> onSelectRow, QObject *parent)
    : TableDataSource(parent), categories(std::move(cates)), bytesFormatter(&ByteCount::string),
      selectCategoryRow(std::move(onSelectRow))
{}

void CategoryDD::sort(const QString &sortDirection, const QString &sortby)
{
    ResetScope reset(*this);
    // The order is not kept: the next searchFiles starts again from `categories`, which this
    // leaves untouched.
    listsemantics::sortSummaryCategories(filterFiles, sortDirection, sortby);
}

void CategoryDD::searchFiles(const QString &keywords)
{
    ResetScope reset(*this);
    this->keywords = keywords;
    filterFiles = listsemantics::filterSummaryCategories(categories, keywords);
}

void CategoryDD::reloadData(const QList<Category> &cates)
{
    ResetScope reset(*this);
    categories = cates;
    // Passes the member itself, so the assignment in searchFiles changes nothing and the old
    // filter applies to the new data. That call opens a second ResetScope inside this one, so the
    // scopes must be able to nest.
    searchFiles(keywords);
}

int CategoryDD::numberOfRows(TableView *) const
{
    return int(filterFiles.size());
}

double CategoryDD::heightOfRow(TableView *, int)
{
    return 69;
}

QWidget *CategoryDD::viewFor(TableView *tableView, int row)
{
    if (row < 0 || row >= filterFiles.size() || !tableView)
        return nullptr;
    auto *cell = qobject_cast<CategoryCellView *>(tableView->makeView(cellViewName, this));
    // The lines below use the cell and its outlets unchecked, so both stops count on orderlyStop
    // not returning.
    if (!cell)
        zentidy::orderlyStop(QStringLiteral("the category list has no cell \"%1\" of its class").arg(cellViewName));
    if (!cell->categoryImage || !cell->categoryTitle || !cell->categoryDescription || !cell->categorySize
        || !cell->categoryCheck)
        zentidy::orderlyStop(QStringLiteral("the category cell \"%1\" lacks an outlet").arg(cellViewName));
    const Category &category = filterFiles.at(row);

    // Every outlet is set on each call, since a reused cell still carries the values of an earlier
    // row. An image reference of the category's own wins over the named image.
    cell->categoryImage->setImage(category.realImage ? Images::fromRef(*category.realImage)
                                                     : Images::named(category.image));
    cell->categoryTitle->setText(category.title);
    cell->categorySize->setText(bytesFormatter(category.size));
    cell->categoryDescription->setText(category.description);
    cell->categoryCheck->setState(int(category.state));

    QPalette sizePalette = cell->categorySize->palette();
    sizePalette.setColor(QPalette::Window, UIInfo::nsColor(QStringLiteral("category_size_font")));
    cell->categorySize->setPalette(sizePalette);
    // A label paints its palette's window colour only with this on.
    cell->categorySize->setAutoFillBackground(true);
    UIUtil::setTextAttribute(cell->categorySize, UIInfo::nsMyUI(QStringLiteral("category_size_text_font")),
                             Qt::AlignHCenter);
    UIUtil::setTextAttribute(cell->categoryTitle, UIInfo::nsMyUI(QStringLiteral("category_title_font")));
    UIUtil::setTextAttribute(cell->categoryDescription, UIInfo::nsMyUI(QStringLiteral("category_description_font")),
                             Qt::AlignLeft, 250);
    return cell;
}

bool CategoryDD::shouldSelectRow(TableView *, int row)
{
    // The callback runs before the selection changes, and the row is accepted whatever it does.
    if (selectCategoryRow)
        selectCategoryRow(row);
    return true;
}

std::unique_ptr<RowView> CategoryDD::rowViewForRow(TableView *, int)
{
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor(QStringLiteral("category_select_font")));
    return rowView;
}

QString CategoryDD::textOfRow(int row) const
{
    return row >= 0 && row < filterFiles.size() ? filterFiles.at(row).title : QString();
}

QString CategoryDD::toolTipOfRow(int row) const
{
    if (row < 0 || row >= filterFiles.size())
        return {};
    const Category &category = filterFiles.at(row);
    return category.description.isEmpty() ? category.title : category.title + QLatin1Char('\n') + category.description;
}

QString CategoryDD::identityOfRow(int row) const
{
    // The title outlasts a sort or a search, where the row number does not; categories with equal
    // titles share one identity.
    return textOfRow(row);
}
