/*
 * Works through a list of removal texts one at a time, without blocking, on an object that deletes
 * itself at the end. next() takes a text and starts either a PackageKit removal or a flatpak
 * process; both end in finishOne(), which records the outcome and queues next() again. A package
 * needs two transactions: the first resolves its name to installed package ids, the second removes
 * those ids. The step, the transaction path, the ids and the error text are shared by the bus
 * callbacks, so one removal must end before another starts. The calling thread needs a running
 * event loop.
 */
#include "engines/uninstaller/AppRemoval.h"

#include "engines/uninstaller/DesktopApps.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kService = QStringLiteral("org.freedesktop.PackageKit");
const QString kPath = QStringLiteral("/org/freedesktop/PackageKit");
const QString kInterface = QStringLiteral("org.freedesktop.PackageKit");
const QString kTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");
// PackageKit's enums: the "installed" filter bit, and the exit code of success.
constexpr quint64 kFilterInstalled = quint64(1) << 2;
constexpr uint kExitSuccess = 1;

// Guards g_bus and g_flatpak. Readers copy the value out under the lock and work on the copy.
QMutex g_mutex;
QString g_bus;
QString g_flatpak;

QString busAddress()
{
    QMutexLocker lock(&g_mutex);
    return g_bus;
}

QDBusConnection busFor(const QString &address)
{
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    static int count = 0;
    // The connection name must be new each time: QtDBus returns the existing connection for a name
    // it already knows, whatever address is given.
    return QDBusConnection::connectToBus(address, QStringLiteral("zentidy-packagekit-%1").arg(++count));
}

QString withoutPackageManager(const QString &package)
{
    return QStringLiteral("Remove the package \"%1\" with the system's package manager.").arg(package);
}

} // namespace

void AppRemoval::setBusForTesting(const QString &address)
{
    QMutexLocker lock(&g_mutex);
    g_bus = address;
}

void AppRemoval::setFlatpakForTesting(const QString &program)
{
    QMutexLocker lock(&g_mutex);
    g_flatpak = program;
}

bool AppRemoval::isInstallerRemoval(const QString &removal)
{
    // Both prefixes are 8 characters long, so a bare "package:" or "flatpak:" names nothing and is
    // refused. next() applies the same test.
    return (removal.startsWith(QLatin1String("package:")) && removal.size() > 8)
        || (removal.startsWith(QLatin1String("flatpak:")) && removal.size() > 8);
}

void AppRemoval::remove(const QStringList &removals, Done done)
{
    // The object has no parent and outlives this call; next() deletes it once the list is empty.
    // With an empty list, `done` runs before this function returns.
    auto *run = new AppRemoval(removals, std::move(done));
    run->next();
}

AppRemoval::AppRemoval(QStringList removals, Done done)
    : m_bus(busFor(busAddress())), m_removals(std::move(removals)), m_done(std::move(done))
{}

void AppRemoval::next()
{
    if (m_removals.isEmpty()) {
        if (m_done)
            m_done(m_outcomes);
        deleteLater();
        return;
    }
    m_current = m_removals.takeFirst();
    // The ids and the error text are gathered from signals, so what the last removal left behind
    // must go before this one starts.
    m_packageIds.clear();
    m_error.clear();
    if (m_current.startsWith(QLatin1String("package:")) && m_current.size() > 8) {
        m_package = m_current.mid(8);
        if (!m_bus.isConnected()) {
            finishOne(false, withoutPackageManager(m_package));
            return;
        }
        createTransaction([this](const QString &path) { resolve(path); });
        return;
    }
    if (m_current.startsWith(QLatin1String("flatpak:")) && m_current.size() > 8) {
        const QString id = m_current.mid(8);
        // "flatpak:org.example.App:user" gives the id "org.example.App" and the user installation;
        // without the ":user" ending the system installation is meant.
        flatpakUninstall(id.section(QLatin1Char(':'), 0, 0), id.endsWith(QLatin1String(":user")));
        return;
    }
    finishOne(false, QString());
}

// Ends the current removal and must run once for each: a second call would add a second outcome
// and start two removals side by side. Disconnecting the signals and setting the step to None keep
// late signals and replies from getting here again.
void AppRemoval::finishOne(bool removed, const QString &message)
{
    forget();
    m_step = Step::None;
    m_outcomes.append({m_current, removed, message});
    // Not from inside a bus or process callback.
    QMetaObject::invokeMethod(
        this, [this] { next(); }, Qt::QueuedConnection);
}

// Asks PackageKit for a transaction and hands its path to `then`. The signals are connected first,
// so nothing the transaction reports about the method called on it can be missed.
void AppRemoval::createTransaction(std::function<void(const QString &path)> then)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateTransaction"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, then](QDBusPendingCallWatcher *) {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            // No PackageKit: the user removes the package some other way.
            finishOne(false, withoutPackageManager(m_package));
            return;
        }
        const QString path = reply.value().path();
        if (!listen(path)) {
            finishOne(false, withoutPackageManager(m_package));
            return;
        }
        then(path);
    });
}

bool AppRemoval::listen(const QString &path)
{
    forget();
    // Set before connecting, so that when one of the three connections fails, forget() still
    // disconnects those that were made.
    m_transaction = path;
    return m_bus.connect(kService, path, kTransaction, QStringLiteral("Package"), this,
                         SLOT(onPackage(uint, QString, QString)))
        && m_bus.connect(kService, path, kTransaction, QStringLiteral("ErrorCode"), this,
                         SLOT(onErrorCode(uint, QString)))
        && m_bus.connect(kService, path, kTransaction, QStringLiteral("Finished"), this, SLOT(onFinished(uint, uint)));
}

void AppRemoval::forget()
{
    // An empty path means nothing is connected, so calling this twice does no harm.
    if (m_transaction.isEmpty())
        return;
    m_bus.disconnect(kService, m_transaction, kTransaction, QStringLiteral("Package"), this,
                     SLOT(onPackage(uint, QString, QString)));
    m_bus.disconnect(kService, m_transaction, kTransaction, QStringLiteral("ErrorCode"), this,
                     SLOT(onErrorCode(uint, QString)));
    m_bus.disconnect(kService, m_transaction, kTransaction, QStringLiteral("Finished"), this,
                     SLOT(onFinished(uint, uint)));
    m_transaction.clear();
}

void AppRemoval::resolve(const QString &path)
{
    // The reply to the call only tells whether it was accepted. The ids arrive through onPackage()
    // and the end through onFinished().
    m_step = Step::Resolve;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kTransaction, QStringLiteral("Resolve"));
    call << QVariant::fromValue(kFilterInstalled) << QStringList{m_package};
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher](QDBusPendingCallWatcher *) {
        watcher->deleteLater();
        // Once onFinished() has moved on from this step, a late error must not end the removal a
        // second time.
        if (watcher->isError() && m_step == Step::Resolve)
            finishOne(false, watcher->error().message());
    });
}

void AppRemoval::removePackages(const QString &path)
{
    m_step = Step::Remove;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kTransaction, QStringLiteral("RemovePackages"));
    // No other package is taken along: one that depends on it makes the removal fail.
    call << QVariant::fromValue(quint64(0)) << m_packageIds << false << false;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher](QDBusPendingCallWatcher *) {
        watcher->deleteLater();
        if (watcher->isError() && m_step == Step::Remove)
            finishOne(false, watcher->error().message());
    });
}

void AppRemoval::onPackage(uint, const QString &packageId, const QString &)
{
    // "name;version;arch;data": only the package asked for.
    if (m_step == Step::Resolve
        && packageId.section(QLatin1Char(';'), 0, 0) == m_package.section(QLatin1Char(':'), 0, 0))
        m_packageIds.append(packageId);
}

void AppRemoval::onErrorCode(uint, const QString &details)
{
    // Only kept here: onFinished() ends the removal and uses this text as the message.
    m_error = details;
}

void AppRemoval::onFinished(uint exit, uint)
{
    if (m_step == Step::Resolve) {
        // Resolving can succeed and still find nothing, so an empty id list also counts as a
        // failure.
        if (exit != kExitSuccess || m_packageIds.isEmpty()) {
            finishOne(false,
                      m_error.isEmpty() ? QStringLiteral("The package \"%1\" is not installed.").arg(m_package)
                                        : m_error);
            return;
        }
        // No step is active until the second transaction exists, so anything still arriving from
        // the first one is ignored.
        m_step = Step::None;
        createTransaction([this](const QString &path) { removePackages(path); });
        return;
    }
    if (m_step == Step::Remove)
        finishOne(exit == kExitSuccess, exit == kExitSuccess ? QString() : m_error);
}

void AppRemoval::flatpakUninstall(const QString &id, bool user)
{
    // Whatever the record says, flatpak is given an application id only.
    if (!DesktopApps::isFlatpakId(id)) {
        finishOne(false, QStringLiteral("\"%1\" is not a Flatpak application.").arg(id));
        return;
    }
    QString program;
    {
        // The inner block releases the lock before the search and the process start.
        QMutexLocker lock(&g_mutex);
        program = g_flatpak;
    }
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("flatpak"));
    if (program.isEmpty()) {
        finishOne(false, QStringLiteral("flatpak is not installed."));
        return;
    }
    auto *process = new QProcess(this);
    process->setProgram(program);
    // "--" ends the options, so the id can only be read as a name. With "--noninteractive" the
    // process does not wait for an answer nobody can give.
    process->setArguments({QStringLiteral("uninstall"), QStringLiteral("--noninteractive"),
                           user ? QStringLiteral("--user") : QStringLiteral("--system"), QStringLiteral("--"), id});
    // Error output is merged in, so the message shown on failure includes what flatpak wrote
    // there.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        const bool ok = status == QProcess::NormalExit && code == 0;
        finishOne(ok, ok ? QString() : QString::fromUtf8(process->readAll()).trimmed());
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // QProcess emits no finished() when the program could not start, so that case ends here. A
        // crash emits both signals and is left to the handler above, which keeps finishOne() to
        // one call.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        finishOne(false, process->errorString());
    });
    process->start();
}
