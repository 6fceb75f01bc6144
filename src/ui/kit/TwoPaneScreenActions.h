#pragma once

#include "ui/kit/TwoPaneResultFrame.h"

#include <functional>
#include <utility>

namespace twopane {

// The frame's boxes, buttons, search and menu sent to a screen's handlers
// of the usual names; `itemBox` for a screen that makes its own item rows.
template <class Screen>
TwoPaneResultFrame::Actions screenActions(Screen *screen, std::function<void(CheckBtn *)> itemBox = {})
{
    return {[screen](CheckBtn *box) { screen->leftCategoryClickAction(box); },
            std::move(itemBox),
            [screen] { screen->leftCategoryAction(screen->leftCategoryBtn); },
            [screen] { screen->rightDetailAction(screen->rightDetailBtn); },
            [screen] { screen->cleanAction(); },
            [screen] { screen->backAction(); },
            [screen] { screen->backHomeAction(); },
            [screen] { screen->searchKeyAction(screen->searchField); },
            [screen] { screen->sortByAction(screen->sortBtn); }};
}

} // namespace twopane
