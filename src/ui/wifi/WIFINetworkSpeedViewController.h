#pragma once

#include "core/SwitchLanguageService.h"
#include "ui/kit/RelayoutOnResize.h"
#include "ui/toolkit/ToolKitSuperViewController.h"
#include "ui/wifi/SpeedTestOutput.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QStringList>

#include <chrono>
#include <optional>

class QLabel;

// The speed and connection page: the joined network's name, six details
// of the connection worked out in the background (again every 300 s while
// the page is shown), and the delay and speeds of the last speed test, run
// by the bundle's "speedtest.py" with a time limit.
class WIFINetworkSpeedViewController : public RelayoutOnResize<ToolKitSuperViewController, 440>,
                                       public SwitchLanguageProtocol
{
    Q_OBJECT
public:
    explicit WIFINetworkSpeedViewController(QWidget *parent = nullptr);
    ~WIFINetworkSpeedViewController() override;

    // Outlets.
    QPointer<QWidget> wifiInfoCustomView;
    QPointer<QLabel> wifiNameLabel;
    QPointer<QLabel> wifiNameTextField;
    // Why the details are unknown, shown only without a Wi-Fi device.
    QPointer<QLabel> noWifiTextField;
    QPointer<QLabel> downloadSpeedLabel;
    QPointer<QLabel> downloadTextField;
    QPointer<QLabel> uploadSpeedLabel;
    QPointer<QLabel> uploadTextField;
    QPointer<QLabel> delayLabel;
    QPointer<QLabel> delayTextField;

    // The detail rows' titles, in the order they are laid out.
    QStringList wifiInfo{QStringLiteral("Mac Address"), QStringLiteral("Gateway"), QStringLiteral("Connecting Device"),
                         QStringLiteral("Subnet Mask"), QStringLiteral("Signal"),  QStringLiteral("IP")};
    QPointer<QTimer> timer;

    virtual void setView();
    virtual void setTestInfoTextFeild();
    virtual void setWIFIInfView();
    // The numeric addresses of the interfaces that are up, not loopback.
    static QStringList getIFAddresses();
    // Starts a speed test unless one runs; the page's button says "Testing"
    // until it ends.
    virtual void testSpeed();
    bool isTesting() const { return m_process != nullptr; }
    // Shows a test's values, each fitted to its field.
    void showValues(const SpeedTestOutput::Values &values);

    // The value of a detail row, worked out afresh (slow: "Connecting
    // Device" sweeps the network). "Unknown" when the source has none.
    static QString getInfo(const QString &title);
    // A signal in dBm with its verdict, or "Unknown".
    static QString signalText(const std::optional<QString> &signal);
    // The row's rectangle in the detail area: two columns, 42 points a row.
    QRect calculateFrame(int index, const QString &uiName, const QString &title) const;

    // The program run as the speed test, and how long it may run.
    static void setSpeedTestProgramForTesting(std::optional<QString> program);
    static void setSpeedTestTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit);
    static QString speedTestProgram();
    static std::chrono::milliseconds speedTestTimeLimit();

    void viewWillAppear() override;
    void viewDidDisappear() override;
    void SwitchLanguage() override;

signals:
    // The test's process ended (or could not start) and the page is idle again.
    void speedTestEnded();

protected:
    void buildViews() override;

private:
    void layoutViews(int w, int h) override;
    static void fitText(QLabel *field);
    void styleValue(QLabel *field);
    void endTest(const QString &failure);
    class WIFIDetailViewController *shell() const;

    QPointer<QProcess> m_process;
    QPointer<QTimer> m_testLimit;
    SpeedTestOutput m_output;
    // Rows filled by workers of an earlier build are no longer shown.
    int m_rowsGeneration = 0;
};
