#pragma once

#include "ui/duplicates/DuplicateDetailViewController.h"

// The result screen of large and old files: the two size and two age
// categories on the left, the current category's files on the right. A file
// in a size and an age category is one record listed twice, so one tick
// shows in both and counts once. A file row is found by its record, never
// by its row or a stored position. Clean deletes each ticked file once and
// rebuilds the four categories from what is left; "Cleaned" is what left the
// disk (a file with another name frees nothing), so files that could not be
// deleted neither count nor leave the lists.
class LargeAndOldFileDetailViewController : public DuplicateDetailViewController
{
    Q_OBJECT
public:
    explicit LargeAndOldFileDetailViewController(QWidget *parent = nullptr);
    ~LargeAndOldFileDetailViewController() override;

    void initData() override;
    void reloadCategoryTableView() override;
    void reloadDetailOutlineView() override;
    void reloadDetailOutlineViewFromDetail(const QList<DetailInfoRef> &details) override;
    void leftCategoryClickAction(QObject *sender) override;
    void rightDetailClickAction(QObject *sender) override;
    void leftCategoryAction(QObject *sender) override;
    void rightDetailAction(QObject *sender) override;
    void cleanAction() override;
    void cleanFinsh(const CleanOutcome &outcome) override;
    void searchKeyAction(QObject *sender) override;
    virtual void updateEmptyView();
    virtual void homeBackAction();

protected:
    void buildViews() override;
    void writeSelectedSize() override;
    void showLeftAfterClean(bool any) override;
};
