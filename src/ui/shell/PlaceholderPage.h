#pragma once

#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/SuperViewController.h"

class QWidget;

// The empty page a scene shows until its feature module registers its own
// page under the same name (registerAllScenes()): it paints the page
// background and the top shadow strip every page shows in the dark
// appearance.
class PlaceholderPage : public SuperViewController, public DarkBottomProtocol
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &sceneName, QWidget *parent = nullptr);

    void viewWillAppear() override;
    void setDrakTopShadowView() override;

    QWidget *topShadowView() const { return m_shadow; }

protected:
    void loadView() override;

private:
    QWidget *m_shadow = nullptr;
};

// The empty screen a window's content scene shows until its feature module
// registers its own.
class PlaceholderScreen : public ViewController
{
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &sceneName, QWidget *parent = nullptr);
};
