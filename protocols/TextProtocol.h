#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <optional>

// The text protocol on UDP 42221: "key=value" pairs joined by "&".
namespace textproto {

constexpr quint16 kPort = 42221;

QByteArray buildDiscoveryProbe();

// A reply as a "KSR" record; no record when its MAC is missing or empty.
std::optional<camInfo> parseReply(const QByteArray& datagram);

} // namespace textproto
