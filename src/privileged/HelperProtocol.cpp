#include "privileged/HelperProtocol.h"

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
