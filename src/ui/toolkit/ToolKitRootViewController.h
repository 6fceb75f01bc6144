#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/toolkit/ToolKitSuperViewController.h"

#include <QPointer>

class QSplitter;

// The content of a toolkit window: its top bar (child 0) and the tab
// controller of the tool's screens (child 1) in the two panes of a split
// view. It gives the window the title-less look and names it after the
// tool and the edition's product; the window manager draws that title, so
// it follows the language.
class ToolKitRootViewController : public ToolKitSuperViewController, public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    // Without `top` or `screens` the root holds no children (tests build
    // their own).
    ToolKitRootViewController(ViewController *top = nullptr, ViewController *screens = nullptr,
                              QWidget *parent = nullptr);

    QPointer<QSplitter> splitView;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setWindowWithoutTitle();
    void SwitchLanguage() override;
    // "<tool title, translated> — <product name>", or the product name
    // alone when the tool cannot be reached.
    QString featureWindowTitle() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void nameWindow();
};
