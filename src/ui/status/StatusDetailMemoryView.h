#pragma once

#include "engines/metrics/Battery.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The popover's round battery gauge: water at the charge's level, two
// drifting waves, colours in four bands. Its animation (every 0.05 s) and
// level (every 1 s) timers run only while it is on screen.
class StatusDetailMemoryView : public QWidget
{
    Q_OBJECT
public:
    explicit StatusDetailMemoryView(QWidget *parent = nullptr);
    ~StatusDetailMemoryView() override;

    // Charge in percent plus 4, at most 100; 4 without a charge figure.
    static double levelFor(std::optional<double> ratio);
    // 0 below 20, 1 below 40, 2 below 80, 3 from 80.
    static int bandFor(double level);

    void updateHeight();
    void getCurrentWave();
    double level() const { return m_level; }
    int band() const { return bandFor(m_level); }
    // The words in the gauge: the charge, or that there is no battery.
    QString shownText() const;
    QTimer *waveTime() const { return m_waveTime; }
    QTimer *batteryTimer() const { return m_batteryTimer; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void stopTimers();

    Battery m_battery;
    bool m_batteryOpen = false;
    bool m_batteryTried = false;
    QPointer<QTimer> m_waveTime;
    QPointer<QTimer> m_batteryTimer;
    double m_level = 34.0; // the water line starts 30 points up (level - 25) until the first reading
    double m_offset = 300.0;
    double m_offsetT = 0.0;
};
