#pragma once

#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/SuperViewController.h"

class QWidget;

// An empty page or screen standing for one that a later part of the
// application supplies: it paints the page background and the top shadow
// strip that every page shows in the dark appearance.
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

// An empty screen for the content of a window that a later part supplies.
class PlaceholderScreen : public ViewController
{
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &sceneName, QWidget *parent = nullptr);
};
