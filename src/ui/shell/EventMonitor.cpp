/*
 * Calls a monitor's handler with a null event when the application leaves the active state.
 * Started monitors sit in one static list; the destructor calls stop(), so no destroyed monitor
 * stays in it.
 */
#include "ui/shell/EventMonitor.h"

#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace {
std::vector<EventMonitor *> &running()
{
    static std::vector<EventMonitor *> list;
    return list;
}
} // namespace

EventMonitor::EventMonitor(quint64 mask, Handler handler, QObject *parent)
    : QObject(parent), m_mask(mask), m_handler(std::move(handler))
{}

EventMonitor::~EventMonitor()
{
    stop();
}

void EventMonitor::start()
{
    if (m_running)
        return;
    m_running = true;
    running().push_back(this);
    // Without a QGuiApplication the monitor still counts as running, but only deliverForTesting()
    // reaches it.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_connection = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive)
                deliver();
        });
    }
}

void EventMonitor::stop()
{
    if (!m_running)
        return;
    m_running = false;
    disconnect(m_connection);
    auto &list = running();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void EventMonitor::deliver()
{
    if (m_running && m_handler)
        m_handler(nullptr);
}

void EventMonitor::deliverForTesting(quint64 eventMask)
{
    // Walks a copy, since a handler may start or stop monitors and so change the list; deliver()
    // skips those stopped meanwhile.
    const auto list = running();
    for (EventMonitor *monitor : list)
        if (monitor->m_mask & eventMask)
            monitor->deliver();
}
