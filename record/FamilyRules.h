#pragma once

#include "record/camInfo.h"

// Family type keys. Comparisons are exact and case-sensitive everywhere.
namespace family {
inline const QString QV = QStringLiteral("QV");
inline const QString RORAR = QStringLiteral("RORAR");
inline const QString SB = QStringLiteral("SB");
inline const QString KSR = QStringLiteral("KSR");
inline const QString TVT = QStringLiteral("TVT");
inline const QString ETRO = QStringLiteral("ETRO");
inline const QString PRAVIS = QStringLiteral("PRAVIS");
inline const QString HITRON = QStringLiteral("HITRON");
inline const QString DEVE = QStringLiteral("DEVE");
inline const QString MINI = QStringLiteral("MINI");
inline const QString ISCSI = QStringLiteral("iSCSI");
inline const QString ONVIF = QStringLiteral("ONVIF");
} // namespace family

// The MAC prefix of cameras made by Cellinx, which share the "SB" family with the maker's own cameras.
inline const QString kCellinxMacPrefix = QStringLiteral("00:0A:61:");
// Whether a MAC text starts with that prefix, in any letter case. Only its start counts: "12:00:0A:61:00:01"
// contains the prefix but is another maker's.
bool isCellinxMac(const QString& mac);

// Families that have a network settings dialog; "ONVIF" records have none.
bool hasSettingsDialog(const camInfo& record);

// The maker's own devices: "QV", "TVT", "KSR", and "SB" except Cellinx-made cameras.
bool isOwnBrand(const camInfo& record);
