/*
 * Gives tool windows a slight transparency and restyles them when the system's appearance changes.
 * ToolWindow calls prepare() as its window loads; followAppearance() is a separate call that adds
 * a connection each time, so one call per window is enough.
 */
#include "ui/toolkit/ToolWindow.h"

#include "platform/Appearance.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/ViewController.h"

#include <QMainWindow>

namespace toolwindow {

void prepare(WindowController *controller)
{
    if (QMainWindow *w = controller->window())
        w->setWindowOpacity(0.98);
}

void followAppearance(WindowController *controller, std::function<void()> restyle)
{
    if (!restyle)
        restyle = [controller] {
            // The content is looked up at each change, so a screen put in later is the one
            // restyled. Content without DarkBottomProtocol is left alone.
            if (auto *screen = dynamic_cast<DarkBottomProtocol *>(controller->contentViewController())) {
                screen->setDrakTopShadowView();
                if (screen->respondsToUpdateView())
                    screen->updateView();
            }
        };
    // The controller is also the receiver, so the connection ends with it and the plain pointer
    // held by the lambdas is not used after its destruction.
    QObject::connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, controller,
                     [controller, restyle = std::move(restyle)] {
                         if (RootMainWindowController::takeColorModelFrom(controller))
                             restyle();
                     });
}

} // namespace toolwindow
