/*
 * Fixed names and paths of the helper, and the version check that decides whether conditions may
 * be sent.
 */
#include "privileged/HelperProtocol.h"

#include <QVersionNumber>

QString HelperProtocol::label()
{
    return QStringLiteral("com.quorvex.ZentidyPro.HelperTool");
}

QString HelperProtocol::defaultSocketPath()
{
    return QStringLiteral("/run/") + label() + QStringLiteral(".sock");
}

QString HelperProtocol::ntfsMountPoint()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/Volumes/NTFS");
#else
    return QStringLiteral("/run/zentidy/NTFS");
#endif
}

bool HelperProtocol::readsConditions(const QString &helperVersion)
{
    const QVersionNumber version = QVersionNumber::fromString(helperVersion);
    // Text without a leading number parses as null and counts as no; "1.0.9" fails, "1.1" and
    // "1.10" pass.
    return !version.isNull() && version >= QVersionNumber(1, 1);
}
