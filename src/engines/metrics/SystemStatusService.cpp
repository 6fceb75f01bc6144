/*
 * Builds the labelled percentages for processor, memory and disk, and finds display names for the
 * machine. Processor rows come from one sampler shared by the whole process, so each getCPUInfo()
 * call also starts the interval that the next call reports, whoever makes it. Memory and disk rows
 * are worked out from fresh figures, though disk slices may still be waiting for folder sizes
 * measured elsewhere. Model names come from the bundled list first and from the firmware only when
 * the list gives neither name.
 */
#include "engines/metrics/SystemStatusService.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/metrics/System.h"
#include "engines/metrics/VolumeInfo.h"

namespace {

// One sampler for the run: each call splits the ticks since the call before,
// so the rows show the present load (the first call: since start-up).
System &cpuSampler()
{
    // Built on first use. usageCPU() reads and rewrites its sample without a lock, so calls that
    // reach it must not overlap.
    static System sampler;
    return sampler;
}

// Firmware texts that name nothing.
bool isPlaceholder(const QString &text)
{
    // Entries must be lower case and trimmed, since the text is brought to that form before the
    // lookup. The whole text has to match: " Default String " does, "default string 2" does not.
    static const QStringList placeholders{
        QStringLiteral("to be filled by o.e.m."), QStringLiteral("default string"),
        QStringLiteral("system product name"),    QStringLiteral("system version"),
        QStringLiteral("not specified"),          QStringLiteral("none"),
        QStringLiteral("not applicable"),         QStringLiteral("o.e.m."),
        QStringLiteral("system manufacturer"),    QStringLiteral("to be filled by oem")};
    return text.trimmed().isEmpty() || placeholders.contains(text.trimmed().toLower());
}

} // namespace

void SystemStatusService::resetCPUSampleForTesting()
{
    // A new sampler holds zero ticks, so the next getCPUInfo() reports the time since start-up
    // again.
    cpuSampler() = System();
}

QList<StatusRow> SystemStatusService::getCPUInfo()
{
    // Sampled once for all four rows; a second call here would split a new, almost empty interval.
    const System::CPUUsage usage = cpuSampler().usageCPU();
    return {{QStringLiteral("System"), usage.system},
            {QStringLiteral("User"), usage.user},
            {QStringLiteral("Idle"), usage.idle},
            {QStringLiteral("Nice"), usage.nice}};
}

QList<StatusRow> SystemStatusService::getMemoryInfo()
{
    // MemTotal split as free(1) splits it, so the ring closes and agrees
    // with it: Wired, Active and Compressed are the used memory (MemTotal -
    // MemAvailable), Inactive the cache the kernel gives back on demand
    // (MemAvailable - MemFree), Free is MemFree.
    const System::MemoryUsage pages = System::memoryUsage();
    const System::MemoryInUse m = System::memoryInUse();
    // With no known total each row becomes 0 instead of a division by zero.
    const auto percent = [&m](double gigabytes) { return m.total > 0.0 ? gigabytes / m.total * 100.0 : 0.0; };
    // The page counts and the totals come from separate readings and may disagree, so wired is cut
    // to the used memory, compressed to what wired leaves, and Active takes the rest, never below
    // zero. With 16 total, 8 used, 3 wired and 6 compressed, compressed becomes 5 and Active 0.
    const double wired = qBound(0.0, pages.wired, m.used);
    const double compressed = qBound(0.0, pages.compressed, m.used - wired);
    const double free = qBound(0.0, m.free, m.available);
    return {{QStringLiteral("Wired"), percent(wired)},
            {QStringLiteral("Active"), percent(m.used - wired - compressed)},
            {QStringLiteral("Inactive"), percent(m.available - free)},
            {QStringLiteral("Compressed"), percent(compressed)},
            {QStringLiteral("Free"), percent(free)}};
}

QList<StatusRow> SystemStatusService::getDiskInfo()
{
    QList<StatusRow> rows;
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    if (!main)
        return rows;
    // Brings the capacity up to date first, so that the slices copied below are shares of the
    // present figures.
    main->readCapacity();
    // The first request also starts the folder measurements; until they are in, one row is
    // "Calculating".
    const auto slices = main->getDistribution();
    if (!slices)
        return rows;
    // Slices hold fractions of the capacity, rows hold percent: 0.25 becomes 25.
    for (const FileType &slice : *slices)
        rows.append({name(slice.name), slice.percent * 100.0});
    return rows;
}

SystemStatusService::ModelData SystemStatusService::getModelData()
{
    const QString identifier = System::model();
    ModelData data;
    const ModelData listed = listedModelData(identifier);
    // One known name is enough to keep the listed pair; the other then stays "Unknown" and is not
    // filled from the firmware.
    if (listed.model != QLatin1String("Unknown") || listed.marketingModel != QLatin1String("Unknown"))
        return listed;
    // A machine the model list does not know (every PC): the firmware's own names.
    const HostStats &stats = HostStats::current();
    const QString vendor = stats.firmwareName("sys_vendor");
    const QString product = stats.firmwareName("product_name");
    const QString version = stats.firmwareName("product_version");
    if (!isPlaceholder(product))
        data.model = product.trimmed();
    QStringList marketing;
    // Vendor comes before version, and a placeholder is dropped without leaving a stray space.
    for (const QString &part : {vendor, version}) {
        if (!isPlaceholder(part))
            marketing.append(part.trimmed());
    }
    if (!marketing.isEmpty())
        data.marketingModel = marketing.join(QLatin1Char(' '));
    return data;
}

SystemStatusService::ModelData SystemStatusService::listedModelData(const QString &identifier)
{
    // Each early return below hands back this pair of "Unknown" names, which getModelData() takes
    // as not listed.
    ModelData data;
    const QString path = Bundle::main().pathForResource(QStringLiteral("SIMachineAttributes"), QStringLiteral("plist"));
    if (path.isEmpty() || identifier.isEmpty())
        return data;
    const auto attributes = PropertyList::readFile(path);
    if (!attributes || attributes->typeId() != QMetaType::QVariantMap)
        return data;
    const QVariant entry = attributes->toMap().value(identifier);
    if (entry.typeId() != QMetaType::QVariantMap)
        return data;
    const QVariant names = entry.toMap().value(QStringLiteral("_LOCALIZABLE_"));
    if (names.typeId() != QMetaType::QVariantMap)
        return data;
    const QVariantMap localizable = names.toMap();
    // A missing key gives an invalid variant, which fails the type check and leaves the default in
    // place.
    if (const QVariant model = localizable.value(QStringLiteral("model")); model.typeId() == QMetaType::QString)
        data.model = model.toString();
    if (const QVariant marketing = localizable.value(QStringLiteral("marketingModel"));
        marketing.typeId() == QMetaType::QString)
        data.marketingModel = marketing.toString();
    return data;
}
