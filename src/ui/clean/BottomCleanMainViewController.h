#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/SuperViewController.h"

#include <QList>
#include <QPointer>

class BtnBackgroundView;
class MainBtnView;
class View;

// The main window's cleaning page: one large button per feature of the
// registry's cleaning module, each over its gradient plate and its shadow
// backing. A press opens the feature's window, or shows the one opened
// before in the state it was left in, and records a usage event. The two
// layouts ("regular": four buttons, "pro": eight) share this class; the
// toolkit page is the same grid over the toolkit module, opening toolkit
// windows.
class BottomCleanMainViewController : public SuperViewController,
                                      public DarkBottomProtocol,
                                      public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    // The buttons, backings and plates in position order (rebuilt by setBtnView).
    QList<MainBtnView *> btnDict;
    QList<BtnBackgroundView *> btnBGDict;
    QList<View *> btnBGShadowDict;
    // The module's place in the registry (1 cleaning, 2 toolkit).
    const int featureIndex;
    QPointer<QWidget> darkTopShadowView;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setDrakTopShadowView() override;
    // Every button from the cleaning module's features, in order; buttons
    // beyond the module's features keep their scene's look.
    void setBtnView();
    // The feature buttons' action.
    void handleEvent(QObject *sender);
    // Titles follow the interface language in both layouts.
    void SwitchLanguage() override;

    // The feature tag a button carries.
    static int tagOf(const MainBtnView *button);

protected:
    // One button's outlets: button, backing, plate.
    struct Outlets {
        const char *button;
        const char *backing;
        const char *plate;
    };
    BottomCleanMainViewController(QList<Outlets> outlets, int columns, QWidget *parent = nullptr, int moduleIndex = 1);

    // The position in the module of the feature a button tag stands for
    // (on the cleaning page, the tag itself).
    virtual int featurePosition(int tag) const { return tag; }
    // The window controller of button `tag`, made for `feature` of
    // `module` on the button's first press and kept for the run.
    virtual QObject *featureWindow(int tag, const ModuleInfoRef &module, const FeatureInfo &feature);

    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButtons();

    QList<Outlets> m_outlets;
    int m_columns;
};

// The "regular" layout: System Junk, Similar Photo, Large & Old Files,
// Duplicate Finder.
class BottomRegularCleanMainViewContoller : public BottomCleanMainViewController
{
    Q_OBJECT
public:
    explicit BottomRegularCleanMainViewContoller(QWidget *parent = nullptr);
};

// The "pro" layout: eight features.
class BottomProCleanMainViewController : public BottomCleanMainViewController
{
    Q_OBJECT
public:
    explicit BottomProCleanMainViewController(QWidget *parent = nullptr);
};
