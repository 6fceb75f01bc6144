#pragma once

#include "ui/kit/Button.h"
#include "ui/kit/PointingHand.h"

// The ordinary buttons' pointer feedback: the pointing hand while the
// pointer is over them, the arrow when it leaves; the home and back buttons
// also show the hover twin of their image ("cHome", "cBack").

// The main action buttons of the overview and scan screens and the main
// window's page buttons.
class BtnView : public PointingHand<Button>
{
    Q_OBJECT
public:
    explicit BtnView(QWidget *parent = nullptr);
};

// The home buttons of the scan, result and tool screens.
class HomeBackView : public Button
{
    Q_OBJECT
public:
    explicit HomeBackView(QWidget *parent = nullptr);

protected:
    void mouseEntered() override;
    void mouseExited() override;
};

// The back button of the system-junk result screen.
class NewBackBtnView : public Button
{
    Q_OBJECT
public:
    explicit NewBackBtnView(QWidget *parent = nullptr);

protected:
    void mouseEntered() override;
    void mouseExited() override;
};

// The NTFS tool's write, flash, unmount and install buttons.
class WatchBtnView : public PointingHand<Button>
{
    Q_OBJECT
public:
    explicit WatchBtnView(QWidget *parent = nullptr);
};
