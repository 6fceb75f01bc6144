/*
 * Shared helpers that wait on the event loop and put files on disk. writeFile() and writeSized()
 * create parent folders through makeDir() and report errors as gtest failures, while writePlist()
 * needs an existing folder and reports by its return value.
 */
#include "support/TestSupport.h"

#include "core/PropertyList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

namespace testsupport {

bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void makeDir(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

void writeFile(const QString &path, const QByteArray &content)
{
    // A failed assertion in makeDir() returns only from makeDir(); the open below then fails as
    // well.
    makeDir(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(content), content.size());
}

bool writePlist(const QString &path, const QVariant &value)
{
    QFile f(path);
    const QByteArray xml = PropertyList::toXml(value);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(xml) == xml.size();
}

void writeSized(const QString &path, qint64 bytes)
{
    makeDir(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_TRUE(f.resize(bytes)) << path.toStdString();
}

void setModified(const QString &path, const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    // Splits milliseconds into seconds and nanoseconds: 1700000000123 becomes 1700000000 s and
    // 123000000 ns.
    const timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    const timespec times[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

QString fixture(const QString &relative)
{
    return QStringLiteral(ZENTIDY_TEST_FIXTURES "/") + relative;
}

} // namespace testsupport
