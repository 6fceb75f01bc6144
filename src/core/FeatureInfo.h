#pragma once

#include "core/DetailInfo.h"
#include "core/ImageRef.h"
#include "core/ScanKinds.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// The registry's records: modules, features, categories and scan roots.
// Everything here is a value record (copied on assignment) except
// `ModuleInfo`, which is shared; the `DetailInfo` results inside a category
// stay shared through every copy.

// One scan root.
struct urlInfo {
    int state = 0;
    QUrl url;
    QString type;

    urlInfo() = default;
    urlInfo(int state, QUrl url, QString type) : state(state), url(std::move(url)), type(std::move(type)) {}
};

// The scan roots of one category.
struct CategoryURL {
    qint64 finder = 0;
    QList<urlInfo> url;
    QString icon;
    std::optional<ImageRef> image;

    CategoryURL() = default;
    CategoryURL(qint64 finder, QList<urlInfo> url, QString icon, std::optional<ImageRef> image = std::nullopt)
        : finder(finder), url(std::move(url)), icon(std::move(icon)), image(std::move(image))
    {}
};

// One category as shown, checked and cleaned.
struct CategoryInfo {
    int state = 0;
    qint64 finder = 0;
    QString title;
    QString image;
    std::optional<ImageRef> realImage;
    qint64 size = 0;
    QString description;
    CategoryKind type = CategoryKind::Default;
    QList<DetailInfoRef> details;
    // Roots of this category its scan left unwalked, each told on its screen.
    QList<LeftInView> leftInViews;

    CategoryInfo() = default;
    CategoryInfo(int state, qint64 finder, QString title, QString image, std::optional<ImageRef> realImage, qint64 size,
                 QString description, CategoryKind type, QList<DetailInfoRef> details)
        : state(state), finder(finder), title(std::move(title)), image(std::move(image)),
          realImage(std::move(realImage)), size(size), description(std::move(description)), type(type),
          details(std::move(details))
    {}

    // What a scan found: its records, and its roots' totals and left roots.
    void takeScan(QList<DetailInfoRef> list, const FolderRef &totals)
    {
        details = std::move(list);
        size = totals ? totals->fileSize + totals->folderSize : 0;
        leftInViews = totals ? totals->leftInViews : QList<LeftInView>();
    }
};

// One feature. The registry keeps `categoryURL` and `categoryInfo` the same
// length, position i of each describing the same category.
struct FeatureInfo {
    qint64 finder = 0;
    FeatureKind kind = FeatureKind::Clean;
    int state = 0;
    QString image;
    std::optional<ImageRef> icon;
    QString title;
    QString description;
    QList<CategoryURL> categoryURL;
    QList<CategoryInfo> categoryInfo;

    FeatureInfo() = default;
    FeatureInfo(qint64 finder, FeatureKind kind, int state, QString image, std::optional<ImageRef> icon, QString title,
                QString description, QList<CategoryURL> categoryURL, QList<CategoryInfo> categoryInfo)
        : finder(finder), kind(kind), state(state), image(std::move(image)), icon(std::move(icon)),
          title(std::move(title)), description(std::move(description)), categoryURL(std::move(categoryURL)),
          categoryInfo(std::move(categoryInfo))
    {}
};

class ModuleInfo;
using ModuleInfoRef = std::shared_ptr<ModuleInfo>;

// One module of the registry (shared).
class ModuleInfo
{
public:
    ModuleInfo(qint64 finder, ModuleKind kind, QString typeID, QString title, QString image, QString description,
               QString version, QList<FeatureInfo> featureInfo)
        : finder(finder), kind(kind), typeID(std::move(typeID)), title(std::move(title)), image(std::move(image)),
          description(std::move(description)), version(std::move(version)), featureInfo(std::move(featureInfo))
    {}

    qint64 finder;
    ModuleKind kind;
    QString typeID;
    QString title;
    QString image;
    QString description;
    QString version;
    QList<FeatureInfo> featureInfo;
};

// One user-interface language of the installed applications.
struct Language {
    QStringList folders;
    QString displayName;
    bool enabled = false;

    Language() = default;
    Language(QStringList folders, QString displayName, bool enabled = false)
        : folders(std::move(folders)), displayName(std::move(displayName)), enabled(enabled)
    {}
};
