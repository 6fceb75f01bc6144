#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

// What changed of some paths since they were last looked at, as the kernel
// tells it: inotify on every folder from "/" down to each path, each watched
// for the one name that leads on, so that a folder replaced, renamed or
// gone anywhere on the way counts too; a target's own entries can be told
// by name. A mount over a folder on the way makes no inotify event: the
// mount table's descriptor says when to ask wayMoved().
//
// The inotify descriptor, made at the first watch, lives as long as the
// watch: it may be polled while it is watched afresh.
class ChangeWatch
{
public:
    // How far a target's way is watched.
    enum class Reach {
        // All of it, or nothing: a link on the way (its target could change
        // unseen) or a folder the kernel will not watch refuses the watch.
        Whole,
        // As far as it goes: each folder on the way is watched for the name
        // leading on, until one is not there (its coming is seen), is a link
        // (watched as itself, in its folder) or is one this user may not
        // look into or watch (left as it is). A change on the way is told
        // as the path that changed (Changes::paths); wayMoved() does not
        // ask about these folders.
        AsFarAsItGoes,
    };
    struct Target {
        QByteArray path;      // absolute
        bool entries = false; // when set, a change of any entry of that folder is told by name
        Reach reach = Reach::Whole;
    };
    struct Changes {
        // Something on the way to a target changed, or an event was lost:
        // everything is to be looked at again.
        bool way = false;
        std::set<size_t> targets;                        // targets changed themselves
        std::set<std::pair<size_t, QByteArray>> entries; // (target, entry name)
        // On the way to a target watched as far as it goes: the paths that
        // moved, came or went, each with whatever lies below it.
        std::set<QByteArray> paths;
        bool any() const { return way || !targets.empty() || !entries.empty() || !paths.empty(); }
        void merge(Changes &&other)
        {
            way = way || other.way;
            targets.merge(other.targets);
            entries.merge(other.entries);
            paths.merge(other.paths);
        }
    };

    ChangeWatch();
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch &) = delete;
    ChangeWatch &operator=(const ChangeWatch &) = delete;

    // Watches `targets` afresh, forgetting what was seen before. False, and
    // nothing watched, when a target's whole way cannot be watched.
    bool watch(const std::vector<Target> &targets);
    // Watches `targets` too, numbered after those watched so far, keeping
    // every change not yet taken. False when a watch could not be set: the
    // watch then tells the way changed until the next watch().
    bool add(const std::vector<Target> &targets);
    bool watching() const { return !m_interests.empty(); }
    // Whether a missing folder on the way came while it was being watched,
    // unseen: watch afresh.
    bool raced() const { return m_raced; }
    // The changes so far, taken.
    Changes take();
    // Whether a folder on the way is no longer the one watched (a mount over
    // it, or it was replaced): asked when the mount table changed.
    bool wayMoved() const;

    // Whether the mount table changed since this was last asked (apart from
    // mountsDescriptor(), which another thread may poll).
    bool mountsChanged() const;

    int descriptor() const { return m_inotify; }
    // Readable as an exceptional condition whenever the mount table changed.
    int mountsDescriptor() const { return m_mounts; }

private:
    struct Interest {
        QByteArray path;
        // The names on the way to a target watched as far as it goes, each
        // between two NULs: one allocation however many (a folder may lead
        // on to thousands), made when the watch is set.
        QByteArray followed;
        std::set<QByteArray> leadingOn;
        std::multimap<QByteArray, size_t> targets; // names that are a target themselves
        int entriesOf = -1;                        // the target whose entries these are
        bool wayOnly = true;                       // no entry of it is watched for its content
    };
    struct WayFolder {
        QByteArray path;
        dev_t device;
        ino_t inode;
    };
    void unwatch();

    int m_inotify = -1;
    int m_mounts = -1;
    int m_mountsAsked = -1;
    bool m_lost = false; // the watch could not be set: every take() tells the way changed
    bool m_raced = false;
    std::map<int, Interest> m_interests; // by watch descriptor
    std::vector<WayFolder> m_way;
    std::set<QByteArray> m_wayPaths;
    size_t m_targets = 0; // how many targets are watched
};
