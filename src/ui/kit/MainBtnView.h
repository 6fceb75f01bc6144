#pragma once

#include "ui/kit/Button.h"
#include "ui/kit/ButtonCell.h"
#include "ui/kit/Layer.h"
#include "ui/kit/MyUI.h"

#include <QPointer>

#include <functional>
#include <optional>

class View;

// The large feature button of the home grids: the feature's image above its
// title. While the pointer is over it, it shows the selected look (the
// selected gradient on its shadow view, the "c" twin of its image, its
// title in the selected font); when the pointer leaves, the unselected
// look. Each look is built once and kept until `updateCellView`.
class MainBtnView : public Button
{
    Q_OBJECT
public:
    explicit MainBtnView(QWidget *parent = nullptr);

    QPointF startPoint{0, 1};
    QPointF endPoint{0, 0};
    QString imageName;
    std::function<void()> clickEvent;
    QPointer<View> btnShadowView;

    std::optional<GradientLayer> enterLayer;
    std::optional<QIcon> cImage;
    std::optional<AttributedString> enterBtnAttri;
    std::optional<GradientLayer> exitedLayer;
    std::optional<QIcon> oImage;
    std::optional<AttributedString> exitedBtnAttri;

    // The current title in the entry's colour and font, centred.
    virtual AttributedString getEnterBtn(const MyUI &myui);
    // Rebuilds the six cached looks from the current theme, image name and
    // title; what is shown changes at the next enter or exit.
    virtual void updateCellView();

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GradientLayer makeLayer(const QString &key) const;
    void showLayer(const GradientLayer &layer);
    bool m_pressed = false;
};

// The home button's cell: the image always at (45, 23) of the button, the
// title eight points lower than the layout puts it.
class MainbtnCellView : public ButtonCell
{
public:
    QRectF drawImage(QPainter &painter, const QIcon &image, const QRectF &frame, Button *controlView) override;
    QRectF drawTitle(QPainter &painter, const AttributedString &title, const QRectF &frame,
                     Button *controlView) override;
};
