#pragma once

#include "ui/kit/RelayoutOnResize.h"
#include "ui/shell/LanguageObserver.h"
#include "ui/shell/ViewController.h"

#include <QPointer>
#include <QVariantMap>

class QLabel;
class View;

// The content of a finder's small settings window: a title strip on the
// top, and below it on the list gradient a description over the finder's
// own control. The sheet follows the language while it is shown; a finder
// adds its control, places it and fills in the texts.
class ConfigureSheetViewController : public RelayoutOnResize<ViewController, 360, 200>
{
    Q_OBJECT
public:
    explicit ConfigureSheetViewController(QWidget *parent = nullptr);

    QPointer<View> topView;
    QPointer<QLabel> topTitleTextField;
    QPointer<View> bottomView;
    QPointer<QLabel> bottomDescTextField;

    void viewWillAppear() override;
    virtual void SwitchLanguage(const QVariantMap &notification);

protected:
    void buildViews() override;
    void layoutViews(int w, int h) override;

    // The finder's control, made on `bottomView`.
    virtual void loadControls() = 0;
    // The description and the control in a sheet of `w` x `h`.
    virtual void layoutControls(int w, int h) = 0;
    // The control's value and the texts, in the current language.
    virtual void showContents() = 0;

private:
    LanguageObserver m_language;
};
