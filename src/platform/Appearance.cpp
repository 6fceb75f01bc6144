#include "platform/Appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

const QString Appearance::darkAqua = QStringLiteral("NSAppearanceNameDarkAqua");
const QString Appearance::aqua = QStringLiteral("NSAppearanceNameAqua");

Appearance::Appearance() = default;

Appearance &Appearance::shared()
{
    static Appearance *instance = new Appearance;
    instance->watchApplication();
    return *instance;
}

void Appearance::watchApplication()
{
    if (m_watching || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_watching = true;
}

QString Appearance::nameForPalette(const QPalette &palette)
{
    const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
    const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
    return window < text ? darkAqua : aqua;
}

QString Appearance::effectiveAppearanceName(const QPalette &palette) const
{
    return m_forced ? *m_forced : nameForPalette(palette);
}

QString Appearance::currentName() const
{
    if (m_forced)
        return *m_forced;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nameForPalette(QGuiApplication::palette());
    return aqua;
}

void Appearance::setForcedName(std::optional<QString> name)
{
    m_forced = std::move(name);
    emit effectiveAppearanceChanged();
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        emit effectiveAppearanceChanged();
    return QObject::eventFilter(watched, event);
}
