#include "engines/archive/DecompressionService.h"

#include "core/Bundle.h"
#include "engines/archive/ArchivePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

#include <sys/stat.h>

using ArchivePaths::existsAt;
using ArchivePaths::joined;
using ArchivePaths::lastComponent;
using ArchivePaths::parentOf;
using ArchivePaths::withoutArchiveSuffix;

namespace {

QMutex g_toolLock;
QString g_toolForTesting;

} // namespace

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
                                                         const QString &goalPath)
{
    const QString tool = toolPath();
    if (tool.isEmpty())
        return toolResult(false, false, -1, {});
    QProcess process;
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(tool, createRARArguments(password, paths, goalPath), QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return toolResult(false, false, -1, {});
    // Waiting for the end reaps the child; the output is read as it comes.
    QByteArray output;
    QByteArray errors;
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(-1);
        output += process.readAllStandardOutput();
        errors += process.readAllStandardError();
    }
    process.waitForFinished(-1);
    output += process.readAllStandardOutput();
    errors += process.readAllStandardError();
    auto result = toolResult(true, process.exitStatus() == QProcess::NormalExit, process.exitCode(), output);
    // A failure tells why: the tool says so on its error output.
    if (!result.first && !errors.isEmpty())
        result.second += QString::fromUtf8(errors);
    return result;
}

QString DecompressionService::toolPath()
{
    {
        QMutexLocker lock(&g_toolLock);
        if (!g_toolForTesting.isEmpty())
            return g_toolForTesting;
    }
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/CreateRAR");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    const QString resource = Bundle::main().pathForResource(QStringLiteral("CreateRAR"), QString());
    return QFileInfo(resource).isExecutable() ? resource : QString();
}

void DecompressionService::setToolPathForTesting(const QString &path)
{
    QMutexLocker lock(&g_toolLock);
    g_toolForTesting = path;
}

bool DecompressionService::RaRIsPasswordProtected(const QString &path)
{
    return ArchiveExtractor::isPasswordProtected(path);
}

void DecompressionService::uncompressionRAR(const QString &password, const QString &rarPath,
                                            const QString &extraPath, const Progress &progress,
                                            ArchiveExtractor::Result *why)
{
    const bool existed = existsAt(extraPath);
    ArchiveExtractor::Progress forward;
    if (progress)
        forward = [&progress](double f) { progress(f); };
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(rarPath, extraPath, password.toUtf8(), forward);
    if (!result.ok) {
        // A folder made for this extraction goes again with whatever part
        // of the archive reached it (links inside are removed, never followed).
        if (!existed)
            QDir(extraPath).removeRecursively();
        if (progress)
            progress(-1);
    }
    if (why)
        *why = result;
}

ArchiveExtractor::Result DecompressionService::uncompression7z(const QString &path, const QString &extraPath,
                                                               const Progress &progress)
{
    const bool existed = existsAt(extraPath);
    ArchiveExtractor::Progress forward;
    if (progress)
        forward = [&progress](double f) { progress(f); };
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(path, extraPath, {}, forward);
    // A folder made for this extraction goes again with whatever part of
    // the archive reached it (links inside are removed, never followed).
    if (!result.ok && !existed)
        QDir(extraPath).removeRecursively();
    return result;
}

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
