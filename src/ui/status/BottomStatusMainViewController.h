#pragma once

#include "core/SwitchLanguageService.h"
#include "engines/metrics/SystemStatusService.h"
#include "ui/shell/DarkBottomProtocol.h"
#include "ui/shell/SuperViewController.h"

#include <QPointer>
#include <QTimer>

class QLabel;
class StatusRingView;
class StatusTableView;

// The main window's status page: the machine's names, the processor, memory
// and disk sections (ring chart and table, every 3 s) and the battery line
// (every 5 s), refreshed only while the page is shown and its window is not
// minimized.
class BottomStatusMainViewController : public SuperViewController,
                                       public DarkBottomProtocol,
                                       public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    explicit BottomStatusMainViewController(QWidget *parent = nullptr);

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;
    void setDrakTopShadowView() override;
    void SwitchLanguage() override;

    void setView();
    void setCPU();
    void setMemory();
    void setDisk();
    void setBattery();

    struct Section {
        QWidget *card = nullptr;
        StatusRingView *ring = nullptr;
        StatusTableView *table = nullptr;
    };
    Section cpu, memory, disk;
    QLabel *computerImageView = nullptr;
    QLabel *computerName = nullptr;
    QLabel *computerDesc = nullptr;
    QLabel *batteryImageView = nullptr;
    QLabel *batteryTextField = nullptr;
    QPointer<QTimer> cpuTimer, memoryTimer, diskTimer, batteryTimer;
    bool showBattery = true;
    QWidget *darkTopShadowView() const { return m_darkTopShadowView; }

protected:
    void loadView() override;
    // A minimized window hides and shows its pages spontaneously.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Section makeSection(const QString &name);
    void refresh(Section &section, const QList<StatusRow> &rows, const QString &titleKey);
    void startTimers();
    void stopTimers();
    void layoutSections();

    QWidget *m_darkTopShadowView = nullptr;
};
