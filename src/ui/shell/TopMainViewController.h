#pragma once

#include "core/FeatureInfo.h"
#include "core/SwitchLanguageService.h"
#include "ui/shell/SuperViewController.h"
#include "ui/shell/SwipeTracker.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QPointF>

#include "ui/kit/BtnView.h"
class QLabel;

// The main window's top bar: the logo, the product name and one button per
// module of the registry. The button of the page shown is selected (its "c"
// image, the selected title style and a short bar under it); pressing
// another, or a flick, slides the pages to that module's page.
class TopMainViewController : public SuperViewController, public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    struct ModuleButton {
        QPointer<BtnView> button;
        QPointer<QWidget> bar;
        ModuleInfoRef module;
    };

    explicit TopMainViewController(QWidget *parent = nullptr);

    QWidget *featureCustomView() const { return m_featureCustomView; }
    QWidget *transitView() const { return m_transitView; }
    BtnView *logoBtn() const { return m_logoBtn; }
    QLabel *productName() const { return m_productName; }
    const QMap<qint64, ModuleButton> &btnArray() const { return m_btnArray; }
    qint64 currentBtnFinder() const { return m_currentBtnFinder; }

    void viewWillAppear() override;
    void setView();
    void setTopBtn();
    void updateWindowStyleView();
    void btnEvent(QObject *sender);
    // Queued on the main thread: moves the selection, then switches the page.
    void updateBtn(qint64 oldFinder, qint64 newFinder);
    void convertToNewView(qint64 oldFinder, qint64 newFinder);
    void SwitchLanguage() override;

    // The flick rule of the main window: a negative horizontal delta moves to
    // the next module, anything else to the previous one, wrapping around.
    void swipe(double horizontalDelta);

    // Origin of button `bi` of `bcount` in a container whose half width is
    // `halfWidth`, with y counted up from the container's bottom.
    static QPointF calculateFrame(int bi, int bcount, double halfWidth);
    // Width of the title in the theme entry's font; 45 when that font is missing.
    static double getLabelWidth(const QString &title, const QString &uiname);
    // The module buttons' container is this wide for `moduleCount` modules.
    static int featureCustomWidth(int moduleCount);

    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonHeight = 63;
    static constexpr int kContainerHeight = 75;
    static constexpr int kBarHeight = 80;

    // Light: white with the transit strip; dark: the theme's gradient.
    bool hasDarkBackground() const { return m_darkBackground; }

protected:
    void loadView() override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void styleTitle(const ModuleButton &entry, bool selected);
    // The button's font and picture and the bar under it, chosen or not.
    void showChosen(const ModuleButton &entry, bool chosen);
    void placeContainer();

    QWidget *m_featureCustomView = nullptr;
    QWidget *m_transitView = nullptr;
    BtnView *m_logoBtn = nullptr;
    QLabel *m_productName = nullptr;
    QMap<qint64, ModuleButton> m_btnArray;
    qint64 m_currentBtnFinder = 0;
    bool m_darkBackground = false;
    QList<QColor> m_gradient;
    SwipeTracker m_swipe;
};
