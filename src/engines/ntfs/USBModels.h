#pragma once

#include "core/DetailInfo.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

// One mounted NTFS volume as the NTFS tool lists it. Records are shared by
// reference between the disk page and its list: replacing `files` or `size`
// shows in both.
class USBModels
{
public:
    USBModels(QUrl url, QString diskID, QString name, QString icon, qint64 size, QList<DetailInfoRef> files)
        : url(std::move(url)), diskId(std::move(diskID)), name(std::move(name)), icon(std::move(icon)), size(size),
          files(std::move(files))
    {}

    QUrl url;       // the mount point, as a folder URL
    QString diskId; // the device's name without "/dev/" ("sdb1")
    QString name;
    QString icon; // always "SD"
    qint64 size;  // free bytes
    QList<DetailInfoRef> files;
};

using USBModelsRef = std::shared_ptr<USBModels>;
