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

private:
    static QPointer<WindowController> s_shared;
};

// The main window of the partner editions: shared in a slot of its own,
// same transparency, no title and no appearance observation.
class KestroveRootMainWindowController : public WindowController
{
    Q_OBJECT
public:
    explicit KestroveRootMainWindowController(ContentMaker content, QObject *parent = nullptr);

    static WindowController *rootMainWindowController() { return s_shared; }
    static void resetForTesting();

protected:
    void windowDidLoad() override;

private:
    static QPointer<WindowController> s_shared;
};
