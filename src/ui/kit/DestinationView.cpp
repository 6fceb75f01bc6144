/*
 * Implements the drop target once, in a mixin, and forwards the events of two widgets to it: a
 * plain view and an outline list. A drag enters, moves, and then either leaves or drops; the
 * receiving flag set on entry drives the highlight and is cleared by both endings. Drops and
 * confirmed open panels both finish in the delegate's processURL. The constructors register no
 * types, so setup or registerForDraggedTypes has to run before a drag is taken.
 */
#include "ui/kit/DestinationView.h"

#include "core/FileURL.h"
#include "core/Service.h"
#include "ui/kit/OpenPanel.h"
#include "ui/kit/View.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

void DropTargetBehaviour::setIsReceivingDrag(bool receiving)
{
    m_receivingDrag = receiving;
    if (QWidget *w = targetWidget())
        w->update();
}

QStringList DropTargetBehaviour::acceptableTypes()
{
    return {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

std::optional<QUrl> DropTargetBehaviour::droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    // Remote URLs and empty paths are passed over rather than ending the search, so a drag of a
    // web link followed by a local file still yields the file.
    for (const QUrl &url : data->urls()) {
        // By the name's bytes: toLocalFile would replace those that are not UTF-8.
        const QString path = url.isLocalFile() ? Service::localFilePath(url) : QString();
        if (!path.isEmpty())
            return fileURLOf(path);
    }
    return std::nullopt;
}

void DropTargetBehaviour::registerForDraggedTypes(const QStringList &types)
{
    m_registered = types;
    if (QWidget *w = targetWidget()) {
        w->setAcceptDrops(true);
        // A scroll area gets its drag events through its viewport, so accepting drops on the outer
        // widget alone would not be enough.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            area->viewport()->setAcceptDrops(true);
    }
}

void DropTargetBehaviour::setup()
{
    registerForDraggedTypes(acceptableTypes());
}

void DropTargetBehaviour::handleDragEnter(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    bool offered = false;
    // One matching type is enough, and with nothing registered no drag matches. Plain text passes
    // here too, although handleDrop refuses it later if it brings no local file.
    for (const QString &type : m_registered)
        offered = offered || (data && data->hasFormat(type));
    if (!offered)
        return;
    setIsReceivingDrag(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropTargetBehaviour::handleDragMove(QDragMoveEvent *event)
{
    // The types were checked on entry, so a move only repeats the answer that the drop will be a
    // copy.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropTargetBehaviour::handleDragLeave()
{
    setIsReceivingDrag(false);
}

void DropTargetBehaviour::handleDrop(QDropEvent *event)
{
    const std::optional<QUrl> file = droppedFile(event->mimeData());
    // No exit follows a drop, so a refused one clears the border as well.
    setIsReceivingDrag(false);
    if (!file) {
        event->ignore();
        return;
    }
    if (DestinationViewDelegate *delegate = targetDelegate())
        delegate->processURL({*file});
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropTargetBehaviour::openPanel()
{
    QWidget *w = targetWidget();
    OpenPanel::Request request;
    request.allowsMultipleSelection = false;
    request.canChooseFiles = canChooseFile;
    request.canChooseDirectories = canCHooseFolder;
    // The delegate is the one set when the panel is confirmed.
    QPointer<QWidget> guard(w);
    OpenPanel::beginSheet(w ? w->window() : nullptr, request, [this, guard](bool ok, const QList<QUrl> &urls) {
        // The panel can be confirmed after the widget is gone. Both targets are their own widget,
        // so the null guard stops the callback before it touches a destroyed `this`.
        if (!ok || !guard)
            return;
        if (DestinationViewDelegate *delegate = targetDelegate())
            delegate->processURL(urls);
    });
}

void DropTargetBehaviour::drawHighlight(QPainter &painter) const
{
    if (!m_receivingDrag)
        return;
    QWidget *w = const_cast<DropTargetBehaviour *>(this)->targetWidget();
    // The border follows the area's own rounded corners and lies wholly
    // inside it, so no corner is cut off.
    double radius = 10;
    // A layer's radius replaces the default of 10 only when it is above zero; a square layer or a
    // widget that is not a View keeps 10.
    if (const auto *view = qobject_cast<const View *>(w); view && view->layer() && view->layer()->cornerRadius > 0)
        radius = view->layer()->cornerRadius;
    // A pen is centred on its path, so the frame moves in by half the line width to keep the whole
    // stroke inside. With a width of 5 the inset is 2.5 and a radius of 10 becomes 7.5, which puts
    // the outer edge of the curve back at 10.
    const double half = lineWidth / 2;
    const QRectF frame = QRectF(w->rect()).adjusted(half, half, -half, -half);
    QColor accent = w->palette().color(QPalette::Highlight);
    // A palette whose highlight is fully transparent would leave the border invisible, so a fixed
    // blue replaces it.
    if (accent.alpha() == 0)
        accent = QColor(47, 128, 237);
    QColor fill = accent;
    fill.setAlphaF(0.08f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accent, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, qMax(0.0, radius - half), qMax(0.0, radius - half));
    painter.restore();
}

void DropTargetBehaviour::hoverEntered()
{
    if (canOpenPanel)
        targetWidget()->setCursor(Qt::PointingHandCursor);
}

void DropTargetBehaviour::hoverExited()
{
    // Does not test canOpenPanel, so a hand cursor set before the flag was switched off is still
    // cleared.
    targetWidget()->setCursor(Qt::ArrowCursor);
}

DestinationView::DestinationView(QWidget *parent) : View(parent)
{
    // It takes key focus when clicked, as a first responder.
    setFocusPolicy(Qt::ClickFocus);
}

void DestinationView::awakeFromNib()
{
    // layer() can be null, as the test in drawHighlight allows for, so the layer is requested
    // before it is used.
    setWantsLayer(true);
    layer()->backgroundColor = Qt::transparent;
    update();
}

void DestinationView::draw(QPainter &painter, const QRectF &)
{
    drawHighlight(painter);
}

void DestinationView::mouseEntered()
{
    hoverEntered();
}

void DestinationView::mouseExited()
{
    hoverExited();
}

void DestinationView::mousePressEvent(QMouseEvent *event)
{
    View::mousePressEvent(event);
    if (canOpenPanel && event->button() == Qt::LeftButton)
        openPanel();
}

void DestinationView::dragEnterEvent(QDragEnterEvent *event)
{
    handleDragEnter(event);
}

void DestinationView::dragMoveEvent(QDragMoveEvent *event)
{
    handleDragMove(event);
}

void DestinationView::dragLeaveEvent(QDragLeaveEvent *)
{
    handleDragLeave();
}

void DestinationView::dropEvent(QDropEvent *event)
{
    handleDrop(event);
}

DestinationTableView::DestinationTableView(QWidget *parent) : OutlineView(parent) {}

void DestinationTableView::paintEvent(QPaintEvent *event)
{
    // Here rows are painted by the list itself, so it paints them first.
    OutlineView::paintEvent(event);
    // Item views paint on their viewport, so the painter must be opened on that and not on the
    // list itself.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), lineWidth));
    if (isReceivingDrag())
        painter.drawRect(QRectF(viewport()->rect()));
}

void DestinationTableView::enterEvent(QEnterEvent *event)
{
    OutlineView::enterEvent(event);
    hoverEntered();
}

void DestinationTableView::leaveEvent(QEvent *event)
{
    OutlineView::leaveEvent(event);
    hoverExited();
}

void DestinationTableView::mousePressEvent(QMouseEvent *event)
{
    OutlineView::mousePressEvent(event);
    if (canOpenPanel && event->button() == Qt::LeftButton)
        openPanel();
}

void DestinationTableView::dragEnterEvent(QDragEnterEvent *event)
{
    handleDragEnter(event);
}

void DestinationTableView::dragMoveEvent(QDragMoveEvent *event)
{
    handleDragMove(event);
}

void DestinationTableView::dragLeaveEvent(QDragLeaveEvent *)
{
    handleDragLeave();
}

void DestinationTableView::dropEvent(QDropEvent *event)
{
    handleDrop(event);
}
