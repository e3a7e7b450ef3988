#pragma once

#include "record/camInfo.h"

#include <QHash>
#include <QString>

using DeviceTable = QHash<QString, camInfo>;

// Stores the record under its MAC. A first sighting gets status 0; a repeated one keeps the stored status, except
// that 7 becomes 3. All other fields come from the newest reply. Records without a MAC are not stored.
void storeDiscovered(DeviceTable& table, camInfo record);

// Stores the record only when no record with its MAC is in the table yet.
void storeIfAbsent(DeviceTable& table, const camInfo& record);
