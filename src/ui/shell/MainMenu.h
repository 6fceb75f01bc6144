#pragma once

#include <QList>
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
    // `offered`: the top-level positions that the other windows offer too.
    static void setShared(QMenuBar *bar, QList<int> offered = {})
    {
        s_bar = bar;
        s_offered = std::move(offered);
    }
    // Puts the shared menu bar into the window, if there is one.
    static void adopt(QMainWindow *window);
    // Gives a window other than the main one a menu bar of its own holding
    // the offered menus themselves (same actions, same titles, same marks),
    // so a window without the main menu still quits, switches the language
    // and reaches help.
    static void offer(QMainWindow *window);

    // The submenu at `topLevel`, then at each further position; none when a
    // step is missing.
    static QMenu *submenu(int topLevel);
    static QAction *item(int topLevel, int position);

private:
    static inline QPointer<QMenuBar> s_bar;
    static inline QList<int> s_offered;
};
