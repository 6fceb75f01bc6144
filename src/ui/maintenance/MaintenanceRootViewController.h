#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/TwoPaneResultFrame.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QHash>
#include <QPointer>

class MaintenanceRootLeftCategoryDD;
class MaintenanceTabViewController;

// The maintenance workspace: the feature's categories on the left, the
// current category's pane on the right (item list, battery, keep-awake or
// DNS, by the category's kind), and one action button whose meaning
// follows the pane: delete the checked items, start or stop keep-awake,
// flush the DNS cache. Everything it shows comes from the window's feature
// record, which the landing screen's scan filled.
class MaintenanceRootViewController : public ToolKitSuperViewController,
                                      public TwoPaneResultFrame,
                                      public SwitchLanguageProtocol,
                                      public DetailCategoryDDProtocol,
                                      public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit MaintenanceRootViewController(QWidget *parent = nullptr);
    ~MaintenanceRootViewController() override;

    // Category kind -> pane of the switcher; a kind not in it has no pane (-1).
    static const QHash<CategoryKind, int> &type();
    MaintenanceRootLeftCategoryDD *tableDD = nullptr;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    MaintenanceTabViewController *paneSwitcher() const;
    // The pane of the current category's kind (-1: none).
    int currentPaneIndex() const;

    virtual void setView();
    virtual void reloadTableView();
    // Fits the bottom bar to the current category's pane.
    virtual void hideFeature();
    virtual void categoryClickEvent(int row);
    virtual void backAction();
    virtual void searchKeyAction(QObject *sender);
    virtual void leftCategoryAction(QObject *sender);
    virtual void rightDetailAction(QObject *sender);
    // After an item's check box: the list, both headers and the size label.
    virtual void rightDetailClickAction();
    virtual void sortByAction(QObject *sender);
    virtual void leftCategoryClickAction(QObject *sender);
    virtual void cleanAction();
    // "Clean" and the bytes a deletion freed (posted to the main queue).
    virtual void updateCleanSizeText(qint64 size);
    virtual void backHomeAction();

    void SwitchLanguage() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;
    void viewWillAppear() override;

public slots:
    // The DNS pane's outcome text, shown as given (posted to the main queue).
    virtual void DNSupdateCleanSizeText(const QString &desc);

protected:
    void loadView() override;

private:
    std::optional<FeatureInfo> feature() const;
    CategoryKind kindAt(int position) const;
    qint64 finderAt(int position) const;
    int paneOf(int position) const;
    void refreshAfterCheck(qint64 categoryNumber);
    void refreshSelectionSize();
    void layoutViews();

    int m_currentCategoryIndex = 0;
    QList<CategoryInfo> emptyCateogry;
    QPointer<MaintenanceTabViewController> m_tabs;
};
