#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/Layer.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

class BtnView;
class HomeBackView;
class ImageView;
class QLabel;
class ScanBtnBGView;

// The first screen of a tool that opens on its picture: the tool's title
// and description beside its large picture, a main button (and, for tools
// with two ways in, a second one) on rounded gradient plates, and "Home".
// A tool's intro page derives from it, fills the page in setView() with
// fillIntro(), setMainButton() and setSecondButton(), and says what the
// buttons do in mainAction() and secondAction(). The page restyles itself
// on every showing, language change and appearance change.
class ToolKitIntroViewController : public RelayoutOnResize<ToolKitSuperViewController, 640, 420>,
                                   public SwitchLanguageProtocol,
                                   public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit ToolKitIntroViewController(QWidget *parent = nullptr);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> descLabel;
    QPointer<ImageView> imageView;
    QPointer<BtnView> mainBtn;
    QPointer<ScanBtnBGView> mainBgView;
    // Hidden until setSecondButton() gives it a title.
    QPointer<BtnView> secondBtn;
    QPointer<ScanBtnBGView> secondBgView;
    QPointer<HomeBackView> backBtn;
    QPointer<QWidget> darkTopShadowView;

    virtual void setView() = 0;
    virtual void mainAction() = 0;
    virtual void secondAction() {}
    // "Home": closes the tool's window and shows the main window.
    virtual void backAction();

    void setDrakTopShadowView() override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void SwitchLanguage() override;

protected:
    void buildViews() override;
    void viewDidLoad() override;

    // Texts first, then their styles (the styling restyles the text held).
    void fillIntro(const QString &title, const QString &description, const QString &titleFont,
                   const QString &descriptionFont, const QString &imageName);
    // The file tools' intro: the title of `titleKey` over the window's
    // feature description and large picture ("destination" without one).
    void fillFileToolIntro(const QString &titleKey);
    // The main button's title and a new plate in the theme in force; the
    // plate's gradient is returned for screens that keep it.
    GradientLayer setMainButton(const QString &title);
    GradientLayer setSecondButton(const QString &title);

private:
    void layoutViews(int w, int h) override;
};
