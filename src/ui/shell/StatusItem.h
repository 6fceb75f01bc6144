#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class ViewController;

// The button of the status item: an icon in the desktop's system tray.
class StatusBarButton : public QObject
{
    Q_OBJECT
public:
    explicit StatusBarButton(QObject *parent = nullptr);

    void setImage(const QString &name);
    QString imageName() const { return m_image; }
    // Runs on a click of the tray icon, with the button as sender.
    void setAction(std::function<void(QObject *sender)> action);
    // The icon's place on the screen; empty when the tray does not say.
    QRect globalBounds() const;
    void click();
    // The menu a right click on the icon opens (not owned).
    void setMenu(QMenu *menu);
    QMenu *menu() const;

private:
    QSystemTrayIcon *m_tray;
    QString m_image;
    std::function<void(QObject *)> m_action;
};

// The menu-bar status item. Where the desktop has no system tray (the
// offscreen platform, some Wayland desktops) it has no button. A tray
// that comes later (a panel started after us) is looked for again when a
// tray watcher registers on the session bus, and every few seconds for
// trays that register nowhere; the button then appears.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    explicit StatusItem(int length, QObject *parent = nullptr);

    StatusBarButton *button() const { return m_button; }
    int length() const { return m_length; }
    // Whether the item still looks for a tray.
    bool isWaitingForTray() const;

    // Makes the button when a tray is there now; true when there is one.
    bool recheckSystemTray();

    static bool systemTrayAvailable();
    static void setSystemTrayAvailableForTesting(std::optional<bool> available);
    // How often a missing tray is looked for.
    static void setRetryIntervalForTesting(int milliseconds);

signals:
    // The tray appeared after the item was made: the button is new.
    void buttonAppeared(StatusBarButton *button);

private:
    void waitForTray();

    int m_length;
    StatusBarButton *m_button = nullptr;
    QTimer *m_retry = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
};

// A frameless panel shown next to the status item, holding the popover
// screen. Shown, it takes the focus, and it closes when the focus goes
// elsewhere (another application or another of our windows), as a popover
// that stayed up after a click elsewhere would sit over whatever the user
// went on to. Its owner closes it too.
class Popover : public QObject
{
    Q_OBJECT
public:
    explicit Popover(QObject *parent = nullptr);
    ~Popover() override;

    void setContentViewController(ViewController *content);
    ViewController *contentViewController() const { return m_content; }

    bool isShown() const;
    // Shows the panel beside `anchor` (global), below it when there is room
    // (the preferred edge 1, the anchor's bottom), above it otherwise.
    void show(const QRect &anchor, int preferredEdge = 1);
    void performClose(QObject *sender);
    QWidget *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_panel;
    QPointer<ViewController> m_content;
};
