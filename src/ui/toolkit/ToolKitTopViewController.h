#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

class Button;
class QLabel;
class ToolKitRootViewController;
class View;

// The strip across the top of a toolkit window: the logo and the toolkit
// module's title on the module button, on white in the light appearance
// and on the theme's "top_bg_gradual" in the dark one (the cleaning
// windows' bar).
class ToolKitTopViewController : public ToolKitSuperViewController, public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    explicit ToolKitTopViewController(QWidget *parent = nullptr);

    QPointer<Button> logoBtn;
    QPointer<QLabel> productName;
    QPointer<Button> modelBtn;
    ToolKitRootViewController *rootViewController = nullptr;
    QPointer<View> backgroundView;

    void viewWillAppear() override;
    void setTopBtn();
    void updateWindowStyleView();
    void SwitchLanguage() override;

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;
};
