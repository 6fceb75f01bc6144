#pragma once

#include "ui/kit/HoverTracking.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>

// The base of the lists' row cells. A list fills one cell per identifier
// for each row it paints or hands a click to, so a cell keeps no state of
// its own beyond what the last fill wrote. Cells place their parts in
// `layoutSubviews`, which runs after every change of size.
class TableCellView : public HoverTracking<QWidget>
{
    Q_OBJECT
public:
    explicit TableCellView(QWidget *parent = nullptr);

    void setFrameSize(const QSize &size);
    virtual void layoutSubviews() {}

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A plain table cell with a text and a rule below it.
class LeftTableViewCell : public TableCellView
{
    Q_OBJECT
public:
    explicit LeftTableViewCell(QWidget *parent = nullptr);

    QPointer<QLabel> textLabel;
    QPointer<QFrame> HorizontalLine;

    void layoutSubviews() override;
};
