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

// The file manager's first page: its title, the tool's description and
// picture, and the two ways in: "View Files" (the inspection page of the
// same window) and "Crush File" (the shredder window, one for the run).
class FileManagerOverViewViewController : public ToolKitSuperViewController,
                                          public SwitchLanguageProtocol,
                                          public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit FileManagerOverViewViewController(QWidget *parent = nullptr);

    QPointer<ImageView> dropImageView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<BtnView> viewFileBtn;
    QPointer<ScanBtnBGView> viewFileBgView;
    QPointer<BtnView> shredBtn;
    QPointer<ScanBtnBGView> shredBgView;
    QPointer<HomeBackView> backBtn;
    QPointer<QWidget> darkTopShadowView;
    std::optional<GradientLayer> viewFileBGLayer;
    std::optional<GradientLayer> shredBGLayer;

    void setDrakTopShadowView() override;
    virtual void setView();
    virtual void setBtn();
    virtual void watchAction();
    virtual void watchShredView();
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
