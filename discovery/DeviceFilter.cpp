/*
 * Maps each reply kind to the scan categories that keep its record. ALL keeps everything. Binary
 * and NAS replies are split by the record's family type, and Hitron replies by substrings of the
 * name. Every other kind belongs to one category.
 */
#include "discovery/DeviceFilter.h"

#include "record/FamilyRules.h"

bool deviceFilterAdmits(ReplyKind kind, int deviceIndex, const camInfo& record)
{
    if (deviceIndex == ALL)
        return true;
    switch (kind) {
    case ReplyKind::Binary:
        return (deviceIndex == QV_CAMERA && record.type == family::QV) ||
               (deviceIndex == KRYX && record.type == family::RORAR);
    case ReplyKind::Nas:
        return (deviceIndex == QV_CAMERA && record.type == family::SB) ||
               (deviceIndex == TSNAS && (record.type == family::DEVE || record.type == family::ISCSI)) ||
               (deviceIndex == TSMINI && record.type == family::MINI);
    case ReplyKind::Hitron:
        return (deviceIndex == QV_CAMERA && record.name.contains(QLatin1String("QVC"))) ||
               (deviceIndex == KRYX && record.name.contains(QLatin1String("QV-RKHD16")));
    case ReplyKind::Text:
    case ReplyKind::Encp:
    case ReplyKind::CellinxLibrary:
    case ReplyKind::RecorderSdk:
        return deviceIndex == QV_CAMERA;
    case ReplyKind::Pravis:
        return deviceIndex == KRYX;
    }
    // Reached only for a kind outside the enum; an ONVIF_DEVICES scan (5) gets false from every
    // case above.
    return false;
}
