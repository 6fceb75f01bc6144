#pragma once

#include <QPointer>
#include <QTimer>

#include <initializer_list>
#include <utility>

// The refresh timers of the status page and the popover: each runs only
// while its view is shown, one of a kind at a time.
namespace statustimers {

// Starts a timer named `name` that runs `tick` on `owner` every `interval`
// ms; the one `timer` held before is stopped first.
template <class Owner, class Tick>
QTimer *restart(QPointer<QTimer> &timer, Owner *owner, const QString &name, int interval, Tick tick)
{
    delete timer;
    timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
    timer->start();
    return timer;
}

// Stops and forgets each timer.
inline void stop(std::initializer_list<QPointer<QTimer> *> timers)
{
    for (QPointer<QTimer> *timer : timers) {
        delete *timer;
        *timer = nullptr;
    }
}

} // namespace statustimers
