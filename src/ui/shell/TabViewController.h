#pragma once

#include "ui/shell/ViewController.h"

#include <QParallelAnimationGroup>
#include <QPointer>

#include <functional>

// A screen that shows one of its child screens at a time and can slide from
// one to another.
class TabViewController : public ViewController
{
    Q_OBJECT
public:
    // The slide directions, numbered as the window system numbers them.
    enum class Transition { None = 0, SlideLeft = 0x40, SlideRight = 0x80 };
    Q_ENUM(Transition)

    explicit TabViewController(QWidget *parent = nullptr);
    ~TabViewController() override;

    void addTabViewItem(ViewController *page);
    int tabCount() const { return childViewControllers().size(); }

    int selectedTabViewItemIndex() const { return m_selected; }
    // Shows the page at once (no animation).
    void setSelectedTabViewItemIndex(int index);

    // Slides `to` in (from the right for SlideLeft, from the left for
    // SlideRight) while `from` slides out; `completion` runs when it ends. A
    // transition still running is ended first.
    void transition(ViewController *from, ViewController *to, Transition options,
                    std::function<void()> completion = {});
    bool isTransitioning() const { return m_animation != nullptr; }

    // The platform's default duration of a transition, in milliseconds.
    static constexpr int kTransitionMs = 250;

    // The tab view's opacity (1.0 = opaque).
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);

signals:
    void transitionStarted(ViewController *from, ViewController *to, TabViewController::Transition options);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Off: added pages stay hidden until one is selected.
    void setSelectsFirstTab(bool selects) { m_selectsFirst = selects; }

private:
    void finishTransition();
    void layoutPages();

    int m_selected = -1;
    double m_alpha = 1.0;
    bool m_selectsFirst = true;
    QPointer<QParallelAnimationGroup> m_animation;
    QPointer<ViewController> m_leaving;
    std::function<void()> m_completion;
};
