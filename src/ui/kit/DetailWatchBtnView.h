#pragma once

#include "ui/kit/Button.h"
#include "ui/kit/HoverTracking.h"
#include "ui/kit/PreviewPanel.h"

#include <QLabel>
#include <QUrl>

// Widgets of list rows and screens that preview one item in the shared
// preview panel when clicked. They show the pointing hand while the
// pointer is over them. The owner sets `path` each time it fills the row.

// The preview button.
class DetailWatchBtnView : public Button, public PreviewPanelDataSource, public PreviewPanelDelegate
{
    Q_OBJECT
public:
    explicit DetailWatchBtnView(QWidget *parent = nullptr);
    ~DetailWatchBtnView() override;

    QUrl path;

    int numberOfPreviewItems(PreviewPanel *panel) override;
    QUrl previewItemAt(PreviewPanel *panel, int index) override;

protected:
    // What a click does: make this widget the panel's source and show it.
    virtual void mouseDown();
    void mouseEntered() override;
    void mouseExited() override;
};

// The title field of an item row.
class DetailTitleTextField : public HoverTracking<QLabel>, public PreviewPanelDataSource, public PreviewPanelDelegate
{
    Q_OBJECT
public:
    explicit DetailTitleTextField(QWidget *parent = nullptr);
    ~DetailTitleTextField() override;

    QUrl path;

    int numberOfPreviewItems(PreviewPanel *panel) override;
    QUrl previewItemAt(PreviewPanel *panel, int index) override;

protected:
    virtual void mouseDown();
    void mousePressEvent(QMouseEvent *event) override;
    void mouseEntered() override;
    void mouseExited() override;
};

namespace pathaction {

// Makes `source` the shared panel's data source and delegate and brings
// the panel forward.
void preview(PreviewPanelDataSource *source, PreviewPanelDelegate *delegate, QObject *sender);
// Shows the URL's file in the file manager; tells the user when it cannot.
void reveal(const QUrl &url);
// Lets the shared panel (when made) drop a source or delegate that goes away.
void forget(const void *widget);

} // namespace pathaction
