/*
 * Answers family questions about a record from its type key alone, except for SB, where the MAC
 * prefix sets Cellinx-made cameras apart.
 */
#include "record/FamilyRules.h"

#include <QStringList>

bool hasSettingsDialog(const camInfo& record)
{
    static const QStringList withDialog = {family::QV,     family::SB,     family::KSR,  family::ETRO,
                                           family::PRAVIS, family::HITRON, family::TVT,  family::DEVE,
                                           family::MINI,   family::ISCSI,  family::RORAR};
    // contains compares case-sensitively, so "qv" or "iscsi" match nothing.
    return withDialog.contains(record.type);
}

bool isOwnBrand(const camInfo& record)
{
    if (record.type == family::QV || record.type == family::TVT || record.type == family::KSR)
        return true;
    return record.type == family::SB && !isCellinxMac(record.mac);
}

bool isCellinxMac(const QString& mac)
{
    return mac.startsWith(kCellinxMacPrefix, Qt::CaseInsensitive);
}
