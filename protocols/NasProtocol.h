#pragma once

#include "record/camInfo.h"

#include <QByteArray>
#include <optional>

// The NAS and camera protocol: probes and configuration messages go to UDP 40013, answers come back on 40014.
namespace nasproto {

constexpr quint16 kPort = 40013;
constexpr quint16 kReplyPort = 40014;
constexpr int kShortReplySize = 371;
constexpr int kLongReplySize = 659;

// 371 bytes: the 32-bit little-endian number 3, then zeros.
QByteArray buildDiscoveryProbe();

// The platform key of a 371-byte camera reply, chosen by version text and then by model text.
QString platformFor(const QString& version, const QString& model);

// A 371- or 659-byte reply (any other length is read as a 659-byte one) as a record; none without a MAC.
std::optional<camInfo> parseReply(const QByteArray& datagram);

} // namespace nasproto
