#pragma once

#include "core/FeatureInfo.h"
#include "ui/kit/ListDataSource.h"
#include "ui/kit/TableCellView.h"

#include <QLabel>
#include <QPointer>

#include <functional>

class CheckBtn;
class ImageView;
class View;

// What the category list asks of its owner screen: the row of the current
// category (an index into the shown rows; -1 for none).
class DetailCategoryDDProtocol
{
public:
    virtual ~DetailCategoryDDProtocol() = default;
    virtual int currentCategoryIndex() const = 0;
    virtual void setCurrentCategoryIndex(int index) = 0;
};

// The category row: check box, icon, title, size and the selection bar at
// its left edge.
class DetailCategoryCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit DetailCategoryCellView(QWidget *parent = nullptr);

    QPointer<CheckBtn> stateBtn;
    QPointer<ImageView> imageViews;
    QPointer<QLabel> titleTextField;
    QPointer<QLabel> sizeTextField;
    QPointer<View> leftSelectView;

    void layoutSubviews() override;
};

// Where a category row puts its selection bar, picture, title and size
// (a row without a size gives none and a width of 0).
struct CategoryRowFrames {
    int imageX;
    int titleX;
    int sizeWidth;
    int sizeMargin;
    int titleGap;
};
void layoutCategoryRow(QWidget *cell, View *bar, ImageView *image, QLabel *title, QLabel *size,
                       const CategoryRowFrames &frames);

// The category list of a result screen: one row per category with its
// check box, icon, translated title and size. A search keeps the
// categories that hold matching items (with only those items), a sort
// orders the rows by name or size, and a click makes a row the owner's
// current category. The list shows check marks and never changes them:
// the owner connects the rows' check boxes to itself, applies the
// check-mark rules and hands the list its categories again.
//
// Every reload, filter or sort tells the views (in place when the same
// categories stay in their places); owners still call reloadData on their
// table as the rows' looks depend on the owner's current index.
class DetailCategoryDD : public TableDataSource
{
public:
    DetailCategoryDD(QList<CategoryInfo> categories, QString cellName, DetailCategoryDDProtocol *selectRow = nullptr,
                     QObject *parent = nullptr);

    QList<CategoryInfo> categories;
    QList<CategoryInfo> filterCategories;
    QString keyword;
    QString sortDirection = QStringLiteral("ascending");
    QString sortBy = QStringLiteral("name");
    QString cellName;
    std::function<QString(qint64)> byteString;
    std::function<void(int row)> categoryClickEvent;
    DetailCategoryDDProtocol *selectRow = nullptr;

    virtual void reloadCategory(const QList<CategoryInfo> &categories);
    virtual void reloadCateogryAndSort(const QList<CategoryInfo> &categories);
    virtual void filterCategory(const QString &keyword);
    virtual void sortData(const QString &sortDirection, const QString &sortby);
    // The current-row look or the other-rows look for the category at `row`.
    virtual void updateCellView(bool isSelect, DetailCategoryCellView *cell, int row);

    int numberOfRows(TableView *tableView) const override;
    double heightOfRow(TableView *tableView, int row) override;
    QWidget *viewFor(TableView *tableView, int row) override;
    bool shouldSelectRow(TableView *tableView, int row) override;
    std::unique_ptr<RowView> rowViewForRow(TableView *tableView, int row) override;

    QString textOfRow(int row) const override;
    QString toolTipOfRow(int row) const override;
    QString identityOfRow(int row) const override;

    // The mark a category's box shows: a category that lists nothing has
    // nothing to tick, whatever mark it was given.
    static int shownState(const CategoryInfo &category) { return category.details.isEmpty() ? 0 : category.state; }
    // The selection bar at a row's left edge: the theme's colour on the
    // current row, clear on the others.
    static void paintSelectionBar(View *bar, bool isSelect);
    // A row's title and size in the current-row or the other-rows look.
    static void styleTitle(QLabel *title, bool isSelect, Qt::Alignment alignment);
    static void styleSize(QLabel *size, bool isSelect, Qt::Alignment alignment);

protected:
    void shownRowsChanged() override;
    // A click on `row` told to the owner: its current row, the click
    // event, and a repaint of the rows' looks.
    void tellOwnerOfClick(TableView *tableView, int row);
    // The row the owner keeps as current, row 0 when there is no owner.
    int currentIndex() const;

private:
    // Looks a click gave to rows, kept until the next reload, as rows keep
    // their cells until the table asks again.
    QHash<int, bool> m_clickedLooks;
};
