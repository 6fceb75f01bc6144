/*
 * Finds the packaged helper's files and installs the helper by running a script through pkexec.
 * The locations are worked out from the executable's folder or given by the caller; the install
 * checks them, starts the process, waits for it up to the prompt limit and turns the outcome into
 * 0 or a failure code. The packaged version is read separately, without any prompt.
 */
#include "privileged/PkexecHelperInstaller.h"

#include "core/DebugLog.h"
#include "core/PropertyList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

// Exit statuses of the install step; pkexec itself ends with 126 when the
// user dismissed the prompt and 127 when authorization was not obtained.
constexpr int kStepMissingFiles = 2;
constexpr int kPromptDismissed = 126;
constexpr int kNotAuthorized = 127;

// Relative paths are refused, so what is run does not depend on the working directory.
bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isFile();
}

} // namespace

PkexecHelperInstaller::Locations PkexecHelperInstaller::packagedLocations()
{
    return packagedLocations(QCoreApplication::applicationDirPath());
}

PkexecHelperInstaller::Locations PkexecHelperInstaller::packagedLocations(const QString &executableFolder)
{
    Locations locations;
    // For an executable in /usr/bin the prefix names /usr, and the script is looked for in its
    // share/zentidy-helper.
    const QString prefix = QFileInfo(executableFolder + QStringLiteral("/..")).absoluteFilePath();
    const QString shared = prefix + QStringLiteral("/share/zentidy-helper");
    locations.script = shared + QStringLiteral("/install-helper");
    locations.unitsFolder = shared;
    locations.identity = shared + QStringLiteral("/HelperTool-Info.plist");
    const QString installed = prefix + QStringLiteral("/libexec/zentidy/zentidy-helper");
    locations.helperExecutable =
        QFileInfo::exists(installed) ? installed : executableFolder + QStringLiteral("/zentidy-helper");
    return locations;
}

PkexecHelperInstaller::PkexecHelperInstaller(Locations locations, std::chrono::milliseconds promptLimit)
    : m_locations(std::move(locations)), m_promptLimit(promptLimit)
{}

// Empty when the list cannot be read or the version is not a string; XPCUtil then accepts a helper
// of any version.
QString PkexecHelperInstaller::bundledHelperVersion()
{
    const auto identity = PropertyList::readFile(m_locations.identity);
    if (!identity)
        return {};
    const QVariant version = identity->toMap().value(QStringLiteral("CFBundleVersion"));
    return version.typeId() == QMetaType::QString ? version.toString() : QString();
}

int PkexecHelperInstaller::failureOfExitStatus(int status)
{
    switch (status) {
    case 0: return 0;
    case kPromptDismissed: return AuthorizationCanceled;
    case kNotAuthorized: return AuthorizationDenied;
    case kStepMissingFiles: return BundleMissing;
    }
    // Any other status, such as 1, counts as a failed install.
    return InstallFailed;
}

QString PkexecHelperInstaller::runningExecutable()
{
    // applicationFilePath needs an application object; without one, the /proc link resolves to the
    // same executable.
    const QString path =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("/proc/self/exe");
    return QFileInfo(path).canonicalFilePath();
}

// Blocks the calling thread while the user answers the prompt, so it belongs on a background
// thread.
int PkexecHelperInstaller::installHelperTool()
{
    // The helper compares it with the peer's /proc/<pid>/exe, which is canonical.
    const QString client =
        m_locations.client.isEmpty() ? runningExecutable() : QFileInfo(m_locations.client).canonicalFilePath();
    // Everything is checked before pkexec starts, so the user is not asked for a password when a
    // file is missing. A client path that does not exist has an empty canonical path and fails
    // here too.
    if (!isFile(m_locations.script) || !isFile(m_locations.helperExecutable)
        || !QFileInfo(m_locations.unitsFolder).isDir() || !isFile(client))
        return BundleMissing;
    if (!QFileInfo(m_locations.pkexec).isExecutable())
        return InteractionNotAllowed;
    QProcess process;
    // What pkexec and the install step say goes to the debug log, never to
    // the terminal the application was started from.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const auto logOutput = [&process] {
        const QList<QByteArray> lines = process.readAll().split('\n');
        for (const QByteArray &line : lines)
            if (!line.trimmed().isEmpty())
                DebugLog::line(QStringLiteral("pkexec: ") + QString::fromLocal8Bit(line));
    };
    // An argument vector: no shell ever sees the paths.
    process.start(m_locations.pkexec,
                  {m_locations.script, QStringLiteral("--helper"), m_locations.helperExecutable,
                   QStringLiteral("--units"), m_locations.unitsFolder, QStringLiteral("--client"), client});
    if (!process.waitForStarted())
        return InteractionNotAllowed;
    // The limit covers the prompt and the install step together; the default of 5 minutes is
    // 300000 ms.
    if (!process.waitForFinished(int(m_promptLimit.count()))) {
        process.kill();
        // Waits again after the kill so that the process can be reaped and its last output logged
        // before the QProcess is destroyed.
        process.waitForFinished();
        logOutput();
        return AuthorizationFailed;
    }
    logOutput();
    // The exit code means something only after a normal exit, so a crash is sorted out before the
    // status is mapped.
    if (process.exitStatus() != QProcess::NormalExit)
        return AuthorizationFailed;
    return failureOfExitStatus(process.exitCode());
}
