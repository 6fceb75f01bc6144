/*
 * Turns module records into the strings and the on/off state that a list row shows; fileRow draws
 * on the other helpers, and nothing is kept between calls.
 */
#include "engines/uninstaller/ExtensionRows.h"

#include "core/ByteCount.h"

QString ExtensionRows::shortened(const QString &text)
{
    if (text.size() <= shownLength)
        return text;
    return text.left(shownLength) + QStringLiteral("...");
}

ExtensionRows::CategoryRow ExtensionRows::categoryRow(const Category &category)
{
    return {QString(), QString(), ByteCount::string(category.size)};
}

ExtensionRows::FileRow ExtensionRows::fileRow(const FolderInfo &record)
{
    FileRow row;
    row.name = shortened(record.name);
    row.toolTip = record.name;
    row.path = shortened(record.url.path(QUrl::FullyDecoded));
    row.size = ByteCount::string(record.size);
    row.date = dateText(record.date);
    row.isHiddenOrShow = isHiddenOrShow(record.url);
    return row;
}

int ExtensionRows::isHiddenOrShow(const QUrl &url)
{
    // The parent folder's component of the URL text, percent-encoded as it stands.
    QString text = url.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const qsizetype cut = text.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return 1;
    const QString parent = text.left(cut);
    const QString component = parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1);
    return component.contains(QStringLiteral("%20Display")) ? 0 : 1;
}

QString ExtensionRows::dateText(const QDateTime &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
