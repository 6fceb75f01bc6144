/*
 * Keeps a splitter's handle as wide as its subclass asks by reading the thickness again on each
 * resize and show. A thickness changed in between takes effect at the next of these events.
 * `JSplitView` stands apart, with key names and one queue shared by its instances.
 */
#include "ui/kit/SplitView.h"

namespace {

void applyThickness(QSplitter *splitter, double thickness)
{
    // Negative values become 0 and fractions round, so 1.5 gives 2 pixels. An unchanged width is
    // not set again.
    const int width = qMax(0, qRound(thickness));
    if (splitter->handleWidth() != width)
        splitter->setHandleWidth(width);
}

} // namespace

DividerSplitView::DividerSplitView(QWidget *parent) : QSplitter(parent)
{
    // `dividerThickness` is pure virtual and can't be called while the base is being constructed,
    // so the handle starts at 0.
    applyThickness(this, 0.0);
}

DividerSplitView::DividerSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    applyThickness(this, 0.0);
}

void DividerSplitView::resizeEvent(QResizeEvent *event)
{
    // Set before the base handler, so that its layout already uses the new width.
    applyThickness(this, dividerThickness());
    QSplitter::resizeEvent(event);
}

void DividerSplitView::showEvent(QShowEvent *event)
{
    applyThickness(this, dividerThickness());
    QSplitter::showEvent(event);
}

JSplitView::JSplitView(QWidget *parent) : QSplitter(parent) {}

JSplitView::JSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent) {}

const QString &JSplitView::dividerKeyPrefix()
{
    static const QString prefix = QStringLiteral("jsv_");
    return prefix;
}

DispatchQueueRef JSplitView::quene()
{
    // Created at the first call and kept for the rest of the program.
    static const DispatchQueueRef queue = DispatchQueue::create(QString());
    return queue;
}

QString JSplitView::dividerKeyFromIndex(qint64 index)
{
    return dividerKeyPrefix() + QString::number(index);
}
