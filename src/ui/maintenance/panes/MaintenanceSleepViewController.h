#pragma once

#include "ui/maintenance/panes/MaintenancePane.h"

#include <QStringList>

class QLabel;
class QSlider;

// The keep-awake pane: a ten-step slider chooses how long the computer stays
// awake; the workspace's button starts and stops the run (KeepAwake).
class MaintenanceSleepViewController : public MaintenancePane
{
    Q_OBJECT
public:
    explicit MaintenanceSleepViewController(QWidget *parent = nullptr);

    // True while a keep-awake run this pane started is in force (one for the application).
    static bool isSleep();
    // Starts keep-awake for the chosen duration; false (nothing started) when none is chosen.
    bool sleepAction(QObject *sender);
    void stopSleepAction(QObject *sender);
    // The slider's action: its value (0-9) chooses the next run's duration.
    void SleepAction(int value);
    void setView() override;

    // The slider's seconds for each value; 0 ("Never") starts nothing.
    static qint64 secondsForValue(int value);
    static const QStringList &tickMask();
    static const QStringList &featureInfo();
    qint64 sleepIntTimer() const { return m_sleepIntTimer; }

    QLabel *activeTextField = nullptr;
    QLabel *descTitletextField = nullptr;
    QWidget *descCustomView = nullptr;
    QWidget *dropCustomView = nullptr;
    QSlider *sleepSilder = nullptr;
    QWidget *sleepTickMaskCustomView = nullptr;

signals:
    // The keep-awake tool ended (time-out, stop or failure): the workspace refreshes its bar.
    void sleepEnded();

protected:
    void loadView() override;
    void layoutPane() override;

private:
    static void tellFailures();

    qint64 m_sleepIntTimer = 0;
};
