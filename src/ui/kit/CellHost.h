#pragma once

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <memory>

class ListDataSource;
class QAbstractItemView;
class QLabel;

// Row cells for the kit's item views, as a window's interface file would
// provide them: each cell identifier is registered with a factory, and the
// view keeps one cell per identifier that lists fill for every row they
// paint or hand a click to. A click on a control inside a cell goes to that
// control at once (the row is not selected first); the pointer over a cell
// gets the cursor its control asks for.
class CellHost : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;

    explicit CellHost(QAbstractItemView *view);
    ~CellHost() override;

    void registerCellView(const QString &identifier, Factory factory);
    // The view's cell for the identifier, made on first use; null when no
    // cell is registered under it.
    QWidget *makeView(const QString &identifier, QObject *owner);
    // The index the cell holding `view` was last filled for.
    QModelIndex indexForView(const QWidget *view) const;
    QModelIndex hoveredIndex() const { return m_hovered; }
    // Asked before a control inside a row takes a click at once.
    void setResponderCheck(std::function<bool(QWidget *, QEvent *)> check) { m_responderCheck = std::move(check); }

    ListDataSource *dataSource() const;
    // Fills and paints the row of `index`.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index, const QRect &rowRect);
    // Fills the cell of `index` for the rectangle and returns it (or null).
    QWidget *fillCell(const QModelIndex &index, const QRect &rect);

    // What a cell's label shows when painted: its text, cut with an
    // ellipsis where it is wider than the label less a small gutter, so
    // that it never runs into its neighbour. The label keeps its whole text.
    static QString shownText(const QLabel &label);
    static constexpr int kTextGutter = 6;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *controlAt(const QModelIndex &index, const QPoint &viewportPos, QWidget **cell);
    void hoverTo(const QPoint &viewportPos);
    void leaveControl();

    QAbstractItemView *m_view;
    // The filtered viewport, kept apart: its events can arrive while the view
    // is already half destroyed.
    QWidget *m_viewport;
    QSize m_fillSize;
    std::map<QString, Factory> m_factories;
    std::map<QString, std::unique_ptr<QWidget>> m_cells;
    QHash<const QWidget *, QPersistentModelIndex> m_filledFor;
    QPersistentModelIndex m_pressedIndex;
    QPointer<QWidget> m_pressedControl;
    QPersistentModelIndex m_hovered;
    QPointer<QWidget> m_hoveredControl;
    std::function<bool(QWidget *, QEvent *)> m_responderCheck;
};

// Paints each index through the view's cell host and gives rows the height
// their list asks for.
class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    CellDelegate(CellHost *host, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    CellHost *m_host;
};
