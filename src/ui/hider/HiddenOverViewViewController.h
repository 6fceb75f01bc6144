#pragma once

#include "ui/toolkit/ToolKitIntroViewController.h"

#include <optional>

// The hider's first page: its title, the tool's description and picture,
// and the two ways in, Hide (the file moves into the vault, sealed) and
// Encrypt (the file is sealed where it lies). Both open the passcode
// window with the chosen kind; that window moves on to the list page.
class HiddenOverViewViewController : public ToolKitIntroViewController
{
    Q_OBJECT
public:
    explicit HiddenOverViewViewController(QWidget *parent = nullptr);

    QPointer<ImageView> dropImageView;
    QPointer<BtnView> hideFileBtn;
    QPointer<ScanBtnBGView> hideFileBgView;
    QPointer<BtnView> encryptBtn;
    QPointer<ScanBtnBGView> encryptBgView;
    std::optional<GradientLayer> hideBGLayer;
    std::optional<GradientLayer> encryptBGLayer;

    void setView() override;
    virtual void setBtn();
    // Opens the passcode window for kind 0 (Hide) or 1 (Encrypt).
    virtual void showWindow(int kind);
    void mainAction() override { hideAction(); }
    void secondAction() override { encryptAction(); }
    virtual void hideAction();
    virtual void encryptAction();

protected:
    void loadView() override;
};
