#include "ui/junk/ConcisionScanRoute.h"

#include <cmath>

namespace concisionscan {

ConcisionScanRoute routeOf(const FeatureInfo &feature)
{
    switch (feature.kind) {
    case FeatureKind::Similar:
        return ConcisionScanRoute::Similar;
    case FeatureKind::LargeAndOldFiles:
        return ConcisionScanRoute::LargeAndOldFiles;
    case FeatureKind::Duplicate:
        return ConcisionScanRoute::Duplicate;
    case FeatureKind::Clean:
    case FeatureKind::Script:
        break;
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
    if (!std::isfinite(value))
        return QStringLiteral("0%");
    return QString::number(static_cast<qint64>(std::trunc(value))) + QLatin1Char('%');
}

} // namespace concisionscan
