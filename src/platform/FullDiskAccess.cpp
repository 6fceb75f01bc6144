/*
 * Decides whether private folders are readable by trying to list them, stopping at the first
 * refusal. A probe set by a test replaces that check altogether. The probe is the one state shared
 * between calls, and the mutex guards both copying it out and replacing it.
 */
#include "platform/FullDiskAccess.h"

#include "core/OwnedFd.h"
#include "platform/FolderEntries.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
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
    const OwnedFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!dir.valid())
        return !refused(errno);
    // The first entry read tells that reading is allowed.
    return FolderEntries::forEach(dir.get(), [](const FolderEntries::Entry &) { return false; })
        != FolderEntries::Listing::Incomplete
        || !refused(errno);
}

} // namespace

bool FullDiskAccess::isGranted(const QStringList &folders)
{
    Probe probe;
    {
        // The probe is copied under the lock and called after its release, so a probe that itself
        // calls setProbeForTesting does not deadlock.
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
