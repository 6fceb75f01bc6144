/*
 * Feeds the history table from a list of URLs and follows which row is current. reloadData
 * replaces the list; numberOfRows and viewFor then answer the table from it, and fill writes
 * title, tool tip and bar into a cell. A click arrives at shouldSelectRow, which stores the new
 * index through the selectRow protocol and then calls clickEvent. The methods that read a URL
 * check the row first, so a row outside the list gives an empty string or no cell.
 */
#include "ui/viewfiles/FileManagerHistoryTableViewDD.h"

#include "core/Service.h"

#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QFileInfo>

FileManagerViewFileCategoryCellView::FileManagerViewFileCategoryCellView(QWidget *parent) : TableCellView(parent)
{
    leftSelectView = new View(this);
    titleTextField = new QLabel(this);
}

void FileManagerViewFileCategoryCellView::layoutSubviews()
{
    // In a cell 220 wide the bar takes 0 to 4 and the title 20 to 212, which leaves 8 free at the
    // right. qMax keeps a very narrow cell from giving the title a negative width.
    leftSelectView->setGeometry(0, 0, 4, height());
    titleTextField->setGeometry(20, 0, qMax(0, width() - 28), height());
}

FileManagerHistoryTableViewDD::FileManagerHistoryTableViewDD(QList<CategoryInfo> categories, QString cellName,
                                                             DetailCategoryDDProtocol *selectRow, QObject *parent)
    : DetailCategoryDD(std::move(categories), std::move(cellName), selectRow, parent)
{}

void FileManagerHistoryTableViewDD::reloadData(const QList<QUrl> &url)
{
    // The scope object lives until the function returns, so the list is exchanged while it is
    // open.
    ResetScope reset(*this);
    URLs = url;
}

QString FileManagerHistoryTableViewDD::titleOf(const QUrl &url)
{
    // By the name's bytes: those that are not UTF-8 show as U+FFFD.
    const QByteArray bytes = Service::encodeFileName(Service::localFilePath(url));
    // Without a slash lastIndexOf gives -1, and mid(0) then keeps the whole text.
    const QString name = QString::fromUtf8(bytes.mid(bytes.lastIndexOf('/') + 1));
    // A name of 20 units stays whole; one of 21 becomes its first 20 and three dots, 23 in all.
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

void FileManagerHistoryTableViewDD::fill(FileManagerViewFileCategoryCellView *cell, int row, bool current)
{
    if (!cell || row < 0 || row >= URLs.size())
        return;
    cell->titleTextField->setText(titleOf(URLs.at(row)));
    UIUtil::setTextAttribute(cell->titleTextField,
                             UIInfo::nsMyUI(current ? QStringLiteral("detail_category_title_font")
                                                    : QStringLiteral("detail_category_title_unselect_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    cell->setToolTip(toolTipOfRow(row));
    cell->leftSelectView->setWantsLayer(true);
    cell->leftSelectView->layer()->backgroundColor = current
        ? UIInfo::nsColor(QStringLiteral("detail_category_select_leftselectview_color"))
        : QColor(Qt::transparent);
    cell->leftSelectView->update();
}

int FileManagerHistoryTableViewDD::numberOfRows(TableView *) const
{
    return int(URLs.size());
}

QWidget *FileManagerHistoryTableViewDD::viewFor(TableView *tableView, int row)
{
    if (!tableView || row < 0 || row >= URLs.size())
        return nullptr;
    auto *cell = qobject_cast<FileManagerViewFileCategoryCellView *>(tableView->makeView(cellName, this));
    fill(cell, row, row == currentIndex());
    return cell;
}

bool FileManagerHistoryTableViewDD::shouldSelectRow(TableView *tableView, int row)
{
    const int old = currentIndex();
    if (row != old) {
        // Stored before clickEvent runs, so the handler finds the new row already current. A click
        // on the current row skips both and only repaints.
        if (selectRow)
            selectRow->setCurrentCategoryIndex(row);
        if (clickEvent)
            clickEvent(row);
    }
    if (tableView)
        tableView->viewport()->update();
    return true;
}

QString FileManagerHistoryTableViewDD::textOfRow(int row) const
{
    return row >= 0 && row < URLs.size() ? titleOf(URLs.at(row)) : QString();
}

QString FileManagerHistoryTableViewDD::toolTipOfRow(int row) const
{
    return row >= 0 && row < URLs.size()
        ? QString::fromUtf8(Service::encodeFileName(Service::localFilePath(URLs.at(row))))
        : QString();
}

QString FileManagerHistoryTableViewDD::identityOfRow(int row) const
{
    // Two names that differ in bytes that are not UTF-8 are two rows.
    return row >= 0 && row < URLs.size() ? QString::fromLatin1(URLs.at(row).toEncoded()) : QString();
}
