#pragma once

// What the clean options of zentidy-bench's finders share: --clean and
// --tick PATH, a receiver that waits for the clean's one report, and a
// helper client that reaches no helper, so a benchmark never asks for a
// password or deletes as root: what needs the helper stays, and says so.

#include "engines/clean/CleanServiceProtocol.h"
#include "privileged/XPCUtil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace benchclean {

struct Options {
    bool clean = false;
    QStringList ticks; // absolute, without a final "/"
};

// A path as the clean commands compare them: absolute, no final "/".
inline QString normalForm(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Takes --clean and every --tick PATH out of `arguments`. False, with
// `error` set, on a --tick without a path or without --clean.
// Takes --clean and --tick PATH out of the arguments; on a wrong use says so
// under the command's name.
inline bool takeOptions(QStringList &arguments, Options &options, const char *command)
{
    const auto refuse = [command](const char *why) {
        std::fprintf(stderr, "%s: %s\n", command, why);
        return false;
    };
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--clean")) {
            options.clean = true;
        } else if (arguments[i] == QLatin1String("--tick")) {
            if (i + 1 >= arguments.size())
                return refuse("--tick takes a path");
            options.ticks.append(normalForm(arguments[++i]));
        } else {
            rest.append(arguments[i]);
        }
    }
    if (!options.ticks.isEmpty() && !options.clean)
        return refuse("--tick goes with --clean");
    arguments = rest;
    return true;
}

class Receiver final : public CleanServiceProtocol
{
public:
    void allFinish(const CleanOutcome &outcome) override
    {
        finished = outcome.left;
        failure = outcome.helperFailure;
        freedBytes = outcome.freed;
        copiesLeft = outcome.copiesLeft;
        done = true;
    }
    void progress(qint64, const QString &) override {}
    void percent(float) override {}

    // Runs the main queue until the report has come.
    void wait() const
    {
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    bool done = false;
    QList<CategoryInfo> finished;
    std::optional<HelperFailure> failure;
    qint64 freedBytes = 0; // what left the disk
    QList<CleanOutcome::LeftCopy> copiesLeft;
};

inline void useNoHelper()
{
    XPCUtil::Configuration none; // no edition, no socket, no installer
    none.print = [](const QString &) {};
    XPCUtil::setMainForTesting(XPCUtil::create(none));
}

// Why an item the clean was given is still there.
inline QString stayedReason(const std::optional<HelperFailure> &failure, bool canModify)
{
    if (!canModify && failure)
        return QStringLiteral("needs the privileged helper, which a benchmark never asks");
    return QStringLiteral("not removed");
}

inline QJsonObject skippedEntry(const QString &path, const QString &reason)
{
    return QJsonObject{{"path", path}, {"reason", reason}};
}

// What a clean did, as every driver reports it: the paths that went, those
// skipped with why, and what left the disk (a name whose file keeps another
// name frees nothing).
inline void reportClean(QJsonObject &report, const QJsonArray &went, const QJsonArray &skipped, qint64 freed,
                        double seconds)
{
    report.insert("went", went);
    report.insert("skipped", skipped);
    report.insert("freed_bytes", freed);
    report.insert("seconds", seconds);
}

} // namespace benchclean
