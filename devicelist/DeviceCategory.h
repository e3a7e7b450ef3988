#pragma once

#include <QString>

// The device category of a record, also the order of the page's Devices box.
enum EDeviceCategory { DevAll = 0, DevQvCamera = 1, DevKryx = 2, DevTsNas = 3, DevTsMini = 4, DevOnvif = 5 };

EDeviceCategory deviceCategoryOf(const QString& model, const QString& type);

// Families with a settings dialog.
bool hasIpConf(const QString& type);

// Families whose firmware this program upgrades: the maker's own devices.
bool hasFwUpgrade(const QString& type, const QString& mac);
