/*
 * Keeps a three-valued state beside the button's own checked flag: setState writes both and then
 * picks the picture, and a click arrives there through nextCheckState.
 */
#include "ui/kit/CheckBtn.h"

#include "ui/kit/Images.h"

CheckBtn::CheckBtn(QWidget *parent)
    : Button(parent), onStateImage(QStringLiteral("On")), offStateImage(QStringLiteral("Off")),
      mixedStateImage(QStringLiteral("Mix"))
{
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(18, 18));
}

void CheckBtn::setState(int state)
{
    m_state = state;
    // Blocks the toggled signal that setChecked would emit, so a state written by code is not
    // reported as a change. Mixed (-1) counts as unchecked.
    const QSignalBlocker quiet(this);
    setChecked(state == 1);
    updateStatePicture();
}

void CheckBtn::updateStatePicture()
{
    QString name;
    switch (m_state) {
    case 1: name = onStateImage; break;
    case 0: name = offStateImage; break;
    case -1: name = mixedStateImage; break;
    default: return;
    }
    setImage(Images::named(name));
}

void CheckBtn::awakeFromNib()
{
    updateStatePicture();
}

void CheckBtn::nextCheckState()
{
    switch (m_state) {
    case 1: setState(0); break;
    case 0: setState(-1); break;
    default: setState(1); break;
    }
}
