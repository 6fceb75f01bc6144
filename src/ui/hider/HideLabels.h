#pragma once

#include "engines/hider/HideModel.h"
#include "ui/kit/ListDataSource.h"
#include "ui/kit/TableCellView.h"
#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/toolkit/ToolWindow.h"

#include <QHeaderView>
#include <QPointer>

#include <functional>
#include <memory>

class BtnView;
class CheckBtn;
class ImageView;
class QFrame;
class QLabel;
class QLineEdit;

// The label sheet's window: the latest one made is kept for the run.
class HideWindowController : public ToolWindow<HideWindowController, 360, 180>
{
    Q_OBJECT
public:
    using ToolWindow::ToolWindow;
};

// Adds one label name to the index of the kind of `hideServie`; a name the
// kind already has is refused with the engine's words. Whoever shows the
// sheet hands it the model.
class HideAddLabelViewController : public ToolKitSuperViewController
{
    Q_OBJECT
public:
    explicit HideAddLabelViewController(QWidget *parent = nullptr);

    QPointer<QLabel> titleTextField;
    QPointer<QLineEdit> labelTextField;
    QPointer<BtnView> addBtn;
    HideModel *hideServie = nullptr;

    void viewWillAppear() override;
    virtual void addAction();

protected:
    void loadView() override;
    void viewDidLoad() override;
};

// A label row: icon, name and the number of items carrying it.
class HideCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit HideCellView(QWidget *parent = nullptr);
    QPointer<ImageView> cellImageView;
    QPointer<QLabel> cellTextField;
    QPointer<QLabel> cellFileNumberTextField;
    QPointer<QFrame> horizontalLine;
    std::function<void()> addLabelAction;
    void layoutSubviews() override;
};

// An item row of the content list: check box, icon and title.
class HideContectTableCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit HideContectTableCellView(QWidget *parent = nullptr);
    QPointer<QLabel> titleTextField;
    QPointer<CheckBtn> checkBtn;
    QPointer<ImageView> imageViews;
    void layoutSubviews() override;
};

// A table header 53 high.
class HideHeadCellView : public QHeaderView
{
    Q_OBJECT
public:
    explicit HideHeadCellView(QWidget *parent = nullptr);
    const int height = 53;
    QSize sizeHint() const override;
};

// The label list (rows of a kind's labels) and the content list (rows of
// items); both only show their records and report the row about to be
// selected.
template <class Record>
class HideRecordList : public TableDataSource
{
public:
    HideRecordList(QList<Record> cates, std::function<void(int row)> onSelectRow, QObject *parent = nullptr)
        : TableDataSource(parent), categories(std::move(cates)), selectCategoryRow(std::move(onSelectRow))
    {}
    QList<Record> categories;
    QList<Record> filterFiles;
    std::function<void(int row)> selectCategoryRow;

    virtual void reloadData(const QList<Record> &cates)
    {
        ResetScope reset(*this);
        categories = cates;
        filterFiles = cates;
    }
    int numberOfRows(TableView *) const override { return int(filterFiles.size()); }
    bool shouldSelectRow(TableView *, int row) override
    {
        if (selectCategoryRow)
            selectCategoryRow(row);
        return true;
    }
    std::unique_ptr<RowView> rowViewForRow(TableView *tableView, int row) override;
};

class HideLabelCategoryDD : public HideRecordList<HideLabelInfoRef>
{
public:
    using HideRecordList::HideRecordList;
    const QString cellViewName = QStringLiteral("HideCellView");
    double heightOfRow(TableView *, int) override { return 53; }
    QWidget *viewFor(TableView *tableView, int row) override;
};

class HideContectCategoryDD : public HideRecordList<HideInfoRef>
{
public:
    using HideRecordList::HideRecordList;
    const QString cellViewName = QStringLiteral("HideContectTableCellView");
    double heightOfRow(TableView *, int) override { return 41; }
    QWidget *viewFor(TableView *tableView, int row) override;
};
