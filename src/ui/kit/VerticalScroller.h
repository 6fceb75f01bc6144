#pragma once

#include <QScrollBar>

// A scroll bar that draws only its knob: no track, no arrows.
class VerticalScroller : public QScrollBar
{
    Q_OBJECT
public:
    explicit VerticalScroller(QWidget *parent = nullptr);
    explicit VerticalScroller(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Where the knob is drawn, in the scroller's coordinates.
    QRect knobRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
