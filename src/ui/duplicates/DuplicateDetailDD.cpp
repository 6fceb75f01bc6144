/*
 * Fills the rows of the duplicate outline and tells set rows from copy rows. viewForItem takes the
 * row the base class filled, looks the item up in the top-level list, and passes the result to the
 * cell as a title level and a folder text. The title field reads the level at mouse events, and
 * the cell splits its title area in two while the folder is not empty.
 */
#include "ui/duplicates/DuplicateDetailDD.h"

#include "core/Service.h"
#include "ui/kit/CellHost.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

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
    // The base constructor has already made a title. It is deleted so that the row holds one title
    // only, of the type viewForItem casts to when it sets the level.
    delete titleTextField.data();
    titleTextField = new DuplicateTextField(this);
    folderTextField = namedviews::make<QLabel>(this, "folderTextField");
    folderTextField->hide();
}

void DuplicateDetailCellView::setFolder(const QString &folder)
{
    m_folder = folder;
    folderTextField->setVisible(!folder.isEmpty());
    folderTextField->setToolTip(folder);
    layoutSubviews();
}

void DuplicateDetailCellView::layoutSubviews()
{
    // Must run first: the split below starts from the title geometry this pass leaves.
    DetailDetailCellView::layoutSubviews();
    if (!folderTextField || m_folder.isEmpty())
        return;
    // The name keeps what it needs up to half the room; the folder takes the rest.
    const QRect title = titleTextField->geometry();
    // With a title area 300 wide, a name needing 120 gets 120 and the folder 170; a name needing
    // 200 is cut to 150 and the folder gets 140.
    const int gap = 10;
    // The list elides what does not fit within the gutter it keeps.
    const int name = std::min(QFontMetrics(titleTextField->font()).horizontalAdvance(titleTextField->text())
                                  + CellHost::kTextGutter + 4,
                              title.width() / 2);
    titleTextField->setGeometry(title.x(), title.y(), name, title.height());
    const QRect rest(title.x() + name + gap, title.y(), std::max(0, title.width() - name - gap), title.height());
    folderTextField->setGeometry(rest);
    folderTextField->setText(m_folder);
    UIUtil::setTextAttribute(folderTextField, UIInfo::nsMyUI(QStringLiteral("detail_detail_date_font")), Qt::AlignLeft);
    // Shortened only after the font is applied, because the widths must be measured in the font
    // that is drawn.
    folderTextField->setText(
        QFontMetrics(folderTextField->font())
            .elidedText(m_folder, Qt::ElideMiddle, std::max(0, rest.width() - CellHost::kTextGutter)));
}

QWidget *DuplicateDetailDetailDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    QWidget *view = iPhotoJunkDetailDetailDD::viewForItem(outlineView, item);
    auto *cell = qobject_cast<DuplicateDetailCellView *>(view);
    if (!cell)
        return view;
    // Compared by address, not by content: an item is a set only if it is the very object in the
    // top-level list.
    const bool isSet = std::any_of(filterDetailsList.cbegin(), filterDetailsList.cend(),
                                   [item](const DetailInfoRef &set) { return set.get() == item; });
    if (auto *title = qobject_cast<DuplicateTextField *>(cell->titleTextField.data())) {
        title->level = isSet ? 0 : 1;
        if (!isSet)
            title->setCursor(Qt::ArrowCursor);
    }
    cell->setFolder(isSet ? QString() : QFileInfo(Service::localFilePath(item->url)).path());
    return view;
}
