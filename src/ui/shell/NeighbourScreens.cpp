#include "ui/shell/NeighbourScreens.h"

#include "platform/Appearance.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/ViewController.h"

SharedSettingsWindowController::SharedSettingsWindowController(QString identifier, QPointer<WindowController> *slot,
                                                               ContentMaker content, QString title, QObject *parent)
    : WindowController(std::move(identifier), std::move(content), QSize(480, 300), parent), m_slot(slot),
      m_title(std::move(title))
{}

void SharedSettingsWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    if (m_slot)
        *m_slot = this;
    if (window() && !m_title.isEmpty())
        window()->setWindowTitle(m_title);
    connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this, [this] {
        if (!RootMainWindowController::takeColorModelFrom(this))
            return;
        if (ViewController *content = contentViewController())
            content->viewWillAppear();
    });
}
