#pragma once

#include "engines/metrics/System.h"

#include <QString>
#include <QWidget>

// What one bar graph of the popover shows after a sample.
struct GraphFigures {
    bool drawn = false;   // false: nothing to show (no battery)
    QString titleKey;     // "CPU", "Memory", "Disk", "Battery"
    QString categoryText; // "4 Core", "16.0 GB", " in Total 512 GB", "2:05"
    double share = 0.0;   // the used bar, 0..1
    QString usedText;
    QString freeTitleKey; // "Available" or "Left"
    QString freeText;
    QString useGradientKey;
    QString freeGradientKey;
};

// A bar graph of the popover: a category line, a used bar over its track
// and two legends. Each redraw samples afresh; the processor's share is
// the load since the graph's sample before, the disk's figures are the
// main volume's as read once per run.
class UsageGraphView : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { CPU, Memory, Disk, Battery };
    explicit UsageGraphView(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // Takes a sample now and repaints with it (nothing once a battery graph
    // has found no battery).
    void redraw();
    const GraphFigures &figures() const { return m_figures; }
    int redraws() const { return m_redraws; }

    static GraphFigures cpuFigures(System &sampler);
    static GraphFigures memoryFigures();
    static GraphFigures diskFigures();
    static GraphFigures batteryFigures();
    // False once any battery graph found no battery; for the rest of the run.
    static bool batteryIsOpen();
    static void resetBatteryForTesting();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sample();

    Kind m_kind;
    System m_sampler;
    GraphFigures m_figures;
    int m_redraws = 0;
};
