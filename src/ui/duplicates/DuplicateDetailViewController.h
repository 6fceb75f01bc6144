#pragma once

#include "engines/clean/MultipleCleanService.h"
#include "ui/junk/SystemJunkDetailViewController.h"

// The duplicate finder's result screen: the categories of sets on the
// left, the sets of the current category on the right with their copies as
// children. Every check mark is written through the all-files category, so
// a set shows the same state wherever it is listed. Built on the junk
// result screen (layout, search, sort, panes, appearance, the way back);
// what differs is the selection rules, the set list and the clean. The base
// of the large-and-old result screen: every action stays overridable.
class DuplicateDetailViewController : public SystemJunkDetailViewController
{
    Q_OBJECT
public:
    explicit DuplicateDetailViewController(QWidget *parent = nullptr);
    ~DuplicateDetailViewController() override;

    // The finder of the category titled "All"; 0 without one.
    qint64 allFinder = 0;

    void initData() override;
    void reloadCategoryTableView() override;
    void reloadDetailOutlineView() override;
    void leftCategoryClickAction(QObject *sender) override;
    void rightDetailClickAction(QObject *sender) override;
    void leftCategoryAction(QObject *sender) override;
    void rightDetailAction(QObject *sender) override;
    void cleanAction() override;
    virtual void cleanFinsh(const CleanOutcome &outcome);

    // The copies the last clean left in place, and why (empty before one).
    const QList<CleanOutcome::LeftCopy> &skippedCopies() const { return m_skipped; }

protected:
    void buildViews() override;
    void writeSelectedSize() override;
    void finishClean(const CleanOutcome &outcome) override;
    void showLeftAfterClean(bool any) override;

private:
    void showCleaned(const QList<CategoryInfo> &rebuilt, const CleanOutcome &outcome);

    QList<CleanOutcome::LeftCopy> m_skipped;
};
