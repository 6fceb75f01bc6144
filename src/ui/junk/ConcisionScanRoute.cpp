/*
 * Maps a feature to its scanner and answers what follows from that choice: whether access must be
 * asked for first. It also turns scan progress into a percentage and adds up the found sizes. The
 * functions keep no state and work on their arguments alone.
 */
#include "ui/junk/ConcisionScanRoute.h"

#include <QSet>

#include <cmath>

namespace concisionscan {

ConcisionScanRoute routeOf(const FeatureInfo &feature)
{
    // Kind decides first; Clean and Script leave the switch and are told apart by title.
    switch (feature.kind) {
    case FeatureKind::Similar: return ConcisionScanRoute::Similar;
    case FeatureKind::LargeAndOldFiles: return ConcisionScanRoute::LargeAndOldFiles;
    case FeatureKind::Duplicate: return ConcisionScanRoute::Duplicate;
    case FeatureKind::Clean:
    case FeatureKind::Script: break;
    }
    if (feature.title == QLatin1String("iPhoto Junk"))
        return ConcisionScanRoute::iPhotoJunk;
    if (feature.title == QLatin1String("Email Junk"))
        return ConcisionScanRoute::EmailJunk;
    if (feature.title == QLatin1String("Trash Bins"))
        return ConcisionScanRoute::TrashBins;
    // The registry has no word for this kind and gives it `Clean`.
    if (feature.title == QLatin1String("Large & Old Files"))
        return ConcisionScanRoute::LargeAndOldFiles;
    return ConcisionScanRoute::None;
}

bool needsFullDiskAccess(ConcisionScanRoute route)
{
    return route == ConcisionScanRoute::iPhotoJunk || route == ConcisionScanRoute::EmailJunk
        || route == ConcisionScanRoute::Similar;
}

bool rescanNeedsFullDiskAccess(ConcisionScanRoute route)
{
    return route == ConcisionScanRoute::iPhotoJunk || route == ConcisionScanRoute::EmailJunk;
}

QString percentText(float percent)
{
    // Single precision throughout, as the sum itself is kept.
    const float value = percent / 1.1f * 100.0f;
    // Casting an infinity or NaN to an integer is undefined, so these show as 0%.
    if (!std::isfinite(value))
        return QStringLiteral("0%");
    return QString::number(static_cast<qint64>(std::trunc(value))) + QLatin1Char('%');
}

qint64 foundSize(const FeatureInfo &feature)
{
    // A record is known by its path; one without a path by itself.
    QSet<QString> counted;
    qint64 total = 0;
    for (const CategoryInfo &category : feature.categoryInfo) {
        qint64 size = category.size;
        for (const DetailInfoRef &detail : category.details) {
            if (!detail)
                continue;
            // Without the trailing slash, the paths "/a/b/" and "/a/b" are one record.
            const QString key = detail->url.isEmpty() ? QStringLiteral("@%1").arg(quintptr(detail.get()))
                                                      : detail->url.toString(QUrl::StripTrailingSlash);
            // With categories of 30 and 25 that share a file of 10, the second counts as 15 and
            // the total is 45.
            if (counted.contains(key))
                size -= detail->size;
            else
                counted.insert(key);
        }
        // A category whose own size is less than its repeated records must not pull the total
        // down.
        total += qMax<qint64>(0, size);
    }
    return total;
}

} // namespace concisionscan
