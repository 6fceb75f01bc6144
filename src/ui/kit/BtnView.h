#pragma once

#include <QToolButton>

// A button that shows the pointing hand while the pointer is over it.
class BtnView : public QToolButton
{
    Q_OBJECT
public:
    explicit BtnView(QWidget *parent = nullptr);
};
