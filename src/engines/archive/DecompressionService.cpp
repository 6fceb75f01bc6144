/*
 * Packs files into RAR archives by running the external CreateRAR tool, unpacks RAR and 7z
 * archives through ArchiveExtractor, and picks free names for both. Packing goes from finding the
 * tool, through a free goal name and the argument list, to a child process whose exit and output
 * together decide success. Both unpacking calls block until the extraction ends, and on failure
 * hand the extractor's own list of made items back to it for removal. The only state shared
 * between calls is the tool override, kept under a mutex. The free names are only checked, not
 * reserved, so another process can still take one before it is used.
 */
#include "engines/archive/DecompressionService.h"

#include "core/Bundle.h"
#include "engines/archive/ArchivePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using ArchivePaths::existsAt;
using ArchivePaths::joined;
using ArchivePaths::lastComponent;
using ArchivePaths::parentOf;
using ArchivePaths::withoutArchiveSuffix;

namespace {

// Guards g_toolForTesting, which toolPath may read on one thread while another sets it.
QMutex g_toolLock;

// `exitCode` means something only when `exitedNormally` is true; a tool that never started or was
// ended by a signal leaves it at -1.
struct ToolRun {
    bool started = false;
    bool exitedNormally = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs `argv` (the program first) with standard input inherited and both
// outputs read as they come until the tool ends; the child is reaped.
ToolRun runTool(const QList<QByteArray> &argv)
{
    ToolRun run;
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of other children. A write end inherited elsewhere
    // would hold the pipe open and delay the end of reading.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates at 1 and 2 do not carry the close-on-exec flag, so they are what the tool
    // keeps of the pipes.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char *> args;
    // posix_spawn takes non-const `char *`, so the pointers go to this copy, which must stay alive
    // and unchanged until the spawn returns. `argv` must hold at least the program, given as a
    // path since PATH is not searched.
    QList<QByteArray> copies = argv;
    for (QByteArray &a : copies)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, args.front(), &actions, nullptr, args.data(), environ);
    // The parent's write ends are closed as well: while one stayed open, read would never report
    // the end and the loop below would wait forever.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }
    run.started = true;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    // Both pipes are drained together, because a tool blocked on a full error pipe would never
    // finish its standard output, and the reverse.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (pollfd &p : fds) {
            if (p.fd < 0 || !p.revents)
                continue;
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n > 0) {
                (p.fd == out[0] ? run.output : run.errors).append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                ::close(p.fd);
                // poll ignores a negative descriptor, so a finished pipe drops out while the other
                // is still read.
                p.fd = -1;
                --open;
            }
        }
    }
    for (const pollfd &p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    int status = 0;
    // Waiting comes after the reading, so the tool cannot be stuck on a full pipe here; a signal
    // merely restarts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitedNormally = WIFEXITED(status);
    run.exitCode = run.exitedNormally ? WEXITSTATUS(status) : -1;
    return run;
}
QString g_toolForTesting;

} // namespace

// The password is joined to its switch, and the goal comes before the items. Password "x", goal
// "/d/0b.rar" and item "/d/b" give: a -u -ep1 -m0 -px /d/0b.rar /d/b.
QStringList DecompressionService::createRARArguments(const QString &password, const QStringList &paths,
                                                     const QString &goalPath)
{
    QStringList args{QStringLiteral("a"), QStringLiteral("-u"), QStringLiteral("-ep1"), QStringLiteral("-m0")};
    if (!password.isEmpty())
        args.append(QStringLiteral("-p") + password);
    args.append(goalPath);
    args.append(paths);
    return args;
}

// Exit code 0 is not enough: the output must also contain "Done" followed by a newline. The text
// is returned either way, so a failure still shows what the tool printed.
std::pair<bool, QString> DecompressionService::toolResult(bool started, bool exitedNormally, int exitCode,
                                                          const QByteArray &output)
{
    if (!started)
        return {false, QStringLiteral("Fail")};
    const QString text = QString::fromUtf8(output);
    const bool ok = exitedNormally && exitCode == 0 && text.contains(QLatin1String("Done\n"));
    return {ok, text};
}

std::pair<bool, QString> DecompressionService::createRAR(const QString &password, const QStringList &paths,
                                                         const QString &goalPath, QString *writtenTo)
{
    const QString tool = toolPath();
    if (tool.isEmpty())
        return toolResult(false, false, -1, {});
    // The tool would add to an archive that is there; a new name is chosen
    // instead, whoever asks. (The tool itself never takes the place of a
    // file that appears after this.)
    const QString goal = ArchivePaths::freeArchiveName(goalPath);
    // Callers need this to find the archive: with "/d/x.rar" taken, the goal becomes "/d/x 2.rar".
    // It is set before the tool runs, so it does not prove success, and stays untouched when no
    // tool is found.
    if (writtenTo)
        *writtenTo = goal;
    // Run by the arguments' bytes: QProcess would encode a name that is not
    // UTF-8 lossily, and the tool would pack another file or none.
    QList<QByteArray> argv{Service::encodeFileName(tool)};
    for (const QString &argument : createRARArguments(password, paths, goal))
        argv.append(Service::encodeFileName(argument));
    const ToolRun run = runTool(argv);
    auto result = toolResult(run.started, run.exitedNormally, run.exitCode, run.output);
    // A failure tells why: the tool says so on its error output.
    if (!result.first && !run.errors.isEmpty())
        result.second += QString::fromUtf8(run.errors);
    return result;
}

// The override wins and is returned unchecked; then comes an executable beside the application,
// then the bundled one. An empty result means none was found.
QString DecompressionService::toolPath()
{
    {
        QMutexLocker lock(&g_toolLock);
        if (!g_toolForTesting.isEmpty())
            return g_toolForTesting;
    }
    // applicationDirPath needs an application object, so this place is passed over without one.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/CreateRAR");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    const QString resource = Bundle::main().pathForResource(QStringLiteral("CreateRAR"), QString());
    return QFileInfo(resource).isExecutable() ? resource : QString();
}

// An empty path ends the override and brings back the normal search.
void DecompressionService::setToolPathForTesting(const QString &path)
{
    QMutexLocker lock(&g_toolLock);
    g_toolForTesting = path;
}

bool DecompressionService::RaRIsPasswordProtected(const QString &path)
{
    return ArchiveExtractor::isPasswordProtected(path);
}

// Failure reaches the caller as a progress of -1, outside the usual 0 to 1, and only after the
// clean-up; the reason is in `why`, when given.
void DecompressionService::uncompressionRAR(const QString &password, const QString &rarPath, const QString &extraPath,
                                            const Progress &progress, ArchiveExtractor::Result *why,
                                            bool allowHighRatio)
{
    ArchiveExtractor::Progress forward;
    // Holds the caller's function by reference, so it is valid only during this call.
    if (progress)
        forward = [&progress](double f) { progress(f); };
    const ArchiveExtractor::Result result =
        ArchiveExtractor::extract(rarPath, extraPath, password.toUtf8(), forward, allowHighRatio);
    if (!result.ok) {
        // What this extraction made goes again, and nothing else: a folder
        // that was there keeps what it held.
        ArchiveExtractor::removeMade(result.made);
        if (progress)
            progress(-1);
    }
    if (why)
        *why = result;
}

// Unlike the RAR call, this one sends no -1 on failure; the returned result alone tells. No
// password is passed on.
ArchiveExtractor::Result DecompressionService::uncompression7z(const QString &path, const QString &extraPath,
                                                               const Progress &progress, bool allowHighRatio)
{
    ArchiveExtractor::Progress forward;
    if (progress)
        forward = [&progress](double f) { progress(f); };
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(path, extraPath, {}, forward, allowHighRatio);
    // What this extraction made goes again, and nothing else.
    if (!result.ok)
        ArchiveExtractor::removeMade(result.made);
    return result;
}

// "/d/a.rar" gives "/d/a", or when that exists "/d/a 0", "/d/a 1" and so on up to "/d/a 999".
QString DecompressionService::rarDestination(const QString &rarPath)
{
    const QString name = withoutArchiveSuffix(lastComponent(rarPath));
    const QString base = joined(parentOf(rarPath), name);
    if (!existsAt(base))
        return base;
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!existsAt(candidate))
            return candidate;
    }
    return base;
}

// The number goes in front and is there from the first try: "/d/photo" gives "/d/0photo.rar", then
// "/d/1photo.rar". A trailing slash on a folder's path does not change the name.
QString DecompressionService::freeArchivePath(const QString &itemPath)
{
    const QString folder = parentOf(itemPath);
    const QString archiveName = lastComponent(itemPath) + QStringLiteral(".rar");
    for (qint64 n = 0;; ++n) {
        const QString candidate = joined(folder, QString::number(n) + archiveName);
        if (!existsAt(candidate))
            return candidate;
    }
}
