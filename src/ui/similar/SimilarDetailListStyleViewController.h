#pragma once

#include "core/DetailInfo.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/iPhotoJunkDetailDetailDD.h"
#include "ui/similar/SimilarDetailTabViewController.h"

#include <QPointer>

#include <functional>

class OutlineView;
class View;

// A picture row: box, thumbnail, name (a click previews), path (40
// characters, then "..."; a click reveals), size, date, preview and reveal.
// The thumbnail comes from the shared loader when it is there.
class SimilarListCellView : public iPhotoJunkDetailCellView
{
    Q_OBJECT
public:
    explicit SimilarListCellView(QWidget *parent = nullptr);

    DetailInfoRef info;
    int row = 0;
    // The icon shown until (or instead of) the thumbnail.
    QIcon icon;
    QString picturePath;

    void showThumbnail();
};

// The pictures of the shown group as rows, by name.
class SimilarDetailListDD : public iPhotoJunkDetailDetailDD
{
public:
    using iPhotoJunkDetailDetailDD::iPhotoJunkDetailDetailDD;

    static constexpr int kThumbnailSize = 64;
    // The path as a row shows it.
    static QString shortPath(const QString &path);

    QWidget *viewForItem(OutlineView *outlineView, const DetailInfo *item) override;
};

class SimilarDetailListStyleViewController : public CleanSuperViewController, public SimilarDetailStyleDelegate
{
    Q_OBJECT
public:
    explicit SimilarDetailListStyleViewController(QWidget *parent = nullptr);
    ~SimilarDetailListStyleViewController() override;

    QPointer<OutlineView> detailOutlineView;
    QPointer<View> detailScrollView;
    SimilarDetailListDD *detailOutlineDD = nullptr;

    int currentCategory() const override { return m_currentCategory; }
    void setCurrentCategory(int row) override;
    SimilarDetailCategoryDD *categoryDD() const override { return m_categoryDD; }
    void setCategoryDD(SimilarDetailCategoryDD *dd) override { m_categoryDD = dd; }

    void viewWillAppear() override;
    virtual void setView();
    virtual void reloadDetailOutlineView();
    virtual void detailSingleClickAction(int state, const DetailInfoRef &info, int row);

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The position of the shown group among the window's groups.
    qint64 shownGroup() const;

    int m_currentCategory = 0;
    SimilarDetailCategoryDD *m_categoryDD = nullptr;
};
