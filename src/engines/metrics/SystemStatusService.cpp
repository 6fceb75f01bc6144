#include "engines/metrics/SystemStatusService.h"

#include "core/Bundle.h"
#include "core/PropertyList.h"
#include "engines/metrics/System.h"
#include "engines/metrics/VolumeInfo.h"

QList<StatusRow> SystemStatusService::getCPUInfo()
{
    // A fresh sampler holds a zero sample: the split covers every tick since start-up.
    System system;
    const System::CPUUsage usage = system.usageCPU();
    return {{QStringLiteral("System"), usage.system},
            {QStringLiteral("User"), usage.user},
            {QStringLiteral("Idle"), usage.idle},
            {QStringLiteral("Nice"), usage.nice}};
}

QList<StatusRow> SystemStatusService::getMemoryInfo()
{
    const System::MemoryUsage memory = System::memoryUsage();
    QList<StatusRow> rows{{QStringLiteral("Wired"), memory.wired * 10.0},
                          {QStringLiteral("Active"), memory.active * 10.0},
                          {QStringLiteral("Inactive"), memory.inactive * 10.0},
                          {QStringLiteral("Compressed"), memory.compressed * 10.0}};
    const double rest = (10.0 - memory.wired - memory.active - memory.inactive - memory.compressed) * 10.0;
    // Past the reference the free memory is shown as its own share of it, in
    // the same unit as the other rows.
    rows.append({QStringLiteral("Free"), rest < 0.0 ? memory.free * 10.0 : rest});
    return rows;
}

QList<StatusRow> SystemStatusService::getDiskInfo()
{
    QList<StatusRow> rows;
    const VolumeInfoRef main = VolumeInfo::getMainVolume();
    if (!main)
        return rows;
    const auto slices = main->getDistribution();
    if (!slices)
        return rows;
    for (const FileType &slice : *slices)
        rows.append({name(slice.name), slice.percent * 100.0});
    return rows;
}

SystemStatusService::ModelData SystemStatusService::getModelData()
{
    const QString identifier = System::model();
    ModelData data;
    const QString path = Bundle::main().pathForResource(QStringLiteral("SIMachineAttributes"), QStringLiteral("plist"));
    if (path.isEmpty())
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
    if (const QVariant model = localizable.value(QStringLiteral("model")); model.typeId() == QMetaType::QString)
        data.model = model.toString();
    if (const QVariant marketing = localizable.value(QStringLiteral("marketingModel")); marketing.typeId() == QMetaType::QString)
        data.marketingModel = marketing.toString();
    return data;
}
