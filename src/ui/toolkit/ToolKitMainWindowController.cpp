/*
 * Prepares a toolkit window after the base has loaded it and makes the window the delegate of its
 * root screen. Content of another type gets no delegate. Appearance changes are passed to the main
 * window's shared handling.
 */
#include "ui/toolkit/ToolKitMainWindowController.h"

#include "ui/clean/MainWindowController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

ToolKitMainWindowController::ToolKitMainWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("ToolKitMainWindowController"), std::move(content), QSize(900, 600), parent)
{}

void ToolKitMainWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    MainWindowController::prepareWindow(this);
    m_windowController = this;
    if (auto *root = qobject_cast<ToolKitSuperViewController *>(contentViewController()))
        root->windowDelegate = this;
}

void ToolKitMainWindowController::observeValue()
{
    MainWindowController::followAppearance(this);
}
