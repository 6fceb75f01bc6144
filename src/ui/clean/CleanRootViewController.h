#pragma once

#include "ui/clean/CleanSuperViewController.h"

#include <QPointer>

class QSplitter;

// The content of a cleaning feature window: its top bar (child 0) and the
// tab controller of its screens (child 1) in the two panes of a split view.
// It makes the window title-less and names it after the feature.
class CleanRootViewController : public CleanSuperViewController
{
    Q_OBJECT
public:
    // Without `top` or `screens` the root holds no children (tests build
    // their own).
    CleanRootViewController(ViewController *top = nullptr, ViewController *screens = nullptr,
                            QWidget *parent = nullptr);

    QPointer<QSplitter> splitView;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setWindowWithoutTitle();

protected:
    void mousePressEvent(QMouseEvent *event) override;

public:
    // The window title when the feature cannot be reached.
    static inline const QString fallbackTitle = QStringLiteral("ZentidyPro");
};
