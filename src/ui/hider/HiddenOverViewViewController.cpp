/*
 * Runs the entry page whose two buttons lead to the passcode window. Both clicks end in
 * showWindow, which takes the window controller kept in a static or makes one through
 * SceneFactory, shows its window centred on the screen, then hands the passcode screen this page
 * and the chosen kind. The intro base class builds the widgets; this class keeps its own pointers
 * to them and sets the captions.
 */
#include "ui/hider/HiddenOverViewViewController.h"

#include "ui/hider/HideSetPasscodeViewController.h"
#include "ui/hider/HiderShared.h"
#include "ui/shell/SceneFactory.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

using hider::L;

HiddenOverViewViewController::HiddenOverViewViewController(QWidget *parent) : ToolKitIntroViewController(parent)
{
    setObjectName(QStringLiteral("HiddenOverViewViewController"));
    hider::prepareVaultForRun();
}

void HiddenOverViewViewController::loadView()
{
    // The base builds the widgets first; the members below only point at them, and copied earlier
    // they would be null.
    ToolKitIntroViewController::loadView();
    dropImageView = imageView;
    hideFileBtn = mainBtn;
    hideFileBgView = mainBgView;
    encryptBtn = secondBtn;
    encryptBgView = secondBgView;
}

void HiddenOverViewViewController::setView()
{
    fillFileToolIntro(QStringLiteral("Hide And Encrypt"));
    setBtn();
}

void HiddenOverViewViewController::setBtn()
{
    hideBGLayer = setMainButton(L(QStringLiteral("Hide")));
    encryptBGLayer = setSecondButton(L(QStringLiteral("Encrypt")));
}

void HiddenOverViewViewController::hideAction()
{
    showWindow(0);
}

void HiddenOverViewViewController::encryptAction()
{
    showWindow(1);
}

void HiddenOverViewViewController::showWindow(int kind)
{
    WindowController *controller = HideSetPasscodeWindowController::windowController;
    if (!controller)
        controller = SceneFactory::instantiateWindowController(QStringLiteral("proToolKitModel"),
                                                               QStringLiteral("HideSetPasscodeWindowController"));
    if (!controller)
        return;
    // The content controller is read next, so the window has to be loaded by now. A controller of
    // another class ends the call before a window appears.
    controller->loadWindowIfNeeded();
    auto *screen = qobject_cast<HideSetPasscodeViewController *>(controller->contentViewController());
    if (!screen)
        return;
    controller->showWindow();
    if (QMainWindow *w = controller->window()) {
        const QScreen *display = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (display) {
            // The frame includes the title bar, so the whole window is centred, and move() expects
            // the frame's corner.
            QRect frame = w->frameGeometry();
            frame.moveCenter(display->availableGeometry().center());
            w->move(frame.topLeft());
        }
    }
    screen->controller = this;
    // The kind is static, so it is set at each click and a reused window follows the latest
    // choice.
    HideSetPasscodeViewController::kind = kind;
}
