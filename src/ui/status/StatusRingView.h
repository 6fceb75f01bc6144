#pragma once

#include "ui/status/StatusRows.h"

#include <QWidget>

// A section's ring chart: the base ring, one arc per share but the last,
// and the centre disc with the section's title.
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
    QList<StatusRows::Arc> m_arcs;
    QString m_title;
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
