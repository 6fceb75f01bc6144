#pragma once

#include "engines/clean/CleanServiceProtocol.h"
#include "privileged/DeleteFilesProgressProtocol.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "core/SwitchLanguageService.h"
#include "ui/shell/DarkBottomProtocol.h"

#include <QPointer>

#include <memory>

class DetailDetailDD;
class QLabel;
class QProgressBar;

// The result screen of the junk features (system junk, Photos and Mail
// junk, device backups, trash bins): the feature's categories on the left,
// the current category's items on the right, both with three-state check
// boxes, a search, a sort menu, and Clean, which hands every checked item
// to the clean engine and shows what was freed.
class SystemJunkDetailViewController : public RelayoutOnResize<CleanSuperViewController>,
                                       public TwoPaneResultFrame,
                                       public DetailCategoryDDProtocol,
                                       public SwitchLanguageProtocol,
                                       public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit SystemJunkDetailViewController(QWidget *parent = nullptr);
    ~SystemJunkDetailViewController() override;

    // Outlets beyond the frame's.
    QPointer<QLabel> detailNameTextField;
    QPointer<QLabel> detailDescTextField;
    // The frame's empty line over the empty panes, saying that a clean left
    // nothing to list, or `why`.
    void showNothingLeft();
    void showNothingLeft(const QString &why);
    // The frame's progress bar under this screen's name for it.
    QPointer<QProgressBar> cleanProgrss;
    DetailCategoryDD *categoryTableDD = nullptr;
    DetailDetailDD *detailOutlineDD = nullptr;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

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
    virtual void searchKeyAction(QObject *sender);
    virtual void sortByAction(QObject *sender);
    virtual void backHomeAction();

    // The end of a clean on the main queue (see MainQueueCleanReceiver): the
    // lists over what it left, then the frame's end.
    virtual void finishClean(const CleanOutcome &outcome);
    // The footer after a tick or an appearance (see showFooter).
    void refreshSelectedSize();

    // The helper's replies never reach this screen: the clean engine's own
    // manager receives them.
    void installFail(const QString &error, qint64 moduleIndex);
    void processed(const QString &url, qint64 size, qint64 moduleIndex);
    void finished(bool result, const Folders &folders, qint64 moduleIndex);

    void SwitchLanguage() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

    // The bar's value (the engine's fractions add up to at most 1).
    double cleanProgressValue() const { return m_progressValue; }

protected:
    void buildViews() override;
    void layoutViews(int w, int h) override;

    // What the duplicate result screen, built on this one, replaces: the
    // footer's selection.
    virtual void writeSelectedSize();
    std::optional<qint64> footerFeature() const override;
    // After a clean that leaves no category shown: both lists empty, the
    // item header off and reading `selectAllText`.
    void showNoCategoryLeft(const QString &selectAllText);
    // "Confirmation" of a clean of `categories`, naming the checked items
    // the search hides (the clean removes them all the same).
    bool confirmClean(const QList<CategoryInfo> &categories);
    // What the clean engine reports to, for this screen's life.
    std::shared_ptr<CleanServiceProtocol> cleanReceiver();
    // The finder of the feature shown; 0 without one.
    qint64 shownFeatureFinder() const;
    // The end of a clean once the window holds what it left: the lists over
    // what is left, then the frame's end (`more`: the screen's own lines on
    // what stayed).
    void endCleanShowingLeft(const CleanOutcome &outcome, const QStringList &more = {});
    // How the lists show what a clean left; `any`: categories are left and
    // the current row is one of them.
    virtual void showLeftAfterClean(bool any);

    void categoryClick(int row);
    // The name and description of the category shown (none: empty).
    void showCategoryTexts(const std::optional<CategoryInfo> &current);
    // What both header boxes do after writing their marks.
    void redrawAfterHeaderBox();
    // What a category's box does after writing its marks.
    void redrawAfterCategoryBox();
    // The headers and the category list after an item's box wrote its marks.
    void redrawAfterItemBox();
    std::optional<CategoryInfo> currentShownCategory() const;
    qint64 currentCategoryFinder() const;

    QList<CategoryInfo> listedCategories() const override { return windowCategories(); }

    int m_currentCategoryIndex = 0;
    std::shared_ptr<CleanServiceProtocol> m_receiver;
};
