/*
 * Switches a button between a hovered and a resting look and reports left clicks through
 * `clickEvent`. Each look is a gradient, an image and a title kept in optionals, which the enter
 * and exit handlers fill when first needed and `updateCellView` overwrites together. The cell
 * class at the end only moves the places where the base cell draws.
 */
#include "ui/kit/MainBtnView.h"

#include "ui/kit/Images.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"
#include "ui/kit/View.h"

#include <QMouseEvent>

namespace {

const QString kSelectGradual = QStringLiteral("clean_main_btn_select_gradual");
const QString kUnselectGradual = QStringLiteral("clean_main_btn_unselect_gradual");
const QString kSelectFont = QStringLiteral("bottom_selectbotton_font");
const QString kUnselectFont = QStringLiteral("bottom_unselectbotton_font");

std::optional<QIcon> loadImage(const QString &name)
{
    const QIcon icon = Images::named(name);
    // A missing image stays uncached, so the next look tries again.
    return icon.isNull() ? std::nullopt : std::optional<QIcon>(icon);
}

} // namespace

MainBtnView::MainBtnView(QWidget *parent) : Button(parent) {}

AttributedString MainBtnView::getEnterBtn(const MyUI &myui)
{
    // The text is read at this moment, so a title changed later shows its old wording until
    // `updateCellView` runs.
    return UIUtil::getStringAttribute(text(), myui, Qt::AlignHCenter);
}

GradientLayer MainBtnView::makeLayer(const QString &key) const
{
    // The frame is also taken once: after the shadow view is moved or resized, the cached layers
    // keep the earlier geometry until they are rebuilt.
    const QRectF frame = btnShadowView ? QRectF(btnShadowView->geometry()) : QRectF();
    return UIUtil::getLayer(frame, UIInfo::nsGradualColor(key), {0.0, 1.0}, startPoint, endPoint);
}

void MainBtnView::showLayer(const GradientLayer &layer)
{
    if (!btnShadowView)
        return;
    // Rounding and clipping go on a copy, leaving the cached layer as `makeLayer` built it.
    GradientLayer shown = layer;
    shown.masksToBounds = true;
    shown.cornerRadius = 5;
    btnShadowView->setLayer(shown);
}

void MainBtnView::mouseEntered()
{
    setCursor(Qt::PointingHandCursor);
    // Has to come before the next line, which uses `layer()` without a null test.
    setWantsLayer(true);
    layer()->backgroundColor = Qt::transparent;
    if (!enterLayer)
        enterLayer = makeLayer(kSelectGradual);
    showLayer(*enterLayer);
    if (!cImage)
        cImage = loadImage(QStringLiteral("c") + imageName);
    // With no image found the button shows an empty icon, and the next enter looks it up again.
    setImage(cImage.value_or(QIcon()));
    if (!enterBtnAttri)
        enterBtnAttri = getEnterBtn(UIInfo::nsMyUI(kSelectFont));
    setAttributedTitle(enterBtnAttri.value_or(AttributedString{}));
    setBezelStyle(BezelStyle::TexturedSquare);
}

void MainBtnView::mouseExited()
{
    setCursor(Qt::ArrowCursor);
    if (!oImage)
        oImage = loadImage(imageName);
    setImage(oImage.value_or(QIcon()));
    // The pointer may leave before any enter has asked for a layer, hence the test here.
    if (Layer *l = layer()) {
        l->backgroundColor = Qt::transparent;
        update();
    }
    if (!exitedLayer)
        exitedLayer = makeLayer(kUnselectGradual);
    showLayer(*exitedLayer);
    if (!exitedBtnAttri)
        exitedBtnAttri = getEnterBtn(UIInfo::nsMyUI(kUnselectFont));
    setAttributedTitle(exitedBtnAttri.value_or(AttributedString{}));
    setBezelStyle(BezelStyle::TexturedSquare);
}

void MainBtnView::updateCellView()
{
    // Unlike the handlers, this replaces entries that are already filled; call it after changing
    // `startPoint` or `endPoint` too.
    enterLayer = makeLayer(kSelectGradual);
    cImage = loadImage(QStringLiteral("c") + imageName);
    enterBtnAttri = getEnterBtn(UIInfo::nsMyUI(kSelectFont));
    exitedLayer = makeLayer(kUnselectGradual);
    oImage = loadImage(imageName);
    exitedBtnAttri = getEnterBtn(UIInfo::nsMyUI(kUnselectFont));
}

void MainBtnView::mousePressEvent(QMouseEvent *event)
{
    Button::mousePressEvent(event);
    // Any other button clears the flag: left down, right down, left up makes no click.
    m_pressed = event->button() == Qt::LeftButton;
}

void MainBtnView::mouseReleaseEvent(QMouseEvent *event)
{
    Button::mouseReleaseEvent(event);
    // Told of every press, wherever it was released.
    if (m_pressed && event->button() == Qt::LeftButton) {
        // Cleared before the call, so a handler that runs its own event loop does not meet a press
        // already dealt with.
        m_pressed = false;
        // Calling an empty `std::function` would throw, so a button without a handler stays
        // silent.
        if (clickEvent)
            clickEvent();
    }
}

QRectF MainbtnCellView::drawImage(QPainter &painter, const QIcon &image, const QRectF &frame, Button *controlView)
{
    // Only the size of the given frame counts: a 32 by 32 image laid out at (10, 6) is drawn at
    // (45, 23), still 32 by 32.
    return ButtonCell::drawImage(painter, image, QRectF(45, 23, frame.width(), frame.height()), controlView);
}

QRectF MainbtnCellView::drawTitle(QPainter &painter, const AttributedString &title, const QRectF &frame,
                                  Button *controlView)
{
    // The title keeps its size and x; a frame at y 60 is drawn at y 68.
    return ButtonCell::drawTitle(painter, title, frame.translated(0, 8), controlView);
}
