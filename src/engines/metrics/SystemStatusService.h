#pragma once

#include <QList>
#include <QString>

// A named figure of the status page: a percentage.
struct StatusRow {
    QString name;
    double size = 0.0;
};

// Turns the host samples into the status page's rows and looks up the
// machine's model names. Keeps nothing between calls.
class SystemStatusService
{
public:
    struct ModelData {
        QString model = QStringLiteral("Unknown");          // "MacBook Pro"
        QString marketingModel = QStringLiteral("Unknown"); // "MacBook Pro (14-inch, 2021)"
    };

    // "System", "User", "Idle", "Nice": percent of the ticks since the call
    // before (the first call of a run: since start-up).
    static QList<StatusRow> getCPUInfo();
    static void resetCPUSampleForTesting();
    // "Wired", "Active", "Inactive", "Compressed", "Free": percent of
    // MemTotal as free(1) splits it (the first three are its "used", the
    // fourth the reclaimable cache, the last MemFree); all 0 when unknown.
    static QList<StatusRow> getMemoryInfo();
    // One row per slice of the main volume's usage, percent of its capacity;
    // empty when it has none.
    static QList<StatusRow> getDiskInfo();
    // From the bundle's "SIMachineAttributes.plist"; for a model it does not
    // list, the firmware's product name, and its vendor with the product's
    // version as the longer name; "Unknown" for a name neither gives.
    static ModelData getModelData();

private:
    static ModelData listedModelData(const QString &identifier);
};
