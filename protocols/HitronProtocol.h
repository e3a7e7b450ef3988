#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <optional>

// Hitron devices: probes go to UDP 20000, 740-byte answers come back on 20001.
namespace hitron {

constexpr quint16 kPort = 20000;
constexpr quint16 kReplyPort = 20001;
constexpr int kFrameSize = 740;

// 740 bytes: the 32-bit little-endian number 1000, then zeros.
QByteArray buildDiscoveryProbe();

// A reply as a "HITRON" record; none without a MAC.
std::optional<camInfo> parseReply(const QByteArray& datagram);

} // namespace hitron
