#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <QHostAddress>
#include <optional>

// ENCP: probes go to UDP 32154, answers come back on 32153.
namespace encp {

constexpr quint16 kPort = 32154;
constexpr quint16 kReplyPort = 32153;

// 12 bytes: "ADCT", 05 0C 00 03 FF E0 00 00.
QByteArray buildDiscoveryProbe();

// An "ENCP" reply as an "ETRO" record, or an "SB" record for a Cellinx MAC (00:0A:61:). The address is the
// sender's. A length byte that points past the end ends the reading there; the fields read so far stay.
std::optional<camInfo> parseReply(const QByteArray& datagram, const QHostAddress& sender);

} // namespace encp
