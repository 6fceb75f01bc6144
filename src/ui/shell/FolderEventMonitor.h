#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class FileEvents;

// The Trash watch as the application delegate holds it: made with the
// user's Trash folder (the freedesktop trash's "files" folder) and watching
// from then on; once stopped it stays stopped. It announces each application
// (a "*.app" bundle or a "*.desktop" entry) that arrives there while the
// application runs, once; applications already there at start never are.
//
// One move can reach us as several events, so an event only says "look
// again": an application that is there now and not yet known is announced,
// one that is gone is forgotten silently.
class FolderEventMonitor
{
public:
    explicit FolderEventMonitor(QString trash);
    ~FolderEventMonitor();

    void startWatchStream();
    void stopWatchStream();
    bool isWatching() const { return m_watching; }
    const QString &trashPath() const { return m_trash; }

    // Every application below `directory`: hidden items skipped, no bundle entered.
    static QSet<QUrl> applicationInDirectory(const QString &directory);

    // Applications taken to be in the Trash (by path, without a final "/").
    static QSet<QUrl> &whiteList();
    // Applications announced since the last "Clean" click.
    static QSet<QUrl> &newAppList();

    static void checkAppWhetherInWhiteList(const QUrl &app);
    // Whether an event's path names an application for the watch.
    static bool isApplicationPath(const QString &path);

    // How an arrival is announced: (identifier, title, subtitle). The
    // uninstaller's notification service sets it; tests may too.
    using Announcer = std::function<void(const QString &, const QString &, const QString &)>;
    static void setAnnouncer(Announcer announcer);

    static void resetForTesting();

private:
    void onEvents(const QStringList &paths);

    QString m_trash;
    bool m_watching = true;
    std::unique_ptr<FileEvents> m_events;
};
