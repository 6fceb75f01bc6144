#pragma once

#include <functional>

class QWidget;

// Lays `view` out by `layout` now and again after each of its resizes:
// the screens place their views by hand and must follow their own size.
// The layout runs before the view's own resizeEvent().
void relayoutOnResize(QWidget *view, std::function<void()> layout);
