#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

// The simulated devices of the lab this test runs in, as the simulator describes them.
class LabManifest
{
public:
    // Reads the file named by SCOUTRIX_LAB_MANIFEST; empty when not in a lab.
    static LabManifest load();

    bool isEmpty() const { return m_devices.isEmpty(); }
    QList<QJsonObject> devices() const;
    // MACs of the devices a scan of the category must find.
    QSet<QString> macsFoundBy(int deviceIndex) const;
    static QString macOf(const QJsonObject& device);
    // Devices of one family.
    QList<QJsonObject> family(const QString& key) const;

private:
    QJsonArray m_devices;
};
