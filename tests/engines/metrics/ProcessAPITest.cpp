/*
 * Runs ProcessAPI::list() over small proc trees written to a temporary directory, and once over
 * the real machine. HostStats is rooted at that directory and made current by ScopedCurrent, which
 * has to happen before the list is taken. The tests compare the records with the planted files and
 * check that unreadable architectures are summed up in a single log line.
 */
#include "engines/metrics/ProcessAPI.h"

#include "platform/HostFixtures.h"
#include "platform/HostStats.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <unistd.h>

using namespace hostfixtures;
using testsupport::makeDir;
using testsupport::writeFile;

namespace {

const std::string kProcessAPISource = ZENTIDY_SOURCE_DIR "/src/engines/metrics/ProcessAPI.cpp";

// Builds the 64 bytes of a 64-bit ELF header: 6 identification bytes, 12 zeros, the two-byte
// machine field at offset 18, then 44 zeros. The machine number 62 is x86-64, stored low byte
// first.
QByteArray elfX86_64()
{
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    QByteArray header("\x7f"
                      "ELF\x02\x01",
                      6);
    header += QByteArray(12, '\0');
    header.append(char(62));
    header.append(char(0));
    return header + QByteArray(44, '\0');
}

} // namespace

TEST(ProcessAPI, OneRecordPerProcessEvenWhenItsDetailsAreGone)
{
    QTemporaryDir root;
    // 1: a full record with a 16-byte name; 300: ended between listing and reading.
    writeFile(root.filePath("proc/1/stat"), "1 (sixteen-bytes-ab) S 0 1 1 0 -1\n");
    writeFile(root.filePath("proc/1/status"), "Uid:\t0\t0\t0\t0\n");
    writeFile(root.filePath("proc/1/exe"), elfX86_64());
    makeDir(root.filePath("proc/300"));
    // Not a numeric name, so it must not become a process: two records are expected from three
    // directories.
    makeDir(root.filePath("proc/self"));
    HostStats stats(root.path());
    ScopedCurrent<HostStats> use(stats);

    QList<ProcessInfo> processes;
    const std::string out = capturedLog([&] { processes = ProcessAPI::list(); });
    ASSERT_EQ(processes.size(), 2);
    EXPECT_EQ(processes[0].pid, 1);
    EXPECT_EQ(processes[0].command, QStringLiteral("sixteen-bytes-ab"));
    EXPECT_EQ(processes[0].ppid, 0);
    EXPECT_EQ(processes[0].pgid, 1);
    EXPECT_EQ(processes[0].uid, 0);
    // State letter S maps to 3; the running process in the last test expects 2.
    EXPECT_EQ(processes[0].status, 3);
    // The Mach number for x86-64: CPU type 7 with the 64-bit flag 0x1000000 added.
    EXPECT_EQ(processes[0].arch, 0x1000007);

    EXPECT_EQ(processes[1].pid, 300);
    EXPECT_EQ(processes[1].command, QString());
    // A process whose files are gone keeps its record, with these numbers left at zero.
    EXPECT_EQ(processes[1].ppid + processes[1].pgid + processes[1].uid + processes[1].status, 0);
    EXPECT_EQ(processes[1].arch, CPU_TYPE_ANY);
    EXPECT_EQ(out, "ERROR - " + kProcessAPISource + ":list() - architecture unreadable for 1 of 2 processes\n");
}

TEST(ProcessAPI, UnreadableProcessesAreCountedInOneLine)
{
    QTemporaryDir root;
    writeFile(root.filePath("proc/1/stat"), "1 (init) S 0 1 1 0 -1\n");
    writeFile(root.filePath("proc/1/exe"), elfX86_64());
    // Other users' processes: listed, their executables unreadable.
    for (int pid = 100; pid < 140; ++pid)
        writeFile(root.filePath(QStringLiteral("proc/%1/stat").arg(pid)),
                  QStringLiteral("%1 (other) S 1 1 1 0 -1\n").arg(pid).toUtf8());
    HostStats stats(root.path());
    ScopedCurrent<HostStats> use(stats);
    QList<ProcessInfo> processes;
    const std::string out = capturedLog([&] { processes = ProcessAPI::list(); });
    // Process 1 plus pids 100 to 139 make 41, and the 40 without an exe file are the ones counted
    // in the log.
    ASSERT_EQ(processes.size(), 41);
    EXPECT_EQ(processes[0].arch, 0x1000007);
    EXPECT_EQ(processes[40].arch, CPU_TYPE_ANY);
    EXPECT_EQ(processes[40].command, QStringLiteral("other"));
    EXPECT_EQ(out, "ERROR - " + kProcessAPISource + ":list() - architecture unreadable for 40 of 41 processes\n");
}

TEST(ProcessAPI, AllReadableWritesNothing)
{
    QTemporaryDir root;
    writeFile(root.filePath("proc/1/stat"), "1 (init) S 0 1 1 0 -1\n");
    writeFile(root.filePath("proc/1/exe"), elfX86_64());
    HostStats stats(root.path());
    ScopedCurrent<HostStats> use(stats);
    QList<ProcessInfo> processes;
    EXPECT_EQ(capturedLog([&] { processes = ProcessAPI::list(); }), "");
    EXPECT_EQ(processes.size(), 1);
}

TEST(ProcessAPI, NoProcessTableGivesAnEmptyListAndOneLine)
{
    QTemporaryDir root;
    HostStats stats(root.path());
    ScopedCurrent<HostStats> use(stats);
    // Starts with one record, so an empty list afterwards proves that the result was assigned.
    QList<ProcessInfo> processes{ProcessInfo{}};
    const std::string out = capturedLog([&] { processes = ProcessAPI::list(); });
    EXPECT_TRUE(processes.isEmpty());
    EXPECT_EQ(out, "ERROR - " + kProcessAPISource + ":list() - Need root - kern_return_t: -2\n");
}

TEST(ProcessAPIOnThisMachine, ListsThisTestProcess)
{
    QList<ProcessInfo> processes;
    // The log text is dropped, since on a real machine other processes may well be unreadable.
    capturedLog([&] { processes = ProcessAPI::list(); });
    const auto self =
        std::find_if(processes.cbegin(), processes.cend(), [](const ProcessInfo &p) { return p.pid == ::getpid(); });
    // Has to be fatal, because the lines below dereference the iterator.
    ASSERT_NE(self, processes.cend());
    EXPECT_EQ(self->ppid, ::getppid());
    EXPECT_EQ(self->uid, qint64(::geteuid()));
    EXPECT_EQ(self->status, 2); // it is running this very test
    // Linux cuts the name in proc to 15 bytes, so only a prefix of the application name can be
    // expected.
    EXPECT_TRUE(QCoreApplication::applicationName().startsWith(self->command)) << self->command.toStdString();
#if defined(__x86_64__)
    EXPECT_EQ(self->arch, 0x1000007);
#endif
}
