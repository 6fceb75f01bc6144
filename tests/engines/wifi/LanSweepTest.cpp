/*
 * Checks how a sweep of the local network picks its range, builds the scanner's arguments, refuses
 * unusable targets and runs one at a time, then tries it on a real but private network. Where a
 * scanner has to be seen running, the test writes a small shell script and passes its path to
 * sweep. The last test needs root and certain tools and is skipped without them.
 */
#include "engines/wifi/LanSweep.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(LanSweepRange, CappedAtA24)
{
    struct Case {
        const char *own;
        quint32 mask;
        const char *want;
    };
    const Case cases[] = {
        {"192.168.1.23", 0xffffff00, "192.168.1.0/24"},
        {"10.20.30.40", 0xff000000, "10.20.30.0/24"}, // a /8 is swept on the own /24
        {"10.203.0.1", 0xfffffff8, "10.203.0.0/29"},
        {"10.203.0.1", 0xfffffffc, "10.203.0.0/30"},
    };
    for (const Case &c : cases) {
        const auto range = LanSweep::sweptRange(QString::fromUtf8(c.own), c.mask);
        ASSERT_TRUE(range) << c.own;
        EXPECT_EQ(LanSweep::rangeText(*range), QString::fromUtf8(c.want));
    }
    // Refused in turn: an IPv6 address, a /32 that has no room for another host, a mask whose set
    // bits are not contiguous, and an empty address.
    EXPECT_FALSE(LanSweep::sweptRange(QStringLiteral("fe80::1"), 0xffffff00));
    EXPECT_FALSE(LanSweep::sweptRange(QStringLiteral("10.0.0.1"), 0xffffffff));
    EXPECT_FALSE(LanSweep::sweptRange(QStringLiteral("10.0.0.1"), 0xff00ff00));
    EXPECT_FALSE(LanSweep::sweptRange(QString(), 0xffffff00));
}

TEST(LanSweepRange, NmapArgumentVector)
{
    const auto range = LanSweep::sweptRange(QStringLiteral("192.168.1.23"), 0xffffff00);
    ASSERT_TRUE(range);
    // The timeout goes in as milliseconds and comes out as seconds, 10000 as 10s. The -- ends the
    // options, so what follows can only be read as a target.
    EXPECT_EQ(LanSweep::nmapArguments(QStringLiteral("wlan0"), *range, 10000),
              QStringList({"-sn", "-n", "-e", "wlan0", "--host-timeout", "10s", "--", "192.168.1.0/24"}));
}

TEST(LanSweepRange, UnusableTargetsAreRefused)
{
    const WifiHostFiles files(QStringLiteral("/nonexistent-root"));
    // The first target has a path where an interface name belongs, the second an IPv6 address.
    // Refusal means no value at all, which differs from an empty list of hosts.
    EXPECT_FALSE(LanSweep::sweep({QStringLiteral("../x"), QStringLiteral("10.0.0.1"), 0xffffff00}, files, 100, {}));
    EXPECT_FALSE(LanSweep::sweep({QStringLiteral("lo"), QStringLiteral("::1"), 0xffffff00}, files, 100, {}));
}

// A scanner that waits for the test's word lets a second sweep meet the
// first one still running; both read a neighbour table built by the test.
TEST(LanSweepRange, OneSweepAtATime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("root/proc/net")));
    {
        QFile arp(dir.filePath(QStringLiteral("root/proc/net/arp")));
        ASSERT_TRUE(arp.open(QIODevice::WriteOnly));
        arp.write("IP address HW type Flags HW address Mask Device\n"
                  "192.168.7.9 0x1 0x2 00:11:22:33:44:55 * wlan0\n"
                  "192.168.8.9 0x1 0x2 00:11:22:33:44:56 * wlan0\n"
                  "192.168.7.10 0x1 0x2 00:11:22:33:44:57 eth0\n");
    }
    const QString started = dir.filePath(QStringLiteral("started"));
    const QString go = dir.filePath(QStringLiteral("go"));
    const QString fake = dir.filePath(QStringLiteral("nmap"));
    {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script creates the first file to show that it is running, then loops until the
        // second one exists.
        script.write(QStringLiteral("#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.05; done\n")
                         .arg(started, go)
                         .toUtf8());
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const WifiHostFiles files(dir.filePath(QStringLiteral("root")));
    const LanSweep::Target target{QStringLiteral("wlan0"), QStringLiteral("192.168.7.23"), 0xffffff00};
    std::optional<QStringList> first;
    // The call blocks until its scanner ends, so it gets a thread of its own. The result may be
    // read only after join.
    std::thread running([&] { first = LanSweep::sweep(target, files, 60000, fake); });
    const bool scannerRan =
        testsupport::spinUntil([&] { return QFileInfo::exists(started); }, std::chrono::seconds(20));
    if (scannerRan) {
        // Has to come back without a value and not wait its turn, as the file that lets the first
        // sweep end is written only afterwards.
        EXPECT_FALSE(LanSweep::sweep(target, files, 60000, fake));
    }
    // Done whether or not the scanner was seen, and before the assertion on it: a return with the
    // thread still joinable would end the whole process.
    QFile(go).open(QIODevice::WriteOnly);
    running.join();
    ASSERT_TRUE(scannerRan);
    EXPECT_EQ(first, QStringList{QStringLiteral("192.168.7.9")});
    // Free again once the first has ended.
    EXPECT_EQ(LanSweep::sweep(target, files, 60000, fake), QStringList{QStringLiteral("192.168.7.9")});
}

// True only if the program ended by itself within ten seconds and with exit code 0. Its output
// appears in that of the test.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The sweep on a network of the test's own: this process moves into a new
// network namespace, a veth pair links it to a peer namespace that holds
// three addresses of a private /29. Never the host's own network.
TEST(LanSweepNamespace, CountsTheHostsOfTheTestNetwork)
{
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    const QString unshareTool = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString nsenter = QStandardPaths::findExecutable(QStringLiteral("nsenter"));
    if (::geteuid() != 0 || ip.isEmpty() || unshareTool.isEmpty() || nsenter.isEmpty())
        GTEST_SKIP() << "needs root, ip, unshare and nsenter";
    // Processes started from here on, the ip commands and the peer among them, inherit the new
    // namespace.
    if (::unshare(CLONE_NEWNET) != 0)
        GTEST_SKIP() << "no network namespace here";

    QProcess peer;
    // The peer only sleeps, which keeps its namespace in existence. The 60 seconds bound its life
    // should the test end early.
    peer.start(unshareTool, {QStringLiteral("-n"), QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(peer.waitForStarted(5000));
    const QString pid = QString::number(peer.processId());
    // The peer is ready once its unshare has moved it out of our namespace.
    const auto netNamespace = [](const QString &process) {
        // readlink writes no terminator, so the buffer starts zeroed and its last byte is held
        // back. A link that cannot be read gives an empty array.
        char target[64] = {};
        const QByteArray link = QStringLiteral("/proc/%1/ns/net").arg(process).toLocal8Bit();
        return ::readlink(link.constData(), target, sizeof target - 1) > 0 ? QByteArray(target) : QByteArray();
    };
    const QByteArray ours = netNamespace(QStringLiteral("self"));
    ASSERT_FALSE(ours.isEmpty());
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const QByteArray theirs = netNamespace(pid);
        return !theirs.isEmpty() && theirs != ours;
    }));
    const auto inPeer = [&](QStringList arguments) {
        return run(nsenter, QStringList{QStringLiteral("-t"), pid, QStringLiteral("-n"), ip} + arguments);
    };
    // The chain stops at the first command that fails, and ready carries that on through the
    // peer's steps. The second end of the pair is created directly in the peer's namespace, so it
    // need not be moved there.
    bool ready = run(ip, {"link", "set", "lo", "up"})
        && run(ip, {"link", "add", "zsweep0", "type", "veth", "peer", "name", "zsweep1", "netns", pid})
        && run(ip, {"addr", "add", "10.203.0.1/29", "dev", "zsweep0"}) && run(ip, {"link", "set", "zsweep0", "up"});
    for (const char *address : {"10.203.0.2/29", "10.203.0.3/29", "10.203.0.4/29"})
        ready = ready && inPeer({"addr", "add", address, "dev", "zsweep1"});
    ready = ready && inPeer({"link", "set", "zsweep1", "up"});
    if (!ready) {
        // The skip returns from the test, so the peer has to be ended first.
        peer.kill();
        peer.waitForFinished(3000);
        GTEST_SKIP() << "could not build the test network";
    }

    const WifiHostFiles files;
    const LanSweep::Target target{QStringLiteral("zsweep0"), QStringLiteral("10.203.0.1"), 0xfffffff8};
    const QStringList want{"10.203.0.2", "10.203.0.3", "10.203.0.4"};
    EXPECT_EQ(LanSweep::sweep(target, files, 8000, QString()), want);

    // A scanner is run from an argument vector: each argument arrives whole.
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("nmap"));
    const QString record = dir.filePath(QStringLiteral("args"));
    {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Puts each argument on a line of its own, so one that was split or joined on the way
        // would show. QString's arg replaces only %1 and leaves the %s for printf alone.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n")
                         .arg(record)
                         .toUtf8());
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // This scanner prints nothing, so the same three hosts have to come from somewhere other than
    // its output.
    EXPECT_EQ(LanSweep::sweep(target, files, 8000, fake), want);
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({"-sn", "-n", "-e", "zsweep0", "--host-timeout", "8s", "--", "10.203.0.0/29"}));

    peer.kill();
    peer.waitForFinished(3000);
}

} // namespace
