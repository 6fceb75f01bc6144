#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/CellHost.h"
#include "ui/kit/ListDataSource.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSet>
#include <QTreeView>
#include <QVariant>

#include <functional>
#include <type_traits>

// What the kit's table and outline views share: the row cells of their
// interface file, the list as model, and the list's say over selection.
template <class Base>
class KitItemView : public Base
{
public:
    explicit KitItemView(QWidget *parent = nullptr) : Base(parent), m_host(new CellHost(this))
    {
        this->setItemDelegate(new CellDelegate(m_host, this));
        m_host->setResponderCheck([this](QWidget *w, QEvent *e) { return validateProposedFirstResponder(w, e); });
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setSelectionMode(QAbstractItemView::SingleSelection);
        this->setEditTriggers(QAbstractItemView::NoEditTriggers);
        this->setFrameShape(QFrame::NoFrame);
        this->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Rows paint their own looks; the platform's highlight never shows.
        QPalette p = this->palette();
        p.setColor(QPalette::Highlight, Qt::transparent);
        p.setColor(QPalette::HighlightedText, p.color(QPalette::Text));
        this->setPalette(p);
        if constexpr (std::is_base_of_v<QTreeView, Base>) {
            QObject::connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
                const QVariant id = identityOf(index);
                if (id.isValid())
                    m_expanded.insert(id.toString());
            });
            QObject::connect(this, &QTreeView::collapsed, this,
                             [this](const QModelIndex &index) { m_expanded.remove(identityOf(index).toString()); });
        }
    }

    void setModel(QAbstractItemModel *model) override
    {
        if (QAbstractItemModel *old = this->model())
            QObject::disconnect(old, &QAbstractItemModel::modelReset, this, nullptr);
        Base::setModel(model);
        m_expanded.clear();
        m_current = QVariant();
        m_currentSelected = false;
        // Connected after the view's own handling, so this runs once the
        // view has forgotten its rows.
        if (model)
            QObject::connect(model, &QAbstractItemModel::modelReset, this, [this] { restoreRows(); });
        if (QItemSelectionModel *selection = this->selectionModel()) {
            QObject::connect(selection, &QItemSelectionModel::currentChanged, this,
                             [this](const QModelIndex &current) { rememberCurrent(current); });
            QObject::connect(selection, &QItemSelectionModel::selectionChanged, this,
                             [this] { rememberCurrent(this->selectionModel()->currentIndex()); });
        }
    }

    // Type-ahead moves the current row as a key would: the list is asked.
    void keyboardSearch(const QString &search) override
    {
        QItemSelectionModel *selection = this->selectionModel();
        const QModelIndex before = this->currentIndex();
        const QItemSelection selectedBefore = selection ? selection->selection() : QItemSelection();
        Base::keyboardSearch(search);
        const QModelIndex now = this->currentIndex();
        if (!selection || !now.isValid() || now == before)
            return;
        if (ListDataSource *source = dataSource()) {
            if (!source->shouldSelectIndex(this, now))
                selection->select(selectedBefore, QItemSelectionModel::ClearAndSelect);
        }
    }

    void registerCellView(const QString &identifier, CellHost::Factory factory)
    {
        m_host->registerCellView(identifier, std::move(factory));
    }
    QWidget *makeView(const QString &identifier, QObject *owner) { return m_host->makeView(identifier, owner); }
    // The index of the row whose cell holds `view` (in a control's action).
    QModelIndex indexForView(const QWidget *view) const { return m_host->indexForView(view); }
    int rowForView(const QWidget *view) const
    {
        const QModelIndex index = indexForView(view);
        return index.isValid() ? index.row() : -1;
    }

    // Shows the list's current rows (lists never redraw by themselves).
    void reloadData()
    {
        if (ListDataSource *source = dataSource())
            source->reloadViews();
        this->viewport()->update();
    }
    void setDataSource(QAbstractItemModel *model) { this->setModel(model); }
    ListDataSource *dataSource() const { return m_host->dataSource(); }
    CellHost *cellHost() const { return m_host; }

    // Whether a control inside a row takes a click at once, without the row
    // being selected first.
    virtual bool validateProposedFirstResponder(QWidget *responder, QEvent *event) = 0;

    // What an empty list shows when a search left it so; empty otherwise.
    QString noResultsText() const
    {
        const ListDataSource *source = dataSource();
        const QAbstractItemModel *model = this->model();
        if (!source || !model || model->rowCount() > 0)
            return {};
        const QString search = source->searchText().trimmed();
        if (search.isEmpty())
            return {};
        return SwitchLanguageService::getLocalString(QStringLiteral("No results for \u201C%1\u201D")).arg(search);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Base::paintEvent(event);
        const QString text = noResultsText();
        if (text.isEmpty())
            return;
        QPainter painter(this->viewport());
        QColor colour = this->palette().color(QPalette::PlaceholderText);
        painter.setPen(colour);
        const QRect area = this->viewport()->rect().adjusted(16, 24, -16, -16);
        const QString shown = QFontMetrics(this->font()).elidedText(text, Qt::ElideMiddle, area.width());
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, shown);
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override
    {
        // The list decides on clicks, drags and keys; a screen that selects
        // a row itself has asked the list already. A drag asks once per row
        // it enters.
        const bool drag = event && event->type() == QEvent::MouseMove && index != this->currentIndex();
        if (index.isValid() && event
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress || drag)) {
            if (ListDataSource *source = dataSource()) {
                if (!source->shouldSelectIndex(const_cast<KitItemView *>(this), index))
                    return QItemSelectionModel::NoUpdate;
            }
        }
        return Base::selectionCommand(index, event);
    }

private:
    QVariant identityOf(const QModelIndex &index) const
    {
        return index.isValid() ? index.data(ListDataSource::IdentityRole) : QVariant();
    }

    void rememberCurrent(const QModelIndex &current)
    {
        m_current = identityOf(current);
        if (!m_current.isValid() && current.isValid())
            m_current = QStringLiteral("#%1").arg(current.row()); // a row with no record: kept by number
        m_currentSelected = current.isValid() && this->selectionModel()->isSelected(current);
    }

    // After a reset: expands again the records that were expanded and makes
    // the record that was current current again, wherever they now sit.
    void restoreRows()
    {
        QAbstractItemModel *model = this->model();
        if (!model)
            return;
        QModelIndex current;
        const QString currentId = m_current.toString();
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            const int rows = model->rowCount(parent);
            for (int row = 0; row < rows; ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                const QVariant id = identityOf(index);
                const QString key = id.isValid() ? id.toString() : QStringLiteral("#%1").arg(row);
                if (!current.isValid() && !currentId.isEmpty() && key == currentId)
                    current = index;
                if constexpr (std::is_base_of_v<QTreeView, Base>) {
                    if (id.isValid() && m_expanded.contains(key)) {
                        this->setExpanded(index, true);
                        walk(index);
                    }
                }
            }
        };
        // Records filtered away keep their expansion for when they return.
        walk(QModelIndex());
        if (current.isValid()) {
            const QItemSelectionModel::SelectionFlags flags = m_currentSelected
                ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                : QItemSelectionModel::NoUpdate;
            this->selectionModel()->setCurrentIndex(current, flags);
        }
    }

    CellHost *m_host;
    QSet<QString> m_expanded;
    QVariant m_current;
    bool m_currentSelected = false;
};
