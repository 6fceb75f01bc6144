#pragma once

#include <QHashFunctions>

#include <optional>

// The kinds the scan records carry. Plain enumerations: no number of theirs is
// stored or sent anywhere; the registry names the first three by words.
// Hashing feeds the case's position, like the records' own hashing.

enum class ModuleKind { Status, SizeAndCapacity, Feature };

enum class FeatureKind { Clean, Script, Similar, LargeAndOldFiles, Duplicate };

enum class CategoryKind {
    Default,
    Clean,
    Script,
    Similar,
    LargeAndOldFiles,
    Duplicate,
    Localization,
    SystemCache,
    PhotoCache,
    Sleep,
    Battery,
    DNS,
    EmailAttachment,
    OtherDiskTrashBins,
    LargeAndOldFilesLargeThan100,
    LargeAndOldFilesBetween5To100,
    LargeAndOldFilesOldThan1Year,
    LargeAndOldFilesOldThan30Days,
    WIFISpeed,
    WIFISweep,
};

enum class DetailKind {
    Folder,
    File,
    Package,
    SearchKey,
    PrivacyFile,
    PrivacyHistory,
    PrivacyDownloadFile,
    PrivacySearch,
    ntfs
};

// The state of a feature's scan as the scan-state table stores it (raw values
// are what the table holds).
enum class ScanState : int { start = 0, end = 1, suspend = 2 };

constexpr int rawValue(ScanState state)
{
    return static_cast<int>(state);
}

constexpr std::optional<ScanState> scanStateFromRaw(int raw)
{
    if (raw >= 0 && raw <= 2)
        return static_cast<ScanState>(raw);
    return std::nullopt;
}

inline size_t qHash(ModuleKind k, size_t seed = 0) noexcept
{
    return ::qHash(qint64(k), seed);
}
inline size_t qHash(FeatureKind k, size_t seed = 0) noexcept
{
    return ::qHash(qint64(k), seed);
}
inline size_t qHash(CategoryKind k, size_t seed = 0) noexcept
{
    return ::qHash(qint64(k), seed);
}
inline size_t qHash(DetailKind k, size_t seed = 0) noexcept
{
    return ::qHash(qint64(k), seed);
}
inline size_t qHash(ScanState k, size_t seed = 0) noexcept
{
    return ::qHash(qint64(k), seed);
}
