#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/Layer.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

#include <optional>

class BtnView;
class HomeBackView;
class ImageView;
class QLabel;
class ScanBtnBGView;

// The hider's first page: its title, the tool's description and picture,
// and the two ways in, Hide (the file moves into the vault, sealed) and
// Encrypt (the file is sealed where it lies). Both open the passcode
// window with the chosen kind; that window moves on to the list page.
class HiddenOverViewViewController : public ToolKitSuperViewController,
                                     public SwitchLanguageProtocol,
                                     public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit HiddenOverViewViewController(QWidget *parent = nullptr);

    QPointer<ImageView> dropImageView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<BtnView> hideFileBtn;
    QPointer<ScanBtnBGView> hideFileBgView;
    QPointer<BtnView> encryptBtn;
    QPointer<ScanBtnBGView> encryptBgView;
    QPointer<HomeBackView> backBtn;
    QPointer<QWidget> darkTopShadowView;
    std::optional<GradientLayer> hideBGLayer;
    std::optional<GradientLayer> encryptBGLayer;

    void setDrakTopShadowView() override;
    virtual void setView();
    virtual void setBtn();
    // Opens the passcode window for kind 0 (Hide) or 1 (Encrypt).
    virtual void showWindow(int kind);
    virtual void hideAction();
    virtual void encryptAction();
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
