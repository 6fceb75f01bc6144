/*
 * Decides whether the application counts as dark or light and signals when the answer may have
 * changed. A forced name comes first, then the desktop portal's colour scheme, then the lightness
 * of the palette. The scheme arrives through the first read, the blocking read of
 * awaitDesktopSetting or the portal's change signal, and each way ends in setPortalScheme, which
 * signals only a real change. m_portalBus names the bus being followed and is empty when there is
 * none.
 */
#include "platform/Appearance.h"

#include "core/DebugLog.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// The portal's Read wraps the value in one variant more than ReadOne and
// the signal do: unwrap every level.
QVariant unwrapped(QVariant value)
{
    // Ends at the first value that is not itself a D-Bus variant: a 1 wrapped twice comes out as
    // 1, and a bare value passes through unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

int schemeOf(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    // A value above 2 or one that is no number counts as 0, no preference, so the palette decides.
    return ok && scheme <= 2 ? int(scheme) : 0;
}

QDBusMessage readMessage()
{
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearanceNamespace << kColorSchemeKey;
    return read;
}

} // namespace

const QString Appearance::darkAqua = QStringLiteral("NSAppearanceNameDarkAqua");
const QString Appearance::aqua = QStringLiteral("NSAppearanceNameAqua");

Appearance::Appearance() = default;

Appearance &Appearance::shared()
{
    static Appearance *instance = new Appearance;
    // Tried at every call, because the first may come before the application object exists; once
    // the filter is installed, further calls do nothing.
    instance->watchApplication();
    return *instance;
}

void Appearance::watchApplication()
{
    // m_watching stays false without a GUI application, which leaves a later call free to try
    // again.
    if (m_watching || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_watching = true;
    followDesktopSetting(QDBusConnection::sessionBus());
}

void Appearance::followDesktopSetting(const QDBusConnection &bus)
{
    if (!m_portalBus.isEmpty()) {
        QDBusConnection(m_portalBus)
            .disconnect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                        SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    }
    m_portalBus.clear();
    // The old bus's preference goes at once and may already signal a change. If the new bus is not
    // connected, it ends here with the palette deciding.
    setPortalScheme(0);
    if (!bus.isConnected())
        return;
    m_portalBus = bus.name();
    // The slot's variant type must be known before the bus can match it.
    qRegisterMetaType<QDBusVariant>();
    if (!QDBusConnection(bus).connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                                      this, SLOT(portalSettingChanged(QString, QString, QDBusVariant))))
        DebugLog::line(QStringLiteral("Appearance: cannot follow the desktop portal's settings"));
    // Asked without waiting: a desktop with no portal must not hold up the
    // first window.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(readMessage()), this);
    // The guarded pointer turns null once the watcher is deleted, which tells awaitDesktopSetting
    // that the first read is over.
    m_read = watcher;
    const QString busName = bus.name();
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, busName](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // A late answer from a bus no longer followed must not overwrite the scheme of the present
        // one.
        if (busName != m_portalBus || reply.isError())
            return;
        setPortalScheme(schemeOf(reply.value()));
    });
}

void Appearance::awaitDesktopSetting(std::chrono::milliseconds limit)
{
    if (!m_read || m_portalBus.isEmpty())
        return;
    if (m_read->isFinished()) {
        // An answer that has come is taken now rather than from the loop.
        m_read->waitForFinished();
        return;
    }
    // The pending read cannot be waited on with a bound: the same question
    // is asked again, blocking for at most `limit`.
    const QDBusMessage reply = QDBusConnection(m_portalBus).call(readMessage(), QDBus::Block, int(limit.count()));
    // A time-out comes back as an error message and leaves the scheme alone; the first read, still
    // pending, can set it later. If both bring the same value, the second signals nothing.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        setPortalScheme(schemeOf(reply.arguments().constFirst()));
}

void Appearance::portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    // The portal sends this signal for its other settings too, so both the namespace and the key
    // must match.
    if (nameSpace == kAppearanceNamespace && key == kColorSchemeKey)
        setPortalScheme(schemeOf(value.variant()));
}

void Appearance::setPortalScheme(int scheme)
{
    if (scheme == m_portalScheme)
        return;
    // Stored before the signal, so that a receiver asking for the name gets the new one.
    m_portalScheme = scheme;
    emit effectiveAppearanceChanged();
}

std::optional<QString> Appearance::portalName() const
{
    if (m_portalScheme == 1)
        return darkAqua;
    if (m_portalScheme == 2)
        return aqua;
    return std::nullopt;
}

QString Appearance::nameForPalette(const QPalette &palette)
{
    const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
    const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
    // Lightness runs from 0 to 255: a window of 30 under text of 220 is dark, 240 under 20 is
    // light, and equal values count as light.
    return window < text ? darkAqua : aqua;
}

QString Appearance::effectiveAppearanceName(const QPalette &palette) const
{
    if (m_forced)
        return *m_forced;
    if (const auto desktop = portalName())
        return *desktop;
    return nameForPalette(palette);
}

QString Appearance::currentName() const
{
    if (m_forced)
        return *m_forced;
    if (const auto desktop = portalName())
        return *desktop;
    // Without a GUI application there is no palette to ask, and the answer is the light name.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nameForPalette(QGuiApplication::palette());
    return aqua;
}

void Appearance::setForcedName(std::optional<QString> name)
{
    m_forced = std::move(name);
    // Sent even when the name is the same as before. An empty name gives the choice back to the
    // portal and the palette.
    emit effectiveAppearanceChanged();
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        emit effectiveAppearanceChanged();
    // The base filter returns false, so the event still reaches the application after being noted
    // here.
    return QObject::eventFilter(watched, event);
}
