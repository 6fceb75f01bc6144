/*
 * Walks the home folder once and then sorts the walked records into the categories whose type it
 * knows. Size and age are tested independently, so one record can be filed twice: 200 MiB last
 * dated 400 days ago lands in both the over-100 and the over-one-year category. The categories are
 * taken by value, changed and returned.
 */
#include "engines/scanners/LargeAndOldFileFolderInfo.h"

#include "engines/scanners/LargeAndOldFileService.h"

#include <QDateTime>

QList<Category> LargeAndOldFileFolderInfo::getLargeAndOldFileInfoList(
    QList<Category> categories, const Progress &progress, const ShowPercent &showPercent,
    const std::function<FilterType(const URLResourceValues &)> &filter)
{
    // The home folder, as the live scan walks: the process's working
    // directory ("/" for a desktop application) would mean the whole disk.
    const QString home = getUserHomeDirectory();
    const FolderUrl root(QUrl::fromLocalFile(home + QLatin1Char('/')).toString(QUrl::FullyEncoded));
    const ChildrenInfo walked = filesFromDirWithFilter(root, progress, showPercent, filter);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime oneYear = now.addSecs(-LargeAndOldFileService::kOneYearSeconds);
    const QDateTime thirtyDays = now.addSecs(-LargeAndOldFileService::kAgeSeconds);
    // The bounds leave no overlap within a pair: exactly 100 MiB still counts as between 5 and
    // 100, and a date exactly at the one-year limit belongs to the 30-day class.
    const auto belongs = [&](const QString &type, const FolderInfoRef &f) {
        if (type == QLatin1String("LargeAndOldFilesLargeThan100"))
            return f->size > LargeAndOldFileService::kVeryLargeSize;
        if (type == QLatin1String("LargeAndOldFilesBetween5To100"))
            return f->size > LargeAndOldFileService::kLargeSize && f->size <= LargeAndOldFileService::kVeryLargeSize;
        if (type == QLatin1String("LargeAndOldFilesOldThan1Year"))
            return f->date < oneYear;
        if (type == QLatin1String("LargeAndOldFilesOldThan30Days"))
            return f->date < thirtyDays && f->date >= oneYear;
        return false;
    };
    static const QStringList kinds{
        QStringLiteral("LargeAndOldFilesLargeThan100"), QStringLiteral("LargeAndOldFilesBetween5To100"),
        QStringLiteral("LargeAndOldFilesOldThan1Year"), QStringLiteral("LargeAndOldFilesOldThan30Days")};
    for (Category &category : categories) {
        if (!kinds.contains(category.type))
            continue;
        // Emptied first so that the list and its total describe this walk alone; both then grow
        // together, one record at a time.
        category.files.clear();
        category.size = 0;
        for (const FolderInfoRef &f : walked.children) {
            if (!belongs(category.type, f))
                continue;
            category.files.append(f);
            category.size += f->size;
        }
    }
    return categories;
}
