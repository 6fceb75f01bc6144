#pragma once

#include <QObject>
#include <QPalette>

// Keeps Qt's own widgets (menu bar, menus, scroll bars, dialogs) in the
// appearance the screens draw in. When the desktop asks for dark through
// its portal while the platform still hands out a light palette, the
// application gets a dark palette; when the request goes, the platform's
// palette comes back. A dark palette of the platform's own is left alone.
class AppearancePalette : public QObject
{
    Q_OBJECT
public:
    explicit AppearancePalette(QObject *parent = nullptr);
    ~AppearancePalette() override;

    bool installed() const { return m_installed; }
    static QPalette darkPalette();

private:
    void follow();

    bool m_installed = false;
    bool m_applying = false;
    QPalette m_original;
};
