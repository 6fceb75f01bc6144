#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// Watches presses of the mouse buttons that go to other applications. No
// X11 or Wayland client may see other applications' input, so a press
// elsewhere is known by this application losing the active window; that is
// delivered as a press of every button in the mask.
class EventMonitor : public QObject
{
    Q_OBJECT
public:
    // Mask bits as the window system numbers event types.
    static constexpr quint64 kLeftMouseDown = 1u << 1;
    static constexpr quint64 kRightMouseDown = 1u << 3;

    using Handler = std::function<void(QObject *event)>;

    EventMonitor(quint64 mask, Handler handler, QObject *parent = nullptr);
    ~EventMonitor() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    quint64 mask() const { return m_mask; }

    // Tests: a press in another application.
    static void deliverForTesting(quint64 eventMask);

private:
    void deliver();

    quint64 m_mask;
    Handler m_handler;
    bool m_running = false;
    QMetaObject::Connection m_connection;
};
