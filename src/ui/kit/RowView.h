#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// What a list paints behind a row's cell. Lists make a new one for each row
// they paint; `draw` fills the row's rectangle for its selection state.
class RowView
{
public:
    virtual ~RowView() = default;
    virtual void draw(QPainter &painter, const QRectF &dirtyRect, bool selected) = 0;
};

// Paints a selected row in its select colour (white until set) and leaves
// other rows transparent down to the list's own background.
class CustomHighlineRowView : public RowView
{
public:
    QColor tableSelectColor = Qt::white;
    void setTableSelectColor(const QColor &color) { tableSelectColor = color; }
    void draw(QPainter &painter, const QRectF &dirtyRect, bool selected) override;
};

// Paints no selection at all: an outline row's look comes from its cell and
// its background box alone.
class CustomOutlineRowView : public RowView
{
public:
    bool isEmphasized() const { return false; }
    void setEmphasized(bool) {}
    bool acceptsFirstResponder() const { return false; }
    void draw(QPainter &painter, const QRectF &dirtyRect, bool selected) override;
};
