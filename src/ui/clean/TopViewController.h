#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/clean/CleanSuperViewController.h"

#include <QPointer>

class Button;
class CleanRootViewController;
class QLabel;
class View;

// The strip across the top of a cleaning feature window: the logo and the
// cleaning module's title on the module button, on white in the light
// appearance and on the theme's "top_bg_gradual" in the dark one.
class TopViewController : public CleanSuperViewController, public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    explicit TopViewController(QWidget *parent = nullptr);

    QPointer<Button> logoBtn;
    QPointer<QLabel> productName;
    QPointer<Button> modelBtn;
    CleanRootViewController *rootViewController = nullptr;
    // The bar's backing: white, or the dark gradient.
    QPointer<View> backgroundView;

    void viewWillAppear() override;
    void setTopBtn();
    void updateWindowStyleView();
    void SwitchLanguage() override;

    static constexpr int kHeight = 56;

    // The bar's look, shared with the toolkit windows' top bar.
    struct Parts
    {
        QPointer<View> &backgroundView;
        QPointer<Button> &logoBtn;
        QPointer<QLabel> &productName;
        QPointer<Button> &modelBtn;
    };
    static void buildBar(QWidget *bar, Parts parts);
    static void layoutBar(QWidget *bar, Parts parts);
    // The logo and the module's title, localised (empty without a module).
    static void setModuleButton(Button *modelBtn, const ModuleInfoRef &module);
    // White, or the dark gradient when the main window is dark.
    static void paintBar(QWidget *bar, Parts parts);

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Parts parts() { return {backgroundView, logoBtn, productName, modelBtn}; }
};
