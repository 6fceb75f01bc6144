#include "ui/duplicates/DuplicateDetailDD.h"

#include "ui/kit/OutlineView.h"

double DuplicateDetailCategoryDD::heightOfRow(TableView *, int)
{
    return 60;
}

DuplicateTextField::DuplicateTextField(QWidget *parent) : DetailTitleTextField(parent) {}

void DuplicateTextField::mouseDown()
{
    if (level != 0)
        DetailTitleTextField::mouseDown();
}

void DuplicateTextField::mouseEntered()
{
    if (level != 0)
        setCursor(Qt::PointingHandCursor);
}

void DuplicateTextField::mouseExited()
{
    setCursor(Qt::ArrowCursor);
}

DuplicateDetailCellView::DuplicateDetailCellView(QWidget *parent) : DetailDetailCellView(parent)
{
    delete titleTextField.data();
    titleTextField = new DuplicateTextField(this);
}

QWidget *DuplicateDetailDetailDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    QWidget *view = iPhotoJunkDetailDetailDD::viewForItem(outlineView, item);
    auto *cell = qobject_cast<DuplicateDetailCellView *>(view);
    if (!cell)
        return view;
    if (auto *title = qobject_cast<DuplicateTextField *>(cell->titleTextField.data())) {
        const bool isSet = std::any_of(filterDetailsList.cbegin(), filterDetailsList.cend(),
                                       [item](const DetailInfoRef &set) { return set.get() == item; });
        title->level = isSet ? 0 : 1;
        if (!isSet)
            title->setCursor(Qt::ArrowCursor);
    }
    return view;
}
