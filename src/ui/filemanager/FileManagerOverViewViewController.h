#pragma once

#include "ui/toolkit/ToolKitIntroViewController.h"

#include <optional>

// The file manager's first page: its title, the tool's description and
// picture, and the two ways in: "View Files" (the inspection page of the
// same window) and "Crush File" (the shredder window, one for the run).
class FileManagerOverViewViewController : public ToolKitIntroViewController
{
    Q_OBJECT
public:
    explicit FileManagerOverViewViewController(QWidget *parent = nullptr);

    QPointer<ImageView> dropImageView;
    QPointer<BtnView> viewFileBtn;
    QPointer<ScanBtnBGView> viewFileBgView;
    QPointer<BtnView> shredBtn;
    QPointer<ScanBtnBGView> shredBgView;
    std::optional<GradientLayer> viewFileBGLayer;
    std::optional<GradientLayer> shredBGLayer;

    void setView() override;
    virtual void setBtn();
    void mainAction() override { watchAction(); }
    void secondAction() override { watchShredView(); }
    virtual void watchAction();
    virtual void watchShredView();

protected:
    void loadView() override;
};
