#pragma once

#include "core/FeatureInfo.h"
#include "core/SwitchLanguageService.h"
#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/TabViewController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

class BtnView;
class HomeBackView;
class NewBackBtnView;
class QLabel;
class TableView;
class View;
class WiFiDetailCategoryDD;

// The two pages of the Wi-Fi page, one per category row: the speed and
// connection page (0) and the network chooser (1).
class WIFITabViewController : public TabViewController
{
    Q_OBJECT
public:
    explicit WIFITabViewController(QWidget *parent = nullptr);

    virtual void transition(int oldInt, int toInt, Transition option);
    using TabViewController::transition;
    // Restyles and reloads the page at `toInt`.
    virtual void updateView(int toInt);
};

// The Wi-Fi tool's page: the feature's categories on the left, the
// chosen category's heading, its page and (for the speed category) the
// "Test" button on the right; "Back" to the intro page and "Home".
class WIFIDetailViewController : public RelayoutOnResize<ToolKitSuperViewController, 720, 420>,
                                 public DetailCategoryDDProtocol,
                                 public SwitchLanguageProtocol,
                                 public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit WIFIDetailViewController(QWidget *parent = nullptr);
    ~WIFIDetailViewController() override;

    // Outlets.
    QPointer<View> categoryScrollView;
    QPointer<TableView> categoryTableView;
    QPointer<BtnView> cleanBtn;
    QPointer<View> cleanBtnBg;
    QPointer<NewBackBtnView> backBtn;
    QPointer<QLabel> featureTextField;
    QPointer<View> leftTopCustomView;
    QPointer<View> rightTopCustomView;
    QPointer<View> rightBottomCustomView;
    QPointer<View> rightGapCustomView;
    QPointer<QLabel> featureTitleTextField;
    QPointer<QLabel> featureDescTextField;
    QPointer<QLabel> topFeatureTitleTextField;
    QPointer<HomeBackView> homeBtn;

    QList<CategoryInfo> cateInfo;
    QPointer<WIFITabViewController> childTabViewController;
    std::unique_ptr<WiFiDetailCategoryDD> cateDD;

    int currentCategoryIndex() const override { return m_currentCategoryIndex; }
    void setCurrentCategoryIndex(int index) override { m_currentCategoryIndex = index; }

    virtual void initData();
    virtual void reloadTableView();
    virtual void categoryClickEvent(int row);
    virtual void updateTitleAndDesc();
    virtual void setView();
    // The "Test" button: shown for the speed category only, titled by
    // whether a test runs (the button is disabled while one does).
    virtual void setBtn();
    virtual void transition(int oldRow, int toRow);
    virtual void backAction();
    virtual void featureAction();
    virtual void backHomeAction();

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    void SwitchLanguage() override;
    void setDrakTopShadowView() override;
    bool respondsToUpdateView() const override { return true; }
    void updateView() override;

protected:
    void buildViews() override;

private:
    void layoutViews(int w, int h) override;
    std::optional<FeatureInfo> feature() const;
    std::optional<CategoryInfo> currentCategory() const;
    void showTopPane(bool shown);

    int m_currentCategoryIndex = 0;
    QPointer<QWidget> m_darkTopShadowView;
};
