#pragma once

#include "core/DetailInfo.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/similar/SimilarDetailTabViewController.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class CheckBtn;

// The pictures of the shown group as a grid of blocks, in the group's own
// order: thumbnail, box, name (14 characters, then "..."), size.
class SimilarDetailCollectionItemDD : public QAbstractListModel
{
    Q_OBJECT
public:
    SimilarDetailCollectionItemDD(QList<DetailInfoRef> details, QString cellName, QObject *controller);

    enum Role { RecordRole = Qt::UserRole + 1 };

    QList<DetailInfoRef> details;
    QList<DetailInfoRef> filterDetailsList;
    QString keyword;
    QString sortDirection = QStringLiteral("ascending");
    QString sortBy = QStringLiteral("name");
    QString cellName;
    // The tick: the new state, the record and its position in the group.
    std::function<void(int state, const DetailInfoRef &info, int row)> detailSingleClickAction;
    QPointer<QObject> controller;

    virtual void reloadDetails(const QList<DetailInfoRef> &details);
    virtual void filterDetails(const QString &keyword);
    virtual void sortData(const QString &sortDirection, const QString &sortby);

    DetailInfoRef recordAt(int row) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
};

// Paints one block; its parts are where a click lands.
class SimilarBlockDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SimilarBlockDelegate(QObject *parent = nullptr);

    static constexpr int kItemWidth = 145;
    static constexpr int kItemHeight = 155;
    static constexpr int kThumbnailSize = 128;
    static QRect imageRect(const QRect &item);
    static QRect boxRect(const QRect &item);
    static QRect titleRect(const QRect &item);
    // The name as a block shows it.
    static QString shortTitle(const QString &title);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The grid: a click on a box ticks, on a thumbnail previews, on a name
// reveals the file.
class SimilarCollectionView : public QListView
{
    Q_OBJECT
public:
    explicit SimilarCollectionView(QWidget *parent = nullptr);

signals:
    void boxClicked(int row);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

class SimilarDetailBlockStyleViewController : public CleanSuperViewController, public SimilarDetailStyleDelegate
{
    Q_OBJECT
public:
    explicit SimilarDetailBlockStyleViewController(QWidget *parent = nullptr);
    ~SimilarDetailBlockStyleViewController() override;

    QPointer<SimilarCollectionView> collectionView;
    SimilarDetailCollectionItemDD *collectionItem = nullptr;

    int currentCategory() const override { return m_currentCategory; }
    void setCurrentCategory(int row) override;
    SimilarDetailCategoryDD *categoryDD() const override { return m_categoryDD; }
    void setCategoryDD(SimilarDetailCategoryDD *dd) override { m_categoryDD = dd; }

    void viewWillAppear() override;
    // The page's background in the theme's colour, also after a switch
    // between light and dark while it is shown.
    void paintPage();
    virtual void configureCollectionView();
    virtual void initData();
    virtual void reloadCollection();
    virtual void detailSingleClickAction(int state, const DetailInfoRef &info, int row);

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_currentCategory = 0;
    SimilarDetailCategoryDD *m_categoryDD = nullptr;
};
