#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

class BtnView;
class HomeBackView;
class ImageView;
class QLabel;
class ScanBtnBGView;

// The Wi-Fi tool's first screen: the feature's picture, title and
// description, "Analysis" (on to the tool's page) and "Home".
class WIFIOverViewViewController : public ToolKitSuperViewController,
                                   public SwitchLanguageProtocol,
                                   public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit WIFIOverViewViewController(QWidget *parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<ImageView> imageView;
    QPointer<BtnView> analysisBtn;
    QPointer<ScanBtnBGView> analysisBgView;
    QPointer<HomeBackView> backBtn;
    QPointer<QWidget> darkTopShadowView;

    void setDrakTopShadowView() override;
    virtual void setView();
    virtual void analysisAction();
    virtual void backAction();

    void viewWillAppear() override;
    void viewDidAppear() override;
    void SwitchLanguage() override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
};
