#pragma once

#include <QList>
#include <QString>

// A named figure of the status page: a percentage (the memory rows: of a
// fixed 10 GB reference).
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

    // "System", "User", "Idle", "Nice": percent of all ticks since start-up.
    static QList<StatusRow> getCPUInfo();
    // "Wired", "Active", "Inactive", "Compressed", "Free": percent of 10 GB.
    static QList<StatusRow> getMemoryInfo();
    // One row per slice of the main volume's usage, percent of its capacity;
    // empty when it has none.
    static QList<StatusRow> getDiskInfo();
    // From the bundle's "SIMachineAttributes.plist"; "Unknown" for a name not found.
    static ModelData getModelData();
};
