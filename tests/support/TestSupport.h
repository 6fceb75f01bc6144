#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>

namespace testsupport {

// Runs the current thread's event loop until `done` holds or the time runs
// out; returns whether it held.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Writes `content` to `path`, creating parent folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &content);
// Writes `value` as an XML property list to `path`; false on error.
bool writePlist(const QString &path, const QVariant &value);
void makeDir(const QString &path);

QString fixture(const QString &relative);

// Writes a file of `bytes` bytes (sparse where the file system allows).
void writeSized(const QString &path, qint64 bytes);
// Sets a file's modification (and access) time without following a link.
void setModified(const QString &path, const QDateTime &when);

} // namespace testsupport
