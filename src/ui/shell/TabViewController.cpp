/*
 * Stacks child screens, shows the selected one and animates the change between two of them. A
 * transition only moves and shows pages; it leaves the selected index alone, so the caller sets
 * that in the completion. At most one slide runs: selecting, resizing or starting another first
 * brings the current one to its end, which also runs its completion.
 */
#include "ui/shell/TabViewController.h"

#include "ui/kit/AnimationSettings.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

TabViewController::TabViewController(QWidget *parent) : ViewController(parent) {}

TabViewController::~TabViewController()
{
    // Stopping midway does not count as finishing, so a pending completion is dropped here.
    if (m_animation)
        m_animation->stop();
}

void TabViewController::addTabViewItem(ViewController *page)
{
    addChildViewController(page);
    page->loadViewIfNeeded();
    if (m_selected < 0 && m_selectsFirst) {
        m_selected = 0;
        page->setGeometry(rect());
        page->show();
    } else {
        page->hide();
    }
}

void TabViewController::setSelectedTabViewItemIndex(int index)
{
    const auto pages = childViewControllers();
    if (index < 0 || index >= pages.size())
        return;
    // Ending the slide runs its completion, which may select a page itself; the index given here
    // is stored afterwards and wins.
    if (m_animation)
        finishTransition();
    m_selected = index;
    layoutPages();
}

void TabViewController::layoutPages()
{
    const auto pages = childViewControllers();
    for (int i = 0; i < pages.size(); ++i) {
        if (i == m_selected)
            continue;
        if (pages[i] != m_leaving || !m_animation)
            pages[i]->hide();
    }
    if (m_selected >= 0 && m_selected < pages.size()) {
        ViewController *page = pages[m_selected];
        if (!m_animation)
            page->setGeometry(rect());
        page->show();
    }
}

void TabViewController::transition(ViewController *from, ViewController *to, Transition options,
                                   std::function<void()> completion)
{
    if (m_animation)
        finishTransition();
    if (!to)
        return;
    emit transitionStarted(from, to, options);
    const int width = this->width();
    // At width 800, SlideLeft starts the new page at x 800 and sends the old one to -800;
    // SlideRight mirrors both.
    const int sign = options == Transition::SlideRight ? -1 : 1;
    to->resize(size());
    to->move(options == Transition::None ? 0 : sign * width, 0);
    to->show();
    to->raise();

    m_leaving = (from && from != to) ? from : nullptr;
    m_completion = std::move(completion);

    const int ms = options == Transition::None ? 0 : AnimationSettings::duration(kTransitionMs);
    // With no time to animate, the completion runs before this call returns.
    if (ms == 0) {
        to->move(0, 0);
        if (m_leaving)
            m_leaving->hide();
        m_leaving = nullptr;
        // The member is emptied before the call, so a completion that starts another transition
        // can store its own callback.
        auto done = std::move(m_completion);
        m_completion = nullptr;
        if (done)
            done();
        return;
    }

    auto *group = new QParallelAnimationGroup(this);
    auto *in = new QPropertyAnimation(to, "pos", group);
    in->setDuration(ms);
    in->setStartValue(to->pos());
    in->setEndValue(QPoint(0, 0));
    in->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(in);
    if (m_leaving) {
        auto *out = new QPropertyAnimation(m_leaving.data(), "pos", group);
        out->setDuration(ms);
        out->setStartValue(QPoint(0, 0));
        out->setEndValue(QPoint(-sign * width, 0));
        out->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(out);
    }
    m_animation = group;
    connect(group, &QAbstractAnimation::finished, this, &TabViewController::finishTransition);
    group->start();
}

void TabViewController::finishTransition()
{
    QParallelAnimationGroup *group = m_animation;
    m_animation = nullptr;
    if (group) {
        // Disconnected first, because jumping to the end emits finished, which would enter this
        // method again. The jump itself puts both pages at their final positions.
        group->disconnect(this);
        group->setCurrentTime(group->totalDuration());
        group->stop();
        group->deleteLater();
    }
    if (m_leaving) {
        m_leaving->hide();
        // The slide left this page beside the visible area; it goes back to the origin while
        // hidden.
        m_leaving->move(0, 0);
    }
    m_leaving = nullptr;
    auto done = std::move(m_completion);
    m_completion = nullptr;
    if (done)
        done();
}

void TabViewController::setAlphaValue(double alpha)
{
    m_alpha = alpha;
    if (alpha >= 1.0) {
        // At full opacity the effect is removed, which also deletes it, so painting no longer goes
        // through it.
        setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

void TabViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // The slide's start and end positions were computed for the old width, so it is finished
    // before the pages are resized.
    if (m_animation)
        finishTransition();
    const auto pages = childViewControllers();
    for (ViewController *page : pages)
        page->resize(size());
    if (m_selected >= 0 && m_selected < pages.size())
        pages[m_selected]->move(0, 0);
}
