#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

namespace testsupport {

// Runs the current thread's event loop until `done` holds or the time runs
// out; returns whether it held.
bool spinUntil(const std::function<bool()> &done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Writes `content` to `path`, creating parent folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &content);
void makeDir(const QString &path);

QString fixture(const QString &relative);

} // namespace testsupport
