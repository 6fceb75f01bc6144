#pragma once

#include <QString>

// The Trash watch as the application delegate holds it: made with the
// user's Trash folder and watching from then on; once stopped it stays
// stopped. The uninstaller's part announces applications moved there.
class FolderEventMonitor
{
public:
    explicit FolderEventMonitor(QString trash);

    void stopWatchStream();
    bool isWatching() const { return m_watching; }
    const QString &trashPath() const { return m_trash; }

private:
    QString m_trash;
    bool m_watching = true;
};
