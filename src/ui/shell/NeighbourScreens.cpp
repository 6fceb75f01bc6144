#include "ui/shell/NeighbourScreens.h"

SharedSettingsWindowController::SharedSettingsWindowController(QString identifier, QPointer<WindowController> *slot,
                                                               ContentMaker content, QObject *parent)
    : WindowController(std::move(identifier), std::move(content), QSize(480, 300), parent), m_slot(slot)
{
}

void SharedSettingsWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    if (m_slot)
        *m_slot = this;
}
