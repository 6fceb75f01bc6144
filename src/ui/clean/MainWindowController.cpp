/*
 * Connects a feature window to its root screen and keeps its visible parts in step with the
 * appearance. Loading runs the shared preparation, then records the window as its own controller
 * and hands it to the root as windowDelegate. An appearance change repeats the appearing step of
 * the top bar and of the selected screen instead of rebuilding them.
 */
#include "ui/clean/MainWindowController.h"

#include "platform/Appearance.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/TabViewController.h"

MainWindowController::MainWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("MainWindowController"), std::move(content), QSize(900, 600), parent)
{}

void MainWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    prepareWindow(this);
    m_windowController = this;
    // Content of another type makes the cast null and gets no delegate.
    if (auto *root = qobject_cast<CleanSuperViewController *>(contentViewController()))
        root->windowDelegate = this;
}

void MainWindowController::prepareWindow(WindowController *featureWindow)
{
    if (!featureWindow->window())
        return;
    featureWindow->window()->setWindowOpacity(kAlpha);
    if (ViewController *content = featureWindow->contentViewController())
        content->setMinimumSize(kMinimumSize);
    // Passing featureWindow as the context object ends the connection when it is destroyed, so the
    // lambda never runs with a dangling pointer.
    connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, featureWindow,
            [featureWindow] { followAppearance(featureWindow); });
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
    // Null for a screen that does not implement the protocol, which then gets just the
    // viewWillAppear above.
    if (auto *dark = dynamic_cast<DarkBottomProtocol *>(screen)) {
        dark->setDrakTopShadowView();
        if (dark->respondsToUpdateView())
            dark->updateView();
    }
}
