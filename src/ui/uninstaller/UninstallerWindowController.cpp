/*
 * Keeps one leftovers window in step with its list of applications and with the system appearance.
 * Loading the window styles it, makes this controller its event filter and its screen's owner, and
 * records the controller as the latest one. A clean reports back through the function from
 * cleanFinishedHandler, which replaces the list. Closing the window queues the controller's
 * deletion, after which the guarded pointers to it read null.
 */
#include "ui/uninstaller/UninstallerWindowController.h"

#include "core/SwitchLanguageService.h"
#include "engines/uninstaller/UninstallerService.h"
#include "platform/Appearance.h"
#include "ui/kit/UIInfo.h"
#include "ui/uninstaller/UninstallerEjectViewController.h"

#include <QEvent>
#include <QMainWindow>

QPointer<UninstallerWindowController> UninstallerWindowController::s_windowController;

UninstallerWindowController::UninstallerWindowController(ContentMaker content, QObject *parent)
    : WindowController(QStringLiteral("UninstallerWindowController"), std::move(content), QSize(760, 520), parent)
{}

UninstallerWindowController::~UninstallerWindowController() = default;

UninstallerWindowController *UninstallerWindowController::windowController()
{
    return s_windowController.data();
}

std::function<void(const QList<CategoryInfo> &)> UninstallerWindowController::cleanFinishedHandler()
{
    // The function captures a guarded pointer rather than this, because a clean can finish after
    // the window was closed.
    QPointer<UninstallerWindowController> self(this);
    return [self](const QList<CategoryInfo> &finishCategory) {
        if (self)
            self->setCategories(UninstallerService::updateCategory(finishCategory));
    };
}

void UninstallerWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    if (QMainWindow *w = window()) {
        w->setWindowOpacity(kAlpha);
        w->setWindowTitle(SwitchLanguageService::getLocalString(QStringLiteral("Uninstall Software")));
        // The connection ends with this controller.
        connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this,
                &UninstallerWindowController::observeValue);
        w->installEventFilter(this);
    }
    if (auto *screen = qobject_cast<UninstallerEjectViewController *>(contentViewController()))
        screen->owner = this;
    // A newer window takes this pointer over. Once that one is gone it reads null, even if an
    // older window is still open.
    s_windowController = this;
}

bool UninstallerWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the window releases its controller, as nothing else keeps it.
    if (watched == window() && event->type() == QEvent::Close)
        deleteLater();
    // deleteLater only queues the deletion, so this object still exists for the base filter.
    return WindowController::eventFilter(watched, event);
}

void UninstallerWindowController::observeValue()
{
    QMainWindow *w = window();
    if (!w)
        return;
    const QString name = Appearance::shared().effectiveAppearanceName(w->palette());
    // The colour model is switched before viewWillAppear, so what the screen looks up there comes
    // after the change.
    UIInfo::setColorModel(name.contains(QLatin1String("NSAppearanceNameDarkAqua")) ? QStringLiteral("Dark")
                                                                                   : QStringLiteral("Light"));
    if (ViewController *content = contentViewController())
        content->viewWillAppear();
}
