#pragma once

#include "engines/hider/HideInfo.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/Layer.h"
#include "ui/kit/ListDataSource.h"
#include "ui/kit/PointingHand.h"
#include "ui/kit/PreviewPanel.h"
#include "ui/kit/TableCellView.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class CheckBtn;
class View;

// The hider's file-type list: File, Music and Video with the number of
// items of each. The owner keeps the current row; the list never changes
// a record.
class HideTypeCategoryDD : public DetailCategoryDD
{
public:
    HideTypeCategoryDD(QString cellName, DetailCategoryDDProtocol *selectRow, QObject *parent = nullptr);

    QList<HideTypeInfoRef> nCategories;
    QList<HideTypeInfoRef> nFilterCategories;

    virtual void reloadCategory(const QList<HideTypeInfoRef> &categories);
    // The keyword is always empty for this list: every type is shown.
    virtual void nFilterCategoriesFor(const QString &keyword);
    void sortData(const QString &sortDirection, const QString &sortby) override;
    void updateCellView(bool isSelect, DetailCategoryCellView *cell, int row) override;

    int numberOfRows(TableView *tableView) const override;
    QWidget *viewFor(TableView *tableView, int row) override;
    bool shouldSelectRow(TableView *tableView, int row) override;
    QString textOfRow(int row) const override;
    QString toolTipOfRow(int row) const override;
    QString identityOfRow(int row) const override;

    // "File", "Music", "Video" and their pictures.
    static QString nameKey(HideService::HideType type);
    static QString imageName(HideService::HideType type, bool current);
};

// Shows the decrypted copy of one protected item in the shared preview
// panel. The copy lies in its own private folder of the vault and goes when
// the panel closes, when the list page goes and when the application quits.
class HidePreview : public QObject, public PreviewPanelDataSource, public PreviewPanelDelegate
{
    Q_OBJECT
public:
    static HidePreview &shared();

    // Decrypts the item (a shown item is not previewed: the panel then
    // shows nothing of it) and brings the panel forward.
    void show(const HideInfo &info, QObject *sender);
    QString copyPath() const { return m_copy; }
    // Removes every preview copy.
    static void removeCopies();

    int numberOfPreviewItems(PreviewPanel *panel) override;
    QUrl previewItemAt(PreviewPanel *panel, int index) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HidePreview() = default;
    QString m_copy;
    // Counts the removals, so a copy made before one is never shown.
    quint64 m_clearings = 0;
    QPointer<PreviewPanel> m_watched;
};

// The title of an item row: a click previews the item.
class HideDetailTitleTextField : public ClickableTextField
{
    Q_OBJECT
public:
    explicit HideDetailTitleTextField(QWidget *parent = nullptr);

    // Where the sealed bytes lie and the item's own place.
    std::optional<QUrl> path;
    std::optional<QUrl> origanPath;
    // The record the row shows (set at every fill).
    HideInfoRef hideInfo;

protected:
    void mouseDown() override;
};

// An item row: check box, title, and the protect/show toggle.
class HideDetailOutlineViewCell : public TableCellView
{
    Q_OBJECT
public:
    explicit HideDetailOutlineViewCell(QWidget *parent = nullptr);

    QPointer<CheckBtn> checkBtn;
    QPointer<HideDetailTitleTextField> titleTextField;
    QPointer<View> backgroundView;
    QPointer<CheckBtn> watchPathBtn;
    HideInfoRef hideInfo;
    std::function<void(const HideInfoRef &info, QObject *sender)> hideOrShowAction;

    // The toggle's action: hands the record and the toggle to the owner.
    virtual void watchPathAction();
    void layoutSubviews() override;
};

// The hider's item list: the records of one type, searched by title.
// Rows are never selected; the owner gets the toggle's clicks.
class HideDetailDetailDD : public OutlineDataSource<HideInfo>
{
public:
    explicit HideDetailDetailDD(QList<HideInfoRef> files, QObject *parent = nullptr);

    const QString cellViewName = QStringLiteral("HideDetailOutlineViewCell");
    QList<HideInfoRef> files;
    QList<HideInfoRef> filterFiles;
    QString keywords;
    std::function<void(const HideInfoRef &info, QObject *sender)> updateHideInfoStatus;

    virtual void sort(const QString &sortDirection, const QString &sortby);
    virtual void searchFiles(const QString &keywords);
    virtual void reloadData(const QList<HideInfoRef> &files);
    virtual GradientLayer getSelectLayer(const QRectF &frame);
    virtual GradientLayer getUnSelectLayer(const QRectF &frame);

    int numberOfChildrenOfItem(OutlineView *outlineView, const HideInfo *item) override;
    ItemRef childOfItem(OutlineView *outlineView, int index, const HideInfo *item) override;
    bool isItemExpandable(OutlineView *outlineView, const HideInfo *item) override;
    double heightOfRowByItem(OutlineView *outlineView, const HideInfo *item) override;
    QWidget *viewForItem(OutlineView *outlineView, const HideInfo *item) override;
    bool isGroupItem(OutlineView *outlineView, const HideInfo *item) override;
    bool shouldSelectItem(OutlineView *outlineView, const HideInfo *item) override;
    std::unique_ptr<RowView> rowViewForItem(OutlineView *outlineView, const HideInfo *item) override;
    QString textOfItem(const HideInfo *item) const override;
    QString toolTipOfItem(const HideInfo *item) const override;
};
