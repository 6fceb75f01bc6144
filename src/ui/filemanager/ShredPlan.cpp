#include "ui/filemanager/ShredPlan.h"

#include "core/Service.h"
#include "privileged/XPCUtil.h"

#include <QDir>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

bool lstatOf(const QString &path, struct stat &st)
{
    return ::lstat(Service::encodeFileName(path).constData(), &st) == 0;
}

void walk(const QString &dir, QStringList &files, QStringList &folders)
{
    // QDir lists without following links; each entry is examined with lstat.
    const QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = dir + QLatin1Char('/') + name;
        struct stat st;
        if (!lstatOf(path, st))
            continue;
        if (S_ISREG(st.st_mode)) {
            files.append(path);
        } else if (S_ISDIR(st.st_mode)) {
            folders.append(path);
            walk(path, files, folders);
        }
    }
}

} // namespace

bool ShredPlan::build(const QString &path)
{
    m_path = path;
    m_files.clear();
    m_folders.clear();
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    struct stat st;
    if (p.isEmpty() || !lstatOf(p, st))
        return false;
    m_path = p;
    if (S_ISDIR(st.st_mode)) {
        m_folders.append(p);
        walk(p, m_files, m_folders);
    } else if (S_ISREG(st.st_mode)) {
        m_files.append(p);
    }
    // A chosen link (or device, socket...) sends nothing: nothing is overwritten through it.
    return true;
}

Folders ShredPlan::request() const
{
    Folders out;
    for (const QString &file : m_files)
        out.insert(XPCUtil::key(Service::encodeFileName(file)),
                   {0, qint64(OperationType::Shredder)});
    return out;
}

int ShredPlan::removeEmptiedFolders() const
{
    int remaining = 0;
    for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it) {
        // rmdir removes only an empty folder and never follows a link.
        if (::rmdir(Service::encodeFileName(*it).constData()) != 0)
            ++remaining;
    }
    return remaining;
}

int ShredPlan::leftInPlace() const
{
    const QSet<QString> walked(m_folders.cbegin(), m_folders.cend());
    int left = 0;
    for (const QString &folder : m_folders) {
        struct stat st;
        if (!lstatOf(folder, st) || !S_ISDIR(st.st_mode))
            continue;
        const QStringList names = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            if (!walked.contains(folder + QLatin1Char('/') + name))
                ++left;
        }
    }
    return left;
}
