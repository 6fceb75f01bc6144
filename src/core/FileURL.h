#pragma once

#include <QString>
#include <QUrl>

// The "file://" URL of a path text (Service::decodeFileName's), escaped
// from its bytes, so that Service::localFilePath gives the same text back
// even for bytes that are not UTF-8 (QUrl::fromLocalFile would replace them).
QUrl fileURLOf(const QString &path);
