#pragma once

#include "core/FolderInfo.h"
#include "core/ImageRef.h"

#include <QList>
#include <QString>

#include <optional>

// Records of the first-generation module list ("<File Name>Modules.plist"),
// all values. The list keeps the resource's order and plain kind words.

struct Feature {
    QString image;
    QString description;
};

struct Category {
    QString title;
    QString image;
    qint64 size = 0;
    QString description;
    FolderUrl url{QString()};
    QList<FolderUrl> urls;
    QString type = QStringLiteral("Folder");
    QList<FolderInfoRef> files;
    qint64 state = 0;
    std::optional<ImageRef> realImage;
    std::optional<qint64> finder;
};

struct Module {
    QString title;
    QString image;
    QString tab;
    QString description;
    QList<Feature> features;
    std::optional<QList<Category>> categories;
};
