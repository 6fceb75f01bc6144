#include "ui/clean/MainWindowController.h"

#include "platform/Appearance.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/TabViewController.h"

MainWindowController::MainWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("MainWindowController"), std::move(content), QSize(900, 600), parent)
{
}

void MainWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    if (window())
        window()->setWindowOpacity(kAlpha);
    if (ViewController *content = contentViewController())
        content->setMinimumSize(kMinimumSize);
    m_windowController = this;
    if (window())
        connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this,
                &MainWindowController::observeValue);
    if (auto *root = qobject_cast<CleanSuperViewController *>(contentViewController()))
        root->windowDelegate = this;
}

void MainWindowController::observeValue()
{
    followAppearance(this);
}

void MainWindowController::followAppearance(WindowController *featureWindow)
{
    if (!featureWindow || !RootMainWindowController::takeColorModelFrom(featureWindow))
        return;
    ViewController *root = featureWindow->contentViewController();
    if (!root)
        return;
    if (ViewController *top = root->childViewController(0))
        top->viewWillAppear();
    auto *tabs = qobject_cast<TabViewController *>(root->childViewController(1));
    if (!tabs)
        return;
    ViewController *screen = tabs->childViewController(tabs->selectedTabViewItemIndex());
    if (!screen)
        return;
    screen->viewWillAppear();
    if (auto *dark = dynamic_cast<DarkBottomProtocol *>(screen)) {
        dark->setDrakTopShadowView();
        if (dark->respondsToUpdateView())
            dark->updateView();
    }
}
