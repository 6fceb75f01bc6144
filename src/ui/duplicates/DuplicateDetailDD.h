#pragma once

#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/DetailWatchBtnView.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"

// The category list of the duplicate screen: the kit's list, rows 60 high.
class DuplicateDetailCategoryDD : public DetailCategoryDD
{
public:
    using DetailCategoryDD::DetailCategoryDD;
    double heightOfRow(TableView *tableView, int row) override;
};

// A row's title: a copy's title previews that copy and shows the pointing
// hand; a set's title (level 0) does neither.
class DuplicateTextField : public DetailTitleTextField
{
    Q_OBJECT
public:
    explicit DuplicateTextField(QWidget *parent = nullptr);
    int level = 0;

protected:
    void mouseDown() override;
    void mouseEntered() override;
    void mouseExited() override;
};

// The outline row of a set or a copy: the item row with a title that knows
// its level. A copy shows its folder beside its name, shortened in the
// middle, so two copies of one name tell apart.
class DuplicateDetailCellView : public DetailDetailCellView
{
    Q_OBJECT
public:
    explicit DuplicateDetailCellView(QWidget *parent = nullptr);

    QPointer<QLabel> folderTextField;
    // Empty for a set's row.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    void layoutSubviews() override;

private:
    QString m_folder;
};

// The set outline: sets at the top level, their copies as children; the
// item list's rows, with the title's level set at each fill.
class DuplicateDetailDetailDD : public iPhotoJunkDetailDetailDD
{
public:
    using iPhotoJunkDetailDetailDD::iPhotoJunkDetailDetailDD;
    QWidget *viewForItem(OutlineView *outlineView, const DetailInfo *item) override;
};
