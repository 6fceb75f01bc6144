#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

// The effective appearance of the application's windows, named as the
// window system names it: "NSAppearanceNameDarkAqua" when dark,
// "NSAppearanceNameAqua" when light. Qt 6.4 offers no colour scheme, so the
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

signals:
    // After every change of the application palette and of the forced name.
    void effectiveAppearanceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Appearance();
    void watchApplication();

    std::optional<QString> m_forced;
    bool m_watching = false;
};
