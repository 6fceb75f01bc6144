#pragma once

#include "ui/toolkit/ToolKitIntroViewController.h"

// The Wi-Fi tool's first screen: the feature's picture, title and
// description, "Analysis" (on to the tool's page) and "Home".
class WIFIOverViewViewController : public ToolKitIntroViewController
{
    Q_OBJECT
public:
    explicit WIFIOverViewViewController(QWidget *parent = nullptr);

    QPointer<BtnView> analysisBtn;
    QPointer<ScanBtnBGView> analysisBgView;

    void setView() override;
    void mainAction() override { analysisAction(); }
    virtual void analysisAction();

protected:
    void loadView() override;
};
