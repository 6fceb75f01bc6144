/*
 * Runs programs as child processes and reports how they ended. run and runAsUser both lead to
 * runWith, which resolves and checks the program with trustedExecutable, starts it, waits up to
 * the limit and fills a CommandResult; runAsUser first looks up the user's group ids.
 * startDetached makes the same check but does not wait for the program to end.
 */
#include "helper/HelperCommand.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool ownedSafely(const QString &path, bool directory, QString *why)
{
    struct stat st {};
    if (::stat(path.toUtf8().constData(), &st) != 0) {
        if (why)
            *why = path + QStringLiteral(": not found");
        return false;
    }
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        if (why)
            *why = path + QStringLiteral(": not a regular file");
        return false;
    }
    // The owner must be root or the effective user, with no write bit for group or others: mode
    // 0755 passes, 0775 is refused.
    if ((st.st_uid != 0 && st.st_uid != ::geteuid()) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        if (why)
            *why = path + QStringLiteral(": writable by others than root");
        return false;
    }
    return true;
}

} // namespace

std::optional<QString> CommandResult::outputText() const
{
    // The decoder object remembers that it met an invalid byte; a plain conversion would put in a
    // replacement character and go on.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(output);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString HelperCommand::trustedExecutable(const QString &program, QString *why)
{
    // Links are resolved first, so the checks and the later start use the path of the file itself.
    // The result is empty when nothing is there.
    const QString resolved = QFileInfo(program).canonicalFilePath();
    if (resolved.isEmpty()) {
        if (why)
            *why = program + QStringLiteral(": not found");
        return {};
    }
    // The folder is checked too, since whoever can write to it could put another file in the
    // program's place.
    if (!ownedSafely(resolved, false, why) || !ownedSafely(QFileInfo(resolved).path(), true, why))
        return {};
    if (::access(resolved.toUtf8().constData(), X_OK) != 0) {
        if (why)
            *why = program + QStringLiteral(": not executable");
        return {};
    }
    return resolved;
}

CommandResult HelperCommand::run(const QString &program, const QStringList &arguments, std::chrono::milliseconds limit)
{
    return runWith(program, arguments, limit, std::nullopt);
}

CommandResult HelperCommand::runAsUser(const QString &program, const QStringList &arguments, uint uid,
                                       std::chrono::milliseconds limit)
{
    // The rights are already this user's, so there is nothing to switch.
    if (uid == ::geteuid())
        return runWith(program, arguments, limit, std::nullopt);
    // Everything the child needs is looked up here: after fork only
    // async-signal-safe calls may run.
    struct passwd entry {};
    struct passwd *found = nullptr;
    // Holds the strings that `entry` points to, so it must live as long as found->pw_name is used.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        CommandResult result;
        result.error = QStringLiteral("user %1 unknown").arg(uid);
        return result;
    }
    Identity identity{uid_t(uid), found->pw_gid, {}};
    // Room for 64 groups is a first try. When they do not fit, getgrouplist sets count to the
    // number needed: with 70 groups the second call gets room for 70. The last resize cuts the
    // list to what was filled in.
    int count = 64;
    identity.groups.resize(count);
    if (::getgrouplist(found->pw_name, found->pw_gid, identity.groups.data(), &count) < 0) {
        identity.groups.resize(count);
        ::getgrouplist(found->pw_name, found->pw_gid, identity.groups.data(), &count);
    }
    identity.groups.resize(qMax(count, 0));
    return runWith(program, arguments, limit, identity);
}

CommandResult HelperCommand::runWith(const QString &program, const QStringList &arguments,
                                     std::chrono::milliseconds limit, const std::optional<Identity> &identity)
{
    CommandResult result;
    const QString executable = trustedExecutable(program, &result.error);
    if (executable.isEmpty())
        return result;
    QProcess process;
    if (identity) {
        process.setChildProcessModifier([id = *identity] {
            // Groups and gid are set before the uid, because once root's rights are gone those
            // calls would fail. If setuid(0) still succeeds, the drop was not final, and the child
            // exits with 126 before the program runs.
            if (::setgroups(id.groups.size(), id.groups.data()) != 0 || ::setgid(id.gid) != 0 || ::setuid(id.uid) != 0
                || ::setuid(0) == 0)
                ::_exit(126);
        });
    }
    // A child's complaints name users' files: they stay out of root's log.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(executable, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted()) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    // Gives the child end of input at once, so a program that reads it does not wait for more.
    process.closeWriteChannel();
    // A negative limit such as kNoLimit becomes -1, which QProcess takes as waiting without end.
    const bool finished = process.waitForFinished(limit.count() < 0 ? -1 : int(limit.count()));
    if (!finished) {
        result.error = QStringLiteral("%1: no end within the time limit").arg(program);
        // The second wait lets the killed child be collected. What it wrote until then is still
        // returned, with exitedNormally false.
        process.kill();
        process.waitForFinished(5000);
    }
    result.output = process.readAllStandardOutput();
    result.exitedNormally = finished && process.exitStatus() == QProcess::NormalExit;
    // The -1 keeps a killed or crashed child from passing for one that exited with 0.
    result.exitCode = result.exitedNormally ? process.exitCode() : -1;
    if (finished && !result.exitedNormally)
        result.error = process.errorString();
    return result;
}

bool HelperCommand::startDetached(const QString &program, const QStringList &arguments, QString *error)
{
    // On refusal trustedExecutable has already put the reason in `error`.
    const QString executable = trustedExecutable(program, error);
    if (executable.isEmpty())
        return false;
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A detached child outlives the local QProcess, whose destructor would kill one begun with
    // start().
    if (!process.startDetached()) {
        if (error)
            *error = process.errorString();
        return false;
    }
    return true;
}
