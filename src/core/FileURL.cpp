/*
 * Builds the URL from the path when its bytes are UTF-8, else percent-encodes those bytes, keeping
 * slashes.
 */
#include "core/FileURL.h"

#include "core/Service.h"

#include <QByteArrayView>

QUrl fileURLOf(const QString &path)
{
    const QByteArray bytes = Service::encodeFileName(path);
    if (QByteArrayView(bytes).isValidUtf8())
        return QUrl::fromLocalFile(path);
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/")), QUrl::StrictMode);
}
