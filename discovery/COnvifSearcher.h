#pragma once

#include "record/camInfo.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

// Finds ONVIF video transmitters with a WS-Discovery Probe from each local IPv4 address, broadcast and sent to the
// WS-Discovery multicast group; replies are collected for kCollectMs per address.
class COnvifSearcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kCollectMs = 631;
    // Kernel receive queue asked for the replies; the system grants at most net.core.rmem_max.
    static constexpr int kReceiveBufferBytes = 4 << 20;

    explicit COnvifSearcher(const QList<QHostAddress>& addresses, QObject* parent = nullptr);

    QList<QHostAddress> addresses() const { return m_addresses; }
    void setAddresses(const QList<QHostAddress>& addresses) { m_addresses = addresses; }

public slots:
    void search();

signals:
    void sendCameraDiscovery(camInfo camera);
    // The search could not listen for replies on one of its addresses.
    void notListened(const QString& what);
    void finished();

private:
    void searchFrom(const QHostAddress& address, const QByteArray& probe);
    void collectReplies(QUdpSocket& receiver, const QByteArray& probe);

    QList<QHostAddress> m_addresses;
};
