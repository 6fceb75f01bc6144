#pragma once

#include "ui/kit/View.h"

// The background box of an item row; lists find it by its tag.
class OutlineBgView : public View
{
    Q_OBJECT
public:
    using View::View;
    static constexpr int kTag = 1010101;
    int tag() const override { return kTag; }
};
