#pragma once

#include "ui/kit/OutlineView.h"
#include "ui/kit/View.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;

// Told of the files dropped on a drop target or chosen in its open panel.
class DestinationViewDelegate
{
public:
    virtual ~DestinationViewDelegate() = default;
    virtual void processURL(const QList<QUrl> &urls) = 0;
};

// What both drop targets share: the flags their owner sets, the types they
// accept, the highlight while a drag is over them, the drop (the first
// dropped file only) and the open panel a click shows.
class DropTargetBehaviour
{
public:
    virtual ~DropTargetBehaviour() = default;

    const double lineWidth = 5.0;
    bool canChooseFile = false;
    bool canCHooseFolder = true;
    bool canOpenPanel = true;

    bool isReceivingDrag() const { return m_receivingDrag; }
    // Every assignment repaints, whether the value changes or not.
    void setIsReceivingDrag(bool receiving);

    // Plain text and URL lists: what a file manager's drag carries.
    static QStringList acceptableTypes();
    // The first local file a drag carries, if any (its file-name list).
    static std::optional<QUrl> droppedFile(const QMimeData *data);

    // Accepts drags of these types from now on.
    void registerForDraggedTypes(const QStringList &types);
    QStringList registeredDraggedTypes() const { return m_registered; }
    // Registers the acceptable types.
    virtual void setup();

protected:
    virtual QWidget *targetWidget() = 0;
    virtual DestinationViewDelegate *targetDelegate() const = 0;

    // A drag of a registered type is taken (for a copy) and shows the border.
    void handleDragEnter(QDragEnterEvent *event);
    void handleDragMove(QDragMoveEvent *event);
    void handleDragLeave();
    // The first dropped file goes to the delegate; a drop without one is
    // refused and the delegate hears nothing. Either way the border goes.
    void handleDrop(QDropEvent *event);
    void openPanel();
    void drawHighlight(QPainter &painter) const;
    void hoverEntered();
    void hoverExited();

private:
    bool m_receivingDrag = false;
    QStringList m_registered;
};

// A transparent area onto which the user drops a file, or which the user
// clicks to choose a file or folder; either way the URLs go to the owner
// through its delegate. The owner sets itself as delegate, sets the flags
// and registers the view for drags each time its screen is shown.
class DestinationView : public View, public DropTargetBehaviour
{
    Q_OBJECT
public:
    explicit DestinationView(QWidget *parent = nullptr);

    DestinationViewDelegate *delegate = nullptr;

    // What an interface file's loading would do: a clear layer.
    virtual void awakeFromNib();

protected:
    QWidget *targetWidget() override { return this; }
    DestinationViewDelegate *targetDelegate() const override { return delegate; }

    void draw(QPainter &painter, const QRectF &dirtyRect) override;
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The same drop target on an outline list; a click anywhere in the list
// first does what the list does with it, then opens the panel.
class DestinationTableView : public OutlineView, public DropTargetBehaviour
{
    Q_OBJECT
public:
    explicit DestinationTableView(QWidget *parent = nullptr);

    // The highlight's width, not the frame's.
    using DropTargetBehaviour::lineWidth;
    DestinationViewDelegate *destinationDelegate = nullptr;

protected:
    QWidget *targetWidget() override { return this; }
    DestinationViewDelegate *targetDelegate() const override { return destinationDelegate; }

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
