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

// The NTFS tool's first screen: the feature's picture, title and
// description, "Write" and Home. "Write" tests, afresh on every press, for
// what writing needs here (Debian's ntfs-3g and the kernel's FUSE device)
// and slides on to the disk page, or says what is missing and offers the
// edition's guide page.
class USBOverViewViewController : public ToolKitSuperViewController,
                                  public SwitchLanguageProtocol,
                                  public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit USBOverViewViewController(QWidget *parent = nullptr);

    QPointer<ImageView> dropImageView;
    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<BtnView> viewFileBtn;
    QPointer<ScanBtnBGView> viewFileBgView;
    QPointer<HomeBackView> backBtn;
    QPointer<QWidget> darkTopShadowView;
    std::optional<GradientLayer> viewFileBGLayer;

    void setDrakTopShadowView() override;
    virtual void setView();
    virtual void setBtn();
    virtual void watchAction();
    virtual void backAction();

    // The installation test of "Write".
    static bool componentsInstalled();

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
