/*
 * Builds the sheet that adds a label, and the cells and row lists that show labels and items. The
 * sheet's button and the Return key both run addAction, which writes through HideService, then
 * closes the window or puts the failure in the title line. The lists draw from filterFiles, which
 * reloadData fills; for each row they ask the table for a cell by name and fill it from the
 * record.
 */
#include "ui/hider/HideLabels.h"

#include "engines/hider/HideInfo.h"
#include "ui/hider/HiderShared.h"
#include "ui/kit/BtnView.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/CheckBtn.h"
#include "ui/kit/ImageView.h"
#include "ui/kit/Images.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/RowView.h"
#include "ui/kit/TableView.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>

using hider::L;

HideAddLabelViewController::HideAddLabelViewController(QWidget *parent) : ToolKitSuperViewController(parent) {}

void HideAddLabelViewController::loadView()
{
    titleTextField = hider::makeLabel(this, "titleTextField");
    labelTextField = namedviews::make<QLineEdit>(this, "labelTextField");
    addBtn = namedviews::makeTextButton<BtnView>(this, "addBtn");
    titleTextField->setGeometry(20, 16, 320, 30);
    labelTextField->setGeometry(20, 56, 320, 30);
    addBtn->setGeometry(130, 110, 100, 36);
    connect(addBtn, &QAbstractButton::clicked, this, [this] { addAction(); });
    connect(labelTextField, &QLineEdit::returnPressed, this, [this] { addAction(); });
}

void HideAddLabelViewController::viewDidLoad()
{
    ToolKitSuperViewController::viewDidLoad();
    addBtn->setCell(std::make_unique<CenterBtnCellView>());
}

void HideAddLabelViewController::viewWillAppear()
{
    // The lines below use the widgets loadView makes, so the view is loaded first if it has not
    // been yet.
    loadViewIfNeeded();
    // Also puts the prompt back where a failed attempt had left its error.
    titleTextField->setText(L(QStringLiteral("Add Label Name:")));
    addBtn->setWantsLayer(true);
    addBtn->layer()->masksToBounds = true;
    addBtn->layer()->cornerRadius = 10;
    addBtn->layer()->backgroundColor = QColor::fromRgbF(116.0 / 255, 24.0 / 255, 116.0 / 255, 1);
    addBtn->setAttributedTitle(UIUtil::getStringAttribute(
        L(QStringLiteral("OK")), UIInfo::nsMyUI(QStringLiteral("clean_watch_click_button_font")), Qt::AlignHCenter));
    addBtn->setEnabled(true);
}

void HideAddLabelViewController::addAction()
{
    // Without a model, or while another vault operation runs, the click is dropped and the typed
    // name stays in the field.
    if (!hideServie || hider::vaultBusy())
        return;
    const QString label = labelTextField->text();
    HideResult done;
    {
        // The block ends this object's life before the result is handled, so the window is closed
        // or the error shown after the operation is over.
        hider::VaultOperation operation;
        done = hideServie->kind == HideService::HideKind::hide
            ? HideService::addLabelToHideLabel(hideServie->plistDictonary, label)
            : HideService::addEncryptToHideLabel(hideServie->plistDictonary, label);
    }
    if (done.first) {
        if (WindowController *controller = HideWindowController::windowController)
            controller->close();
        return;
    }
    // The sheet stays open with the name still in the field, so the user can change it and try
    // again.
    titleTextField->setText(L(QStringLiteral("Add Fail!")) + done.second);
}

HideCellView::HideCellView(QWidget *parent) : TableCellView(parent)
{
    cellImageView = new ImageView(this);
    cellTextField = new QLabel(this);
    cellFileNumberTextField = new QLabel(this);
    horizontalLine = new QFrame(this);
    horizontalLine->setFrameShape(QFrame::HLine);
}

void HideCellView::layoutSubviews()
{
    // At a width of 300 the name runs from 52 to 240 and the count from 244 to 288. Below 112 the
    // name's width would turn negative, so it is held at 0.
    const int w = width(), h = height();
    cellImageView->setGeometry(14, (h - 28) / 2, 28, 28);
    cellTextField->setGeometry(52, 0, qMax(0, w - 52 - 60), h);
    cellFileNumberTextField->setGeometry(qMax(0, w - 56), 0, 44, h);
    horizontalLine->setGeometry(0, h - 1, w, 1);
}

HideContectTableCellView::HideContectTableCellView(QWidget *parent) : TableCellView(parent)
{
    checkBtn = new CheckBtn(this);
    imageViews = new ImageView(this);
    titleTextField = new QLabel(this);
}

void HideContectTableCellView::layoutSubviews()
{
    // At a width of 300 the title runs from 74 to 290, which leaves 10 free on the right.
    const int w = width(), h = height();
    checkBtn->setGeometry(12, (h - 22) / 2, 22, 22);
    imageViews->setGeometry(42, (h - 24) / 2, 24, 24);
    titleTextField->setGeometry(74, 0, qMax(0, w - 84), h);
}

HideHeadCellView::HideHeadCellView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

QSize HideHeadCellView::sizeHint() const
{
    // The width stays Qt's own; the height is the constant member, which hides QWidget::height()
    // inside this class, so height() cannot be called here without naming the base.
    return QSize(QHeaderView::sizeHint().width(), height);
}

template <class Record>
std::unique_ptr<RowView> HideRecordList<Record>::rowViewForRow(TableView *, int)
{
    // A new row view is made at each call and its ownership passes to the caller.
    auto rowView = std::make_unique<CustomHighlineRowView>();
    rowView->setTableSelectColor(UIInfo::nsColor(QStringLiteral("detail_category_select_color")));
    return rowView;
}

// The body of rowViewForRow is in this source file, so each record type needs its instantiation
// here; a list of a further type would not link without one.
template class HideRecordList<HideLabelInfoRef>;
template class HideRecordList<HideInfoRef>;

QWidget *HideLabelCategoryDD::viewFor(TableView *tableView, int row)
{
    // The bounds are those of filterFiles, not categories. The constructor fills only categories,
    // so a new list has no rows until reloadData is called.
    if (!tableView || row < 0 || row >= filterFiles.size())
        return nullptr;
    auto *cell = qobject_cast<HideCellView *>(tableView->makeView(cellViewName, this));
    if (!cell)
        return nullptr;
    const HideLabelInfoRef &label = filterFiles.at(row);
    cell->cellTextField->setText(label->label);
    cell->cellFileNumberTextField->setText(QString::number(label->hideInfo.size()));
    cell->cellImageView->setImage(Images::named(QStringLiteral("Hide_Label")));
    UIUtil::setTextAttribute(cell->cellTextField, UIInfo::nsMyUI(QStringLiteral("hide_tableview_title_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    UIUtil::setTextAttribute(cell->cellFileNumberTextField,
                             UIInfo::nsMyUI(QStringLiteral("hide_tableview_filenumber_font")),
                             Qt::AlignHCenter | Qt::AlignVCenter);
    return cell;
}

QWidget *HideContectCategoryDD::viewFor(TableView *tableView, int row)
{
    if (!tableView || row < 0 || row >= filterFiles.size())
        return nullptr;
    auto *cell = qobject_cast<HideContectTableCellView *>(tableView->makeView(cellViewName, this));
    if (!cell)
        return nullptr;
    const HideInfoRef &info = filterFiles.at(row);
    // The state's number goes to the check box unchanged, so the enum and the button must number
    // their states alike.
    cell->checkBtn->setState(int(info->state));
    cell->imageViews->setImage(Images::named(QStringLiteral("File")));
    cell->titleTextField->setText(info->title);
    UIUtil::setTextAttribute(cell->titleTextField, UIInfo::nsMyUI(QStringLiteral("hide_content_tableview_title_font")),
                             Qt::AlignLeft | Qt::AlignVCenter);
    return cell;
}
