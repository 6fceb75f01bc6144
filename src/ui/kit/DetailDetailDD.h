#pragma once

#include "core/DetailInfo.h"
#include "ui/kit/DateFormatter.h"
#include "ui/kit/Layer.h"
#include "ui/kit/RecordTreeDataSource.h"
#include "ui/kit/TableCellView.h"

#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class Button;
class CheckBtn;
class DetailTitleTextField;
class OutlineBgView;
class View;

// The item row: check box, title (a click previews the file), size, a
// reveal button, and a rounded gradient background that tells a checked
// row from one that is not.
class DetailDetailCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit DetailDetailCellView(QWidget *parent = nullptr);

    QPointer<CheckBtn> checkBtn;
    QPointer<DetailTitleTextField> titleTextField;
    QPointer<QLabel> sizeTextField;
    QPointer<View> backgroundView;
    QPointer<Button> watchPathBtn;
    std::optional<QUrl> path;
    // Made on the first fill and kept while the cell is reused.
    QPointer<OutlineBgView> bgView;

    // The reveal button's action: shows `path` in the file manager.
    virtual void watchPathAction();
    void layoutSubviews() override;
};

// The item list of the result screens over shared DetailInfo records: one
// row per shown record, expanding into its children (never filtered or
// sorted). A search keeps the records whose title matches, a sort orders
// the shown records by name, size, date or check mark. Rows cannot be
// selected; check-box clicks go to the owner screen, which applies the
// check-mark rules and reloads (in place: expansion stays). The list never
// changes a record.
//
// The shown records are `filterDetailsList` (named so beside the
// operation `filterDetails`).
class DetailDetailDD : public RecordTreeDataSource<DetailInfo>
{
public:
    DetailDetailDD(QList<DetailInfoRef> details, QString cellName, QWidget *controller, QObject *parent = nullptr);

    QList<DetailInfoRef> details;
    QList<DetailInfoRef> filterDetailsList;
    QString keyword;

    QString searchText() const override { return keyword; }
    QString sortDirection = QStringLiteral("ascending");
    QString sortBy = QStringLiteral("name");
    QString cellName;
    std::function<QString(qint64)> byteString;
    const DateFormatter formatter{QStringLiteral("yyyy/MM/dd")};
    std::function<void(qint64 row)> detailClickEvent;
    QPointer<QWidget> controller;
    QMap<qint64, qint64> selectLevelAndRow{{0, 0}};

    virtual void reloadDetails(const QList<DetailInfoRef> &details);
    virtual void filterDetails(const QString &keyword);
    virtual void sortData(const QString &sortDirection, const QString &sortby);
    virtual GradientLayer getSelectLayer(const QRectF &frame);
    virtual GradientLayer getUnSelectLayer(const QRectF &frame);

    virtual bool shouldShowOutlineCellForItem(OutlineView *outlineView, const DetailInfo *item);
    double heightOfRowByItem(OutlineView *outlineView, const DetailInfo *item) override;
    virtual const DetailInfo *objectValueForItem(OutlineView *outlineView, const DetailInfo *item);
    QWidget *viewForItem(OutlineView *outlineView, const DetailInfo *item) override;
    bool isGroupItem(OutlineView *outlineView, const DetailInfo *item) override;
    bool shouldSelectItem(OutlineView *outlineView, const DetailInfo *item) override;
    std::unique_ptr<RowView> rowViewForItem(OutlineView *outlineView, const DetailInfo *item) override;
    QString textOfItem(const DetailInfo *item) const override;
    QString toolTipOfItem(const DetailInfo *item) const override;

protected:
    const QList<DetailInfoRef> &topRows() const override { return filterDetailsList; }
};
