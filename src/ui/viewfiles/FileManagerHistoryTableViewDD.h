#pragma once

#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/TableCellView.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <functional>

class View;

// One row of the View Files history: the item's name and the bar of the
// current row.
class FileManagerViewFileCategoryCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit FileManagerViewFileCategoryCellView(QWidget *parent = nullptr);

    QPointer<QLabel> titleTextField;
    QPointer<View> leftSelectView;

    void layoutSubviews() override;
};

// The View Files history list: one row per inspected item, its name cut to
// twenty UTF-16 units, its path as tool tip; a click on another row calls
// `clickEvent`.
class FileManagerHistoryTableViewDD : public DetailCategoryDD
{
public:
    FileManagerHistoryTableViewDD(QList<CategoryInfo> categories, QString cellName, DetailCategoryDDProtocol *selectRow,
                                  QObject *parent = nullptr);

    QList<QUrl> URLs;
    std::function<void(int row)> clickEvent;

    void reloadData(const QList<QUrl> &url);
    // The row's title: the last path component, "..." after 20 units.
    static QString titleOf(const QUrl &url);

    int numberOfRows(TableView *tableView) const override;
    QWidget *viewFor(TableView *tableView, int row) override;
    bool shouldSelectRow(TableView *tableView, int row) override;
    QString textOfRow(int row) const override;
    QString toolTipOfRow(int row) const override;
    QString identityOfRow(int row) const override;

private:
    void fill(FileManagerViewFileCategoryCellView *cell, int row, bool current);
};
