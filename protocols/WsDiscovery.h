#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <QString>
#include <optional>

// ONVIF WS-Discovery on UDP 3702.
namespace wsdiscovery {

constexpr quint16 kPort = 3702;
constexpr char kMulticastGroup[] = "239.255.255.250";

// The Probe envelope for NetworkVideoTransmitter with the given message UUID (without braces).
QByteArray buildProbe(const QString& messageUuid);

// A ProbeMatch as an "ONVIF" record ("PRAVIS" for a QVC-T112). No record for our own probe echoed back, a reply
// without an http XAddrs, a reply without an endpoint address to take the MAC from, or a QVC-T112 whose address
// is not IPv4.
std::optional<camInfo> parseProbeMatch(const QByteArray& datagram, const QByteArray& probe);

} // namespace wsdiscovery
