#pragma once

#include "ui/kit/AttributedString.h"
#include "ui/kit/HoverTracking.h"
#include "ui/kit/LayerBacked.h"

#include <QToolButton>

#include <memory>

class ButtonCell;

// The kit's push button: an image and a title laid out by the image
// position, drawn by its cell (which subclasses replace to move the bezel,
// the image or the title), over an optional backing layer.
class Button : public HoverTracking<QToolButton>, public LayerBacked
{
    Q_OBJECT
public:
    // The platform's bezel style numbers.
    enum class BezelStyle {
        Rounded = 1,
        RegularSquare = 2,
        ShadowlessSquare = 6,
        Circular = 7,
        TexturedSquare = 8,
        SmallSquare = 10,
        TexturedRounded = 11,
        RoundRect = 12,
        Recessed = 13,
    };
    // The platform's image positions.
    enum ImagePosition {
        NoImage = 0,
        ImageOnly = 1,
        ImageLeft = 2,
        ImageRight = 3,
        ImageBelow = 4,
        ImageAbove = 5,
        ImageOverlaps = 6
    };

    explicit Button(QWidget *parent = nullptr);
    ~Button() override;

    ButtonCell *cell() const { return m_cell.get(); }
    void setCell(std::unique_ptr<ButtonCell> cell);

    // The title with its attributes; a plain title set later through
    // setText shows in the button's own font and colour.
    AttributedString attributedTitle() const;
    void setAttributedTitle(const AttributedString &title);

    QIcon image() const { return icon(); }
    void setImage(const QIcon &image) { setIcon(image); }

    BezelStyle bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(BezelStyle style);
    bool isBordered() const { return m_bordered; }
    void setBordered(bool bordered);
    int imagePosition() const;
    void setImagePosition(int position);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void layerChanged() override { update(); }

private:
    std::unique_ptr<ButtonCell> m_cell;
    AttributedString m_attributedTitle;
    bool m_hasAttributedTitle = false;
    BezelStyle m_bezelStyle = BezelStyle::Rounded;
    bool m_bordered = false;
};
