#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

// The effective appearance of the application's windows, named as the
// window system names it: "NSAppearanceNameDarkAqua" when dark,
// "NSAppearanceNameAqua" when light. Qt 6.4 offers no colour scheme, so the
// desktop's own setting is read from the desktop portal
// (org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers
// light) and followed as it changes; with no portal, or no preference, the
// palette decides: a window colour darker than its text is dark. Tests and
// the screenshot tour may force a name.
class Appearance : public QObject
{
    Q_OBJECT
public:
    static const QString darkAqua;
    static const QString aqua;

    static Appearance &shared();

    static QString nameForPalette(const QPalette &palette);
    // The name for a window with this palette, or the forced name.
    QString effectiveAppearanceName(const QPalette &palette) const;
    // The name for the application's palette, or the forced name.
    QString currentName() const;

    void setForcedName(std::optional<QString> name);
    std::optional<QString> forcedName() const { return m_forced; }

    // Reads the colour scheme from the portal on `bus` (without waiting)
    // and follows its changes there; the session bus is followed once the
    // application runs. The preference of another bus is dropped.
    void followDesktopSetting(const QDBusConnection &bus);
    // The portal's last word: 1 dark, 2 light, 0 none (or no portal).
    int desktopColorScheme() const { return m_portalScheme; }
    // Waits, at most `limit`, for the portal's answer to the first read, so
    // the first window or alert of a launch is drawn in the desktop's scheme.
    // A portal slower than that is still followed when it answers.
    void awaitDesktopSetting(std::chrono::milliseconds limit);

signals:
    // After every change of the application palette and of the forced name.
    void effectiveAppearanceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void readDesktopSetting(const QDBusConnection &bus, int timeoutMs);
    void setPortalScheme(int scheme);
    std::optional<QString> portalName() const;

    Appearance();
    void watchApplication();

    std::optional<QString> m_forced;
    bool m_watching = false;
    int m_portalScheme = 0;
    QString m_portalBus;
    QPointer<QDBusPendingCallWatcher> m_read;
};
