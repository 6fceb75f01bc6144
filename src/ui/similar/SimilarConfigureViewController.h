#pragma once

#include "ui/shell/LanguageObserver.h"
#include "ui/shell/ViewController.h"

#include <QPointer>
#include <QVariantMap>

class QComboBox;
class QLabel;
class View;

// The similarity settings window's content: the largest difference at
// which two pictures count as similar, picked from a menu of numbers. The
// value lives for this run only; every launch starts again from 5.
class SimilarConfigureViewController : public ViewController
{
    Q_OBJECT
public:
    explicit SimilarConfigureViewController(QWidget *parent = nullptr);

    QPointer<View> topView;
    QPointer<QLabel> topTitleTextField;
    QPointer<QComboBox> sortPopBtn;
    QPointer<View> bottomView;
    QPointer<QLabel> bottomDescTextField;

    void viewWillAppear() override;
    virtual void SwitchLanguage(const QVariantMap &notification);
    virtual void setSort();
    virtual void sortAction(QObject *sender);
    // An item's title as a threshold: a whole decimal number, else 3.
    static int thresholdOf(const QString &title);

protected:
    void loadView() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutViews();
    LanguageObserver m_language;
};
