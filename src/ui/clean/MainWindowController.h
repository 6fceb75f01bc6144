#pragma once

#include "ui/clean/FeatureWindowScreens.h"
#include "ui/shell/WindowController.h"

// The window of one cleaning feature: keeps the window's own copy of its
// feature record and its module, hands itself to the window's root screen,
// and follows the window's appearance.
class MainWindowController : public WindowController, public FeatureWindowRecord<CleanWindowControllerProtocol>
{
    Q_OBJECT
public:
    explicit MainWindowController(ContentMaker content, QObject *parent = nullptr);

    // Reacts to a change of the window's appearance: colour model, the
    // window's top bar and the screen shown.
    void observeValue();
    // The same for any feature window whose content holds the top bar at
    // child 0 and the screens' tab controller at child 1.
    static void followAppearance(WindowController *featureWindow);
    // What every feature window does once its window has loaded: the
    // slight translucency, the content's smallest size, and following the
    // appearance from then on.
    static void prepareWindow(WindowController *featureWindow);

    static constexpr double kAlpha = 0.98;
    // The smallest content whose screens show all their controls: the scan
    // screens' 820-point block with the scanned path reaching 30 points to
    // its left, under the top bar; the result screens' Clean button in the
    // corner of their 720 x 400 layout. The window adds its menu bar.
    static constexpr QSize kMinimumSize{880, 504};

protected:
    void windowDidLoad() override;
};
