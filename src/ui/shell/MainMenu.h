#pragma once

#include <QMenuBar>
#include <QPointer>

class QMainWindow;

// The application's main menu. Qt on Linux draws menus inside a window, so
// the one menu bar is handed to the main window when that window loads.
class MainMenu
{
public:
    MainMenu() = delete;

    static QMenuBar *shared() { return s_bar; }
    static void setShared(QMenuBar *bar) { s_bar = bar; }
    // Puts the shared menu bar into the window, if there is one.
    static void adopt(QMainWindow *window);

    // The submenu at `topLevel`, then at each further position; none when a
    // step is missing.
    static QMenu *submenu(int topLevel);
    static QAction *item(int topLevel, int position);

private:
    static inline QPointer<QMenuBar> s_bar;
};
