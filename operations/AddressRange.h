#pragma once

#include <QString>
#include <QStringList>

// Checking the addresses a bulk run is asked to give, before anything is sent. Problems are plain lines, in the
// order a user reads them ("Configured Start IP: 10.1.2", "Conflict IP: 192.168.0.10", ...); a view wraps them.
namespace addressrange {

struct Request
{
    QString start;
    QString end;
    QString netmask;
    QString gateway;
    int deviceCount = 0;
    QString neighbourTable; // what the host's neighbour (ARP) table command printed
};

QStringList problems(const Request& request);

// count consecutive addresses from start (plain decimal octets; only the last octet counts up). Empty when start is
// no address or the range would pass .255.
QStringList consecutive(const QString& start, int count);

// Addresses the neighbour table lists as in use: whole addresses only, so 192.168.0.10 is not taken by an entry for
// 192.168.0.100; entries that never got an answer (FAILED, INCOMPLETE) are no one's.
QStringList addressesInUse(const QString& neighbourTable);

// What the host's neighbour-table command prints for the interface chosen for discovery; empty without an address.
QString neighbourTableOfChosenInterface();

} // namespace addressrange
