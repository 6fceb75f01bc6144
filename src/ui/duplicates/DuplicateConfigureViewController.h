#pragma once

#include "ui/shell/LanguageObserver.h"
#include "ui/shell/ViewController.h"

#include <QPointer>
#include <QVariantMap>

class BtnView;
class QLabel;
class QLineEdit;
class View;

// The duplicate settings window's content: the minimum size of a file the
// duplicate scan looks at, in KiB. Only a whole number from 0 to
// DuplicateService::maxLimitSize() is stored (blanks around it are
// dropped); anything else gets the "Fail" dialog and the window stays open.
class DuplicateConfigureViewController : public ViewController
{
    Q_OBJECT
public:
    explicit DuplicateConfigureViewController(QWidget *parent = nullptr);

    QPointer<View> topView;
    QPointer<QLabel> topTitleTextField;
    QPointer<View> bottomView;
    QPointer<QLabel> bottomDescTextField;
    QPointer<QLineEdit> bottomEnterValueTextField;
    QPointer<BtnView> bottomOKBtn;
    QPointer<View> okBtnBg;

    void viewWillAppear() override;
    virtual void SwitchLanguage(const QVariantMap &notification);
    virtual void saveAndCloseAction();
    virtual bool isPurnInt(const QString &string);

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    LanguageObserver m_language;
};
