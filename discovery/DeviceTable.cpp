/*
 * Keeps one record per MAC, either refreshed by each reply or added only when unseen.
 */
#include "discovery/DeviceTable.h"

namespace {
bool hasUsableMac(const camInfo& record)
{
    // "-- --" counts as no MAC, like an empty string.
    return !record.mac.isEmpty() && record.mac != QLatin1String("-- --");
}
} // namespace

void storeDiscovered(DeviceTable& table, camInfo record)
{
    if (!hasUsableMac(record))
        return;
    const auto existing = table.constFind(record.mac);
    if (existing == table.constEnd())
        record.status = 0;
    else
        record.status = existing->status == 7 ? 3 : existing->status;
    table.insert(record.mac, record);
}

void storeIfAbsent(DeviceTable& table, const camInfo& record)
{
    if (!hasUsableMac(record) || table.contains(record.mac))
        return;
    table.insert(record.mac, record);
}
