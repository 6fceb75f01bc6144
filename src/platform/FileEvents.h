#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

class QSocketNotifier;

// File-system events of a few folders (inotify): every entry created,
// removed or moved in or out of a watched folder is reported by its full
// path, on the thread that made the watch, in delivery order. One move can be
// reported more than once; listeners decide by what is on the disk now.
class FileEvents : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QStringList &paths)>;

    FileEvents(QStringList folders, Callback callback, QObject *parent = nullptr);
    ~FileEvents() override;

    // True when at least one folder is watched. Start after stop is allowed.
    bool start();
    void stop();
    bool isRunning() const { return m_notifier != nullptr; }
    const QStringList &folders() const { return m_folders; }

private:
    void readEvents();

    QStringList m_folders;
    Callback m_callback;
    int m_fd = -1;
    QHash<int, QString> m_watches;
    QSocketNotifier *m_notifier = nullptr;
};
