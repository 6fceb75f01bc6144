#pragma once

#include "ui/clean/ConfigureSheetViewController.h"

#include <QPointer>

class BtnView;
class QLineEdit;
class View;

// The duplicate settings window's content: the minimum size of a file the
// duplicate scan looks at, in KiB. Only a whole number from 0 to
// DuplicateService::maxLimitSize() is stored (blanks around it are
// dropped); anything else gets the "Fail" dialog and the window stays open.
class DuplicateConfigureViewController : public ConfigureSheetViewController
{
    Q_OBJECT
public:
    explicit DuplicateConfigureViewController(QWidget *parent = nullptr);

    QPointer<QLineEdit> bottomEnterValueTextField;
    QPointer<BtnView> bottomOKBtn;
    QPointer<View> okBtnBg;

    virtual void saveAndCloseAction();
    virtual bool isPurnInt(const QString &string);

protected:
    void loadControls() override;
    void layoutControls(int w, int h) override;
    void showContents() override;
};
