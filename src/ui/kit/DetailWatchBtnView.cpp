/*
 * Previews a URL in the shared panel or reveals it in the file manager. A clicked preview widget
 * registers itself as the panel's source and delegate, and then answers the panel's questions with
 * its one `path`. Its destructor has to withdraw it from the panel again.
 */
#include "ui/kit/DetailWatchBtnView.h"

#include "core/Service.h"
#include "platform/Workspace.h"
#include "ui/kit/UIUtil.h"

namespace pathaction {

void preview(PreviewPanelDataSource *source, PreviewPanelDelegate *delegate, QObject *sender)
{
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    if (!panel)
        return;
    // Both are set before the panel comes forward, so it appears with the new item's source in
    // place.
    panel->setDelegate(delegate);
    panel->setDataSource(source);
    panel->makeKeyAndOrderFront(sender);
}

void reveal(const QUrl &url)
{
    const auto tell = [](bool shown) {
        if (!shown)
            UIUtil::showOpenFileFail();
    };
    if (!Workspace::selectFile(Service::handleURLToString(url), {}, tell))
        tell(false);
}

void forget(const void *widget)
{
    // Asks for an existing panel, so that destroying a widget does not create one.
    if (PreviewPanel *panel = PreviewPanel::existingPanel())
        panel->forget(widget);
}

} // namespace pathaction

PathPreviewSource::~PathPreviewSource()
{
    // The two bases lie at different addresses in the object, and forget takes an untyped pointer,
    // so each base needs its own cast and call.
    pathaction::forget(static_cast<PreviewPanelDataSource *>(this));
    pathaction::forget(static_cast<PreviewPanelDelegate *>(this));
}

int PathPreviewSource::numberOfPreviewItems(PreviewPanel *)
{
    return 1;
}

QUrl PathPreviewSource::previewItemAt(PreviewPanel *, int)
{
    return path;
}

void PathPreviewSource::showPreview(QObject *sender)
{
    pathaction::preview(this, this, sender);
}

DetailWatchBtnView::DetailWatchBtnView(QWidget *parent) : PointingHand<Button>(parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { mouseDown(); });
}

void DetailWatchBtnView::mouseDown()
{
    showPreview(this);
}

DetailTitleTextField::DetailTitleTextField(QWidget *parent) : ClickableTextField(parent) {}

void DetailTitleTextField::mouseDown()
{
    showPreview(this);
}
