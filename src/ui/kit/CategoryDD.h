#pragma once

#include "core/FolderInfo.h"
#include "core/Module.h"
#include "ui/kit/ListDataSource.h"
#include "ui/kit/TableCellView.h"

#include <QLabel>
#include <QPointer>

#include <functional>

class CheckBtn;
class ImageView;

// The row of a first-generation category: image, name, description,
// size and check mark.
class CategoryCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit CategoryCellView(QWidget *parent = nullptr);

    QPointer<ImageView> categoryImage;
    QPointer<QLabel> categoryTitle;
    QPointer<QLabel> categoryDescription;
    QPointer<QLabel> categorySize;
    QPointer<CheckBtn> categoryCheck;
    QList<FolderInfoRef> files;

    void layoutSubviews() override;
};

// The category list of the older record model, the base of the
// extensions, privacy and status lists: a search on the title, a sort by
// name or size, and a callback told of each row about to be selected.
class CategoryDD : public TableDataSource
{
public:
    CategoryDD(QList<Category> cates, std::function<void(int row)> onSelectRow, QObject *parent = nullptr);

    QList<Category> categories;
    QList<Category> filterFiles;
    QString keywords;
    const QString cellViewName = QStringLiteral("categoryCell");
    std::function<QString(qint64)> bytesFormatter;
    std::function<void(int row)> selectCategoryRow;

    virtual void sort(const QString &sortDirection, const QString &sortby);
    virtual void searchFiles(const QString &keywords);
    virtual void reloadData(const QList<Category> &cates);

    int numberOfRows(TableView *tableView) const override;
    double heightOfRow(TableView *tableView, int row) override;
    QWidget *viewFor(TableView *tableView, int row) override;
    bool shouldSelectRow(TableView *tableView, int row) override;
    std::unique_ptr<RowView> rowViewForRow(TableView *tableView, int row) override;
    QString textOfRow(int row) const override;
    QString toolTipOfRow(int row) const override;
    QString identityOfRow(int row) const override;
};
