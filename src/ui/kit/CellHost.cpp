/*
 * Paints list rows from ordinary widgets and gives those widgets pointer events, although they are
 * never on screen. One widget per identifier serves all its rows, so painting, hit testing and
 * tool tips each begin with fillCell, which has the list load the row into the widget. An event
 * filter on the viewport finds the row and the control under the pointer and sends that control
 * made-up enter, leave and mouse events. The hovered and pressed rows are kept as persistent
 * indexes, because the widget alone does not tell which row is meant.
 */
#include "ui/kit/CellHost.h"

#include "ui/kit/ListDataSource.h"
#include "ui/kit/TableCellView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>

namespace {

// Widgets other than buttons that act on a click inside a row say so with
// this property.
const char *const kClickable = "kitClickable";

// Disabled widgets do not count, so a click on one is handled as a click on the row. An unset
// property reads as false.
bool isControl(const QWidget *w)
{
    return w && w->isEnabled() && (qobject_cast<const QAbstractButton *>(w) || w->property(kClickable).toBool());
}

void sendEnter(QWidget *w, const QPointF &local)
{
    QEnterEvent enter(local, local, local);
    QCoreApplication::sendEvent(w, &enter);
}

void sendLeave(QWidget *w)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
}

void sendMouse(QWidget *w, QEvent::Type type, const QPointF &local, const QMouseEvent *original)
{
    // Buttons and modifiers come from the real event; only the type and position are new.
    QMouseEvent event(type, local, w->mapToGlobal(local), original->button(), original->buttons(),
                      original->modifiers());
    QCoreApplication::sendEvent(w, &event);
}

// Shows the labels of a cell cut to their widths while it is rendered, and
// puts the whole texts back afterwards (lists and tests read them).
class ElidedLabels
{
public:
    explicit ElidedLabels(QWidget *cell)
    {
        const QList<QLabel *> labels = cell->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            const QString shown = CellHost::shownText(*label);
            if (shown != label->text()) {
                // Only labels that are really cut are saved, so the others get no setText at all.
                m_saved.append({label, label->text()});
                label->setText(shown);
            }
        }
    }
    ~ElidedLabels()
    {
        for (const auto &[label, text] : std::as_const(m_saved)) {
            // The QPointer is null if the label was deleted while the cell was rendered.
            if (label)
                label->setText(text);
        }
    }
    ElidedLabels(const ElidedLabels &) = delete;
    ElidedLabels &operator=(const ElidedLabels &) = delete;

private:
    QList<QPair<QPointer<QLabel>, QString>> m_saved;
};

} // namespace

QString CellHost::shownText(const QLabel &label)
{
    const QString text = label.text();
    // A widget that was never shown also reports itself hidden, as the labels of an unshown cell
    // do. The second attribute picks out those hidden or shown by an explicit call.
    const bool hidden = label.isHidden() && label.testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Wrapped text may use several lines, and cutting rich text could split its markup, so both
    // stay whole.
    if (text.isEmpty() || hidden || label.wordWrap() || label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return text;
    const int indent = label.indent() > 0 ? label.indent() : 0;
    // A contents width of 100 with margin 2 and indent 4 leaves 92, less the gutter. Qt's default
    // indent is negative and counts as 0 here.
    const int width = label.contentsRect().width() - 2 * label.margin() - indent - kTextGutter;
    if (width <= 0)
        return text;
    return label.fontMetrics().elidedText(text, Qt::ElideRight, width);
}

// The view becomes the parent, so the host dies with it; CellDelegate also finds the view through
// parent(). Mouse tracking brings move events with no button held, which hovering needs.
CellHost::CellHost(QAbstractItemView *view) : QObject(view), m_view(view), m_viewport(view->viewport())
{
    m_viewport->installEventFilter(this);
    m_viewport->setMouseTracking(true);
}

CellHost::~CellHost() = default;

void CellHost::registerCellView(const QString &identifier, Factory factory)
{
    // Drops the widget made by an earlier factory, so that the next makeView uses the new one.
    m_cells.erase(identifier);
    m_factories[identifier] = std::move(factory);
}

// Makes the widget on first request and returns the same one from then on, still holding whatever
// row it was last filled with. The host keeps ownership. The result is null if the identifier has
// no factory or the factory yields nothing.
QWidget *CellHost::makeView(const QString &identifier, QObject *)
{
    auto cell = m_cells.find(identifier);
    if (cell == m_cells.end()) {
        const auto factory = m_factories.find(identifier);
        if (factory == m_factories.end() || !factory->second)
            return nullptr;
        std::unique_ptr<QWidget> made(factory->second());
        if (!made)
            return nullptr;
        // A cell is painted into its rows, never shown on its own.
        made->setAttribute(Qt::WA_DontShowOnScreen);
        // Polishing normally happens when a widget is first shown, which does not happen to a
        // cell; without it, style and font could be missing when sizes are measured.
        made->ensurePolished();
        cell = m_cells.emplace(identifier, std::move(made)).first;
    }
    QWidget *view = cell->second.get();
    // m_fillSize is valid only while fillCell runs; calls from elsewhere leave the size alone.
    if (m_fillSize.isValid() && view->size() != m_fillSize) {
        view->resize(m_fillSize);
        if (auto *tableCell = qobject_cast<TableCellView *>(view))
            tableCell->layoutSubviews();
    }
    return view;
}

QModelIndex CellHost::indexForView(const QWidget *view) const
{
    // Climbs from any widget inside a cell to the cell itself and returns the row of its latest
    // fill. In a click handler that is the clicked row, because controlAt refills the cell just
    // before the click.
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        const auto it = m_filledFor.constFind(w);
        if (it != m_filledFor.constEnd())
            return *it;
    }
    return {};
}

ListDataSource *CellHost::dataSource() const
{
    // Null when the view has no model or one of another kind; callers check for that.
    return dynamic_cast<ListDataSource *>(m_view->model());
}

QWidget *CellHost::fillCell(const QModelIndex &index, const QRect &rect)
{
    ListDataSource *source = dataSource();
    if (!source || !index.isValid())
        return nullptr;
    // Cells are sized before the list fills them (see makeView): some
    // lists read the cell's frame while filling.
    m_fillSize = rect.size();
    QWidget *cell = source->cellViewForIndex(m_view, index);
    m_fillSize = QSize();
    if (!cell)
        return nullptr;
    m_filledFor.insert(cell, QPersistentModelIndex(index));
    // Covers cells that the list did not take from makeView, or resized while filling.
    if (cell->size() != rect.size())
        cell->resize(rect.size());
    if (auto *tableCell = qobject_cast<TableCellView *>(cell)) {
        tableCell->layoutSubviews();
        // Hover belongs to the row, but the widget is shared: without the leave, a row painted
        // after the hovered one would keep its hover look.
        if (index == QModelIndex(m_hovered))
            sendEnter(tableCell, QPointF());
        else
            sendLeave(tableCell);
    }
    return cell;
}

void CellHost::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                     const QRect &rowRect)
{
    ListDataSource *source = dataSource();
    if (!source)
        return;
    if (!rowRect.isEmpty()) {
        if (const auto rowView = source->rowViewForIndex(m_view, index))
            rowView->draw(*painter, QRectF(rowRect), option.state & QStyle::State_Selected);
    }
    // The offset of render() is in device coordinates: the viewport may be
    // painted into its window's backing store.
    if (QWidget *cell = fillCell(index, option.rect)) {
        // Lives until the end of this block, so the whole texts return only after render has
        // finished. DrawChildren leaves out the cell's own background, which would cover the
        // row's.
        ElidedLabels elided(cell);
        cell->render(painter, painter->deviceTransform().map(option.rect.topLeft()), QRegion(), QWidget::DrawChildren);
    }
}

QWidget *CellHost::controlAt(const QModelIndex &index, const QPoint &viewportPos, QWidget **cellOut)
{
    const QRect rect = m_view->visualRect(index);
    // The shared widget may hold another row's content and layout, so it is filled before childAt
    // looks at it. Position 120,75 in a row whose rectangle starts at 0,60 becomes 120,15 in the
    // cell.
    QWidget *cell = fillCell(index, rect);
    if (cellOut)
        *cellOut = cell;
    if (!cell)
        return nullptr;
    QWidget *hit = cell->childAt(viewportPos - rect.topLeft());
    // The innermost control wins, and the cell itself is never returned: a click on a label inside
    // a button reaches the button.
    for (QWidget *w = hit; w && w != cell; w = w->parentWidget()) {
        if (isControl(w))
            return w;
    }
    return nullptr;
}

void CellHost::leaveControl()
{
    if (m_hoveredControl)
        sendLeave(m_hoveredControl);
    m_hoveredControl = nullptr;
    m_viewport->unsetCursor();
}

void CellHost::hoverTo(const QPoint &viewportPos)
{
    const QModelIndex index = m_view->indexAt(viewportPos);
    if (index != QModelIndex(m_hovered)) {
        const QModelIndex old = m_hovered;
        // Set before controlAt below, whose fillCell compares the row with m_hovered to choose
        // between enter and leave.
        m_hovered = index;
        const int width = m_viewport->width();
        for (const QModelIndex &i : {old, index}) {
            if (i.isValid()) {
                const QRect r = m_view->visualRect(i);
                m_viewport->update(QRect(0, r.top(), width, r.height()));
            }
        }
    }
    QWidget *control = index.isValid() ? controlAt(index, viewportPos, nullptr) : nullptr;
    // Compares widgets, not rows: going from a button in one row to the same shared button in the
    // next sends no new enter or leave.
    if (control != m_hoveredControl) {
        leaveControl();
        if (control) {
            m_hoveredControl = control;
            sendEnter(control, QPointF());
        }
    }
    // The control is not on screen, so its cursor has to be set on the viewport; the attribute
    // tells whether it has a cursor of its own.
    if (m_hoveredControl && m_hoveredControl->testAttribute(Qt::WA_SetCursor))
        m_viewport->setCursor(m_hoveredControl->cursor());
    else
        m_viewport->unsetCursor();
}

bool CellHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = m_view->indexAt(pos);
        if (!index.isValid() || mouse->button() != Qt::LeftButton)
            break;
        QWidget *control = controlAt(index, pos, nullptr);
        // Breaking off here passes the event on to the view, which then handles the press as one
        // on the row.
        if (!control || (m_responderCheck && !m_responderCheck(control, event)))
            break;
        // A double click is swallowed without recording a press, so the release after it finds no
        // pressed control and causes no second click.
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressedIndex = index;
            m_pressedControl = control;
            // Controls that act on the press itself get it now; buttons act
            // on a release inside them.
            if (!qobject_cast<QAbstractButton *>(control))
                sendMouse(control, QEvent::MouseButtonPress,
                          control->mapFrom(control->window(), pos - m_view->visualRect(index).topLeft()), mouse);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressedControl)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        const QModelIndex index = m_view->indexAt(pos);
        const QPersistentModelIndex pressedIndex = m_pressedIndex;
        QPointer<QWidget> pressed = m_pressedControl;
        // Cleared before the click, whose handler may change the list or cause further events that
        // come back through this filter.
        m_pressedControl = nullptr;
        m_pressedIndex = QPersistentModelIndex();
        // The row is compared as well as the widget, because the same button also stands in other
        // rows: pressing in row 2 and releasing in row 3 does nothing.
        if (index.isValid() && index == QModelIndex(pressedIndex) && controlAt(index, pos, nullptr) == pressed) {
            // Refilling may have deleted the control, in which case both sides above are null; the
            // cast and the check below then do nothing.
            if (auto *button = qobject_cast<QAbstractButton *>(pressed.data()))
                button->click();
            else if (pressed)
                sendMouse(pressed, QEvent::MouseButtonRelease,
                          pressed->mapFrom(pressed->window(), pos - m_view->visualRect(index).topLeft()), mouse);
        }
        // Swallowed wherever the release happens, since the view never saw the press.
        return true;
    }
    case QEvent::MouseMove:
        // A press that went to a control inside a row is no drag across rows.
        if (m_pressedControl && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton))
            return true;
        // Hover stays as it was while the left button is held.
        if (!(static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton))
            hoverTo(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::ToolTip: {
        // A part of a cell with a tool tip of its own (a cut name, a path)
        // shows it; elsewhere the row's tool tip from the list does.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (!index.isValid())
            break;
        const QRect rect = m_view->visualRect(index);
        QWidget *cell = fillCell(index, rect);
        if (!cell)
            break;
        for (QWidget *w = cell->childAt(help->pos() - rect.topLeft()); w && w != cell; w = w->parentWidget()) {
            if (!w->toolTip().isEmpty()) {
                QToolTip::showText(help->globalPos(), w->toolTip(), m_viewport,
                                   w->geometry().translated(rect.topLeft()));
                return true;
            }
        }
        break;
    }
    case QEvent::Leave: {
        leaveControl();
        const QModelIndex old = m_hovered;
        // With no hovered row, the next paint sends the cell a leave and its hover look goes.
        m_hovered = QPersistentModelIndex();
        if (old.isValid())
            m_viewport->update();
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

CellDelegate::CellDelegate(CellHost *host, QObject *parent) : QStyledItemDelegate(parent), m_host(host) {}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Tables paint their row backgrounds here; outlines paint theirs
    // under the whole row before the branches (see OutlineView).
    const bool table = !qobject_cast<const QTreeView *>(m_host->parent());
    // An empty rectangle makes the host skip the row background.
    m_host->paint(painter, option, index, table ? option.rect : QRect());
}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *view = qobject_cast<QAbstractItemView *>(m_host->parent());
    ListDataSource *source = m_host->dataSource();
    // Without a list as its model the row gets height 0. Fractions are rounded, so 24.5 becomes
    // 25.
    const double height = source ? source->rowHeightForIndex(view, index) : 0;
    return QSize(option.rect.width(), qRound(height));
}
