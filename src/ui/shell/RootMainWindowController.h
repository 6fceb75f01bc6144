#pragma once

#include "ui/shell/WindowController.h"

#include <QPointer>

// The main window of the maker's editions: the one shared instance, 98.8 %
// opaque, titled with the edition's product name (the window manager draws
// it), following its window's appearance.
class RootMainWindowController : public WindowController
{
    Q_OBJECT
public:
    explicit RootMainWindowController(ContentMaker content, QObject *parent = nullptr);

    // The shared main window, set by every instance whose window loads.
    static WindowController *rootMainWindowController() { return s_shared; }
    static void resetForTesting();

    // The main window of whichever edition runs, maker's or partner's.
    static WindowController *editionMainWindow();
    // Shows that window, made from the edition's own scene when none has
    // loaded, so there is never a second one.
    static void showEditionMainWindow();
    // The effective appearance name of that window, empty without one: what
    // the main window's screens draw in.
    static QString mainAppearanceName();

    // The window's effective appearance name, empty without a window.
    static QString appearanceNameOf(const WindowController *controller);
    // Sets the theme's colour model from the controller's window: "Dark"
    // when its appearance name contains the dark-aqua name. False, and
    // nothing set, without a window or a name.
    static bool takeColorModelFrom(const WindowController *controller);

    // Reacts to a change of the window's appearance: colour model, top bar,
    // and the page shown.
    void observeValue();

    static constexpr double kAlpha = 0.988;

protected:
    void windowDidLoad() override;
    // Takes the shared slot of its kind of edition.
    virtual void registerShared();

private:
    static QPointer<WindowController> s_shared;
};

// The main window of the partner editions: shared in a slot of its own,
// otherwise the maker's main window, following the appearance the same way.
class KestroveRootMainWindowController : public RootMainWindowController
{
    Q_OBJECT
public:
    using RootMainWindowController::RootMainWindowController;

    static WindowController *rootMainWindowController() { return s_shared; }
    static void resetForTesting();

protected:
    void registerShared() override;

private:
    static QPointer<WindowController> s_shared;
};
