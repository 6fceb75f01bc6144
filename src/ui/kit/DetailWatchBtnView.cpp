#include "ui/kit/DetailWatchBtnView.h"

#include "core/Service.h"
#include "platform/Workspace.h"
#include "ui/kit/UIUtil.h"

#include <QMouseEvent>

namespace pathaction {

void preview(PreviewPanelDataSource *source, PreviewPanelDelegate *delegate, QObject *sender)
{
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    if (!panel)
        return;
    panel->setDelegate(delegate);
    panel->setDataSource(source);
    panel->makeKeyAndOrderFront(sender);
}

void reveal(const QUrl &url)
{
    if (!Workspace::selectFile(Service::handleURLToString(url)))
        UIUtil::showOpenFileFail();
}

void forget(const void *widget)
{
    if (PreviewPanel *panel = PreviewPanel::existingPanel())
        panel->forget(widget);
}

} // namespace pathaction

DetailWatchBtnView::DetailWatchBtnView(QWidget *parent) : Button(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { mouseDown(); });
}

DetailWatchBtnView::~DetailWatchBtnView()
{
    pathaction::forget(static_cast<PreviewPanelDataSource *>(this));
    pathaction::forget(static_cast<PreviewPanelDelegate *>(this));
}

int DetailWatchBtnView::numberOfPreviewItems(PreviewPanel *)
{
    return 1;
}

QUrl DetailWatchBtnView::previewItemAt(PreviewPanel *, int)
{
    return path;
}

void DetailWatchBtnView::mouseDown()
{
    pathaction::preview(this, this, this);
}

void DetailWatchBtnView::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
}

void DetailWatchBtnView::mouseExited()
{
    setCursor(Qt::ArrowCursor);
}

DetailTitleTextField::DetailTitleTextField(QWidget *parent) : HoverTracking<QLabel>(parent)
{
    setProperty("kitClickable", true);
}

DetailTitleTextField::~DetailTitleTextField()
{
    pathaction::forget(static_cast<PreviewPanelDataSource *>(this));
    pathaction::forget(static_cast<PreviewPanelDelegate *>(this));
}

int DetailTitleTextField::numberOfPreviewItems(PreviewPanel *)
{
    return 1;
}

QUrl DetailTitleTextField::previewItemAt(PreviewPanel *, int)
{
    return path;
}

void DetailTitleTextField::mouseDown()
{
    pathaction::preview(this, this, this);
}

void DetailTitleTextField::mousePressEvent(QMouseEvent *event)
{
    HoverTracking<QLabel>::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        mouseDown();
}

void DetailTitleTextField::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
}

void DetailTitleTextField::mouseExited()
{
    setCursor(Qt::ArrowCursor);
}
