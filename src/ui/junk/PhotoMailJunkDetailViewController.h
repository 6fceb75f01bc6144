#pragma once

#include "engines/clean/CleanServiceProtocol.h"
#include "privileged/DeleteFilesProgressProtocol.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/TwoPaneResultFrame.h"

#include <QPointer>

#include <memory>

class CheckBtn;
class DetailCategoryDD;
class iPhotoJunkDetailDetailDD;

// The smaller result screens of the Photos-cache and Mail-attachment
// features: category list, item list, check boxes, search, sort and Clean,
// in the theme's colours like every result screen and with fixed English
// button texts, on the two-pane frame without its title, home button, rule
// or button plate. The two screens differ only in how they reload the
// category list.
class PhotoMailJunkDetailViewController : public RelayoutOnResize<CleanSuperViewController, 720, 400>,
                                          public TwoPaneResultFrame
{
    Q_OBJECT
public:
    DetailCategoryDD *categoryTableDD = nullptr;
    iPhotoJunkDetailDetailDD *detailOutlineDD = nullptr;
    int currentCategoryIndex = 0;

    virtual void setView();
    virtual void initData();
    virtual void reloadCategoryTableView();
    virtual void reloadDetailOutlineView();
    virtual void reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details);
    virtual void leftCategoryClickAction(QObject *sender);
    virtual void rightDetailClickAction(QObject *sender);
    virtual void leftCategoryAction(QObject *sender);
    virtual void rightDetailAction(QObject *sender);
    virtual void cleanAction();
    virtual void backAction();
    // The frame's home button is hidden here; nothing calls it.
    void backHomeAction() {}
    virtual void searchKeyAction(QObject *sender);
    virtual void sortByAction(QObject *sender);

    // The end of a clean on the main queue (see MainQueueCleanReceiver).
    void finishClean(const CleanOutcome &outcome);
    void installFail(const QString &error, qint64 moduleIndex);
    void processed(const QString &url, qint64 size, qint64 moduleIndex);
    void finished(bool result, const Folders &folders, qint64 moduleIndex);

    void viewWillAppear() override;
    double cleanProgressValue() const { return m_progressValue; }

protected:
    PhotoMailJunkDetailViewController(const QString &name, bool keepsCurrentRow, QWidget *parent);
    void buildViews() override;
    void layoutViews(int w, int h) override;
    void viewDidLoad() override;

private:
    void categoryClick(int row);
    qint64 currentCategoryFinder() const;
    // What both header boxes do after writing their marks.
    void redrawAfterHeaderBox();
    std::optional<qint64> footerFeature() const override;
    QList<CategoryInfo> listedCategories() const override { return windowCategories(); }

    const bool m_keepsCurrentRow;
    std::shared_ptr<CleanServiceProtocol> m_receiver;
};

// The Photos-cache feature's screen: a reload of its category list keeps
// and selects the current row again.
class iPhotoJunkDetailViewController : public PhotoMailJunkDetailViewController
{
    Q_OBJECT
public:
    explicit iPhotoJunkDetailViewController(QWidget *parent = nullptr);
};

// The Mail-attachment feature's screen: a reload of its category list
// leaves the current row to the caller.
class EmailJunkDetailViewController : public PhotoMailJunkDetailViewController
{
    Q_OBJECT
public:
    explicit EmailJunkDetailViewController(QWidget *parent = nullptr);
};
