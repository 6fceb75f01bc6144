#pragma once

#include "ui/status/StatusRows.h"

#include "ui/kit/MyUI.h"

#include <QImage>
#include <QWidget>

#include <tuple>

// A section's card: the theme's gradient in a rounded rectangle with a soft
// shadow. The shadow's translucent fills are large enough for Qt's raster
// engine to spread them over its thread pool, so the picture is painted once
// per size and theme and copied from then on. The ring and the table on it
// are opaque and copy what the picture shows under them themselves: a
// refresh then repaints no more than the ring or table that changed, each
// within its own rectangle, and never the card beneath.
class StatusCardView : public QWidget
{
    Q_OBJECT
public:
    explicit StatusCardView(QWidget *parent = nullptr);
    // Paints what the card shows under `child` (one of its children) into
    // the child's own painter.
    void paintUnder(QPainter &painter, const QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &picture();

    QImage m_picture;
    QColor m_shadow;
    QList<QColor> m_colors;
};

// A section's ring chart: the base ring, one arc per share but the last,
// and the centre disc with the section's title. The disc changes only with
// the title, the size or the theme, and its translucent shadow is a fill Qt
// hands to its thread pool: it is painted once and copied on each repaint.
class StatusRingView : public QWidget
{
    Q_OBJECT
public:
    explicit StatusRingView(QWidget *parent = nullptr);
    void setRows(const QList<StatusRow> &rows, const QString &title);
    const QList<StatusRows::Arc> &arcs() const { return m_arcs; }
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &centreDisc();

    QList<StatusRows::Arc> m_arcs;
    QString m_title;
    QImage m_disc;
    std::tuple<QColor, QList<QColor>, MyUI, QString> m_discLook;
};

// A section's table: name, colour swatch and percentage per row, 24 high,
// not selectable.
class StatusTableView : public QWidget
{
    Q_OBJECT
public:
    explicit StatusTableView(QWidget *parent = nullptr);
    void reload(const QList<StatusRow> &rows);
    const QList<StatusRow> &machineInfo() const { return m_rows; }
    // The texts of row r: "Name:" and "12.50%".
    QString titleText(qsizetype row) const;
    QString percentText(qsizetype row) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StatusRow> m_rows;
};
