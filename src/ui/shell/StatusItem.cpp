/*
 * Puts an icon in the system tray, waits for a tray that is not there yet, and places a frameless
 * panel beside the icon. The status item makes its button at once when a tray is available;
 * otherwise a timer and a session-bus watcher lead to the same recheck, which makes the button and
 * announces it with a signal. Users of the item must therefore cope with a null button and listen
 * for that signal. The panel knows nothing of the item: its caller passes the anchor rectangle,
 * which may be empty.
 */
#include "ui/shell/StatusItem.h"

#include "ui/kit/Images.h"
#include "ui/shell/ViewController.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Unset means the real tray is asked; a set value overrides it for every StatusItem in the
// process.
std::optional<bool> g_trayAvailableForTesting;
// Read when an item starts waiting, so a later change leaves timers that already run as they are.
int g_retryMs = 5000;
} // namespace

StatusBarButton::StatusBarButton(QObject *parent) : QObject(parent), m_tray(new QSystemTrayIcon(this))
{
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            click();
    });
}

void StatusBarButton::setImage(const QString &name)
{
    m_image = name;
    // The icon is set before the tray entry is shown, and nothing else here shows it, so a button
    // without an image stays invisible.
    m_tray->setIcon(Images::named(name));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

void StatusBarButton::setAction(std::function<void(QObject *)> action)
{
    m_action = std::move(action);
}

QRect StatusBarButton::globalBounds() const
{
    return m_tray->geometry();
}

void StatusBarButton::setMenu(QMenu *menu)
{
    m_tray->setContextMenu(menu);
}

QMenu *StatusBarButton::menu() const
{
    return m_tray->contextMenu();
}

void StatusBarButton::click()
{
    if (m_action)
        m_action(this);
}

StatusItem::StatusItem(int length, QObject *parent) : QObject(parent), m_length(length)
{
    if (systemTrayAvailable())
        m_button = new StatusBarButton(this);
    else
        waitForTray();
}

void StatusItem::waitForTray()
{
    m_retry = new QTimer(this);
    m_retry->setInterval(g_retryMs);
    connect(m_retry, &QTimer::timeout, this, [this] { recheckSystemTray(); });
    m_retry->start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the timer alone finds a late tray.
    if (bus.isConnected()) {
        m_watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
                                            QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { recheckSystemTray(); });
    }
}

bool StatusItem::isWaitingForTray() const
{
    return !m_button && m_retry && m_retry->isActive();
}

bool StatusItem::recheckSystemTray()
{
    // The timer, the watcher and outside callers can all get here, so an existing button ends the
    // call and the signal is not sent twice.
    if (m_button)
        return true;
    if (!systemTrayAvailable())
        return false;
    if (m_retry)
        m_retry->stop();
    delete m_watcher;
    m_watcher = nullptr;
    m_button = new StatusBarButton(this);
    emit buttonAppeared(m_button);
    return true;
}

void StatusItem::setRetryIntervalForTesting(int milliseconds)
{
    g_retryMs = milliseconds;
}

bool StatusItem::systemTrayAvailable()
{
    if (g_trayAvailableForTesting)
        return *g_trayAvailableForTesting;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusItem::setSystemTrayAvailableForTesting(std::optional<bool> available)
{
    g_trayAvailableForTesting = available;
}

Popover::Popover(QObject *parent) : QObject(parent), m_panel(new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint))
{
    m_panel->setObjectName(QStringLiteral("Popover"));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel->resize(360, 480);
    m_panel->installEventFilter(this);
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::WindowDeactivate && m_panel->isVisible())
        performClose(nullptr);
    return QObject::eventFilter(watched, event);
}

Popover::~Popover()
{
    // The panel has no parent widget, so it is deleted here, and content placed in its layout goes
    // with it.
    delete m_panel;
}

void Popover::setContentViewController(ViewController *content)
{
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->loadViewIfNeeded();
        m_panel->layout()->addWidget(content);
    }
}

bool Popover::isShown() const
{
    return m_panel->isVisible();
}

void Popover::show(const QRect &anchor, int preferredEdge)
{
    Q_UNUSED(preferredEdge);
    // An anchor outside all screens also gives null here and falls back to the primary screen.
    QScreen *screen = anchor.isValid() ? QGuiApplication::screenAt(anchor.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The content's own size, laid out before the first showing, keeps it on
    // screen; content that asks for no size keeps the panel's.
    if (const QSize hint = m_panel->sizeHint(); hint.isValid() && !hint.isEmpty())
        m_panel->resize(hint);
    const QSize size = m_panel->size();
    // Without an anchor a spot near the top right stands in. On a 1280x800 area at the origin it
    // starts at x 1239, which would put a 360 wide panel at x 1073; the clamp below moves it to
    // 919.
    const QRect at = anchor.isValid() ? anchor : QRect(area.right() - 40, area.top(), 30, 0);
    int x = at.center().x() - size.width() / 2;
    int y = at.bottom() + 4;
    if (y + size.height() > area.bottom())
        y = at.top() - 4 - size.height();
    // The inner qMax keeps the upper bound from falling under the lower one when the panel is
    // larger than the area; the panel then starts at the area's left or top edge.
    x = qBound(area.left(), x, qMax(area.left(), area.right() - size.width()));
    y = qBound(area.top(), y, qMax(area.top(), area.bottom() - size.height()));
    m_panel->move(x, y);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void Popover::performClose(QObject *sender)
{
    Q_UNUSED(sender);
    m_panel->hide();
}
