#pragma once

#include "ui/kit/DetailDetailDD.h"

class DetailDetailPathTextField;
class DetailOpenFileBtnView;
class DetailWatchBtnView;
class ImageView;

// The item list of the photo, mail and large-file screens: the item list
// with one more setting, whether rows of derived lists show each record's
// picture. It fills its own rows exactly as the item list does.
class iPhotoJunkDetailDetailDD : public DetailDetailDD
{
public:
    iPhotoJunkDetailDetailDD(QList<DetailInfoRef> details, QString cellName, QWidget *controller,
                             QObject *parent = nullptr);

    bool cellImageViewShowData = true;

    QWidget *viewForItem(OutlineView *outlineView, const DetailInfo *item) override;
};

// A row layout with picture, title, path, size, date, check box and the
// preview and reveal buttons, for derived lists that fill it themselves.
class iPhotoJunkDetailCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit iPhotoJunkDetailCellView(QWidget *parent = nullptr);

    QPointer<CheckBtn> checkBtn;
    QPointer<ImageView> imageViews;
    QPointer<DetailTitleTextField> titleTextField;
    QPointer<DetailDetailPathTextField> pathTextField;
    QPointer<QLabel> sizeTextField;
    QPointer<QLabel> dateTextField;
    QPointer<DetailWatchBtnView> viewBtn;
    QPointer<DetailOpenFileBtnView> openBtn;

    void layoutSubviews() override;
};
