#pragma once

#include "privileged/HelperProtocol.h"

#include <QList>
#include <QString>

#include <sys/types.h>

// What one press of "Crush" shreds, and what is tidied up after the helper
// has done it. The chosen file, or every regular, visible file below the
// chosen folder (hidden items and everything inside hidden folders left
// out), found by the file system's bytes without following any symbolic
// link: a link is never sent, so its target is never touched. Nothing on
// another file system mounted below the chosen folder (a bind mount of a
// folder elsewhere too) is sent: the walk does not enter it. A file with
// other hard links is never sent either: overwriting it would destroy the
// data the other names still show. After the shred only folders the walk
// saw and that are now empty are removed, deepest first; a file that
// appeared meanwhile, a hidden file or a link keeps its folder.
class ShredPlan
{
public:
    // A file that is not shredded, and why (an English key).
    struct Left {
        QString path;
        QString reason;
    };
    // The helper's answer, file by file.
    struct Outcome {
        int shredded = 0;
        QList<Left> failed;
    };

    // Walks `path` (a plain path, decoded once by the caller). False when the
    // item cannot be examined (moved or deleted since it was chosen).
    bool build(const QString &path);

    const QString &path() const { return m_path; }
    // The helper's request: each file's key -> [0, 2].
    Folders request() const;
    QStringList files() const { return m_files; }
    QStringList folders() const { return m_folders; }
    // Files found but not sent, with the reason.
    const QList<Left> &refused() const { return m_refused; }

    // Reads the helper's rows: a file counts as shredded only when its row
    // says so; any other row, or none, is a failure with its reason.
    Outcome outcome(const Folders &rows) const;
    // Every file sent failed with `reason` (the helper never answered).
    Outcome allFailed(const QString &reason) const;

    // Removes the walked folders that are empty now; returns how many remain.
    int removeEmptiedFolders() const;
    // What still lies directly in a walked folder without being one of them
    // (hidden items, links, files added meanwhile) and is not one of
    // `accounted` (files already reported): what the user chose and is left
    // in place. Zero once the chosen item is gone.
    int leftInPlace(const QList<Left> &accounted = {}) const;

    static QString hardLinkReason();

private:
    QString m_path;
    QStringList m_files;
    QStringList m_folders; // parents before children
    QList<Left> m_refused;
};
