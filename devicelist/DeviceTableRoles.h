/*
 * Column numbers of the device table. Row and header builders place their items in this order;
 * ColumnCount is fourteen.
 */
#pragma once

#include "ui/ItemRoles.h"

// Columns of the device table.
enum DeviceTableColumn {
    ColumnCheck = 0,
    ColumnThumbnail = 1,
    ColumnName = 2,
    ColumnIp = 3,
    ColumnModel = 4,
    ColumnMac = 5,
    ColumnNetmask = 6,
    ColumnGateway = 7,
    ColumnPort = 8,
    ColumnDhcp = 9,
    ColumnVersion = 10,
    ColumnPing = 11,
    ColumnIpConf = 12,
    ColumnUptime = 13,
    ColumnCount = 14,
};
