#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/clean/CleanSuperViewController.h"

#include <QPointer>

class QSplitter;

// The content of a cleaning feature window: its top bar (child 0) and the
// tab controller of its screens (child 1) in the two panes of a split view.
// It gives the window the title-less look and names it after the feature
// and the edition's product; the window manager draws that title, so it
// follows the language.
class CleanRootViewController : public CleanSuperViewController, public SwitchLanguageProtocol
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
    void SwitchLanguage() override;
    // "<feature title, translated> — <product name>", or the product name
    // alone when the feature cannot be reached.
    QString featureWindowTitle() const;
    static QString featureWindowTitle(const std::optional<FeatureInfo> &feature);

    // Puts `top` over `screens` in a vertical split view filling `root`,
    // both as its child screens; the split view is returned.
    static QSplitter *stackPanes(ViewController *root, ViewController *top, ViewController *screens);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
