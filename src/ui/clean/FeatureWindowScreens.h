#pragma once

#include "core/CleanWindowControllerProtocol.h"
#include "core/SwitchLanguageService.h"
#include "ui/shell/TabViewController.h"

#include <QPointer>

#include <optional>

class Button;
class QLabel;
class QMouseEvent;
class QResizeEvent;
class QSplitter;
class View;
class ViewController;

// What the cleaning feature windows and the toolkit windows share, once for
// both families: `Super` is the family's screen base, `Root` its root
// screen, `Protocol` what its screens ask of the window. The definitions
// are in FeatureWindowScreensImpl.h, instantiated next to each family's
// classes.

// The window's own copy of its feature record and module.
template <class Protocol>
class FeatureWindowRecord : public Protocol
{
public:
    QObject *windowController() const override { return m_windowController; }
    void setWindowController(QObject *controller) override { m_windowController = controller; }
    std::optional<FeatureInfo> featureInfo() const override { return m_featureInfo; }
    void setFeatureInfo(std::optional<FeatureInfo> feature) override { m_featureInfo = std::move(feature); }
    ModuleInfoRef modelInfo() const override { return m_modelInfo; }
    void setModelInfo(ModuleInfoRef module) override { m_modelInfo = std::move(module); }

protected:
    QObject *m_windowController = nullptr;

private:
    std::optional<FeatureInfo> m_featureInfo;
    ModuleInfoRef m_modelInfo;
};

// The content of a feature window: its top bar (child 0) and the tab
// controller of its screens (child 1) in the two panes of a split view. It
// gives the window the title-less look and names it after the feature and
// the edition's product; the window manager draws that title, so it
// follows the language.
template <class Super>
class FeatureWindowRoot : public Super, public SwitchLanguageProtocol
{
public:
    // Without `top` or `screens` the root holds no children (tests build
    // their own).
    FeatureWindowRoot(ViewController *top, ViewController *screens, QWidget *parent);

    QPointer<QSplitter> splitView;

    void viewWillAppear() override;
    void viewDidAppear() override;
    void setWindowWithoutTitle();
    void SwitchLanguage() override;
    // "<feature title, translated> — <product name>", or the product name
    // alone when the feature cannot be reached.
    QString featureWindowTitle() const;
    static QString featureWindowTitle(const std::optional<FeatureInfo> &feature);

    // Puts `top` over `screens` in a vertical split view filling `root`,
    // both as its child screens; the split view is returned.
    static QSplitter *stackPanes(ViewController *root, ViewController *top, ViewController *screens);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void nameWindow();
};

// The strip across the top of a feature window: the logo and the module's
// title on the module button, on white in the light appearance and on the
// theme's "top_bg_gradual" in the dark one.
template <class Super, class Root>
class FeatureWindowTopBar : public Super, public SwitchLanguageProtocol
{
public:
    explicit FeatureWindowTopBar(QWidget *parent);

    QPointer<Button> logoBtn;
    QPointer<QLabel> productName;
    QPointer<Button> modelBtn;
    Root *rootViewController = nullptr;
    // The bar's backing: white, or the dark gradient.
    QPointer<View> backgroundView;

    void viewWillAppear() override;
    void setTopBtn();
    void updateWindowStyleView();
    void SwitchLanguage() override;

    static constexpr int kHeight = 56;

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBar();
};

// The tab controller of a feature window, below its top bar: it holds the
// window's screens, shows the feature's first screen (`first`) when first
// shown, and makes every later switch between the screens.
template <class Super, class Root>
class FeatureWindowTabs : public TabViewController
{
public:
    using Transition = TabViewController::Transition;

    FeatureWindowTabs(typename Super::statusEnum first, const QString &noFeature, QWidget *parent);

    // The window's root screen, taken from the parent on first appearance.
    Root *rootViewController = nullptr;

    void viewWillAppear() override;
    // Writes the first status for the feature and shows its screen at once.
    void initViewDictonary();
    // Shows tab `toInt` in place of `oldInt`; the selected index changes
    // when the transition has finished.
    void transition(int oldInt, int toInt, Transition option);
    using TabViewController::transition;

private:
    const typename Super::statusEnum m_first;
    // Why the program stops when the window has no feature.
    const QString m_noFeature;
};
