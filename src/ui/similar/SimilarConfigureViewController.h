#pragma once

#include "ui/clean/ConfigureSheetViewController.h"

#include <QPointer>

class QComboBox;

// The similarity settings window's content: the largest difference at
// which two pictures count as similar, picked from a menu of numbers. The
// value lives for this run only; every launch starts again from 5.
class SimilarConfigureViewController : public ConfigureSheetViewController
{
    Q_OBJECT
public:
    explicit SimilarConfigureViewController(QWidget *parent = nullptr);

    QPointer<QComboBox> sortPopBtn;

    virtual void setSort();
    virtual void sortAction(QObject *sender);
    // An item's title as a threshold: a whole decimal number, else 3.
    static int thresholdOf(const QString &title);

protected:
    void loadControls() override;
    void layoutControls(int w, int h) override;
    void showContents() override;
};
