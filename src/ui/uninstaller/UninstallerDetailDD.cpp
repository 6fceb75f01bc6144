/*
 * Adapts the shared application list and file outline to the uninstaller. The list derives
 * filterCategories from categories on each search, and the row methods index that filtered list,
 * so a row number holds only until the next filter. The outline takes a new set of records and
 * runs the current search over it again.
 */
#include "ui/uninstaller/UninstallerDetailDD.h"

#include "core/OrderlyStop.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QFileInfo>

// Starts from the full list each time, so a shorter term brings back what a longer one hid. With
// "Text Editor" and "Calculator", the term "ed" keeps the first and an empty term keeps both.
void UninstallerDetailCategoryDD::filterCategory(const QString &keyword)
{
    ResetScope reset(*this);
    this->keyword = keyword;
    filterCategories.clear();
    for (const CategoryInfo &category : std::as_const(categories))
        if (keyword.isEmpty() || category.title.contains(keyword, Qt::CaseInsensitive))
            filterCategories.append(category);
}

QIcon UninstallerDetailCategoryDD::iconOf(const CategoryInfo &category)
{
    // Only the first record is asked, and it may be null. If its icon can't be drawn, the
    // category's named image stands in, and without a name the icon is empty.
    if (!category.details.isEmpty() && category.details.constFirst()) {
        const ImageRef &ref = category.details.constFirst()->icon;
        // A theme name the current icon theme lacks draws nothing.
        const bool readable =
            ref.isFile() ? QFileInfo(ref.source).isFile() : !ref.isEmpty() && QIcon::hasThemeIcon(ref.source);
        if (readable) {
            const QIcon icon = Images::fromRef(ref);
            if (!icon.isNull())
                return icon;
        }
    }
    return category.image.isEmpty() ? QIcon() : Images::named(category.image);
}

// The row must be in range of filterCategories, as at() does not tolerate a bad index; viewFor
// turns such rows away.
void UninstallerDetailCategoryDD::updateCellView(bool isSelect, DetailCategoryCellView *cell, int row)
{
    if (!cell->leftSelectView || !cell->titleTextField || !cell->imageViews || !cell->sizeTextField)
        zentidy::orderlyStop(QStringLiteral("the category cell \"%1\" lacks an outlet").arg(cellName));
    const CategoryInfo &category = filterCategories.at(row);
    cell->leftSelectView->setWantsLayer(true);
    cell->leftSelectView->layer()->backgroundColor = isSelect
        ? UIInfo::nsColor(QStringLiteral("detail_category_select_leftselectview_color"))
        : QColor(Qt::transparent);
    cell->leftSelectView->update();
    // Application names are shown as they are, never translated.
    cell->titleTextField->setText(category.title);
    UIUtil::setTextAttribute(cell->titleTextField,
                             UIInfo::nsMyUI(isSelect ? QStringLiteral("detail_category_title_font")
                                                     : QStringLiteral("detail_category_title_unselect_font")),
                             Qt::AlignLeft);
    cell->titleTextField->setToolTip(category.title);
    cell->imageViews->setImage(iconOf(category));
    cell->sizeTextField->setText(byteString(category.size));
    UIUtil::setTextAttribute(cell->sizeTextField,
                             UIInfo::nsMyUI(isSelect ? QStringLiteral("detail_category_size_select_font")
                                                     : QStringLiteral("detail_category_size_font")),
                             Qt::AlignRight);
}

QWidget *UninstallerDetailCategoryDD::viewFor(TableView *tableView, int row)
{
    if (row < 0 || row >= filterCategories.size() || filterCategories.at(row).details.isEmpty())
        return nullptr;
    return DetailCategoryDD::viewFor(tableView, row);
}

void UninstallerDetailDetailDD::reloadDetails(const QList<DetailInfoRef> &details)
{
    ResetScope reset(*this);
    this->details = details;
    // Passes the keyword already held, so a reload leaves an active search in force.
    filterDetails(keyword);
}
