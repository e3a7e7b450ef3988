/*
 * Holds the single process-wide NetworkContext and builds its list of usable interfaces. The list
 * is filled once and then reused, and selectedNic indexes into it.
 */
#include "discovery/NetworkContext.h"

#include <QDebug>

QNetworkInterface NetworkContext::selectedInterface() const
{
    // Example: selectedNic 2 with two usable interfaces gives an invalid interface, whose address
    // list is empty.
    if (selectedNic < 0 || selectedNic >= usableInterfaces.size())
        return {};
    return usableInterfaces.at(selectedNic);
}

NetworkContext& networkContext()
{
    // Created on the first call; the language makes that construction happen once even across
    // threads.
    static NetworkContext context;
    return context;
}

QList<QHostAddress> ipv4AddressesOf(const QNetworkInterface& nic)
{
    QList<QHostAddress> addresses;
    for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            addresses << entry.ip();
    }
    return addresses;
}

QList<QNetworkInterface> listUsableInterfaces()
{
    QList<QNetworkInterface> usable;
    const QNetworkInterface::InterfaceFlags required =
        QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanBroadcast;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (!nic.isValid() || nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if ((nic.flags() & required) != required || ipv4AddressesOf(nic).isEmpty())
            continue;
        qDebug() << "NIC:" << nic.name() << nic.humanReadableName() << nic.hardwareAddress() << nic.flags();
        usable << nic;
    }
    return usable;
}

void ensureUsableInterfaces()
{
    NetworkContext& context = networkContext();
    // A list already filled is kept, so interfaces that change later are not picked up here.
    if (context.usableInterfaces.isEmpty())
        context.usableInterfaces = listUsableInterfaces();
}
