/*
 * Maps a device family, and for one family also the model, to a list category; the other two
 * helpers put the type (and MAC) into an otherwise default camInfo to ask the record-based rules.
 */
#include "devicelist/DeviceCategory.h"

#include "record/FamilyRules.h"

EDeviceCategory deviceCategoryOf(const QString& model, const QString& type)
{
    if (type == family::RORAR)
        return DevKryx;
    if (type == family::PRAVIS)
        return model == QLatin1String("QVC-T112") ? DevQvCamera : DevKryx;
    if (type == family::ONVIF)
        return DevOnvif;
    if (type == family::DEVE || type == family::ISCSI)
        return DevTsNas;
    if (type == family::MINI)
        return DevTsMini;
    return DevQvCamera;
}

bool hasIpConf(const QString& type)
{
    camInfo record;
    record.type = type;
    return hasSettingsDialog(record);
}

bool hasFwUpgrade(const QString& type, const QString& mac)
{
    camInfo record;
    record.type = type;
    record.mac = mac;
    return isOwnBrand(record);
}
