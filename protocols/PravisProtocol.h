#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <optional>

// Pravis boxes: probes go to UDP 1089, 892-byte answers come back on 1088.
namespace pravis {

constexpr quint16 kPort = 1089;
constexpr quint16 kReplyPort = 1088;
constexpr int kReplySize = 892;

// 112 bytes: 5A 3F 00 00, 40 00 00 00, then zeros.
QByteArray buildDiscoveryProbe();

// A reply as a "PRAVIS" record. The reply is read into a zeroed 892-byte buffer; a datagram too short to hold
// the MAC gives no record.
std::optional<camInfo> parseReply(const QByteArray& datagram);

} // namespace pravis
