#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <array>
#include <optional>

// Helpers for the JSON messages that the vendor library stand-ins exchange with devices (docs/sdk-lab-protocol.md).
namespace labwire {

constexpr quint16 kRecorderDiscoveryPort = 37600;
constexpr quint16 kCellinxPort = 37601;
constexpr int kConnectTimeoutMs = 3000;
constexpr int kAnswerTimeoutMs = 5000;
// Kernel receive queue asked for the discovery sockets; the system grants at most net.core.rmem_max.
constexpr int kAnnouncementQueueBytes = 4 << 20;

QByteArray encode(const QJsonObject& message);
// A flat JSON object (scalars only, as every message is), or nothing.
std::optional<QJsonObject> decodeObject(const QByteArray& bytes);
// The message of a datagram or line, or nothing when it is not a flat JSON object with an "op".
std::optional<QJsonObject> decode(const QByteArray& bytes);

// "AA:BB:CC:DD:EE:FF" as six bytes; nothing when the text is not a MAC.
std::optional<std::array<quint8, 6>> parseMac(const QString& text);
QString formatMac(const std::array<quint8, 6>& mac);

} // namespace labwire
