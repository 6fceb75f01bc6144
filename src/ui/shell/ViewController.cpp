/*
 * Ties a screen's life cycle to the widget's own show and hide events. A show made by the program
 * builds the widgets if that is still to do, then runs the appear hooks, while a hide runs
 * viewDidDisappear. Child screens are held through guarded pointers, so a destroyed one drops out
 * of the lists handed out.
 */
#include "ui/shell/ViewController.h"

#include <QShowEvent>

ViewController::ViewController(QWidget *parent) : QWidget(parent) {}

ViewController::~ViewController() = default;

void ViewController::setWindowColor(QWidget *view, const QColor &color)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
}

void ViewController::loadViewIfNeeded()
{
    if (m_loaded)
        return;
    // Set before the hooks run, so a hook that calls back here returns at once instead of building
    // twice.
    m_loaded = true;
    loadView();
    viewDidLoad();
}

QList<ViewController *> ViewController::childViewControllers() const
{
    QList<ViewController *> list;
    for (const auto &c : m_children)
        if (c)
            list << c.data();
    return list;
}

ViewController *ViewController::childViewController(int index) const
{
    const auto list = childViewControllers();
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

void ViewController::addChildViewController(ViewController *child)
{
    if (!child)
        return;
    child->m_parentController = this;
    // A child already placed deeper in this screen keeps its direct parent.
    if (!isAncestorOf(child))
        child->setParent(this);
    m_children.append(child);
}

void ViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    loadViewIfNeeded();
    viewWillAppear();
    viewDidAppear();
}

void ViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    viewDidDisappear();
}
