#pragma once

#include <QFile>
#include <QString>

#include <sys/types.h>

// A new file that appears whole or not at all: it is written to a temporary
// file in the destination's folder, flushed to the disk, then renamed into
// place. Until publish() succeeds nothing at the destination changes; a file
// that is never published is removed when the object goes. Publishing over
// an existing file is for our own files; a user's file is replaced only
// through CheckedReplacement, which puts this file in its place.
class AtomicFile
{
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file in `folder`, private (0600) while it is
    // written; it takes `mode` once it stands at its destination. The
    // folder is held from here on: every later step is taken in it,
    // whatever its path comes to name.
    bool open(const QString &folder, mode_t mode = 0600);
    // The same in the folder open on `folder` (not taken over), which
    // stands at `folderPath`.
    bool openAt(int folder, const QString &folderPath, mode_t mode = 0600);
    QIODevice &device() { return m_file; }
    const QString &temporaryPath() const { return m_tempPath; }
    // The temporary file's descriptor, its folder's, that folder's path and
    // its name there (the file system's bytes), while it is ours (-1 and
    // empty once published).
    int descriptor() const { return m_fd; }
    int folderDescriptor() const { return m_folder; }
    const QByteArray &folderPath() const { return m_folderPath; }
    const QByteArray &temporaryName() const { return m_name; }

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
    // Flushes and renames the file over the entry `name` of the folder open
    // on `folder`, whatever stands there.
    bool replaceAt(int folder, const QByteArray &name);
    // Removes the temporary file now.
    void discard();

    // errno of the last failed step.
    int error() const { return m_error; }

private:
    bool fail();
    // Written out to the disk, once.
    bool flushed();
    bool putAt(int folder, const QByteArray &name, unsigned flags);
    bool create(const QString &folderPath, mode_t mode);
    // Published: the temporary name is no longer ours to remove.
    void forget();

    QFile m_file;
    QString m_tempPath;
    QByteArray m_name;
    QByteArray m_folderPath;
    int m_folder = -1;
    int m_fd = -1;
    mode_t m_mode = 0600;
    bool m_synced = false;
    int m_error = 0;
};
