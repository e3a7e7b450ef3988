#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>

class QUdpSocket;

// Configuration messages leave from the workstation's own addresses: one socket per address, bound to it and to the
// message's source port, closed once the datagram is written.
namespace datagrams {

// Broadcasts the bytes to 255.255.255.255:port from each address (sockets bound to address:sourcePort); how many
// datagrams left.
int broadcastFromEach(const QList<QHostAddress>& addresses, quint16 sourcePort, quint16 port,
                      const QByteArray& datagram);

// Broadcasts the bytes to 255.255.255.255:port through a socket that is already listening (on the any-address and the
// source port), naming each address as the source. A socket of its own bound to address:sourcePort would take a quick
// unicast answer away from the listener and drop it when it closes. How many datagrams left.
int broadcastThrough(QUdpSocket& socket, const QList<QHostAddress>& addresses, quint16 sourcePort, quint16 port,
                     const QByteArray& datagram);

// Sends the bytes to a multicast group from every IPv4 address of every usable interface, each socket bound to that
// address and the port; how many datagrams left.
int multicastFromEachLocalAddress(const QHostAddress& group, quint16 port, const QByteArray& datagram);

// The IPv4 addresses of the interface chosen for discovery.
QList<QHostAddress> addressesOfSelectedInterface();

} // namespace datagrams
