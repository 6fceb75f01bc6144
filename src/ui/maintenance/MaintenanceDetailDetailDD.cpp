/*
 * Fills the rows of the maintenance item list, adding an On/Off switch to the check box, name,
 * size and reveal button of the base cell. The list's owner sets two callbacks on the data source;
 * viewForItem copies them into the cell together with the record's number, and the cell's click
 * handlers call them. The switch's state is worked out from the item's path each time a row is
 * filled, so a change on disk shows once the row is filled again.
 */
#include "ui/maintenance/MaintenanceDetailDetailDD.h"

#include "core/Service.h"
#include "engines/maintenance/AutostartSwitch.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/OutlineView.h"

MaintenceCommonTableCellView::MaintenceCommonTableCellView(QWidget *parent) : DetailDetailCellView(parent)
{
    stateBtn = namedviews::make<CheckBtn>(this, "stateBtn");
    stateBtn->onStateImage = QStringLiteral("MaintanenceOn");
    stateBtn->offStateImage = QStringLiteral("MaintanenceOff");
    stateBtn->mixedStateImage = QStringLiteral("MaintanenceOff");
    stateBtn->setIconSize(QSize(44, 22));
    connect(stateBtn, &QAbstractButton::clicked, this, [this] { startOrCloseEventAction(stateBtn); });
    connect(checkBtn, &QAbstractButton::clicked, this, [this] { updateChooseBtnStatusAction(checkBtn); });
}

void MaintenceCommonTableCellView::startOrCloseEventAction(QObject *sender)
{
    auto *box = qobject_cast<CheckBtn *>(sender);
    // Calling an empty std::function throws, so a click on a cell that has not been given its
    // callback is dropped.
    if (box && startOrCloseAction)
        startOrCloseAction(row, box->state());
}

void MaintenceCommonTableCellView::updateChooseBtnStatusAction(QObject *sender)
{
    auto *box = qobject_cast<CheckBtn *>(sender);
    if (!box)
        return;
    if (chooseBtnAction)
        chooseBtnAction(box);
    // Comes after the callback, so the picture shows the state the owner left on the box.
    box->updateStatePicture();
}

void MaintenceCommonTableCellView::layoutSubviews()
{
    // The base layout must run first: the lines below shift the positions it has just set.
    DetailDetailCellView::layoutSubviews();
    // The switch sits left of the reveal button; the size moves over for it.
    const int h = height();
    const QRect reveal = watchPathBtn->geometry();
    // With the reveal button at x 400 in a row 40 high, the switch starts at x 346, y 9, and the
    // size text's right edge moves to 340.
    stateBtn->setGeometry(reveal.x() - 54, (h - 22) / 2, 48, 22);
    QRect size = sizeTextField->geometry();
    size.moveRight(reveal.x() - 60);
    sizeTextField->setGeometry(size);
    QRect title = titleTextField->geometry();
    // Moves only the right edge, so the title gets narrower and keeps its place.
    title.setRight(size.x() - 8);
    titleTextField->setGeometry(title);
}

bool maintenanceItemIsOn(const QUrl &item)
{
    QString path = Service::handleURLToString(item);
    // A folder's path may end in a slash; left on, the folder looked at below would be the item
    // itself. The size check keeps "/" whole.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (AutostartSwitch::kindOf(path) != AutostartSwitch::Kind::None)
        return AutostartSwitch::isOn(path);
    // For "/a/Foo Display/x" the folder is "/a/Foo Display" and its name "Foo Display", so the
    // item is off. A path without a slash gives an empty folder name and counts as on.
    const QString folder = path.left(qMax<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
    const QString folderName = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    return !folderName.endsWith(QLatin1String(" Display"));
}

MaintenanceDetailDetailDD::MaintenanceDetailDetailDD(QList<DetailInfoRef> details, QString cellName,
                                                     QWidget *controller, QObject *parent)
    : DetailDetailDD(std::move(details), std::move(cellName), controller, parent)
{}

QWidget *MaintenanceDetailDetailDD::viewForItem(OutlineView *outlineView, const DetailInfo *item)
{
    QWidget *view = DetailDetailDD::viewForItem(outlineView, item);
    auto *cell = qobject_cast<MaintenceCommonTableCellView *>(view);
    if (!cell || !item)
        return view;
    cell->chooseBtnAction = chooseBtnAction;
    // The record's own number, not its place in the list, so the callback names the right record
    // under any sort or search.
    cell->row = item->findex;
    cell->startOrCloseAction = startOrCloseAction;
    cell->stateBtn->setState(maintenanceItemIsOn(item->url) ? 1 : 0);
    return cell;
}
