#pragma once

#include <QByteArray>

namespace testsupport {

// Files named by the file system's bytes, for names that are not UTF-8:
// parent folders are made as needed; fails the test on error.
void writeFileBytes(const QByteArray &path, const QByteArray &content);
// The contents, or "<missing>" when the file cannot be read.
QByteArray readFileBytes(const QByteArray &path);

} // namespace testsupport
