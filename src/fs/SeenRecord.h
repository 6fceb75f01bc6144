#pragma once

#include "core/SeenStat.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// How a helper request's conditions carry a path and an item as it was
// seen: the one spelling every named condition uses.
namespace SeenRecord {

// Paths are the file system's bytes, which need not be UTF-8: each byte
// outside the unreserved set travels as its escape ("/" as it is).
QString pathText(const QByteArray &bytes);
// None for anything but such a text.
std::optional<QByteArray> pathBytes(const QJsonValue &value);

// File type, device, inode, size, modification and status-change times,
// and the birth time where the file system keeps it.
QJsonObject toJson(const SeenStat &stat);
// None for anything that is not one, whole. The path is left empty.
std::optional<SeenStat> fromJson(const QJsonValue &value);

} // namespace SeenRecord
