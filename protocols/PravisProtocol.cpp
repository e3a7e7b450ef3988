/*
 * Builds the 112-byte Pravis discovery probe and reads a reply into a PRAVIS record, padding it to
 * the fixed reply size first so that every fixed-offset read lies inside the buffer.
 */
#include "protocols/PravisProtocol.h"

#include "protocols/AddressText.h"
#include "protocols/ByteReader.h"
#include "record/FamilyRules.h"
#include "record/MacAddress.h"

namespace pravis {

QByteArray buildDiscoveryProbe()
{
    QByteArray probe(112, '\0');
    probe[0] = 0x5A;
    probe[1] = 0x3F;
    probe[4] = 0x40;
    return probe;
}

namespace {
constexpr int kName = 48;
constexpr int kVersion = 116;
constexpr int kMac = 292;
constexpr int kAddressMode = 300;
constexpr int kIp = 304;
constexpr int kHttpPort = 496;
} // namespace

std::optional<camInfo> parseReply(const QByteArray& datagram)
{
    // At least 298 bytes are needed, so the six MAC bytes at 292 are present.
    if (datagram.size() < kMac + 6)
        return std::nullopt;
    // Cut or zero-padded to exactly 892 bytes, so the reads up to the port word at 496..499 stay
    // in range.
    QByteArray buffer = datagram.left(kReplySize);
    buffer.append(QByteArray(kReplySize - buffer.size(), '\0'));
    const ByteReader r(buffer);

    camInfo record;
    record.type = family::PRAVIS;
    // The name spans bytes 48..115 and is decoded in the local 8-bit encoding; a name containing
    // "COMPRESSOR" is replaced by a fixed model name.
    record.name = QString::fromLocal8Bit(r.rawText(kName, kVersion - kName));
    if (record.name.contains(QLatin1String("COMPRESSOR")))
        record.name = QStringLiteral("QV-RPHD16");
    record.model = record.name;

    // The big-endian word is split into bytes with a fixed 0 as the third part: 0x01020304 gives
    // "1.2.0.3.4".
    const quint32 version = *r.u32be(kVersion);
    record.version = QStringLiteral("%1.%2.0.%3.%4")
                         .arg(version >> 24)
                         .arg((version >> 16) & 0xFF)
                         .arg((version >> 8) & 0xFF)
                         .arg(version & 0xFF);
    record.mac = macText(r.bytes(kMac, 6));
    if (!isUsableMac(record.mac))
        return std::nullopt;
    const quint32 mode = *r.u32be(kAddressMode);
    // Modes 4, 5 and 6 count as DHCP; any other mode as static.
    record.dhcp = (mode == 4 || mode == 5 || mode == 6) ? QStringLiteral("true") : QStringLiteral("false");
    record.ip = r.text(kIp, 64);
    // The port is the low 16 bits of the big-endian word at 496.
    record.httpPort = QString::number(*r.u32be(kHttpPort) & 0xFFFF);
    record.webPort = record.httpPort;
    // The reply carries no netmask or gateway: the netmask is fixed and the gateway is derived
    // from the IP.
    record.netmask = QStringLiteral("255.255.255.0");
    record.gateway = gatewayForAddress(record.ip);
    record.uptime = QStringLiteral("--");
    record.status = 0;
    return record;
}

} // namespace pravis
