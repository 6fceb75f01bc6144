#include "platform/FullDiskAccess.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <mutex>

namespace {

std::mutex g_mutex;
FullDiskAccess::Probe g_probe;

bool refused(int error)
{
    return error == EACCES || error == EPERM;
}

// False only when the listing is refused.
bool mayList(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return !refused(errno);
    bool granted = true;
    for (;;) {
        errno = 0;
        if (::readdir(dir))
            continue;
        if (refused(errno))
            granted = false;
        break;
    }
    ::closedir(dir);
    return granted;
}

} // namespace

bool FullDiskAccess::isGranted(const QStringList &folders)
{
    Probe probe;
    {
        std::lock_guard lock(g_mutex);
        probe = g_probe;
    }
    if (probe)
        return probe(folders);
    for (const QString &folder : folders)
        if (!folder.isEmpty() && !mayList(folder))
            return false;
    return true;
}

QUrl FullDiskAccess::settingsURL()
{
    return QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_FullDiskAccess"));
}

void FullDiskAccess::setProbeForTesting(Probe probe)
{
    std::lock_guard lock(g_mutex);
    g_probe = std::move(probe);
}
