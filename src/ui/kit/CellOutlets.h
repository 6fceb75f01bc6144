#pragma once

#include <QPointer>

class QWidget;

// A list cell's outlet views, each made under the cell in the order given
// (the order stacks them and orders their focus).
namespace celloutlets {

template <class... Views>
void make(QWidget *cell, QPointer<Views> &...outlets)
{
    ((outlets = new Views(cell)), ...);
}

} // namespace celloutlets
