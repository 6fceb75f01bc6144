#pragma once

#include "core/FeatureInfo.h"

#include <QString>

// Which scanner the single-feature scan screen runs for a feature. The
// registry numbers features per variant, so the same identifier names
// different features in "pro" and "regular": the feature's kind and title
// tell them apart in both. A feature with neither has no scanner (None).
enum class ConcisionScanRoute { None, iPhotoJunk, EmailJunk, Similar, TrashBins, LargeAndOldFiles, Duplicate };

namespace concisionscan {

ConcisionScanRoute routeOf(const FeatureInfo &feature);
// The scans that read Mail's and the Photos library's folders ask for Full
// Disk Access before they start.
bool needsFullDiskAccess(ConcisionScanRoute route);
// Re-scan asks again for these only.
bool rescanNeedsFullDiskAccess(ConcisionScanRoute route);

// The percentage shown for an accumulated scan fraction: the fraction over
// 1.1, in per cent, truncated ("0.55" -> "50%", "1.1" -> "100%").
QString percentText(float percent);

// The "Found Files" total of a feature's results: its categories' sizes,
// with a record an earlier category already lists (a file both large and
// old, a duplicate set under "All" and under its kind) counted once.
qint64 foundSize(const FeatureInfo &feature);

} // namespace concisionscan
