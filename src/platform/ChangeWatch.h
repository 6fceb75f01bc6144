#pragma once

#include <QByteArray>

#include <map>
#include <vector>

// Whether some paths may have changed since they were last looked at, as the
// kernel tells it: inotify on every folder from "/" down to each path, each
// watched for the one name that leads on, and the mount table, so that a
// folder replaced, renamed or mounted over anywhere on the way counts too.
// Asking costs one poll, however many files lie behind the paths.
class ChangeWatch
{
public:
    struct Target {
        QByteArray path;            // absolute
        QByteArray entriesEndingIn; // when set, the entries of that folder so named count too
    };

    ChangeWatch() = default;
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch &) = delete;
    ChangeWatch &operator=(const ChangeWatch &) = delete;

    // Watches `targets` afresh, forgetting what was seen before. False, and
    // nothing watched, when a folder on the way is a link (its target could
    // change unseen) or the kernel refuses a watch.
    bool watch(const std::vector<Target> &targets);
    bool watching() const { return m_inotify >= 0; }
    // Whether anything watched may have changed since watch(); once it has,
    // it says so until the next watch().
    bool changed();

private:
    struct Interest {
        std::vector<QByteArray> names;
        QByteArray suffix; // entries so named, any of them
        bool matches(const char *name) const;
    };
    void close();

    int m_inotify = -1;
    int m_mounts = -1;
    bool m_changed = false;
    std::map<int, Interest> m_interests; // by watch descriptor
};
