/*
 * Counts running vault operations and gives them one serial queue to work on. The first operation
 * sets the busy cursor and emits busyChanged, and the last one undoes both; vaultBusy reads the
 * same counter. The rest sorts files into lists by their MIME description and removes preview
 * copies at first use and on quitting.
 */
#include "ui/hider/HiderShared.h"

#include "core/SwitchLanguageService.h"
#include "ui/kit/View.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMimeDatabase>

namespace hider {

namespace {
// Plain int without a lock: operations must begin and end on the main thread, as the cursor calls
// require too.
int g_operations = 0;
} // namespace

QString L(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

HideService::HideType typeFromDescription(const QString &description)
{
    // Video is tested first, so a text with both words counts as video.
    if (description.contains(QLatin1String("movie")) || description.contains(QLatin1String("video")))
        return HideService::HideType::video;
    if (description.contains(QLatin1String("audio")))
        return HideService::HideType::music;
    return HideService::HideType::file;
}

QString describeFile(const QString &path)
{
    // The comment follows the user's language; the MIME name is always English.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    return type.isValid() ? type.comment() + QLatin1Char(' ') + type.name() : QString();
}

bool vaultBusy()
{
    return g_operations > 0;
}

VaultOperation::VaultOperation()
{
    if (g_operations++ == 0) {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::BusyCursor);
        emit VaultState::shared().busyChanged(true);
    }
}

VaultOperation::~VaultOperation()
{
    // Already 0 when the signal goes out, so a slot asking vaultBusy() gets false.
    if (--g_operations == 0) {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
        emit VaultState::shared().busyChanged(false);
    }
}

VaultState &VaultState::shared()
{
    // Never deleted, so an operation ending late during exit still has an object to emit from.
    static VaultState *state = new VaultState;
    return *state;
}

DispatchQueueRef vaultQueue()
{
    static const DispatchQueueRef queue = DispatchQueue::create(
        QStringLiteral("hider.vault"), DispatchQueue::Attribute::Serial, DispatchQoS::UserInitiated);
    return queue;
}

void prepareVaultForRun()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    HideService::removeStaleFiles();
    if (QCoreApplication *app = QCoreApplication::instance())
        // After whatever operation still runs.
        QObject::connect(app, &QCoreApplication::aboutToQuit, app,
                         [] { vaultQueue()->sync([] { HideService::removePreviewCopies(); }); });
}

} // namespace hider
