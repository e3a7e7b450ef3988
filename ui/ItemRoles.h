#pragma once

#include <Qt>

// Item-data roles of the device tables: the device list's and the bulk and firmware dialogs'.
enum DeviceTableRole {
    TypeRole = Qt::UserRole + 1,
    CategoryRole = Qt::UserRole + 2,
    MacRole = Qt::UserRole + 3,
    PingIpRole = Qt::UserRole + 4,
};
