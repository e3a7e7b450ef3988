/*
 * Sends one datagram per local IPv4 address, either by broadcast or to a multicast group, and
 * counts only the datagrams written whole. broadcastFromEach and multicastFromEachLocalAddress
 * make a short-lived socket for each address. broadcastThrough reuses a socket the caller already
 * holds. Binds share the address and port so a sender can sit beside a receiver already bound
 * there. Interface lists come from the process-wide network context.
 */
#include "discovery/DatagramSender.h"

#include "discovery/NetworkContext.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace datagrams {

namespace {

bool bindTo(QUdpSocket& socket, const QHostAddress& address, quint16 port)
{
    return socket.bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

} // namespace

int broadcastFromEach(const QList<QHostAddress>& addresses, quint16 sourcePort, quint16 port,
                      const QByteArray& datagram)
{
    int sent = 0;
    for (const QHostAddress& address : addresses) {
        // Null entries are skipped and not counted.
        if (address.isNull())
            continue;
        QUdpSocket socket;
        if (bindTo(socket, address, sourcePort) &&
            socket.writeDatagram(datagram, QHostAddress::Broadcast, port) == datagram.size())
            ++sent;
    }
    return sent;
}

int broadcastThrough(QUdpSocket& socket, const QList<QHostAddress>& addresses, quint16 sourcePort, quint16 port,
                     const QByteArray& datagram)
{
    int sent = 0;
    for (const QHostAddress& address : addresses) {
        QNetworkDatagram outgoing(datagram, QHostAddress::Broadcast, port);
        // The source is set per datagram, so one listening socket can send from every address.
        outgoing.setSender(address, sourcePort);
        sent += socket.writeDatagram(outgoing) == datagram.size() ? 1 : 0;
    }
    return sent;
}

int multicastFromEachLocalAddress(const QHostAddress& group, quint16 port, const QByteArray& datagram)
{
    int sent = 0;
    for (const QNetworkInterface& nic : networkContext().usableInterfaces) {
        for (const QHostAddress& address : ipv4AddressesOf(nic)) {
            QUdpSocket socket;
            if (!bindTo(socket, address, port))
                continue;
            // The bind fixes only the source address; this picks the interface the multicast
            // leaves by.
            socket.setMulticastInterface(nic);
            if (socket.writeDatagram(datagram, group, port) == datagram.size())
                ++sent;
        }
    }
    return sent;
}

QList<QHostAddress> addressesOfSelectedInterface()
{
    return ipv4AddressesOf(networkContext().selectedInterface());
}

} // namespace datagrams
