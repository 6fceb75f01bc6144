#pragma once

#include "ui/junk/SystemJunkDetailViewController.h"

#include <QPointer>

class BtnView;
class SimilarDetailCategoryDD;
class SimilarDetailTabViewController;

// The result screen of the similar-picture finder: the groups on the left,
// the pictures of the shown group on the right as thumbnail blocks or as a
// list. Built on the junk result screen (layout, header boxes, search,
// progress, appearance, the way back); what differs is the group list,
// the right-hand pane and the clean, which deletes the ticked pictures,
// drops the groups left with fewer than two and shows what really went.
// Pictures the user may not delete stay where they are: this screen never
// hands them to the root helper.
class SimilarDetailViewController : public SystemJunkDetailViewController
{
    Q_OBJECT
public:
    explicit SimilarDetailViewController(QWidget *parent = nullptr);
    ~SimilarDetailViewController() override;

    QPointer<SimilarDetailTabViewController> childrenTabView;
    QPointer<BtnView> blockBtn;
    QPointer<BtnView> listBtn;
    // 0 thumbnail blocks, 1 list; kept across appearances.
    int currentDetailStyleID = 0;
    // What was ticked when the last clean started.
    qint64 selectSize = 0;

    SimilarDetailCategoryDD *groupList() const;

    void setView() override;
    void initData() override;
    void reloadCategoryTableView() override;
    void reloadDetailOutlineView() override;
    void leftCategoryAction(QObject *sender) override;
    void rightDetailAction(QObject *sender) override;
    void cleanAction() override;
    void sortByAction(QObject *sender) override;
    void searchKeyAction(QObject *sender) override;
    using SystemJunkDetailViewController::rightDetailClickAction;
    // After a tick in the block page: boxes, the group's row, the total.
    virtual void rightDetailClickAction();
    virtual void changeBlockAction();
    virtual void changeListAction();

    // The pictures left in place at the last clean because the user may not delete them.
    const QList<DetailInfoRef> &withheld() const { return m_withheld; }

protected:
    void buildViews() override;
    void resizeEvent(QResizeEvent *event) override;
    void finishClean(const CleanOutcome &outcome) override;
    void setControlsEnabled(bool enabled) override;
    void showLeftAfterClean(bool any) override;

private:
    void changeStyle(const QString &style);
    void styleButtons();

    QList<CategoryInfo> m_beforeClean;
    QList<DetailInfoRef> m_withheld;
};
