#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

// The process-wide values that the page, the engine and the dialogs share: the page login and the interface choice.
struct NetworkContext
{
    QString loginUser;
    QString loginPassword;
    QList<QNetworkInterface> usableInterfaces;
    int selectedNic = 0;

    // The chosen interface, or an invalid one when the choice is out of range.
    QNetworkInterface selectedInterface() const;
};

NetworkContext& networkContext();

// Interfaces that are valid, up, running, broadcast-capable, not loopback and have an IPv4 address, in Qt's order.
// Writes a "NIC:" debug line for each.
QList<QNetworkInterface> listUsableInterfaces();

// Fills the usable-interface list when it is still empty.
void ensureUsableInterfaces();

// Every IPv4 address entry of the interface, in the order Qt lists them.
QList<QHostAddress> ipv4AddressesOf(const QNetworkInterface& nic);
