/*
 * Reads the lab's device list, a JSON array in the file named by SCOUTRIX_LAB_MANIFEST, and
 * answers queries over it: all devices, those of one family key, and the MAC set for a filter
 * index. MACs are taken as macOf gives them, so they can be used as keys into the scanner's
 * records.
 */
#include "LabManifest.h"

#include <QFile>
#include <QJsonDocument>

QString LabManifest::macOf(const QJsonObject& device)
{
    // The MAC as the scanner shows it: some dialects keep the device's own spelling.
    const QString shown = device.value("expected").toObject().value("mac").toString();
    return shown.isEmpty() ? device.value("mac").toString() : shown;
}

LabManifest LabManifest::load()
{
    LabManifest manifest;
    QFile file(qEnvironmentVariable("SCOUTRIX_LAB_MANIFEST"));
    // A missing file or an unset variable leaves the list empty, and so does text that is not a
    // JSON array, because array() of such a document is empty.
    if (file.open(QIODevice::ReadOnly))
        manifest.m_devices = QJsonDocument::fromJson(file.readAll()).array();
    return manifest;
}

QSet<QString> LabManifest::macsFoundBy(int deviceIndex) const
{
    QSet<QString> macs;
    for (const QJsonValue& device : m_devices) {
        const QJsonObject object = device.toObject();
        // A device counts for an index listed in its "filters" array; equal MACs of several
        // devices become one set entry.
        if (object.value("filters").toArray().contains(deviceIndex))
            macs.insert(macOf(object));
    }
    return macs;
}

QList<QJsonObject> LabManifest::family(const QString& key) const
{
    QList<QJsonObject> devices;
    for (const QJsonValue& device : m_devices) {
        if (device.toObject().value("family").toString() == key)
            devices << device.toObject();
    }
    return devices;
}

QList<QJsonObject> LabManifest::devices() const
{
    QList<QJsonObject> all;
    for (const QJsonValue& device : m_devices)
        all << device.toObject();
    return all;
}
