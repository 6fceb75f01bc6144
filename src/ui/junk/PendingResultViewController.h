#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/TabViewController.h"

#include <QPointer>

class HomeBackView;
class NewBackBtnView;
class QLabel;

// The result screen of a feature whose results this version cannot list
// yet (duplicates, similar pictures, large and old files). "View" still
// leads here, so it says so and offers the two ways out: back to the scan
// screen, or home. Going home leaves the window on its scan screen, so the
// next opening of the feature starts there rather than here.
class PendingResultViewController : public CleanSuperViewController,
                                    public SwitchLanguageProtocol,
                                    public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit PendingResultViewController(QWidget *parent = nullptr);

    // Outlets.
    QPointer<NewBackBtnView> backBtn;
    QPointer<HomeBackView> homeBtn;
    QPointer<QLabel> featureTextField;
    QPointer<QLabel> messageTextField;

    virtual void setView();
    virtual void backAction();
    virtual void backHomeAction();

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setDrakTopShadowView() override;
    void SwitchLanguage() override;

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void returnToScanScreen(TabViewController::Transition option);
    void layoutViews();

    QPointer<QWidget> m_darkTopShadowView;
};
