#pragma once

#include "core/DispatchQueue.h"

#include <QSplitter>

// Split views that interface files may name to control the divider.

// A split view whose divider is as thick as `dividerThickness` says, asked
// each time the view lays out.
class DividerSplitView : public QSplitter
{
    Q_OBJECT
public:
    explicit DividerSplitView(QWidget *parent = nullptr);
    explicit DividerSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);
    virtual double dividerThickness() const = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// No visible divider.
class SplitView : public DividerSplitView
{
    Q_OBJECT
public:
    using DividerSplitView::DividerSplitView;
    double dividerThickness() const override { return 0.0; }
};

// A divider as thick as `showThickness` (setting it does not lay out).
class MainViewSplitView : public DividerSplitView
{
    Q_OBJECT
public:
    using DividerSplitView::DividerSplitView;

    virtual double showThickness() const { return m_showThickness; }
    virtual void setShowThickness(double thickness) { m_showThickness = thickness; }
    double dividerThickness() const override { return showThickness(); }

private:
    double m_showThickness = 0.0;
};

// A plain split view with helpers for naming per-divider keys.
class JSplitView : public QSplitter
{
    Q_OBJECT
public:
    explicit JSplitView(QWidget *parent = nullptr);
    explicit JSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);

    static const QString &dividerKeyPrefix();
    static DispatchQueueRef quene();
    // The prefix followed by the index in decimal.
    static QString dividerKeyFromIndex(qint64 index);
};
