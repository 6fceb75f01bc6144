#include "ui/toolkit/ToolKitMainWindowController.h"

#include "platform/Appearance.h"
#include "ui/clean/MainWindowController.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

ToolKitMainWindowController::ToolKitMainWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("ToolKitMainWindowController"), std::move(content), QSize(900, 600), parent)
{
}

void ToolKitMainWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    if (window())
        window()->setWindowOpacity(kAlpha);
    if (ViewController *content = contentViewController())
        content->setMinimumSize(kMinimumSize);
    m_windowController = this;
    if (window())
        connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this,
                &ToolKitMainWindowController::observeValue);
    if (auto *root = qobject_cast<ToolKitSuperViewController *>(contentViewController()))
        root->windowDelegate = this;
}

void ToolKitMainWindowController::observeValue()
{
    MainWindowController::followAppearance(this);
}
