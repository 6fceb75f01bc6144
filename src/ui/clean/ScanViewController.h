#pragma once

#include "engines/scanners/ScanRun.h"
#include "ui/clean/CleanSuperViewController.h"
#include "ui/clean/ScanLandingScreen.h"

#include <QList>

#include <optional>

// The multi-category scan screen of a feature window (System Junk, iTunes
// Junk): the feature's title and description, the progress rings with the
// feature's picture, the path being scanned, the percentage, one row per
// category with the size found, and the main button ("Scan", "Stop",
// "View") with "Re-scan". The scan runs on the screen's own concurrent
// queue "scanDispatch"; the feature's entry of the scan-state table tells
// what the buttons do.
class ScanViewController : public ScanLandingScreen<CleanSuperViewController>
{
    Q_OBJECT
public:
    explicit ScanViewController(QWidget *parent = nullptr);
    ~ScanViewController() override;

    qint64 finder() const override;
    CleanWindowControllerProtocol *delegate() const { return featureWindow(); }

    // Brings the screen to its idle look: never scanned, or scanned before.
    void setView() override;

    // Scan control.
    void scan();
    bool canScan() const;
    bool checkPermission() const;
    bool canSuspend() const;
    void scanAction() override;
    void rescanAction() override;
    bool watchAction();

    // The end of a category and of the scan.
    void singleDone(qint64 index, qint64 size);
    void scanDone();
    // Where row `b` of `bcount` rows sits in the result area (y up).
    QPointF calculateFrame(int b, int bcount) const;

    // The scanner each feature identifier starts here (0, 1, 2 and 4).
    using Scanner = std::function<void(const FeatureInfo &, const QString &, ScanProgress, ScanShowPercent,
                                       ScanSingleDone, ScanDone, const DispatchQueueRef &)>;
    static Scanner scannerFor(qint64 finder);

    // Texts of the Full Disk Access alert (keys of the strings tables).
    static const QString fullDiskAccessTitle;
    static const QString fullDiskAccessText;

protected:
    std::optional<FeatureInfo> shownFeature() const override;
    void placeRows() override;
    Qt::Alignment rowSizeAlignment() const override { return Qt::AlignHCenter; }

private:
    void placeRow(qint64 index, const QList<QWidget *> &row, int rowCount);
    void handleDone(const ScanResults &results);
    QStringList protectedFolders() const;
    // None without a feature record; else the feature's scan-state entry.
    std::optional<std::optional<int>> scanEntry() const;
};

extern template class ScanLandingScreen<CleanSuperViewController>;
