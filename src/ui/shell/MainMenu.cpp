/*
 * Hands the one shared menu bar to the main window and builds smaller bars for other windows out
 * of the same QMenu objects, looked up by position in the shared bar.
 */
#include "ui/shell/MainMenu.h"

#include <QMainWindow>
#include <QMenu>

void MainMenu::adopt(QMainWindow *window)
{
    if (s_bar && window)
        window->setMenuBar(s_bar);
}

void MainMenu::offer(QMainWindow *window)
{
    // A window already holding the shared bar is skipped, since setMenuBar() would replace that
    // bar and delete it.
    if (!s_bar || !window || window->menuWidget() == s_bar)
        return;
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("WindowMenu"));
    for (int position : std::as_const(s_offered))
        if (QMenu *menu = submenu(position))
            bar->addMenu(menu);
    window->setMenuBar(bar);
}

QMenu *MainMenu::submenu(int topLevel)
{
    if (!s_bar)
        return nullptr;
    const auto actions = s_bar->actions();
    if (topLevel < 0 || topLevel >= actions.size())
        return nullptr;
    return actions[topLevel]->menu();
}

QAction *MainMenu::item(int topLevel, int position)
{
    QMenu *menu = submenu(topLevel);
    if (!menu)
        return nullptr;
    const auto actions = menu->actions();
    return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}
