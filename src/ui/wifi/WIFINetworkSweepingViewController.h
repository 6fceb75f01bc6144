#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

class Button;
class QLabel;
class View;

// The network-list page: the "Nearby WiFi" and "Historical Connection"
// cards, each with "Show", which open the known-network window in that mode.
class WIFINetworkSweepingViewController : public RelayoutOnResize<ToolKitSuperViewController, 400>,
                                          public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    explicit WIFINetworkSweepingViewController(QWidget *parent = nullptr);

    QPointer<View> nearbyCustomView;
    QPointer<View> historyCustomView;
    QPointer<Button> nearbyBtn;
    QPointer<QLabel> nearbyTextField;
    QPointer<QLabel> historyTextField;
    QPointer<Button> historyBtn;

    virtual void setView();
    virtual void nearByAction();
    virtual void historyAction();

    void viewWillAppear() override;
    void SwitchLanguage() override;

protected:
    void buildViews() override;

private:
    void layoutViews(int w, int h) override;
    void showListWindow(int kind);
};
