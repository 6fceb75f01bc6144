#pragma once

#include "ui/shell/TabViewController.h"
#include "ui/shell/ViewController.h"

#include <QPointer>

#include <functional>

// The main window's content: the top bar (child 0) over the page area
// (child 1), both published for the rest of the shell.
class RootMainViewController : public ViewController
{
    Q_OBJECT
public:
    using ChildMaker = std::function<ViewController *()>;

    RootMainViewController(ChildMaker top, ChildMaker bottom, QWidget *parent = nullptr);

    // Set when a root's view loads; kept after its window closes.
    static QPointer<ViewController> topMainViewController;
    static QPointer<TabViewController> bottomTabViewController;

    // Hidden title, transparent title bar, content under it, and moving the
    // window by dragging its background. The window manager still draws its
    // own frame here, so only the dragging is visible.
    void setWindowWithoutTitle();
    // The same for the window of any screen (none while it has no window).
    static void setWindowWithoutTitle(QWidget *screen);
    // Starts moving the screen's window when it may be moved by its
    // background and the left button was pressed; true when it did.
    static bool moveWindowByBackground(QWidget *screen, QMouseEvent *event);

    void viewWillAppear() override;

    // The full-size-content bit of the window's style.
    static constexpr int kFullSizeContentView = 0x8000;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ChildMaker m_makeTop;
    ChildMaker m_makeBottom;
};
