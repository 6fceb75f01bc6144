#pragma once

#include "core/FolderInfo.h"
#include "ui/kit/DateFormatter.h"
#include "ui/kit/RecordTreeDataSource.h"
#include "ui/kit/TableCellView.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <functional>

class Button;
class CheckBtn;
class ImageView;

// The row of a folder record: icon, name, size, date, path and check mark,
// with a reveal button that shows while the pointer is over the row.
class DetailCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit DetailCellView(QWidget *parent = nullptr);

    QPointer<QLabel> detailTitle;
    QPointer<QLabel> detailSize;
    QPointer<ImageView> detailImage;
    QPointer<CheckBtn> detailCheck;
    QPointer<QLabel> detailDate;
    QPointer<QLabel> detailPath;
    QPointer<Button> showFileBTN;
    qint64 selectOpenFileKind = 0;
    QString path;

    // The reveal button's action; runs showFolder() so that a subclass can
    // change what the button does.
    virtual void showFolder(QObject *sender);
    virtual void showFolder();
    void layoutSubviews() override;

protected:
    void mouseEntered() override;
    void mouseExited() override;
};

// The item list of the older record model: an outline over FolderInfo
// records, one row per shown record expanding into its children. A search
// keeps the records whose name matches, a sort orders the shown records by
// name, size or date, and selecting a row tells the owner its URL.
class DetailDD : public RecordTreeDataSource<FolderInfo>
{
public:
    explicit DetailDD(QList<FolderInfoRef> files, QObject *parent = nullptr);

    const QString cellViewName = QStringLiteral("detailCell");
    QList<FolderInfoRef> files;
    QList<FolderInfoRef> filterFiles;
    QString keywords;

    QString searchText() const override { return keywords; }
    std::function<void(const QUrl &url)> selectDetailEvent;
    std::function<QString(qint64)> bytesFormatter;
    DateFormatter dateFormatter{QStringLiteral("yyyy-MM-dd HH:mm")};

    virtual void sort(const QString &sortDirection, const QString &sortby);
    virtual void searchFiles(const QString &keywords);
    virtual void reloadData(const QList<FolderInfoRef> &files);

    virtual const FolderInfo *objectValueForItem(OutlineView *outlineView, const FolderInfo *item);
    QWidget *viewForItem(OutlineView *outlineView, const FolderInfo *item) override;
    double heightOfRowByItem(OutlineView *outlineView, const FolderInfo *item) override;
    bool isGroupItem(OutlineView *outlineView, const FolderInfo *item) override;
    bool shouldSelectItem(OutlineView *outlineView, const FolderInfo *item) override;
    std::unique_ptr<RowView> rowViewForItem(OutlineView *outlineView, const FolderInfo *item) override;
    QString textOfItem(const FolderInfo *item) const override;
    QString toolTipOfItem(const FolderInfo *item) const override;

    // The path a row shows for a URL: its file-system path, or "".
    static QString pathOf(const QUrl &url);

protected:
    const QList<FolderInfoRef> &topRows() const override { return filterFiles; }
};
