#pragma once

#include <QFile>
#include <QString>

#include <sys/types.h>

// A new file that appears whole or not at all: it is written to a temporary
// file in the destination's folder, flushed to the disk, then renamed into
// place. Until publish() succeeds nothing at the destination changes; a file
// that is never published is removed when the object goes.
class AtomicFile
{
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file in `folder`, private (0600) while it is
    // written; it takes `mode` once it stands at its destination.
    bool open(const QString &folder, mode_t mode = 0600);
    QIODevice &device() { return m_file; }
    const QString &temporaryPath() const { return m_tempPath; }

    // Flushes and renames to `target` (in the same folder, or another folder
    // of the same file system: EXDEV otherwise). Without `replace`
    // an existing file at `target` is never touched and publishing fails with
    // EEXIST in error(). The folder entry is flushed too.
    bool publish(const QString &target, bool replace);
    // Flushes and swaps the file, in one step, with the entry `name` of the
    // folder open on `folder` (on the temporary file's file system). The
    // temporary name then holds what stood at `name`, which is the caller's
    // from here on: it is not removed when the object goes.
    bool exchange(int folder, const QByteArray &name);
    // Removes the temporary file now.
    void discard();

    // errno of the last failed step.
    int error() const { return m_error; }

private:
    bool fail();
    // Written out to the disk, once.
    bool flushed();
    // Published: the temporary name is no longer ours to remove.
    void forget();

    QFile m_file;
    QString m_tempPath;
    int m_fd = -1;
    mode_t m_mode = 0600;
    bool m_synced = false;
    int m_error = 0;
};
