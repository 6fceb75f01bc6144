#pragma once

#include "core/DispatchQueue.h"

#include <QSplitter>

// Split views that interface files may name to control the divider.

// No visible divider.
class SplitView : public QSplitter
{
    Q_OBJECT
public:
    explicit SplitView(QWidget *parent = nullptr);
    explicit SplitView(Qt::Orientation orientation, QWidget *parent = nullptr);
    virtual double dividerThickness() const { return 0.0; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// A divider as thick as `showThickness` says, read each time the view lays
// out (setting it does not lay out by itself).
class MainViewSplitView : public QSplitter
{
    Q_OBJECT
public:
    explicit MainViewSplitView(QWidget *parent = nullptr);
    explicit MainViewSplitView(Qt::Orientation orientation, QWidget *parent = nullptr);

    virtual double showThickness() const { return m_showThickness; }
    virtual void setShowThickness(double thickness) { m_showThickness = thickness; }
    virtual double dividerThickness() const { return showThickness(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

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
