#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// A screen: a widget with the life-cycle hooks the screens are written
// against and an ordered list of child screens. The hooks follow the
// widget's own showing and hiding (spontaneous window-system events such as
// minimising are not appearances).
class ViewController : public QWidget
{
    Q_OBJECT
public:
    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    // Builds the screen's widgets (loadView) and runs viewDidLoad, once.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return m_loaded; }

    QList<ViewController *> childViewControllers() const;
    ViewController *childViewController(int index) const;
    // The child becomes a widget child of this screen; placing it is the caller's.
    void addChildViewController(ViewController *child);
    ViewController *parentViewController() const { return m_parentController; }

    // The colour `view` fills its background with.
    static void setWindowColor(QWidget *view, const QColor &color);

    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewDidDisappear() {}

protected:
    virtual void loadView() {}
    virtual void viewDidLoad() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<QPointer<ViewController>> m_children;
    QPointer<ViewController> m_parentController;
    bool m_loaded = false;
};
