#pragma once

#include "ui/toolkit/ToolKitIntroViewController.h"

#include <optional>

// The NTFS tool's first screen: the feature's picture, title and
// description, "Write" and Home. "Write" tests, afresh on every press, for
// what writing needs here (Debian's ntfs-3g and the kernel's FUSE device)
// and slides on to the disk page, or says what is missing and offers the
// edition's guide page.
class USBOverViewViewController : public ToolKitIntroViewController
{
    Q_OBJECT
public:
    explicit USBOverViewViewController(QWidget *parent = nullptr);

    QPointer<ImageView> dropImageView;
    QPointer<BtnView> viewFileBtn;
    QPointer<ScanBtnBGView> viewFileBgView;
    std::optional<GradientLayer> viewFileBGLayer;

    void setView() override;
    virtual void setBtn();
    void mainAction() override { watchAction(); }
    virtual void watchAction();

    // The installation test of "Write".
    static bool componentsInstalled();

protected:
    void loadView() override;
};
