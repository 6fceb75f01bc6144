/*
 * Assembles a usage event's attributes and logs the event from a background queue. Both telvane
 * entry points end in the same queued block, so control returns without waiting for it.
 */
#include "engines/usage/TelvaneController.h"

#include "core/Bundle.h"
#include "core/DispatchQueue.h"
#include "engines/metrics/System.h"
#include "platform/UsageReporter.h"

QVariantMap TelvaneController::attributes(const QString &title)
{
    const QString model = System::model();
    QString version = QStringLiteral("Get no version information");
    if (const auto info = Bundle::main().infoDictionary()) {
        const QVariant value = info->value(QStringLiteral("CFBundleShortVersionString"));
        // A value of another type is not converted: the placeholder text stays, as it does without
        // an info dictionary.
        if (value.typeId() == QMetaType::QString)
            version = value.toString();
    }
    return {{QStringLiteral("model"), model},
            {QStringLiteral("version"), version},
            {QStringLiteral("email"), QStringLiteral("None")},
            {QStringLiteral("title"), title}};
}

void TelvaneController::telvane(const QString &name, const QString &title)
{
    // Both strings are captured by value because the block may run after the caller's references
    // are gone.
    DispatchQueue::global(DispatchQoS::Default)->async([name, title] {
        UsageReporter::logCustomEvent(name, attributes(title));
    });
}

void TelvaneService::telvane(const QString &name, const QString &title)
{
    TelvaneController::telvane(name, title);
}
