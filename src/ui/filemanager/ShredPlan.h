#pragma once

#include "privileged/HelperProtocol.h"

#include <QList>
#include <QString>

#include <sys/types.h>

// What one press of "Crush" shreds, and what is tidied up after the helper
// has done it. The chosen file, or every regular, visible file below the
// chosen folder (hidden items and everything inside hidden folders left
// out), found without following any symbolic link: a link is never sent,
// so its target is never touched. After a successful shred only folders
// the walk saw and that are now empty are removed, deepest first; a file
// that appeared meanwhile, a hidden file or a link keeps its folder.
class ShredPlan
{
public:
    // Walks `path` (a plain path, decoded once by the caller). False when the
    // item cannot be examined (moved or deleted since it was chosen).
    bool build(const QString &path);

    const QString &path() const { return m_path; }
    // The helper's request: each file's key -> [0, 2].
    Folders request() const;
    QStringList files() const { return m_files; }
    QStringList folders() const { return m_folders; }

    // Removes the walked folders that are empty now; returns how many remain.
    int removeEmptiedFolders() const;
    // What still lies directly in a walked folder without being one of them
    // (hidden items, links, files added meanwhile): what the user chose and
    // is left in place. Zero once the chosen item is gone.
    int leftInPlace() const;

private:
    QString m_path;
    QStringList m_files;
    QStringList m_folders; // parents before children
};
