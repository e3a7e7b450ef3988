#pragma once

#include "record/camInfo.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

// Finds ONVIF video transmitters with a WS-Discovery Probe from each local IPv4 address.
class COnvifSearcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCollectMs = 631;

    explicit COnvifSearcher(const QList<QHostAddress>& addresses, QObject* parent = nullptr);

    QList<QHostAddress> addresses() const { return m_addresses; }
    void setAddresses(const QList<QHostAddress>& addresses) { m_addresses = addresses; }

public slots:
    void search();

signals:
    void sendCameraDiscovery(camInfo camera);
    void finished();

private:
    void searchFrom(const QHostAddress& address, const QByteArray& probe);

    QList<QHostAddress> m_addresses;
};
