/*
 * Turns a chosen path into three lists (files to send, folders walked, hard-linked files held
 * back) and later reads the helper's rows against those lists. build() has to run first, because
 * the request, the outcome and the tidying all work from what it stored and not from a second
 * walk. Nothing here overwrites a file: the request goes back to the caller, and the one change
 * made to the disk is the removal of empty folders. leftInPlace() looks at the disk again, so its
 * count belongs after the shred and the tidying.
 */
#include "ui/filemanager/ShredPlan.h"

#include "core/OwnedFd.h"
#include "core/Service.h"
#include "fs/CheckedRemoval.h"
#include "fs/DirectoryReader.h"
#include "engines/operations/HelperOperations.h"
#include "platform/FolderEntries.h"

#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// lstat and not stat, so a symbolic link is examined as itself and fits neither the folder nor the
// regular file branch of build().
bool lstatOf(const QString &path, struct stat &st)
{
    return ::lstat(Service::encodeFileName(path).constData(), &st) == 0;
}

// The entries of a folder by their bytes, sorted, never through a link at
// the folder itself. Names that are not UTF-8 come back losslessly.
QStringList namesIn(const QString &dir)
{
    QStringList names;
    const OwnedFd fd(::open(Service::encodeFileName(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A folder that cannot be opened gives an empty list, so leftInPlace() counts nothing inside
    // it.
    if (!fd.valid())
        return names;
    QList<QByteArray> raw;
    FolderEntries::forEach(fd.get(), [&](const FolderEntries::Entry &entry) {
        raw.append(QByteArray(entry.name.data(), qsizetype(entry.name.size())));
    });
    std::sort(raw.begin(), raw.end());
    for (const QByteArray &name : raw)
        names.append(Service::decodeFileName(name));
    return names;
}

// Every regular file below the open folder `dir` (at `dirPath`), read by
// descriptor without following a link. Another file system mounted inside
// (a bind mount of another folder too) is not the chosen folder's: it is
// neither listed nor entered, as the deletion road never enters one.
void walk(const fsinternal::DirHandleRef &dir, const QString &dirPath, QStringList &files, QStringList &folders,
          QList<ShredPlan::Left> &refused)
{
    fsinternal::Listing listing;
    // A folder whose listing cannot be read adds no files, but its own path is already in
    // `folders`, so its removal is still tried afterwards.
    if (!fsinternal::readListing(dir, listing, false))
        return;
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const fsinternal::Entry &a, const fsinternal::Entry &b) { return a.name < b.name; });
    for (const fsinternal::Entry &entry : listing.entries) {
        // Tested before the type, so a skipped folder takes its whole subtree with it. A symbolic
        // link passes this test but matches neither branch below.
        if (entry.name.front() == '.' || !entry.statOk || fsinternal::beginsMount(entry.st, listing.self))
            continue;
        const QString path =
            dirPath + QLatin1Char('/') + Service::decodeFileName(QByteArray::fromStdString(entry.name));
        if (S_ISREG(entry.st.mode)) {
            if (entry.st.nlink > 1)
                refused.append({path, ShredPlan::hardLinkReason()});
            else
                files.append(path);
        } else if (S_ISDIR(entry.st.mode)) {
            // Added before the descent, so a parent stands ahead of its children: /a, /a/b,
            // /a/b/c. removeEmptiedFolders() reads the list backwards and depends on this.
            folders.append(path);
            walk(fsinternal::openDirAt(dir, entry.name), path, files, folders, refused);
        }
    }
}

QString reasonOf(qint64 code)
{
    switch (ErrorKind(code)) {
    case ErrorKind::OverTime: return QStringLiteral("The helper did not answer in time.");
    case ErrorKind::ShredFail: return QStringLiteral("It changed since it was chosen or could not be overwritten.");
    case ErrorKind::Delete: return QStringLiteral("It was overwritten but could not be removed.");
    case ErrorKind::Stop: return QStringLiteral("The shred was stopped.");
    case ErrorKind::GetRoot: return QStringLiteral("The helper could not be reached.");
    case ErrorKind::NotAuthorized: return QStringLiteral("Not authorized.");
    // Codes without a text of their own still get a reason, so a failed file is not reported
    // without one.
    default: return QStringLiteral("It could not be shredded.");
    }
}

} // namespace

QString ShredPlan::hardLinkReason()
{
    return QStringLiteral("It has other hard links: overwriting it would destroy their data too.");
}

// Earlier results are cleared first, so one object can be built again. When it returns false the
// lists are empty and the path is kept as it was given.
bool ShredPlan::build(const QString &path)
{
    m_path = path;
    m_files.clear();
    m_folders.clear();
    m_refused.clear();
    QString p = path;
    // With a trailing slash lstat would follow a link to its folder, and child paths would get a
    // double slash. "/a/b//" becomes "/a/b", while "/" alone is kept by the size test.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    struct stat st;
    if (p.isEmpty() || !lstatOf(p, st))
        return false;
    m_path = p;
    if (S_ISDIR(st.st_mode)) {
        m_folders.append(p);
        // O_NOFOLLOW covers the moment between lstat and open: if a link has taken the folder's
        // place, the open fails and no files are listed.
        const int fd = ::open(Service::encodeFileName(p).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            walk(std::make_shared<fsinternal::DirHandle>(fd), p, m_files, m_folders, m_refused);
    } else if (S_ISREG(st.st_mode)) {
        if (st.st_nlink > 1)
            m_refused.append({p, hardLinkReason()});
        else
            m_files.append(p);
    }
    // A chosen link (or device, socket...) sends nothing: nothing is overwritten through it.
    return true;
}

Folders ShredPlan::request() const
{
    return HelperOperations::shredRequest(m_files);
}

ShredPlan::Outcome ShredPlan::outcome(const Folders &rows) const
{
    Outcome out;
    for (const QString &file : m_files) {
        const QList<qint64> row = rows.value(HelperOperations::key(file));
        // A row is [0, code]; the request's own [0, 2] carries no code yet.
        const qint64 code = row.size() >= 2 ? row.last() : 0;
        // The size test matters as much as the code: a missing or short row was given 0 above and
        // must not count as shredded, whatever number success has.
        if (row.size() >= 2 && code == HelperProtocol::code(ErrorKind::Success))
            ++out.shredded;
        else
            out.failed.append({file, reasonOf(code)});
    }
    return out;
}

ShredPlan::Outcome ShredPlan::allFailed(const QString &reason) const
{
    Outcome out;
    for (const QString &file : m_files)
        out.failed.append({file, reason});
    return out;
}

int ShredPlan::removeEmptiedFolders() const
{
    int remaining = 0;
    // Backwards means children first. With /a, /a/b and /a/b/c walked and a file left in /a/b,
    // only /a/b/c can go and 2 is returned.
    for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it) {
        // Only an empty folder goes, reached without following a link.
        if (!CheckedRemoval::removeEmptyFolder(Service::encodeFileName(*it)).removed())
            ++remaining;
    }
    return remaining;
}

int ShredPlan::leftInPlace(const QList<Left> &accounted) const
{
    // Holds what is already explained. If /a and /a/b were walked, /a still holds b, .x and f, and
    // the caller passes /a/f as accounted, only .x counts and the result is 1.
    QSet<QString> walked(m_folders.cbegin(), m_folders.cend());
    for (const Left &item : accounted)
        walked.insert(item.path);
    int left = 0;
    for (const QString &folder : m_folders) {
        struct stat st;
        // Checked again because the disk has changed since build(): a folder that is gone, or is
        // now a link, is passed over.
        if (!lstatOf(folder, st) || !S_ISDIR(st.st_mode))
            continue;
        for (const QString &name : namesIn(folder)) {
            if (!walked.contains(folder + QLatin1Char('/') + name))
                ++left;
        }
    }
    return left;
}
