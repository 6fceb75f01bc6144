#pragma once

// Builders of small /proc and /sys trees under a temporary root, for the
// host readers and the metrics engine.

#include "platform/Volumes.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>

namespace hostfixtures {

struct Ticks {
    quint64 user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
};

inline void writeProcStat(const QString &root, const Ticks &t, qint64 btime = 1700000000)
{
    const QByteArray line = QStringLiteral("cpu  %1 %2 %3 %4 %5 %6 %7 %8 0 0\n")
                                .arg(t.user)
                                .arg(t.nice)
                                .arg(t.system)
                                .arg(t.idle)
                                .arg(t.iowait)
                                .arg(t.irq)
                                .arg(t.softirq)
                                .arg(t.steal)
                                .toUtf8();
    testsupport::writeFile(root + "/proc/stat",
                           line + "cpu0 1 0 1 1 0 0 0 0 0 0\nintr 1 2 3\nctxt 99\nbtime " + QByteArray::number(btime)
                               + "\nprocesses 12\n");
}

// "Name: value kB" lines.
inline void writeMeminfo(const QString &root, const QList<QPair<QByteArray, quint64>> &kilobytes)
{
    QByteArray text;
    for (const auto &[name, value] : kilobytes)
        text += name + ":" + QByteArray(16 - name.size(), ' ') + QByteArray::number(value) + " kB\n";
    testsupport::writeFile(root + "/proc/meminfo", text);
}

// A power-supply folder with one file per property.
inline void writeSupply(const QString &root, const QString &name, const QList<QPair<QString, QByteArray>> &files)
{
    const QString dir = root + "/sys/class/power_supply/" + name;
    testsupport::makeDir(dir);
    for (const auto &[file, content] : files)
        testsupport::writeFile(dir + '/' + file, content + '\n');
}

// Runs `work` and answers what it wrote to the debug log; standard output
// stays quiet whatever it logs.
template <typename Work>
std::string capturedLog(Work &&work)
{
    testsupport::LogCapture log;
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    work();
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    return log.lines();
}

} // namespace hostfixtures

namespace hostfixtures {

// Makes `reader` the process-wide one (Reader::current()) for a scope.
template <typename Reader>
class ScopedCurrent
{
public:
    explicit ScopedCurrent(Reader &reader) { Reader::setCurrentForTesting(&reader); }
    ~ScopedCurrent() { Reader::setCurrentForTesting(nullptr); }
    ScopedCurrent(const ScopedCurrent &) = delete;
    ScopedCurrent &operator=(const ScopedCurrent &) = delete;
};

} // namespace hostfixtures

namespace hostfixtures {

// Volumes whose capacities come from a table instead of statvfs; a mount
// point missing from it fails its read.
class FakeCapacityVolumes : public Volumes
{
public:
    using Volumes::Volumes;
    QMap<QString, Capacity> figures;

protected:
    std::optional<Capacity> capacity(const QString &mountPoint) const override
    {
        if (!figures.contains(mountPoint))
            return std::nullopt;
        return figures.value(mountPoint);
    }
};

} // namespace hostfixtures
