#pragma once

#include "ui/kit/Button.h"
#include "ui/kit/PointingHand.h"
#include "ui/kit/PreviewPanel.h"

#include <QLabel>
#include <QUrl>

// Widgets of list rows and screens that preview one item in the shared
// preview panel when clicked. They show the pointing hand while the
// pointer is over them. The owner sets `path` each time it fills the row.

// The panel's source and delegate for one item: the preview widgets' share.
class PathPreviewSource : public PreviewPanelDataSource, public PreviewPanelDelegate
{
public:
    ~PathPreviewSource() override;

    QUrl path;

    // One item, `path`, whatever the panel and index.
    int numberOfPreviewItems(PreviewPanel *panel) override;
    QUrl previewItemAt(PreviewPanel *panel, int index) override;

protected:
    // Makes this source the shared panel's source and delegate and shows it.
    void showPreview(QObject *sender);
};

// The preview button.
class DetailWatchBtnView : public PointingHand<Button>, public PathPreviewSource
{
    Q_OBJECT
public:
    explicit DetailWatchBtnView(QWidget *parent = nullptr);

protected:
    // What a click does.
    virtual void mouseDown();
};

// The title field of an item row.
class DetailTitleTextField : public ClickableTextField, public PathPreviewSource
{
    Q_OBJECT
public:
    explicit DetailTitleTextField(QWidget *parent = nullptr);

protected:
    void mouseDown() override;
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
