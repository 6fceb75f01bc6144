// zentidy-helper: the privileged helper daemon.
#include "helper/Helper.h"
#include "helper/HelperListener.h"
#include "helper/HelperLocations.h"
#include "helper/TimeCountdown.h"

#include "core/OrderlyStop.h"
#include "core/PropertyList.h"
#include "privileged/HelperProtocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <thread>

#include <malloc.h>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Gives an empty map when the resource cannot be opened or does not parse to a map. main then
// finds no bundle identifier and stops, so both failures end in the same message.
QVariantMap identity()
{
    // The identity list is part of the executable, as on the platform it comes from.
    QFile file(QStringLiteral(":/helper/Info.plist"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return PropertyList::fromData(file.readAll()).value_or(QVariant()).toMap();
}

// Each byte on standard input is one tick of the watchdogs' held clock;
// past its end the clock stands still.
void tickOnInput()
{
    // Held before the reading thread starts, so that the first byte already finds the clock
    // standing still.
    TimeCountdown::holdClock(true);
    std::thread([] {
        char bytes[256];
        for (;;) {
            // A read of 5 bytes gives 5 rounds. advance returns only when they are done, so bytes
            // arriving meanwhile wait for the next read. End of input or a real error ends this
            // thread and leaves the clock held; a read interrupted by a signal is tried again.
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof(bytes));
            if (n > 0)
                TimeCountdown::advance(n);
            else if (n == 0 || errno != EINTR)
                return;
        }
    }).detach();
}

// A development option's milliseconds: more than 0, or the helper stops.
int millisecondsOf(const QCommandLineParser &parser, const QCommandLineOption &option, const QString &what)
{
    bool ok = false;
    // Text, an empty value and numbers too large for an int clear ok, while "0" and "-5" parse and
    // are refused by the sign test. The message repeats the value as it was typed.
    const int ms = parser.value(option).toInt(&ok);
    if (!ok || ms <= 0)
        zentidy::orderlyStop(what + QStringLiteral(": ") + parser.value(option));
    return ms;
}

void raiseDescriptorLimit()
{
    // Deep folders are removed with one descriptor per level.
    rlimit limit{};
    // A process may raise its soft limit as far as the hard one without any privilege. If either
    // call fails, the limit it started with stays and the helper runs on.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

// Turns the options into settings and then hands over to the listener's loop. The watchdog's clock
// and the time-outs are settled before anything listens, so no request is served under other
// values.
int main(int argc, char **argv)
{
    // Memory taken by a burst of large frames goes back to the system: large
    // buffers are mapped on their own, whatever came before, and one arena
    // holds the rest, so what a large request takes does not depend on
    // which worker's arena it lands in, nor stay behind in another's.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    ::mallopt(M_ARENA_MAX, 1);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentidy-helper"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zentidy's privileged helper"));
    parser.addHelpOption();
    const QCommandLineOption socketOption(
        QStringLiteral("socket"),
        QStringLiteral("Listen on this socket (default: the service manager's socket, else %1).")
            .arg(HelperProtocol::defaultSocketPath()),
        QStringLiteral("path"));
    const QCommandLineOption clientOption(
        QStringLiteral("authorized-client"),
        QStringLiteral("Executable allowed to connect (repeatable). Given alone, it is the only check and polkit "
                       "is not asked (development and tests only)."),
        QStringLiteral("exe"));
    const QCommandLineOption polkitOption(
        QStringLiteral("polkit"),
        QStringLiteral("Ask polkit for every request even with --authorized-client (the default without it)."));
    const QCommandLineOption uidOption(QStringLiteral("authorized-uid"),
                                       QStringLiteral("User id allowed to connect (repeatable; default: any)."),
                                       QStringLiteral("uid"));
    const QCommandLineOption rootOption(
        QStringLiteral("root"), QStringLiteral("Folder that prefixes every system file and command (development)."),
        QStringLiteral("folder"));
    const QCommandLineOption tickOption(QStringLiteral("tick-ms"),
                                        QStringLiteral("Watchdog tick in milliseconds (default 1000; development)."),
                                        QStringLiteral("ms"));
    const QCommandLineOption logTicksOption(QStringLiteral("log-ticks"),
                                            QStringLiteral("Log every watchdog tick (development)."));
    const QCommandLineOption inputTicksOption(
        QStringLiteral("ticks-from-input"),
        QStringLiteral("The watchdog ticks once per byte read on standard input and never by the clock (tests)."));
    const QCommandLineOption idleTimeoutOption(
        QStringLiteral("idle-timeout-ms"),
        QStringLiteral("Time a connection may stay idle before it is closed, in milliseconds (default 10000; "
                       "development)."),
        QStringLiteral("ms"));
    const QCommandLineOption replyTimeoutOption(
        QStringLiteral("reply-timeout-ms"),
        QStringLiteral("Time a reply has to be taken whole before its connection is closed, in milliseconds "
                       "(default 5000; development)."),
        QStringLiteral("ms"));
    const QCommandLineOption frameTimeoutOption(
        QStringLiteral("frame-timeout-ms"),
        QStringLiteral("Time a begun frame has to arrive whole, in milliseconds (default 5000; development)."),
        QStringLiteral("ms"));
    parser.addOptions({socketOption, clientOption, polkitOption, uidOption, rootOption, tickOption, logTicksOption,
                       inputTicksOption, idleTimeoutOption, replyTimeoutOption, frameTimeoutOption});
    // Ends the program by itself for --help, an unknown option or a missing value, so the code
    // below sees only options that were given in a proper form.
    parser.process(app);

    // Writing to a connection whose peer has gone then fails with an error for that connection,
    // where the signal would end the whole daemon.
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    // Checked ahead of the listener, so a helper without an identity never opens a socket.
    const QVariantMap info = identity();
    if (info.value(QStringLiteral("CFBundleIdentifier")).toString().isEmpty())
        zentidy::orderlyStop(QStringLiteral("the helper's Info.plist has no CFBundleIdentifier"));

    const HelperLocations locations(parser.value(rootOption));
    HelperListener::Admission admission;
    // No client named turns polkit on below. Clients named alone turn it off, and clients together
    // with --polkit keep both checks.
    admission.clients = parser.values(clientOption);
    // Installed, polkit is the boundary and the install step's list names the clients.
    admission.polkit = admission.clients.isEmpty() || parser.isSet(polkitOption);
    // With clients given alone no file is set, so the command line is the only source of names.
    if (admission.polkit)
        admission.clientsFile = locations.path(HelperLocations::Location::AuthorizedClients);
    for (const QString &uid : parser.values(uidOption)) {
        bool ok = false;
        // toUInt returns 0 for text it cannot read, and 0 is also root's id, so ok alone tells the
        // two apart. Negative numbers and those above 4294967295 fail as well.
        admission.uids.append(uid.toUInt(&ok));
        if (!ok)
            zentidy::orderlyStop(QStringLiteral("not a user id: ") + uid);
    }
    if (parser.isSet(tickOption))
        TimeCountdown::setTickInterval(
            std::chrono::milliseconds(millisecondsOf(parser, tickOption, QStringLiteral("not a tick length"))));
    TimeCountdown::setLogTicks(parser.isSet(logTicksOption));
    // Once the clock is held, the interval set above has no effect, because the ticker no longer
    // looks at due times.
    if (parser.isSet(inputTicksOption))
        tickOnInput();

    Helper helper(info, locations);
    HelperListener listener(helper, admission);
    const QString notATimeOut = QStringLiteral("not a time-out");
    // Each time-out is set only when its option was given, so the listener's own default stands
    // otherwise. All three come before listening, so the first connection is already bound by
    // them.
    if (parser.isSet(frameTimeoutOption))
        listener.setFrameTimeout(millisecondsOf(parser, frameTimeoutOption, notATimeOut));
    if (parser.isSet(idleTimeoutOption))
        listener.setIdleTimeout(millisecondsOf(parser, idleTimeoutOption, notATimeOut));
    if (parser.isSet(replyTimeoutOption))
        listener.setReplyTimeout(millisecondsOf(parser, replyTimeoutOption, notATimeOut));
    QString error;
    // An explicit path rules out the other two ways. Without one the service manager's socket is
    // tried first; if that fails without an error, there was none to adopt and the helper opens
    // its own under /run. A failure with an error stops the start instead of moving to another
    // socket.
    const bool listening = parser.isSet(socketOption)
        ? listener.listen(parser.value(socketOption), &error)
        : (listener.adoptActivatedSocket(&error)
           || (error.isEmpty()
               && listener.listen(QStringLiteral("/run/") + helper.bundleIdentifier() + QStringLiteral(".sock"),
                                  &error)));
    if (!listening)
        zentidy::orderlyStop(error);
    // Should the loop return, main ends with status 0, having no return statement of its own.
    listener.run();
}
