#pragma once

#include "ui/kit/Button.h"

// The application's three-state check box: it shows its check mark as one
// of three bundle pictures chosen by its state (1 "On", 0 "Off", -1 "Mix").
// A click advances the state by the platform's three-state cycle (on ->
// off -> mixed -> on) and then emits `clicked`; owners that read -1 there
// write 1 back, so a click never leaves a box mixed.
class CheckBtn : public Button
{
    Q_OBJECT
public:
    // Made in code, the box shows no picture until its state is first written.
    explicit CheckBtn(QWidget *parent = nullptr);

    QString onStateImage;
    QString offStateImage;
    QString mixedStateImage;

    int state() const { return m_state; }
    // Every write, also of the value held, shows the state's picture.
    virtual void setState(int state);
    // The picture of the current state; another state value keeps the
    // picture, a missing image leaves the box without one.
    virtual void updateStatePicture();
    // For boxes a scene builds with a stored state: shows its picture at once.
    virtual void awakeFromNib();

protected:
    void nextCheckState() override;

private:
    int m_state = 0;
};
