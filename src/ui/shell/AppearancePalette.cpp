/*
 * Swaps the application-wide palette between the platform's own and a built-in dark one, once at
 * construction and again on each appearance signal. While the dark one is installed, m_original
 * holds the platform's palette, and both follow() and the destructor restore from it.
 */
#include "ui/shell/AppearancePalette.h"

#include "platform/Appearance.h"

#include <QApplication>

AppearancePalette::AppearancePalette(QObject *parent) : QObject(parent)
{
    connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this, &AppearancePalette::follow);
    follow();
}

AppearancePalette::~AppearancePalette()
{
    // With nothing installed, m_original is empty or outdated and must not be applied.
    if (m_installed)
        QApplication::setPalette(m_original);
}

QPalette AppearancePalette::darkPalette()
{
    // The dark theme's neutrals: page, surfaces, rules and text.
    const QColor window(32, 35, 44), base(27, 30, 38), alternate(40, 44, 55), text(236, 239, 244);
    const QColor mid(52, 57, 71), dim(124, 133, 151);
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The disabled group differs only in its window, field and button text, which use the dim
        // grey.
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, off ? dim : text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::Text, off ? dim : text);
        p.setColor(group, QPalette::Button, alternate);
        p.setColor(group, QPalette::ButtonText, off ? dim : text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, mid.lighter(130));
        p.setColor(group, QPalette::Midlight, mid.lighter(115));
        p.setColor(group, QPalette::Mid, mid);
        p.setColor(group, QPalette::Dark, base.darker(130));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight, QColor(88, 101, 242));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, alternate);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, dim);
        p.setColor(group, QPalette::Link, QColor(129, 140, 248));
    }
    return p;
}

void AppearancePalette::follow()
{
    // Setting the palette is itself a change the appearance reports.
    if (m_applying)
        return;
    m_applying = true;
    // While the dark palette is installed, QApplication::palette() returns that one. Judging it
    // would make the platform look dark and remove the palette on the next signal, so the saved
    // copy is judged instead.
    const QPalette platform = m_installed ? m_original : QApplication::palette();
    const bool wantDark = Appearance::shared().effectiveAppearanceName(platform) == Appearance::darkAqua;
    const bool platformDark = Appearance::nameForPalette(platform) == Appearance::darkAqua;
    // Dark wanted on a light platform installs once; a further signal with the same answers
    // matches neither branch, so m_original is never overwritten with the dark palette. Light
    // wanted, or a platform that has turned dark itself, takes the installed palette away.
    if (wantDark && !platformDark && !m_installed) {
        m_original = QApplication::palette();
        m_installed = true;
        QApplication::setPalette(darkPalette());
    } else if ((!wantDark || platformDark) && m_installed) {
        m_installed = false;
        QApplication::setPalette(m_original);
    }
    m_applying = false;
}
