/*
 * Turns the text files of /proc and /sys, found under a root folder, into the host records. The
 * typical reader loads a file, splits it into words or named values, checks those it cannot do
 * without, converts units and only then writes the caller's record. Finding the online processors,
 * a /proc/stat line or the memory values is shared between several readers. Figures are read
 * afresh on each call, except the basic host info, kept under a mutex after its first successful
 * read, and the page size. The page size, the current time and uname come from the running system
 * and ignore the root.
 */
#include "platform/HostStats.h"

#include "platform/SysFiles.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <sys/utsname.h>
#include <unistd.h>

namespace {

// "0-3,5,7-8" as written in /sys/devices/system/cpu/online.
QList<int> parseCpuList(const QString &text)
{
    // An empty result stands for malformed text as well as for no text, which lets the caller fall
    // back in both cases. One bad part discards the whole list, since a partial one would pass for
    // a smaller machine. "0-3,5" gives 0, 1, 2, 3, 5.
    QList<int> cpus;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList bounds = part.trimmed().split(QLatin1Char('-'));
        // okLast starts true because a lone number such as "5" has no upper bound to convert and
        // serves as its own last. The span check below keeps a garbled bound from filling memory
        // with numbers; it applies to each range, not to their sum.
        bool okFirst = false, okLast = true;
        const int first = bounds.value(0).toInt(&okFirst);
        const int last = bounds.size() > 1 ? bounds.value(1).toInt(&okLast) : first;
        if (!okFirst || !okLast || last < first || last - first > 65536)
            return {};
        for (int cpu = first; cpu <= last; ++cpu)
            cpus.append(cpu);
    }
    return cpus;
}

// The "Name: value kB" lines of /proc/meminfo, in kB.
QHash<QByteArray, quint64> parseMeminfo(const QByteArray &data)
{
    QHash<QByteArray, quint64> values;
    for (const QByteArray &line : data.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a name, including the empty piece after the final newline.
        if (colon <= 0)
            continue;
        // "MemTotal:   16384 kB" leaves "16384 kB" here, and the first word is the value. The unit
        // is dropped unchecked, so lines that have none are stored as plain counts under the same
        // map.
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = words.value(0).toULongLong(&ok);
        if (ok)
            values.insert(line.left(colon), value);
    }
    return values;
}

} // namespace

HostStats::HostStats(QString root) : MachineReader(std::move(root)) {}

QString HostStats::path(const char *relative) const
{
    // Joined without a separator, so `relative` must begin with "/". With an empty root the result
    // is the absolute path on the real machine.
    return root() + QLatin1String(relative);
}

std::optional<QByteArray> HostStats::procStatLine(const char *prefix, int &error) const
{
    const auto stat = SysFiles::read(path("/proc/stat"));
    if (!stat) {
        error = SysFiles::lastError();
        return std::nullopt;
    }
    // The first match wins, so callers include the space after the label: "cpu " finds the line of
    // totals, while "cpu" alone would also fit "cpu0".
    for (const QByteArray &line : stat->split('\n')) {
        if (line.startsWith(prefix))
            return line;
    }
    // The file was readable but has no such line, which is told apart from a failed read by this
    // code.
    error = -EINVAL;
    return std::nullopt;
}

QList<int> HostStats::onlineCpus() const
{
    if (const auto online = SysFiles::readLine(path("/sys/devices/system/cpu/online"))) {
        const QList<int> cpus = parseCpuList(*online);
        if (!cpus.isEmpty())
            return cpus;
    }
    // Without sysfs, the per-processor lines of /proc/stat name the online ones.
    QList<int> cpus;
    if (const auto stat = SysFiles::read(path("/proc/stat"))) {
        for (const QByteArray &line : stat->split('\n')) {
            // The digit test leaves out the line of totals, which has a space after "cpu". For
            // "cpu12 ..." the space is at index 5, so two characters are taken from index 3,
            // giving 12.
            if (line.startsWith("cpu") && line.size() > 3 && line.at(3) >= '0' && line.at(3) <= '9')
                cpus.append(line.mid(3, line.indexOf(' ') - 3).toInt());
        }
    }
    return cpus;
}

int HostStats::hostBasicInfo(HostBasicInfo &info) const
{
    // Held during the read as well, so threads that arrive together wait for one read instead of
    // each doing it. A failure is not kept: the next call tries again.
    std::lock_guard lock(m_basicMutex);
    if (!m_basic) {
        HostBasicInfo read;
        if (const int result = readHostBasicInfo(read); result != Success)
            return result;
        m_basic = read;
    }
    info = *m_basic;
    return Success;
}

int HostStats::readHostBasicInfo(HostBasicInfo &info) const
{
    const QList<int> cpus = onlineCpus();
    if (cpus.isEmpty())
        return SysFiles::lastError();

    // A core is a (package, core) pair; hyper-threads share one.
    QSet<QPair<qint64, qint64>> cores;
    // Core ids may repeat from one package to another, hence the pair as key. Eight processors
    // sharing four pairs leave four entries in the set. If either id is missing for a single
    // processor, the set is incomplete and the logical count is used for the physical one.
    bool topologyKnown = true;
    for (int cpu : cpus) {
        const QString dir = path("/sys/devices/system/cpu/cpu") + QString::number(cpu) + QStringLiteral("/topology/");
        const auto package = SysFiles::readInteger(dir + QStringLiteral("physical_package_id"));
        const auto core = SysFiles::readInteger(dir + QStringLiteral("core_id"));
        if (!package || !core) {
            topologyKnown = false;
            break;
        }
        cores.insert({*package, *core});
    }

    // Installed memory: the online memory blocks, which count what MemTotal
    // leaves out (firmware and kernel reservations).
    quint64 maxMem = 0;
    const QString memoryDir = path("/sys/devices/system/memory");
    if (const auto blockSize = SysFiles::readLine(memoryDir + QStringLiteral("/block_size_bytes"))) {
        bool ok = false;
        // The kernel writes the block size in hexadecimal without a prefix: "8000000" is 134217728
        // bytes (128 MiB), so 64 online blocks make 8 GiB. Read as decimal, the total would be
        // wrong without any error.
        const quint64 size = blockSize->toULongLong(&ok, 16);
        if (ok) {
            const QStringList blocks = QDir(memoryDir).entryList({QStringLiteral("memory*")}, QDir::Dirs);
            quint64 online = 0;
            for (const QString &block : blocks) {
                // Blocks without an "online" file cannot be taken offline: they are online.
                const auto state =
                    SysFiles::readInteger(memoryDir + QLatin1Char('/') + block + QStringLiteral("/online"));
                if (!state || *state == 1)
                    ++online;
            }
            maxMem = online * size;
        }
    }
    // Reached with 0 when the block size is unreadable or no block is online. If /proc/meminfo
    // cannot be read either, maxMem stays 0 and the call still succeeds.
    if (maxMem == 0) {
        if (const auto meminfo = SysFiles::read(path("/proc/meminfo")))
            maxMem = parseMeminfo(*meminfo).value("MemTotal") * 1024;
    }

    info.logicalCpu = qint32(cpus.size());
    info.physicalCpu = topologyKnown ? qint32(cores.size()) : info.logicalCpu;
    info.maxMem = maxMem;
    return Success;
}

int HostStats::hostCpuLoadInfo(HostCpuLoadInfo &info) const
{
    int error = Success;
    const auto line = procStatLine("cpu ", error);
    if (!line)
        return error;
    // user nice system idle iowait irq softirq steal guest guest_nice;
    // guest time is already inside user and nice.
    const QList<QByteArray> words = line->simplified().split(' ');
    // Word 0 is the label "cpu", so t[i] comes from word i + 1. The first four figures must be
    // present; later ones count as 0 when the line is shorter. A word that is not a number fails
    // the call before the record is touched.
    std::array<quint64, 8> t{};
    for (size_t i = 0; i < t.size(); ++i) {
        bool ok = true;
        t[i] = qsizetype(i + 1) < words.size() ? words.at(qsizetype(i + 1)).toULongLong(&ok) : 0;
        if (!ok || (i < 4 && qsizetype(i + 1) >= words.size()))
            return -EINVAL;
    }
    info.cpuTicks[HostCpuLoadInfo::User] = t[0];
    info.cpuTicks[HostCpuLoadInfo::Nice] = t[1];
    // Interrupt time is folded into System and iowait into Idle. "cpu 100 5 30 800 20 2 3 1" gives
    // User 100, Nice 5, System 35 and Idle 820.
    info.cpuTicks[HostCpuLoadInfo::System] = t[2] + t[5] + t[6];
    info.cpuTicks[HostCpuLoadInfo::Idle] = t[3] + t[4];
    // Steal (t[7]) is time this machine did not get at all: left out.
    return Success;
}

quint64 HostStats::pageSize() const
{
    // Asked once per process, as the page size cannot change while the kernel runs.
    static const quint64 size = quint64(::sysconf(_SC_PAGESIZE));
    return size;
}

int HostStats::vmStatistics64(VmStatistics64 &info) const
{
    const auto data = SysFiles::read(path("/proc/meminfo"));
    if (!data)
        return SysFiles::lastError();
    const QHash<QByteArray, quint64> kb = parseMeminfo(*data);
    // Only these three are required. The values used further down default to 0 when the kernel
    // does not list them.
    if (!kb.contains("MemFree") || !kb.contains("Active") || !kb.contains("Inactive"))
        return -EINVAL;
    const quint64 page = pageSize();
    // Multiplies before dividing, so only a final part of a page is lost: 8192 kB with pages of
    // 4096 bytes are 2048 pages.
    const auto pages = [&](quint64 kilobytes) { return kilobytes * 1024 / page; };
    info.freeCount = pages(kb.value("MemFree"));
    info.activeCount = pages(kb.value("Active"));
    info.inactiveCount = pages(kb.value("Inactive"));
    // Memory that can be neither paged out nor reclaimed.
    info.wireCount =
        pages(kb.value("Unevictable") + kb.value("SUnreclaim") + kb.value("KernelStack") + kb.value("PageTables"));
    // The compressed pool of zswap; a kernel without it compresses nothing.
    info.compressorPageCount = pages(kb.value("Zswap"));
    return Success;
}

int HostStats::hostMemoryInfo(HostMemoryInfo &info) const
{
    const auto data = SysFiles::read(path("/proc/meminfo"));
    if (!data)
        return SysFiles::lastError();
    const QHash<QByteArray, quint64> kb = parseMeminfo(*data);
    if (!kb.contains("MemTotal") || !kb.contains("MemFree"))
        return -EINVAL;
    HostMemoryInfo m;
    m.total = kb.value("MemTotal") * 1024;
    m.free = kb.value("MemFree") * 1024;
    m.cache = (kb.value("Buffers") + kb.value("Cached") + kb.value("SReclaimable")) * 1024;
    // Kernels before 3.14 publish no MemAvailable: free and reclaimable
    // cache, as free(1) estimates it there.
    m.available = kb.contains("MemAvailable") ? kb.value("MemAvailable") * 1024 : m.free + m.cache;
    // Keeps available within total, whichever way it was obtained, so that a share computed from
    // the two stays between 0 and 1.
    m.available = std::min(m.available, m.total);
    info = m;
    return Success;
}

int HostStats::loadAverage(std::array<double, 3> &averages) const
{
    const auto line = SysFiles::readLine(path("/proc/loadavg"));
    if (!line)
        return -1;
    const QStringList words = line->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Counts the averages read before the first word that is not a number. Elements past that
    // count keep what the caller had in them, so the count must be looked at before the array.
    int filled = 0;
    for (int i = 0; i < 3 && i < words.size(); ++i) {
        bool ok = false;
        const double value = words.at(i).toDouble(&ok);
        if (!ok)
            break;
        averages[size_t(i)] = value;
        ++filled;
    }
    return filled == 0 ? -1 : filled;
}

int HostStats::hostLoadInfo(HostLoadInfo &info) const
{
    std::array<double, 3> averages{};
    // loadAverage may answer with fewer than three, but this record needs them all. The call is
    // virtual, so a derived class that overrides loadAverage feeds this reader too.
    if (loadAverage(averages) != 3)
        return -EINVAL;
    // Rounded, not truncated: a decimal fraction is inexact in binary, and a product just under a
    // whole number would lose one. 0.52 becomes 520.
    for (size_t i = 0; i < 3; ++i)
        info.avenrun[i] = qint32(std::lround(averages[i] * 1000.0));
    // Linux keeps no mach factor.
    info.machFactorPublished = false;
    return Success;
}

int HostStats::processorSetLoadInfo(ProcessorSetLoadInfo &info) const
{
    QList<qint64> pids;
    if (const int result = tasks(pids); result != Success)
        return result;
    // The fourth field of /proc/loadavg is "running/total" scheduling entities (threads).
    const auto line = SysFiles::readLine(path("/proc/loadavg"));
    if (!line)
        return SysFiles::lastError();
    // From "0.52 0.58 0.59 2/613 12345" this takes "2/613", and the part after the slash gives 613
    // threads. A missing field yields an empty string, which fails the conversion below. The
    // process list was read earlier, so the two counts can belong to slightly different moments.
    const QString entities = line->split(QLatin1Char(' '), Qt::SkipEmptyParts).value(3);
    bool ok = false;
    const int threads = entities.section(QLatin1Char('/'), 1, 1).toInt(&ok);
    if (!ok)
        return -EINVAL;
    info.taskCount = qint32(pids.size());
    info.threadCount = threads;
    return Success;
}

int HostStats::cpuPowerStatus(CpuPowerStatus &status) const
{
    const QString dir = path("/sys/devices/system/cpu/cpufreq");
    const QStringList policies = QDir(dir).entryList({QStringLiteral("policy*")}, QDir::Dirs, QDir::Name);
    // The limit is a ratio of sums over the policies. One policy held to 2000000 of 4000000 and
    // another at 3000000 of 3000000 give 5000000 / 7000000, about 71.4 percent. Each policy weighs
    // by its frequency, not by how many processors it covers.
    quint64 limit = 0, full = 0;
    for (const QString &policy : policies) {
        const auto scalingMax =
            SysFiles::readInteger(dir + QLatin1Char('/') + policy + QStringLiteral("/scaling_max_freq"));
        const auto hardwareMax =
            SysFiles::readInteger(dir + QLatin1Char('/') + policy + QStringLiteral("/cpuinfo_max_freq"));
        // A policy lacking either figure is left out of both sums, so they cover the same
        // policies. If none remains, full is 0 and the return below avoids dividing by it.
        if (!scalingMax || !hardwareMax || *hardwareMax <= 0)
            continue;
        limit += quint64(*scalingMax);
        full += quint64(*hardwareMax);
    }
    if (full == 0)
        return NotFound;
    status.speedLimit = double(limit) / double(full) * 100.0;
    if (const qsizetype cpus = onlineCpus().size(); cpus > 0)
        status.availableCpus = cpus;
    // Linux has no scheduler time limit: left absent.
    status.schedulerLimit.reset();
    return Success;
}

int HostStats::thermalWarningLevel(quint32 &) const
{
    // Linux publishes trip points per zone, not one warning level.
    return NotFound;
}

int HostStats::bootTime(qint64 &secondsSinceEpoch) const
{
    int error = Success;
    const auto line = procStatLine("btime ", error);
    if (!line)
        return error;
    bool ok = false;
    // Six is the length of "btime " with its space, the prefix matched above.
    const qint64 value = line->mid(6).trimmed().toLongLong(&ok);
    if (!ok)
        return -EINVAL;
    secondsSinceEpoch = value;
    return Success;
}

qint64 HostStats::currentTime() const
{
    return qint64(std::time(nullptr));
}

int HostStats::uname(UnameInfo &info) const
{
    struct utsname names {};
    if (::uname(&names) != 0)
        return -errno;
    const auto text = [](const char *field) { return QString::fromUtf8(field, qsizetype(strnlen(field, 256))); };
    // Filled by position: the order must follow the members of UnameInfo. They are all strings, so
    // a changed order would still compile and mix up the names.
    info = {text(names.sysname), text(names.nodename), text(names.release), text(names.version), text(names.machine)};
    return Success;
}

QString HostStats::model() const
{
    // Reads the same file as firmwareName("product_name") but does not go through it, so
    // overriding one leaves the other as it is.
    return SysFiles::readLine(path("/sys/class/dmi/id/product_name")).value_or(QString());
}

QString HostStats::firmwareName(const char *field) const
{
    return SysFiles::readLine(path("/sys/class/dmi/id/") + QLatin1String(field)).value_or(QString());
}

QString HostStats::machine() const
{
    UnameInfo info;
    // Goes through the virtual uname, so a derived class that overrides uname changes this answer
    // too.
    return uname(info) == Success ? info.machine : QString();
}

int HostStats::tasks(QList<qint64> &pids) const
{
    QDir proc(path("/proc"));
    if (!proc.exists())
        return NotFound;
    QList<qint64> found;
    for (const QString &name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Process folders are those with a number for a name; others, such as "self" or "sys",
        // fail the conversion and are skipped.
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            found.append(pid);
    }
    // A /proc that exists but shows no process at all is reported as access refused, not as an
    // empty machine. `pids` is left untouched.
    if (found.isEmpty())
        return -EACCES;
    // The folder listing is ordered as text, with "10" before "9"; callers are promised ascending
    // numbers.
    std::sort(found.begin(), found.end());
    pids = found;
    return Success;
}

int HostStats::processRecord(qint64 pid, ProcessRecord &record) const
{
    const QString dir = path("/proc/") + QString::number(pid);
    const auto stat = SysFiles::read(dir + QStringLiteral("/stat"));
    if (!stat)
        return SysFiles::lastError();
    // "pid (comm) state ppid pgrp ..."; comm may itself hold ") ".
    const qsizetype open = stat->indexOf('(');
    // Searching from the end is what copes with such names, as the fields after the name hold no
    // parenthesis. "42 (a) b) S 1 42" gives the command "a) b" and leaves "S 1 42" for the state,
    // parent and group.
    const qsizetype close = stat->lastIndexOf(')');
    if (open < 0 || close < open)
        return -EINVAL;
    const QList<QByteArray> rest = stat->mid(close + 1).simplified().split(' ');
    if (rest.size() < 3 || rest.at(0).isEmpty())
        return -EINVAL;
    ProcessRecord r;
    r.command = stat->mid(open + 1, close - open - 1).left(16);
    // Linux has more states than the callers have codes. Waiting states, including uninterruptible
    // sleep (D) and idle kernel threads (I), become 3, and dead ones join the zombies as 5. Code 1
    // is not produced here, and an unknown letter gives 0.
    switch (rest.at(0).at(0)) {
    case 'R': r.status = 2; break;
    case 'S':
    case 'D':
    case 'I':
    case 'W':
    case 'P': r.status = 3; break;
    case 'T':
    case 't': r.status = 4; break;
    case 'Z':
    case 'X':
    case 'x': r.status = 5; break;
    default: r.status = 0; break;
    }
    r.ppid = rest.at(1).toLongLong();
    r.pgid = rest.at(2).toLongLong();
    // The stat line carries no user id, hence the second file. Its columns are separated by tabs,
    // which simplified() turns into the single spaces that split needs: 1000, 0, 0, 0 after "Uid:"
    // gives 0.
    if (const auto status = SysFiles::read(dir + QStringLiteral("/status"))) {
        for (const QByteArray &line : status->split('\n')) {
            if (line.startsWith("Uid:")) {
                // real, effective, saved, filesystem
                r.uid = line.mid(4).simplified().split(' ').value(1).toUInt();
                break;
            }
        }
    }
    record = r;
    return Success;
}

int HostStats::processCpuType(qint64 pid, qint32 &cpuType) const
{
    // Twenty bytes are just enough: the machine field of an ELF header takes bytes 18 and 19 in
    // both the 32-bit and the 64-bit layout.
    const auto header = SysFiles::read(path("/proc/") + QString::number(pid) + QStringLiteral("/exe"), 20);
    if (!header)
        return SysFiles::lastError();
    // The literal is split because E is a hexadecimal digit: written in one piece, it would be
    // taken into the \x7f escape. Scripts do not show up here, as the link leads to their
    // interpreter.
    if (header->size() < 20
        || !header->startsWith("\x7f"
                               "ELF"))
        return -ENOEXEC;
    const auto byte = [&](int i) { return quint8(header->at(i)); };
    // Byte 5 tells the byte order of the file, which need not be that of this machine. In a
    // little-endian file, 62 then 0 at bytes 18 and 19 make 62; a big-endian one stores 0 then 62.
    const bool bigEndian = byte(5) == 2;
    const quint16 machine = bigEndian ? quint16(byte(18) << 8 | byte(19)) : quint16(byte(19) << 8 | byte(18));
    switch (machine) {
    case 3: cpuType = CpuTypeX86; break;        // EM_386
    case 62: cpuType = CpuTypeX86_64; break;    // EM_X86_64
    case 40: cpuType = CpuTypeArm; break;       // EM_ARM
    case 183: cpuType = CpuTypeArm64; break;    // EM_AARCH64
    case 20: cpuType = CpuTypePowerPC; break;   // EM_PPC
    case 21: cpuType = CpuTypePowerPC64; break; // EM_PPC64
    default: cpuType = CpuTypeAny; break;       // no code for it on the callers' side
    }
    return Success;
}
